#pragma once

// The part of the DeckLink API that we call, under its own names but not in its table order.
// Include "platform/decklink.h" instead of this file.

#include "platform/com.h"

#include <cstdint>

using BMDTimeValue = LONGLONG;
using BMDTimeScale = LONGLONG;

enum BMDPixelFormat : uint32_t {
    bmdFormatUnspecified = 0,
    bmdFormat8BitARGB = 32,
    bmdFormat8BitBGRA = 0x42475241, // 'BGRA'
    bmdFormat8BitYUV = 0x32767579,  // '2vuy'
    bmdFormat10BitYUV = 0x76323130, // 'v210'
};

enum BMDDisplayMode : uint32_t {
    bmdModeNTSC = 0x6E747363,        // 'ntsc'
    bmdModePAL = 0x70616C20,         // 'pal '
    bmdModeHD720p50 = 0x68703530,    // 'hp50'
    bmdModeHD720p5994 = 0x68703539,  // 'hp59'
    bmdModeHD720p60 = 0x68703630,    // 'hp60'
    bmdModeHD1080p2398 = 0x32337073, // '23ps'
    bmdModeHD1080p24 = 0x32347073,   // '24ps'
    bmdModeHD1080p25 = 0x48703235,   // 'Hp25'
    bmdModeHD1080p2997 = 0x48703239, // 'Hp29'
    bmdModeHD1080p30 = 0x48703330,   // 'Hp30'
    bmdModeHD1080p50 = 0x48703530,   // 'Hp50'
    bmdModeHD1080p5994 = 0x48703539, // 'Hp59'
    bmdModeHD1080p6000 = 0x48703630, // 'Hp60'
    bmdModeHD1080i6000 = 0x48693630, // 'Hi60'
    bmdMode4K2160p25 = 0x346B3235,   // '4k25'
    bmdModeUnknown = 0x69756E6B,     // 'iunk'
};

enum BMDFieldDominance : uint32_t {
    bmdUnknownFieldDominance = 0,
    bmdLowerFieldFirst = 0x6C6F7772,           // 'lowr'
    bmdUpperFieldFirst = 0x75707072,           // 'uppr'
    bmdProgressiveFrame = 0x70726F67,          // 'prog'
    bmdProgressiveSegmentedFrame = 0x70736620, // 'psf '
};

enum BMDDisplayModeFlags : uint32_t {
    bmdDisplayModeColorspaceRec601 = 0x2,
    bmdDisplayModeColorspaceRec709 = 0x4,
    bmdDisplayModeColorspaceRec2020 = 0x8,
};

enum BMDOutputFrameCompletionResult : uint32_t {
    bmdOutputFrameCompleted = 0,
    bmdOutputFrameDisplayedLate = 1,
    bmdOutputFrameDropped = 2,
    bmdOutputFrameFlushed = 3,
};

enum BMDFrameFlags : uint32_t { bmdFrameFlagDefault = 0 };
enum BMDTimecodeFormat : uint32_t {};
enum BMDVideoConnection : uint32_t { bmdVideoConnectionUnspecified = 0 };
enum BMDVideoOutputConversionMode : uint32_t { bmdNoVideoOutputConversion = 0x6E6F6E65 }; // 'none'
enum BMDSupportedVideoModeFlags : uint32_t { bmdSupportedVideoModeDefault = 0 };
enum BMDVideoOutputFlags : uint32_t { bmdVideoOutputFlagDefault = 0 };
enum BMDDeckLinkAttributeID : uint32_t { BMDDeckLinkMinimumPrerollFrames = 0x6D707266 }; // 'mprf'
enum BMDDeckLinkStatusID : uint32_t {
    bmdDeckLinkStatusCurrentVideoOutputMode = 0x63766F6D,     // 'cvom'
    bmdDeckLinkStatusLastVideoOutputPixelFormat = 0x6F706978, // 'opix'
};

struct IDeckLinkTimecode;
struct IDeckLinkVideoFrameAncillary;

struct IDeckLinkVideoFrame : IUnknown {
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    virtual long GetRowBytes() = 0;
    virtual BMDPixelFormat GetPixelFormat() = 0;
    virtual BMDFrameFlags GetFlags() = 0;
    virtual HRESULT GetBytes(void** buffer) = 0;
    virtual HRESULT GetTimecode(BMDTimecodeFormat format, IDeckLinkTimecode** timecode) = 0;
    virtual HRESULT GetAncillaryData(IDeckLinkVideoFrameAncillary** ancillary) = 0;
};

/// Called on a thread of the driver.
struct IDeckLinkVideoOutputCallback : IUnknown {
    virtual HRESULT ScheduledFrameCompleted(IDeckLinkVideoFrame* frame, BMDOutputFrameCompletionResult result) = 0;
    virtual HRESULT ScheduledPlaybackHasStopped() = 0;
};

struct IDeckLinkDisplayMode : IUnknown {
    /// The caller frees the name with SysFreeString.
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual BMDDisplayMode GetDisplayMode() = 0;
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    virtual HRESULT GetFrameRate(BMDTimeValue* frameDuration, BMDTimeScale* timeScale) = 0;
    virtual BMDFieldDominance GetFieldDominance() = 0;
    virtual BMDDisplayModeFlags GetFlags() = 0;
};

struct IDeckLinkDisplayModeIterator : IUnknown {
    /// S_FALSE after the last one.
    virtual HRESULT Next(IDeckLinkDisplayMode** mode) = 0;
};

struct IDeckLinkOutput : IUnknown {
    virtual HRESULT DoesSupportVideoMode(BMDVideoConnection connection, BMDDisplayMode mode, BMDPixelFormat format,
                                         BMDVideoOutputConversionMode conversion, BMDSupportedVideoModeFlags flags,
                                         BMDDisplayMode* actualMode, BOOL* supported) = 0;
    virtual HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) = 0;
    virtual HRESULT EnableVideoOutput(BMDDisplayMode mode, BMDVideoOutputFlags flags) = 0;
    virtual HRESULT DisableVideoOutput() = 0;
    virtual HRESULT DisplayVideoFrameSync(IDeckLinkVideoFrame* frame) = 0;

    /// A driver may or may not hold a reference to the callback, so its owner must clear it explicitly.
    virtual HRESULT SetScheduledFrameCompletionCallback(IDeckLinkVideoOutputCallback* callback) = 0;
    /// Holds the frame until it has handed it back through the callback.
    virtual HRESULT ScheduleVideoFrame(IDeckLinkVideoFrame* frame, BMDTimeValue displayTime, BMDTimeValue duration,
                                       BMDTimeScale timeScale) = 0;
    virtual HRESULT StartScheduledPlayback(BMDTimeValue startTime, BMDTimeScale timeScale, double speed) = 0;
    /// Every frame is handed back, though maybe only after this has returned.
    virtual HRESULT StopScheduledPlayback(BMDTimeValue stopTime, BMDTimeValue* actualStopTime,
                                          BMDTimeScale timeScale) = 0;
    virtual HRESULT GetScheduledStreamTime(BMDTimeScale timeScale, BMDTimeValue* streamTime, double* speed) = 0;
};

struct IDeckLinkProfileAttributes : IUnknown {
    virtual HRESULT GetInt(BMDDeckLinkAttributeID id, LONGLONG* value) = 0;
};

struct IDeckLinkStatus : IUnknown {
    virtual HRESULT GetInt(BMDDeckLinkStatusID id, LONGLONG* value) = 0;
};

/// A card. Ask it for its output, its attributes and its status.
struct IDeckLink : IUnknown {
    /// The caller frees the name with SysFreeString.
    virtual HRESULT GetDisplayName(BSTR* name) = 0;
};

/// Called on a thread of the driver, one call at a time.
struct IDeckLinkDeviceNotificationCallback : IUnknown {
    virtual HRESULT DeckLinkDeviceArrived(IDeckLink* device) = 0;
    virtual HRESULT DeckLinkDeviceRemoved(IDeckLink* device) = 0;
};

struct IDeckLinkDiscovery : IUnknown {
    /// The cards that are already there are reported as arrivals.
    virtual HRESULT InstallDeviceNotifications(IDeckLinkDeviceNotificationCallback* callback) = 0;
    virtual HRESULT UninstallDeviceNotifications() = 0;
};

// Nobody asks for these three by id, so the ids are ours.
MORVELT_COM_ID(IDeckLink, "0B6D2F41-7C35-4E9A-8D12-5A90E4C7B361");
MORVELT_COM_ID(IDeckLinkDisplayMode, "0B6D2F42-7C35-4E9A-8D12-5A90E4C7B361");
MORVELT_COM_ID(IDeckLinkDisplayModeIterator, "0B6D2F43-7C35-4E9A-8D12-5A90E4C7B361");
