#include "engine/source/codecs/jpeg/jpeg_codec_component.h"

#include "base/failure_log.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "engine/source/codecs/jpeg/avi1_field.h"
#include "engine/source/codecs/jpeg/jpeg_picture_decoder.h"
#include "graphics/transfer/parallel_executor.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

using Bytes = std::span<const uint8_t>;
using Graphics::MemPlane;

constexpr uint32_t kRowAlignment = 16;

/// Decodes the one or two fields of a sample side by side. Fields share nothing but the frame, whose rows alternate.
class JpegDecoderContext final : private ParallelJob {
public:
    JpegDecoderContext(IPtr<IParallelExecutor> executor, Size size, bool mayHaveFields)
        : executor_(std::move(executor)), size_(size), mayHaveFields_(mayHaveFields)
    {}

    /// Finds the fields of a sample, and reads their headers. False if the sample cannot make a frame of the stream:
    /// then nothing need be allocated for it.
    bool prepare(Bytes sample)
    {
        findFields(sample);
        const Size fieldSize{size_.width, size_.height / fieldCount_};
        return std::ranges::all_of(std::span(fields_).first(fieldCount_),
                                   [&](Field& field) { return field.decoder.accepts(field.jpeg, fieldSize); });
    }

    /// Decodes the sample that `prepare` accepted into a frame of the stream's size.
    bool decode(const MemPlane& frame)
    {
        frame_ = frame;
        runJob(*this, executor_.get());
        if (!std::ranges::all_of(std::span(fields_).first(fieldCount_), &Field::decoded))
            return false;
        // Two fields leave the last row of an odd height open.
        if (frame.height % fieldCount_ != 0)
            std::copy_n(frame.row(frame.height - 2), frame.rowBytes, frame.row(frame.height - 1));
        return true;
    }

private:
    struct Field {
        JpegPictureDecoder decoder;
        /// The sample itself, or `completed`.
        Bytes jpeg;
        std::vector<uint8_t> completed;
        bool decoded = false;
    };

    void findFields(Bytes sample)
    {
        const size_t largestField = static_cast<size_t>(size_.width) * size_.height;
        fields_[0].jpeg = sample;
        size_t found = 0;
        while (mayHaveFields_ && found < fields_.size()) {
            const std::optional<Avi1Field> next = Avi1Field::read(sample, found == 0);
            if (!next || Avi1Field::kJpegHeaderSize + next->data.size() > largestField)
                break;
            Field& field = fields_[found++];
            next->writeJpeg(field.completed);
            field.jpeg = field.completed;
            sample = next->rest;
        }
        fieldCount_ = std::max(static_cast<int32_t>(found), 1);
    }

    int32_t count() const override { return fieldCount_; }

    bool run(uint32_t index) override
    {
        // The first of two fields is the lower one, whatever its segment says.
        MemPlane rows = frame_;
        rows.data = frame_.row(fieldCount_ - 1 - static_cast<int32_t>(index));
        rows.rowBytes *= fieldCount_;
        rows.height /= fieldCount_;
        Field& field = fields_[index];
        return field.decoded = guardedAndLogged(failures_, fieldCount_ == 1 ? "a picture" : "a field of a picture",
                                                false, [&] { return field.decoder.decode(field.jpeg, rows); });
    }

    IPtr<IParallelExecutor> executor_;
    Size size_;
    bool mayHaveFields_;
    std::array<Field, 2> fields_;
    int32_t fieldCount_ = 0;
    MemPlane frame_;
    /// Fields are decoded on several threads; the log counts them all.
    FailureLog failures_{"The JPEG decoder"};
};

class JpegCodecComponent final : public CodecComponent {
public:
    JpegCodecComponent(DecoderItem& item, const CodecStreamInfo& info, IPtr<IParallelExecutor> executor)
        : CodecComponent(item), request_(info.frameFields(kRowAlignment)),
          context_(std::move(executor), info.codedSize, info.codecId != CodecId::Jpeg)
    {
        allocator_.ensureFramePool();
    }

private:
    IPtr<IMediaSample> decode(Bytes bytes, ISampleTiming* timing) override
    {
        // The stream's size comes from the file, and may be damaged: only a picture of that size is worth a frame.
        if (!context_.prepare(bytes))
            return nullptr;
        const IPtr<IMediaSample> frame = allocator_.allocateDecodedFrame(timing, &request_);
        const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
        const FrameLock lock(image);
        if (!lock)
            return nullptr;
        const MemPlane plane = Graphics::makeMemPlaneList(*image, Graphics::PlaneAccess::Write)[0];
        return plane.data && context_.decode(plane) ? frame : nullptr;
    }

    FrameRequest request_;
    MemoryBlockAllocator allocator_;
    JpegDecoderContext context_;
};

} // namespace

IPtr<IComponentObject> createJpegCodecComponent(IUnknown* context, DecoderItem& item, const CodecStreamInfo& info)
{
    const Size size = info.codedSize;
    IPtr<IParallelExecutor> executor = query<IParallelExecutor>(context);
    if (!executor || size.isEmpty() || static_cast<size_t>(size.width) * size.height < Avi1Field::kJpegHeaderSize)
        return nullptr;
    return makeObject<JpegCodecComponent>(item, info, std::move(executor));
}

} // namespace Tollerwyn::Video
