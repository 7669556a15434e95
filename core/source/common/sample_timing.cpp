/*
 * Converts between ISampleTiming, which answers through out-pointers and a Result, and
 * SampleTimes, which holds an optional for each value. SampleTiming wraps a SampleTimes for one
 * direction, and timesOf asks the getters for the other. A value that was never set therefore
 * stays missing both ways and does not turn into 0.
 */
#include "core/source/common/sample_timing.h"

namespace Tollerwyn::Video {
namespace {

class SampleTiming final : public Implements<ISampleTiming> {
public:
    explicit SampleTiming(const SampleTimes& times) : times_(times) {}

    void setPresentationTime(int64_t time) override { times_.presentationTime = time; }
    Result getPresentationTime(int64_t* time) override { return answer(times_.presentationTime, time); }
    void setDecodeTime(int64_t time) override { times_.decodeTime = time; }
    Result getDecodeTime(int64_t* time) override { return answer(times_.decodeTime, time); }
    void setDuration(int64_t duration) override { times_.duration = duration; }
    Result getDuration(int64_t* duration) override { return answer(times_.duration, duration); }
    void setKeyFrame(bool isKeyFrame) override { times_.isKeyFrame = isKeyFrame; }
    Result getKeyFrame(bool* isKeyFrame) override { return answer(times_.isKeyFrame, isKeyFrame); }

private:
    template <class T>
    static Result answer(const std::optional<T>& value, T* out)
    {
        // A missing value and a null out-pointer give the same answer, and neither writes
        // anything.
        if (!value || !out)
            return Result::False;
        *out = *value;
        return Result::Ok;
    }

    SampleTimes times_;
};

// Calls one getter through a member pointer. Only Ok counts: after any other result the content of
// the local value is dropped, even if the getter wrote to it.
template <class T>
std::optional<T> ask(ISampleTiming& timing, Result (ISampleTiming::*getter)(T*))
{
    T value{};
    return (timing.*getter)(&value) == Result::Ok ? std::optional(value) : std::nullopt;
}

} // namespace

SampleTimes timesOf(ISampleTiming* timing)
{
    if (!timing)
        return {};
    return {ask(*timing, &ISampleTiming::getPresentationTime), ask(*timing, &ISampleTiming::getDecodeTime),
            ask(*timing, &ISampleTiming::getDuration), ask(*timing, &ISampleTiming::getKeyFrame)};
}

SampleTimes timesOf(IMediaSample* sample)
{
    // The pointer that adopt returns is a temporary that lives to the end of the full expression,
    // so it still holds the timing object while the inner call reads it.
    return sample ? timesOf(adopt(sample->getTiming()).get()) : SampleTimes{};
}

IPtr<ISampleTiming> createSampleTiming(const SampleTimes& times)
{
    return makeObject<SampleTiming>(times);
}

IPtr<ISampleTiming> createSampleTiming(int64_t presentationTime, int64_t decodeTime, int64_t duration, bool isKeyFrame)
{
    // All four values count as present here, even a duration of 0 or a false isKeyFrame, so the
    // times are complete.
    return createSampleTiming({presentationTime, decodeTime, duration, isKeyFrame});
}

} // namespace Tollerwyn::Video
