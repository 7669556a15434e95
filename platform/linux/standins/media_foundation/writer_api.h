#pragma once

// Encoders and the sink writer. Include "platform/media_foundation_writer.h" instead of this file.

#include "platform/linux/standins/media_foundation/api.h"

inline constexpr GUID MFT_CATEGORY_VIDEO_ENCODER =
    Tollerwyn::Platform::makeGuid("F79EAC7D-E545-4387-BDEE-D647D7BDE42A");
inline constexpr GUID MF_TRANSFORM_ASYNC = Tollerwyn::Platform::makeGuid("F81A699A-649A-497D-8C73-29F8FED6AD7A");
inline constexpr GUID MF_TRANSFORM_ASYNC_UNLOCK = Tollerwyn::Platform::makeGuid("E5666D6B-3422-4EB6-A421-DA7DB1F8E207");
inline constexpr GUID MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS =
    Tollerwyn::Platform::makeGuid("A634A91C-822B-41B9-A494-4DE4643612B0");
inline constexpr GUID MFSampleExtension_DecodeTimestamp =
    Tollerwyn::Platform::makeGuid("73A954D4-09E2-4861-BEFC-94BD97C08E6E");

inline constexpr GUID MF_MT_AVG_BITRATE = Tollerwyn::Platform::makeGuid("20332624-FB0D-4D9E-BD0D-CBF6786C102E");
inline constexpr GUID MF_MT_MPEG2_PROFILE = Tollerwyn::Platform::makeGuid("AD76A80B-2D5C-4E0B-B375-64E520137036");
inline constexpr GUID MF_MT_MPEG2_LEVEL = Tollerwyn::Platform::makeGuid("96F66574-11C5-4015-8666-BFF516436DA7");
inline constexpr GUID MF_MT_AUDIO_AVG_BYTES_PER_SECOND =
    Tollerwyn::Platform::makeGuid("1AAB75C8-CFEF-451C-AB95-AC034B8E1731");

inline constexpr GUID CODECAPI_AVEncMPVGOPSize = Tollerwyn::Platform::makeGuid("95F31B26-95A4-41AA-9303-246A7FC6EEF1");
inline constexpr GUID CODECAPI_AVEncCommonRateControlMode =
    Tollerwyn::Platform::makeGuid("1C0608E9-370C-4710-8A58-CB6181C42423");
inline constexpr GUID CODECAPI_AVEncCommonMeanBitRate =
    Tollerwyn::Platform::makeGuid("F7222374-2144-4815-B550-A37F8E12EE52");
inline constexpr GUID CODECAPI_AVEncH264CABACEnable =
    Tollerwyn::Platform::makeGuid("EE6CAD62-D305-4248-A50E-E1B255F7CAF8");

constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3);
constexpr HRESULT MF_E_NOT_FOUND = HRESULT(0xC00D36D5);
constexpr HRESULT MF_E_NO_EVENTS_AVAILABLE = HRESULT(0xC00D3E80);
constexpr HRESULT MF_E_SINK_NO_SAMPLES_PROCESSED = HRESULT(0xC00D4A44);

constexpr DWORD ERROR_DISK_FULL = 112;

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return HRESULT(0x80070000 | error);
}

enum eAVEncCommonRateControlMode {
    eAVEncCommonRateControlMode_CBR = 0,
    eAVEncCommonRateControlMode_UnconstrainedVBR = 2
};
enum eAVEncH264VProfile { eAVEncH264VProfile_Base = 66, eAVEncH264VProfile_Main = 77, eAVEncH264VProfile_High = 100 };
enum { MFT_INPUT_STATUS_ACCEPT_DATA = 1 };
enum { MFT_OUTPUT_STATUS_SAMPLE_READY = 1 };

using VARIANT_BOOL = short;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
enum VARENUM { VT_BOOL = 11, VT_UI4 = 19 };

struct VARIANT {
    WORD vt;
    union {
        ULONG ulVal;
        VARIANT_BOOL boolVal;
    };
};

struct ICodecAPI : IUnknown {
    virtual HRESULT IsSupported(const GUID* property) = 0;
    virtual HRESULT SetValue(const GUID* property, VARIANT* value) = 0;
};

using MediaEventType = DWORD;
enum {
    METransformUnknown = 600,
    METransformNeedInput = 601,
    METransformHaveOutput = 602,
    METransformDrainComplete = 603,
};
constexpr DWORD MF_EVENT_FLAG_NO_WAIT = 1;

struct IMFMediaEvent : IUnknown {
    virtual HRESULT GetType(MediaEventType* type) = 0;
};
MORVELT_COM_ID(IMFMediaEvent, "DF598932-F10C-4E39-BBA2-C308F101DAA3");

struct IMFMediaEventGenerator : IUnknown {
    virtual HRESULT GetEvent(DWORD flags, IMFMediaEvent** event) = 0;
};
MORVELT_COM_ID(IMFMediaEventGenerator, "2CD0BD52-BCD5-4B89-B62C-EADC0C031E7D");

struct IMFShutdown : IUnknown {
    virtual HRESULT Shutdown() = 0;
};
MORVELT_COM_ID(IMFShutdown, "97EC2EA4-0E42-4937-97AC-9D6D328824E1");

struct MF_SINK_WRITER_STATISTICS {
    DWORD cb;
    ULONGLONG qwNumSamplesReceived;
    ULONGLONG qwNumSamplesProcessed;
};

struct IMFByteStream;

struct IMFSinkWriter : IUnknown {
    virtual HRESULT AddStream(IMFMediaType* stored, DWORD* stream) = 0;
    virtual HRESULT SetInputMediaType(DWORD stream, IMFMediaType* input, IMFAttributes* encodingParameters) = 0;
    virtual HRESULT BeginWriting() = 0;
    virtual HRESULT WriteSample(DWORD stream, IMFSample* sample) = 0;
    virtual HRESULT NotifyEndOfSegment(DWORD stream) = 0;
    virtual HRESULT Finalize() = 0;
    virtual HRESULT GetStatistics(DWORD stream, MF_SINK_WRITER_STATISTICS* statistics) = 0;
};
MORVELT_COM_ID(IMFSinkWriter, "3137F1CD-FE5E-4805-A5D8-FB477448CB3D");

#pragma GCC visibility push(default)

/// Creates a local file whose name ends in .mp4, .m4v, .m4a or .mov. As on Windows, the path is in UTF-16 units.
HRESULT MFCreateSinkWriterFromURL(LPCWSTR path, IMFByteStream* stream, IMFAttributes* attributes,
                                  IMFSinkWriter** writer);

#pragma GCC visibility pop
