#pragma once

#include "morvelt/export_source.h"

// The interfaces of the class "VideoExportHandler", besides IHostedComponent, and the job that a host gives it. An
// export uses the media services, so the file handler must be initialised for as long as the export lives.

namespace Tollerwyn::Video {

/// UTF-8 that is not terminated. It stays its maker's.
struct Text8 {
    const char* text = nullptr;
    uint64_t length = 0;
};
static_assert(sizeof(Text8) == 16);

/// The file to write. The extension of its name chooses the container.
struct IExportContainer : IUnknown {
    static constexpr InterfaceId<IExportContainer> iid{"57E9850B-CF65-4162-8BAE-FD1EAF24E437"};

    virtual void getPath(Text8* path) = 0;
};

/// The PCM that the audio source delivers, and the AAC to make of it.
struct AudioExportFormat {
    ExportRate sampleRate;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t kilobitsPerSecond = 0;
};
static_assert(sizeof(AudioExportFormat) == 20);

struct IExportAudioFormat : IUnknown {
    static constexpr InterfaceId<IExportAudioFormat> iid{"C9F804D3-8D29-419E-85B9-A5B9AE62B260"};

    virtual void getFormat(AudioExportFormat* format) = 0;
};

/// The H.264 to make of the pictures.
struct VideoExportFormat {
    enum class Profile : uint8_t { Baseline = 1, Main = 2, High = 3 };
    enum class Entropy : uint8_t { Cavlc = 1, Cabac = 2 };

    Profile profile = Profile::Baseline;
    uint8_t reserved1 = 0;
    Entropy entropy = Entropy::Cavlc;
    uint8_t reserved3 = 0;
    /// Frames from one key frame to the next; 0 for one second.
    uint16_t gopSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    ExportRate frameRate;
    uint32_t bitsPerSecond = 0;
};
static_assert(sizeof(VideoExportFormat) == 28 && offsetof(VideoExportFormat, width) == 8);

struct IExportVideoFormat : IUnknown {
    static constexpr InterfaceId<IExportVideoFormat> iid{"B3044CE4-E904-4D9D-9B57-2C6E48630559"};

    virtual void getFormat(VideoExportFormat* format) = 0;
};

/// A borrowed object of the host, with the id of the interface that it is to be asked for.
struct ExportObject {
    Uid id;
    IUnknown* object = nullptr;
};
static_assert(sizeof(ExportObject) == 24 && offsetof(ExportObject, object) == 16);

/// The sound of an export. A range of scale 0 stands for the export's, and any other is cut to the export's.
struct ExportAudioBlock {
    ExportObject format; ///< An IExportAudioFormat.
    ExportObject source; ///< An IExportAudioSource.
    MediaTimeRange range;
    uint8_t reserved[16]{};

    constexpr bool isSet() const { return format.id != Uid{}; }
};
static_assert(sizeof(ExportAudioBlock) == 88 && offsetof(ExportAudioBlock, range) == 48);

/// As the encoder choice, this rules out hardware encoders.
inline constexpr Uid kSoftwareEncoder{"270D98EF-C878-4F34-B105-2686F8F335D3"};

/// The pictures of an export. Its range is treated like the sound's.
struct ExportVideoBlock {
    ExportObject format; ///< An IExportVideoFormat.
    ExportObject source; ///< An IExportVideoSource.
    Uid encoderChoice;
    MediaTimeRange range;
    uint8_t reserved[16]{};

    constexpr bool isSet() const { return format.id != Uid{}; }
};
static_assert(sizeof(ExportVideoBlock) == 104 && offsetof(ExportVideoBlock, range) == 64);

/// What a job fills in: a container, a range, and at least one of the two blocks. The records are copied.
struct IExportSettings : IUnknown {
    static constexpr InterfaceId<IExportSettings> iid{"8EF76A26-74A9-46AF-841E-37E670A7525E"};

    virtual bool setContainer(const Uid* id, IUnknown* container) = 0;
    virtual bool setRange(const MediaTimeRange* range) = 0;
    virtual bool setAudio(const ExportAudioBlock* audio) = 0;
    virtual bool setVideo(const ExportVideoBlock* video) = 0;
};

struct IExportJob : IUnknown {
    static constexpr InterfaceId<IExportJob> iid{"B933DCF4-CA6F-491E-8563-295506C0E8A8"};

    virtual bool fillSettings(IExportSettings* settings) = 0;
};

enum class ExportState : uint8_t { Idle = 0, Started = 1, Progress = 2, Finished = 3, Error = 4 };

enum class ExportError : uint32_t {
    /// The job's settings were refused, or no file could be opened for them.
    NotStarted = 0,
    Cancelled = 1,
    WriteFailed = 2,
    DiskFull = 3,
    NoAudioWriter = 4,
    NoVideoEncoder = 5,
};

/// One export, for one thread of the host. Cancelling, closing or releasing it waits for its threads to end, and
/// then calls `finish` on each source. Unless it has finished, it leaves a file that cannot be played.
struct IExportStatus : IUnknown {
    static constexpr InterfaceId<IExportStatus> iid{"FAB2BA0A-F6D7-2E4E-9ED5-EAC29DD4E3E1"};

    virtual void cancelExport() = 0;
    /// Stores the percentage with Progress, the ExportError with Error, and nothing otherwise.
    virtual ExportState getState(uint32_t* value) = 0;
};

/// Answered by an export whose settings were accepted. The service has already started and run it.
struct IExportSession : IExportStatus {
    static constexpr InterfaceId<IExportSession, IExportStatus> iid{"5D9ADE00-39E2-44D6-8EE4-1F95BE59385B"};

    virtual bool start(IExportJob* job) = 0;
    virtual bool run() = 0;
    virtual void close() = 0;
};

struct IVideoExportService : IUnknown {
    static constexpr InterfaceId<IVideoExportService> iid{"8247FA4A-B3FE-4C46-8E79-CF19F5BE596D"};

    /// Owned. For a job that cannot be started it is in the state Error from the outset.
    virtual IExportStatus* createExport(IUnknown* job) = 0;
};

struct IVideoExportHandler : IUnknown {
    static constexpr InterfaceId<IVideoExportHandler> iid{"A659244B-E64A-0447-8A2C-D0EEF9ADCF50"};

    /// Owned.
    virtual IVideoExportService* createExportService() = 0;
};

} // namespace Tollerwyn::Video
