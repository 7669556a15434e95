/*
 * Declares a subset of Media Foundation under its Windows names, so that code written against that
 * API compiles on Linux. Media types and samples are attribute stores keyed by GUID, and an
 * IMFTransform takes compressed samples in and gives decoded ones out. A caller sets the input
 * type, picks one of the output types then on offer, and alternates ProcessInput and
 * ProcessOutput, steered by the MF_E codes. The interfaces leave out methods that Windows has, so
 * their virtual tables match only among code built with this header.
 */
#pragma once

// The part of Media Foundation that we call. Include "platform/media_foundation.h" instead of this file.

#include "platform/com.h"

namespace Tollerwyn::Platform::StandIn {

/// The id of a media type that has a wave format tag or a four-character code.
constexpr GUID mediaGuid(uint32_t tag)
{
    // Only the first field varies, so tag 0x1610 gives 00001610-0000-0010-8000-00AA00389B71.
    GUID id = makeGuid("00000000-0000-0010-8000-00AA00389B71");
    id.Data1 = tag;
    return id;
}

// The array of five holds four characters and the terminator, so a code of another length does not
// compile unless padded.
constexpr GUID mediaGuid(const char (&code)[5])
{
    // The first character lands in the lowest byte: "NV12" becomes 0x3231564E. The codes must be
    // plain ASCII, since a negative char would spill its sign bits over the other bytes.
    return mediaGuid(static_cast<uint32_t>(code[0] | code[1] << 8 | code[2] << 16 | code[3] << 24));
}

} // namespace Tollerwyn::Platform::StandIn

// Major types are built like subtypes, from a four-character code. Letter case counts, because the
// GUID holds the raw character values.
inline constexpr GUID MFMediaType_Video = Tollerwyn::Platform::StandIn::mediaGuid("vids");
inline constexpr GUID MFMediaType_Audio = Tollerwyn::Platform::StandIn::mediaGuid("auds");
inline constexpr GUID MFVideoFormat_NV12 = Tollerwyn::Platform::StandIn::mediaGuid("NV12");
inline constexpr GUID MFVideoFormat_YUY2 = Tollerwyn::Platform::StandIn::mediaGuid("YUY2");
inline constexpr GUID MFVideoFormat_YV12 = Tollerwyn::Platform::StandIn::mediaGuid("YV12");
inline constexpr GUID MFVideoFormat_H263 = Tollerwyn::Platform::StandIn::mediaGuid("H263");
inline constexpr GUID MFVideoFormat_H264 = Tollerwyn::Platform::StandIn::mediaGuid("H264");
inline constexpr GUID MFVideoFormat_HEVC = Tollerwyn::Platform::StandIn::mediaGuid("HEVC");
inline constexpr GUID MFVideoFormat_MJPG = Tollerwyn::Platform::StandIn::mediaGuid("MJPG");
inline constexpr GUID MFVideoFormat_MP4V = Tollerwyn::Platform::StandIn::mediaGuid("MP4V");
inline constexpr GUID MFVideoFormat_MPG1 = Tollerwyn::Platform::StandIn::mediaGuid("MPG1");
inline constexpr GUID MFVideoFormat_DV25 = Tollerwyn::Platform::StandIn::mediaGuid("dv25");
inline constexpr GUID MFVideoFormat_DV50 = Tollerwyn::Platform::StandIn::mediaGuid("dv50");
// The trailing space is part of the code and fills the fourth character.
inline constexpr GUID MFVideoFormat_DVC = Tollerwyn::Platform::StandIn::mediaGuid("dvc ");
inline constexpr GUID MFVideoFormat_DVH1 = Tollerwyn::Platform::StandIn::mediaGuid("dvh1");
inline constexpr GUID MFVideoFormat_DVHD = Tollerwyn::Platform::StandIn::mediaGuid("dvhd");
inline constexpr GUID MFVideoFormat_DVSD = Tollerwyn::Platform::StandIn::mediaGuid("dvsd");
inline constexpr GUID MFVideoFormat_DVSL = Tollerwyn::Platform::StandIn::mediaGuid("dvsl");
// This subtype is not built on the common base GUID, so mediaGuid cannot produce it.
inline constexpr GUID MFVideoFormat_MPEG2 = Tollerwyn::Platform::makeGuid("E06D8026-DB46-11CF-B4D1-00805F6CBBEA");
// Audio subtypes carry a wave format tag where video subtypes carry a character code.
inline constexpr GUID MFAudioFormat_PCM = Tollerwyn::Platform::StandIn::mediaGuid(1);
inline constexpr GUID MFAudioFormat_Float = Tollerwyn::Platform::StandIn::mediaGuid(3);
inline constexpr GUID MFAudioFormat_AAC = Tollerwyn::Platform::StandIn::mediaGuid(0x1610);

// Categories tell MFTEnumEx and MFTRegisterLocal which kind of transform is meant; they are not
// media types.
inline constexpr GUID MFT_CATEGORY_VIDEO_DECODER =
    Tollerwyn::Platform::makeGuid("D6C02D4B-6833-45B4-971A-05A4B04BAB91");
inline constexpr GUID MFT_CATEGORY_AUDIO_DECODER =
    Tollerwyn::Platform::makeGuid("9EA73FB4-EF7A-4559-8D5D-719D8F0426C7");

// Keys of media type attributes. A key implies the type of its value, and AttributeStore refuses
// to read a value as another type, so setter and getter must agree. These two hold GUIDs.
inline constexpr GUID MF_MT_MAJOR_TYPE = Tollerwyn::Platform::makeGuid("48EBA18E-F8C9-4687-BF11-0A74C9F96A8F");
inline constexpr GUID MF_MT_SUBTYPE = Tollerwyn::Platform::makeGuid("F7E34C9A-42E8-4714-B74B-CB29D72C35E5");
// A blob of codec set-up data whose layout depends on the subtype. For AAC, the rest of a wave
// format precedes the codec's own bytes.
inline constexpr GUID MF_MT_USER_DATA = Tollerwyn::Platform::makeGuid("B6BC765F-4C3B-40A4-BD51-2535B66FE09D");
// Size, rate and aspect ratio each pack two UINT32 values into one UINT64; use the
// MFGetAttributeSize and MFGetAttributeRatio families for them.
inline constexpr GUID MF_MT_FRAME_SIZE = Tollerwyn::Platform::makeGuid("1652C33D-D6B2-4012-B834-72030849A37D");
inline constexpr GUID MF_MT_FRAME_RATE = Tollerwyn::Platform::makeGuid("C459A2E8-3D2C-4E44-B132-FEE5156C7BB0");
inline constexpr GUID MF_MT_PIXEL_ASPECT_RATIO = Tollerwyn::Platform::makeGuid("C6376A1E-8D0A-4027-BE45-6D9A0AD39BB6");
// Holds an MFVideoInterlaceMode value as a UINT32.
inline constexpr GUID MF_MT_INTERLACE_MODE = Tollerwyn::Platform::makeGuid("E2724BB8-E676-4806-B4B2-A8D6EFB44CCD");
// Both apertures are blobs that contain an MFVideoArea.
inline constexpr GUID MF_MT_GEOMETRIC_APERTURE = Tollerwyn::Platform::makeGuid("66758743-7E5F-400D-980A-AA8596C85696");
inline constexpr GUID MF_MT_MINIMUM_DISPLAY_APERTURE =
    Tollerwyn::Platform::makeGuid("D7388766-18FE-48C6-A177-EE894867C8C4");
// The four colour attributes hold values of the enums below as UINT32.
inline constexpr GUID MF_MT_VIDEO_PRIMARIES = Tollerwyn::Platform::makeGuid("DBFBE4D7-0740-4EE0-8192-850AB0E21935");
inline constexpr GUID MF_MT_TRANSFER_FUNCTION = Tollerwyn::Platform::makeGuid("5FB0FCE9-BE5C-4935-A811-EC838F8EED93");
inline constexpr GUID MF_MT_YUV_MATRIX = Tollerwyn::Platform::makeGuid("3E23D450-2C75-4D25-A00E-B91670D12327");
inline constexpr GUID MF_MT_VIDEO_NOMINAL_RANGE = Tollerwyn::Platform::makeGuid("C21B8EE5-B956-4071-8DAF-325EDF5CAB11");
inline constexpr GUID MF_MT_AUDIO_NUM_CHANNELS = Tollerwyn::Platform::makeGuid("37E48BF5-645E-4C5B-89DE-ADA9E29B696A");
inline constexpr GUID MF_MT_AUDIO_BITS_PER_SAMPLE =
    Tollerwyn::Platform::makeGuid("F2DEB57F-40FA-4764-AA33-ED4F2D1FF669");
inline constexpr GUID MF_MT_AUDIO_SAMPLES_PER_SECOND =
    Tollerwyn::Platform::makeGuid("5FAEEAE7-0290-4C31-9E8A-C534F68D9DBA");
inline constexpr GUID MF_MT_AAC_PAYLOAD_TYPE = Tollerwyn::Platform::makeGuid("BFBABE79-7434-4D1C-94F0-72A3B9E17188");

// Belongs on a sample, not on a media type. The decoders set it to 1 for a key frame and 0
// otherwise.
inline constexpr GUID MFSampleExtension_CleanPoint =
    Tollerwyn::Platform::makeGuid("9CDF01D8-A0F0-43BA-B077-EAA06CBD728A");
// The keys from here to the error codes belong to the attributes of a transform, as returned by
// IMFTransform::GetAttributes.
inline constexpr GUID MF_SA_D3D11_AWARE = Tollerwyn::Platform::makeGuid("206B4FC8-FCF9-4C51-AFE3-9764369E33A0");
inline constexpr GUID MF_SA_MINIMUM_OUTPUT_SAMPLE_COUNT =
    Tollerwyn::Platform::makeGuid("851745D5-C3D6-476D-9527-498EF2D10D18");
inline constexpr GUID MF_SA_MINIMUM_OUTPUT_SAMPLE_COUNT_PROGRESSIVE =
    Tollerwyn::Platform::makeGuid("0F5523A5-1CB2-47C5-A550-2EEB84B4D14A");
inline constexpr GUID CODECAPI_AVDecVideoAcceleration_H264 =
    Tollerwyn::Platform::makeGuid("F7DB8A2F-4F48-4EE8-AE31-8B6EBE558AE2");
inline constexpr GUID CODECAPI_AVDecNumWorkerThreads =
    Tollerwyn::Platform::makeGuid("9561C3E8-EA9E-4435-9B1E-A93E691894D8");
inline constexpr GUID CODECAPI_AVLowLatencyMode = Tollerwyn::Platform::makeGuid("9C27891A-ED7A-40E1-88E8-B22727A024EE");

// All these codes have the top bit set, so as a signed HRESULT they are negative and FAILED()
// holds. Some are nevertheless part of the normal flow of decoding.
constexpr HRESULT MF_E_BUFFERTOOSMALL = HRESULT(0xC00D36B1);
constexpr HRESULT MF_E_INVALIDREQUEST = HRESULT(0xC00D36B2);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4);
// ProcessInput refuses the sample for now: collect output until more input is asked for, then
// offer the same sample again.
constexpr HRESULT MF_E_NOTACCEPTING = HRESULT(0xC00D36B5);
constexpr HRESULT MF_E_NO_MORE_TYPES = HRESULT(0xC00D36B9);
constexpr HRESULT MF_E_INVALIDTYPE = HRESULT(0xC00D36BD);
constexpr HRESULT MF_E_NO_SAMPLE_TIMESTAMP = HRESULT(0xC00D36C8);
// A sample may have a time but no duration, so the two are reported separately.
constexpr HRESULT MF_E_NO_SAMPLE_DURATION = HRESULT(0xC00D36C9);
constexpr HRESULT MF_E_INVALID_STREAM_DATA = HRESULT(0xC00D36CB);
constexpr HRESULT MF_E_BAD_STARTUP_VERSION = HRESULT(0xC00D36E3);
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = HRESULT(0xC00D36E6);
constexpr HRESULT MF_E_TRANSFORM_TYPE_NOT_SET = HRESULT(0xC00D6D60);
// The output type is no longer valid. Query the available types again, set one, and repeat
// ProcessOutput; the pending frame is not lost.
constexpr HRESULT MF_E_TRANSFORM_STREAM_CHANGE = HRESULT(0xC00D6D61);
// Not a failure of the stream: ProcessOutput has nothing ready. After a drain it means that
// everything has been delivered.
constexpr HRESULT MF_E_TRANSFORM_NEED_MORE_INPUT = HRESULT(0xC00D6D72);

constexpr ULONG MF_VERSION = 0x20070;
constexpr DWORD MFSTARTUP_FULL = 0;

// The numbers in these enums are those of Windows, hence the gaps. They are stored as plain
// integers in attributes, so do not renumber them.
enum MFVideoInterlaceMode { MFVideoInterlace_Progressive = 2, MFVideoInterlace_MixedInterlaceOrProgressive = 7 };
enum MFVideoPrimaries {
    MFVideoPrimaries_Unknown = 0,
    MFVideoPrimaries_BT709 = 2,
    MFVideoPrimaries_SMPTE170M = 5,
    MFVideoPrimaries_BT2020 = 9
};
enum MFVideoTransferFunction { MFVideoTransFunc_Unknown = 0, MFVideoTransFunc_709 = 5 };
// The matrix numbers differ from those of the primaries: BT.709 is 1 here but 2 there, so a value
// must not be copied from one attribute to the other.
enum MFVideoTransferMatrix {
    MFVideoTransferMatrix_Unknown = 0,
    MFVideoTransferMatrix_BT709 = 1,
    MFVideoTransferMatrix_BT601 = 2,
    MFVideoTransferMatrix_BT2020_10 = 4
};
enum MFNominalRange { MFNominalRange_0_255 = 1, MFNominalRange_16_235 = 2 };
// The flags are bits: reading and writing is 1 | 2 = 3.
enum MF2DBuffer_LockFlags {
    MF2DBuffer_LockFlags_Read = 1,
    MF2DBuffer_LockFlags_Write = 2,
    MF2DBuffer_LockFlags_ReadWrite = 3,
};
// Commands change the state of a transform, while notifications, from 0x10000000 on, announce what
// the caller is about to do or has done.
enum MFT_MESSAGE_TYPE {
    MFT_MESSAGE_COMMAND_FLUSH = 0,
    // Asks for the frames still held back. The transform gives them out through further
    // ProcessOutput calls, not during the message itself.
    MFT_MESSAGE_COMMAND_DRAIN = 1,
    MFT_MESSAGE_SET_D3D_MANAGER = 2,
    MFT_MESSAGE_NOTIFY_BEGIN_STREAMING = 0x10000000,
    MFT_MESSAGE_NOTIFY_END_STREAMING = 0x10000001,
    MFT_MESSAGE_NOTIFY_END_OF_STREAM = 0x10000002,
    MFT_MESSAGE_NOTIFY_START_OF_STREAM = 0x10000003,
};
// Bits to be combined in the flags of MFTEnumEx.
enum {
    MFT_ENUM_FLAG_SYNCMFT = 1,
    MFT_ENUM_FLAG_ASYNCMFT = 2,
    MFT_ENUM_FLAG_HARDWARE = 4,
    MFT_ENUM_FLAG_LOCALMFT = 0x10,
    MFT_ENUM_FLAG_SORTANDFILTER = 0x40,
};
// Without either flag the caller must supply the sample for each output, as with DecoderTransform,
// which reports 0.
enum { MFT_OUTPUT_STREAM_PROVIDES_SAMPLES = 0x100, MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES = 0x200 };

// A fixed-point number, value + fract / 65536: 1.5 is value 1 with fract 0x8000. The fraction
// comes first in memory.
struct MFOffset {
    WORD fract;
    short value;
};

// Travels as the raw bytes of a blob attribute, so the order and width of the fields must stay as
// they are.
struct MFVideoArea {
    MFOffset OffsetX;
    MFOffset OffsetY;
    SIZE Area;
};

// Setters replace an existing value, even one of another type. Getters fail with
// MF_E_ATTRIBUTENOTFOUND for a missing key and MF_E_INVALIDTYPE for a value of another type.
struct IMFAttributes : IUnknown {
    virtual HRESULT GetUINT32(REFGUID key, UINT32* value) = 0;
    virtual HRESULT GetUINT64(REFGUID key, UINT64* value) = 0;
    virtual HRESULT GetGUID(REFGUID key, GUID* value) = 0;
    virtual HRESULT GetBlobSize(REFGUID key, UINT32* size) = 0;
    virtual HRESULT GetBlob(REFGUID key, UINT8* bytes, UINT32 capacity, UINT32* size) = 0;
    virtual HRESULT SetUINT32(REFGUID key, UINT32 value) = 0;
    virtual HRESULT SetUINT64(REFGUID key, UINT64 value) = 0;
    virtual HRESULT SetGUID(REFGUID key, REFGUID value) = 0;
    virtual HRESULT SetBlob(REFGUID key, const UINT8* bytes, UINT32 size) = 0;
};
MORVELT_COM_ID(IMFAttributes, "2CD2D921-C447-44A7-A13C-4ADABFC247E3");

// Adds no methods; the separate interface and id distinguish a media type from any other set of
// attributes.
struct IMFMediaType : IMFAttributes {};
MORVELT_COM_ID(IMFMediaType, "44AE0FA8-EA31-4109-8D2E-4CAE4997C555");

struct IMFActivate : IMFAttributes {
    virtual HRESULT ActivateObject(REFIID id, void** object) = 0;
};
MORVELT_COM_ID(IMFActivate, "7FEE9E9A-4A89-47A6-899C-B6A53A70FB67");

// The pointer from Lock is valid until the matching Unlock. The current length counts the bytes in
// use and is separate from the capacity, so whoever writes data must also set it.
struct IMFMediaBuffer : IUnknown {
    virtual HRESULT Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetCurrentLength(DWORD* length) = 0;
    virtual HRESULT SetCurrentLength(DWORD length) = 0;
    virtual HRESULT GetMaxLength(DWORD* length) = 0;
};
MORVELT_COM_ID(IMFMediaBuffer, "045FA593-8799-42B8-BC8D-8968C6453507");

struct IMF2DBuffer : IUnknown {
    // The pitch is signed: with a bottom-up image it is negative and firstRow points at the last
    // row in memory. Step by the pitch, not by the width.
    virtual HRESULT Lock2D(BYTE** firstRow, LONG* pitch) = 0;
    virtual HRESULT Unlock2D() = 0;
};
MORVELT_COM_ID(IMF2DBuffer, "7DC9D5F9-9ED9-44EC-9BBF-0600BB589FBB");

struct IMF2DBuffer2 : IMF2DBuffer {
    // Also gives the start and length of the whole allocation, which lets a caller check its row
    // accesses; start differs from firstRow when the pitch is negative.
    virtual HRESULT Lock2DSize(MF2DBuffer_LockFlags flags, BYTE** firstRow, LONG* pitch, BYTE** start,
                               DWORD* length) = 0;
};
MORVELT_COM_ID(IMF2DBuffer2, "33AE5EA6-4316-436F-8DDD-D73D22F829EC");

// Times and durations are in units of 100 nanoseconds. A sample may hold several buffers, so a
// consumer that needs one run of bytes asks for the contiguous buffer.
struct IMFSample : IMFAttributes {
    virtual HRESULT GetSampleTime(LONGLONG* time) = 0;
    virtual HRESULT SetSampleTime(LONGLONG time) = 0;
    virtual HRESULT GetSampleDuration(LONGLONG* duration) = 0;
    virtual HRESULT SetSampleDuration(LONGLONG duration) = 0;
    virtual HRESULT GetBufferCount(DWORD* count) = 0;
    virtual HRESULT GetBufferByIndex(DWORD index, IMFMediaBuffer** buffer) = 0;
    virtual HRESULT ConvertToContiguousBuffer(IMFMediaBuffer** buffer) = 0;
    virtual HRESULT AddBuffer(IMFMediaBuffer* buffer) = 0;
    virtual HRESULT RemoveAllBuffers() = 0;
    virtual HRESULT GetTotalLength(DWORD* length) = 0;
};
MORVELT_COM_ID(IMFSample, "C40A00F2-B93A-4D80-AE8C-5A1C634F58E4");

// Needed just as a pointer type for pEvents, hence neither methods nor an id.
struct IMFCollection : IUnknown {};

struct IMFDXGIDeviceManager : IUnknown {
    virtual HRESULT OpenDeviceHandle(HANDLE* handle) = 0;
    virtual HRESULT GetVideoService(HANDLE handle, REFIID id, void** service) = 0;
    // Takes the token that MFCreateDXGIDeviceManager handed out, so that only the manager's
    // creator can change its device.
    virtual HRESULT ResetDevice(IUnknown* device, UINT resetToken) = 0;
};
MORVELT_COM_ID(IMFDXGIDeviceManager, "EB533D5D-2DB6-40F8-97A9-494692014F07");

// A pair of major type and subtype; both must match, since a subtype alone does not name its major
// type.
struct MFT_REGISTER_TYPE_INFO {
    GUID guidMajorType;
    GUID guidSubtype;
};

// DecoderTransform fills this with designated initialisers, which depend on the order of the
// fields.
struct MFT_OUTPUT_STREAM_INFO {
    DWORD dwFlags;
    DWORD cbSize;
    DWORD cbAlignment;
};

// pSample is a plain pointer without ownership semantics of its own. DecoderTransform expects the
// caller to put a sample with a large enough buffer there.
struct MFT_OUTPUT_DATA_BUFFER {
    DWORD dwStreamID;
    IMFSample* pSample;
    DWORD dwStatus;
    IMFCollection* pEvents;
};

// The stream arguments are zero-based ids; DecoderTransform has one stream on each side and
// ignores them.
struct IMFTransform : IUnknown {
    virtual HRESULT GetStreamCount(DWORD* inputs, DWORD* outputs) = 0;
    virtual HRESULT GetStreamIDs(DWORD inputCount, DWORD* inputs, DWORD outputCount, DWORD* outputs) = 0;
    virtual HRESULT GetOutputStreamInfo(DWORD stream, MFT_OUTPUT_STREAM_INFO* info) = 0;
    virtual HRESULT GetAttributes(IMFAttributes** attributes) = 0;
    virtual HRESULT GetInputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) = 0;
    virtual HRESULT GetOutputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) = 0;
    virtual HRESULT SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) = 0;
    virtual HRESULT SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) = 0;
    virtual HRESULT GetOutputCurrentType(DWORD stream, IMFMediaType** type) = 0;
    virtual HRESULT GetInputStatus(DWORD stream, DWORD* flags) = 0;
    virtual HRESULT GetOutputStatus(DWORD* flags) = 0;
    virtual HRESULT SetOutputBounds(LONGLONG lower, LONGLONG upper) = 0;
    virtual HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) = 0;
    virtual HRESULT ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) = 0;
    virtual HRESULT ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) = 0;
};
MORVELT_COM_ID(IMFTransform, "BF94C121-5B05-4E6F-8000-BA598961414D");

#pragma GCC visibility push(default)

// Everything up to the pop keeps default visibility, so these functions stay exported even in a
// build that hides symbols by default. Balance each successful start with a shutdown.
HRESULT MFStartup(ULONG version, DWORD flags);
HRESULT MFShutdown();

// The initial size is a hint for the capacity, not a limit; this implementation ignores it.
HRESULT MFCreateAttributes(IMFAttributes** attributes, UINT32 initialSize);
HRESULT MFCreateMediaType(IMFMediaType** type);
HRESULT MFCreateSample(IMFSample** sample);
HRESULT MFCreateMemoryBuffer(DWORD maxLength, IMFMediaBuffer** buffer);
HRESULT MFCreateDXGIDeviceManager(UINT* resetToken, IMFDXGIDeviceManager** manager);

/// Lists the locally registered transforms first, the newest at the top. Unlike Windows it does so without being asked
/// with MFT_ENUM_FLAG_LOCALMFT, since there is no registry in which a test could install one.
HRESULT MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* input,
                  const MFT_REGISTER_TYPE_INFO* output, IMFActivate*** activates, UINT32* count);
// The factory pointer identifies the registration, so keep it for MFTUnregisterLocal.
HRESULT MFTRegisterLocal(IClassFactory* factory, REFGUID category, LPCWSTR name, UINT32 flags, UINT32 inputCount,
                         const MFT_REGISTER_TYPE_INFO* inputs, UINT32 outputCount,
                         const MFT_REGISTER_TYPE_INFO* outputs);
HRESULT MFTUnregisterLocal(IClassFactory* factory);

// Returns the fallback on any failure, so a value of the wrong type looks the same as a missing
// one.
UINT32 MFGetAttributeUINT32(IMFAttributes* attributes, REFGUID key, UINT32 fallback);
HRESULT MFGetAttributeSize(IMFAttributes* attributes, REFGUID key, UINT32* width, UINT32* height);
HRESULT MFSetAttributeSize(IMFAttributes* attributes, REFGUID key, UINT32 width, UINT32 height);
HRESULT MFGetAttributeRatio(IMFAttributes* attributes, REFGUID key, UINT32* numerator, UINT32* denominator);
HRESULT MFSetAttributeRatio(IMFAttributes* attributes, REFGUID key, UINT32 numerator, UINT32 denominator);

#pragma GCC visibility pop
