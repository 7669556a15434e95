/*
 * Reads the times and samples of an MP4 file's video track, and writes a changed set back into
 * such a file. Reading narrows string views from box to box and gathers a VideoTrack. Writing
 * walks the same boxes, copies those that need no change, and makes the headers, edit list and
 * sample tables anew. The views point into the caller's string, which must stay alive and
 * unchanged meanwhile. Input that the box walk or the tables cannot make sense of ends in
 * refuse(), which throws.
 */
#include "tests/support/mp4_tables.h"

#include "tests/support/mp4_builder.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace Tollerwyn::Test::Mp4 {

namespace {

// Both views point into the parsed bytes and own nothing. `whole` includes the 8-byte header, so a
// box can be copied unchanged; `payload` starts after it.
struct Box {
    std::string type;
    std::string_view payload;
    std::string_view whole;
};

// Being noreturn lets a function such as videoTrackIn() end in this call without returning a
// value.
[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error("not a simple MP4 file: " + why);
}

// Reads a big-endian number of up to 8 bytes: 02 D0 gives 720. Other readers here rely on its
// bounds check for truncated boxes.
uint64_t number(std::string_view bytes, size_t at, size_t width)
{
    if (at + width > bytes.size())
        refuse("a box is cut short");
    uint64_t value = 0;
    // Without the cast to uint8_t, a byte from 0x80 up could be sign-extended and spoil the higher
    // bits.
    for (size_t byte = 0; byte < width; ++byte)
        value = value << 8 | static_cast<uint8_t>(bytes[at + byte]);
    return value;
}

int64_t word(std::string_view bytes, size_t at)
{
    return static_cast<int64_t>(number(bytes, at, 4));
}

// Composition offsets may be negative: FF FF FF FF is -1 here, but 4294967295 from word().
int64_t signedWord(std::string_view bytes, size_t at)
{
    return static_cast<int32_t>(number(bytes, at, 4));
}

// Splits one level only; callers descend by passing a payload back in. The boxes must fill the run
// exactly, as a leftover tail is refused.
std::vector<Box> boxesIn(std::string_view run)
{
    std::vector<Box> boxes;
    while (!run.empty()) {
        const auto size = static_cast<size_t>(number(run, 0, 4));
        // This also refuses the sizes 0 (to the end of the file) and 1 (a 64-bit size follows),
        // which MP4 allows.
        if (size < 8 || size > run.size())
            refuse("a box size of " + std::to_string(size));
        boxes.push_back({std::string(run.substr(4, 4)), run.substr(8, size - 8), run.substr(0, size)});
        run.remove_prefix(size);
    }
    return boxes;
}

// Gives the first match, or null. The pointer leads into the vector, so the vector must outlive
// it.
const Box* find(const std::vector<Box>& boxes, const std::string& type)
{
    const auto found = std::ranges::find(boxes, type, &Box::type);
    return found == boxes.end() ? nullptr : &*found;
}

std::string_view payloadOf(std::string_view run, const std::string& type)
{
    // The list of boxes dies on return, but the payload is a view of `run` and stays valid.
    const auto boxes = boxesIn(run);
    const Box* box = find(boxes, type);
    if (!box)
        refuse("no '" + type + "'");
    return box->payload;
}

/// The 'trak' whose handler is video.
std::string_view videoTrackIn(std::string_view movie)
{
    for (const Box& box : boxesIn(movie)) {
        // The handler type follows the version word and another 4-byte field, hence offset 8. The
        // first video track wins.
        if (box.type == "trak" && payloadOf(payloadOf(box.payload, "mdia"), "hdlr").substr(8, 4) == "vide")
            return box.payload;
    }
    refuse("no video track");
}

/// Where a header of that type keeps its time scale (none in 'tkhd') and its duration, and how wide the duration is.
struct HeaderLayout {
    size_t scaleAt;
    size_t durationAt;
    size_t durationWidth;
};

// Version 1 widens the two times before these fields to 8 bytes each, which moves the scale from
// 12 to 20. 'tkhd' has a track number and a reserved word there instead. 'mvhd' shares the layout
// of 'mdhd'.
HeaderLayout layoutOf(const std::string& type, std::string_view payload)
{
    const bool wide = number(payload, 0, 1) == 1;
    if (type == "tkhd")
        return wide ? HeaderLayout{0, 28, 8} : HeaderLayout{0, 20, 4};
    return wide ? HeaderLayout{20, 24, 8} : HeaderLayout{12, 16, 4};
}

std::pair<int64_t, int64_t> scaleAndDuration(const std::string& type, std::string_view payload)
{
    const HeaderLayout layout = layoutOf(type, payload);
    // Offset 0 holds the version byte, so 0 can stand for a header without a scale.
    return {layout.scaleAt ? word(payload, layout.scaleAt) : 0,
            static_cast<int64_t>(number(payload, layout.durationAt, layout.durationWidth))};
}

// Overwrites the fields in place at their old width, so the box keeps its size and version. In a
// version 0 header only the low 32 bits of the duration are kept. For 'tkhd' the scale is ignored.
std::string withHeader(const Box& box, int64_t scale, int64_t duration)
{
    const HeaderLayout layout = layoutOf(box.type, box.payload);
    std::string payload(box.payload);
    if (layout.scaleAt)
        payload.replace(layout.scaleAt, 4, numbers(4, {scale}));
    payload.replace(layout.durationAt, layout.durationWidth,
                    numbers(static_cast<int>(layout.durationWidth), {duration}));
    // The parameter `box` hides the function of that name, hence the qualified call.
    return Mp4::box(box.type, payload);
}

std::vector<Edit> editsIn(std::string_view track)
{
    const auto boxes = boxesIn(track);
    const Box* edits = find(boxes, "edts");
    // A track without 'edts' has no edits, but an 'edts' without an 'elst' is refused.
    if (!edits)
        return {};
    const std::string_view list = payloadOf(edits->payload, "elst");
    const bool wide = number(list, 0, 1) == 1;
    const size_t width = wide ? 8 : 4;
    std::vector<Edit> result;
    // An entry is a duration, a media time and a 4-byte rate, which is not read: 12 bytes in
    // version 0, 20 in version 1.
    for (int64_t entry = 0, at = 8; entry < word(list, 4); ++entry, at += static_cast<int64_t>(2 * width + 4)) {
        const auto time = number(list, static_cast<size_t>(at) + width, width);
        // The media time is signed, and -1 marks an empty edit. In version 0 it must pass through
        // int32_t, or it would read as 4294967295.
        result.push_back({static_cast<int64_t>(number(list, static_cast<size_t>(at), width)),
                          wide ? static_cast<int64_t>(time) : static_cast<int32_t>(time)});
    }
    return result;
}

/// The decode times and the last duration from 'stts', and the presentation times from 'ctts' beside them.
void readSampleTimes(std::string_view table, TrackTimes& times)
{
    // Each entry is a count and a duration. Entries (2, 1000) and (1, 500) give the decode times
    // 0, 1000 and 2000, and a last duration of 500.
    const std::string_view steps = payloadOf(table, "stts");
    int64_t time = 0;
    for (int64_t entry = 0; entry < word(steps, 4); ++entry) {
        const auto at = static_cast<size_t>(8 + 8 * entry);
        for (int64_t sample = 0; sample < word(steps, at); ++sample) {
            times.decodeTimes.push_back(time);
            times.lastDuration = word(steps, at + 4);
            time += times.lastDuration;
        }
    }
    // Without 'ctts', samples are shown at their decode times. Offsets beyond the last sample are
    // ignored, and samples that the table does not reach keep their decode time.
    times.presentationTimes = times.decodeTimes;
    const auto boxes = boxesIn(table);
    if (const Box* offsets = find(boxes, "ctts")) {
        size_t sample = 0;
        for (int64_t entry = 0; entry < word(offsets->payload, 4); ++entry) {
            const auto at = static_cast<size_t>(8 + 8 * entry);
            for (int64_t run = 0; run < word(offsets->payload, at) && sample < times.decodeTimes.size(); ++run)
                times.presentationTimes[sample++] += signedWord(offsets->payload, at + 4);
        }
    }
}

// Chunk offsets count from the start of the file, so the whole file is needed beside the table.
// Only 'stco', with its 32-bit offsets, is read.
std::vector<std::string> samplesOf(const std::string& file, std::string_view table)
{
    const std::string_view sizes = payloadOf(table, "stsz");
    const std::string_view chunking = payloadOf(table, "stsc");
    const std::string_view offsets = payloadOf(table, "stco");
    const int64_t count = word(sizes, 8), chunks = word(offsets, 4), runs = word(chunking, 4);
    std::vector<std::string> samples;
    for (int64_t chunk = 1, run = 0; chunk <= chunks; ++chunk) {
        // An entry of 'stsc' holds from its first chunk until the next entry's. With entries for
        // chunks 1 and 3, chunk 2 still uses the first. Chunks are numbered from 1, as in the
        // table.
        while (run + 1 < runs && word(chunking, static_cast<size_t>(8 + 12 * (run + 1))) <= chunk)
            ++run;
        // Chunk 1 has its offset at byte 8, after the version word and the count.
        auto at = static_cast<size_t>(word(offsets, static_cast<size_t>(4 + 4 * chunk)));
        for (int64_t i = 0; i < word(chunking, static_cast<size_t>(12 + 12 * run)) && std::ssize(samples) < count;
             ++i) {
            // A common size other than 0 holds for all samples. Otherwise the number of samples
            // read so far is the index into the table of sizes.
            const auto size =
                static_cast<size_t>(word(sizes, 4) ? word(sizes, 4) : word(sizes, 12 + 4 * samples.size()));
            if (at + size > file.size())
                refuse("a sample past the end");
            samples.push_back(file.substr(at, size));
            at += size;
        }
    }
    return samples;
}

/// Runs of equal values, as 'stts' and 'ctts' hold them, after the version word and the count.
std::string runLengths(const std::vector<int64_t>& values, int version)
{
    // The values 5, 5, 7 become the entries (2, 5) and (1, 7), with a count of 2.
    std::string entries;
    int64_t count = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        size_t end = i;
        while (end + 1 < values.size() && values[end + 1] == values[i])
            ++end;
        entries += numbers(4, {static_cast<int64_t>(end - i + 1), values[i]});
        // Continues from the end of the run, so that the loop's own step lands on the next value.
        i = end;
        ++count;
    }
    return numbers(1, {version}) + numbers(3, {0}) + numbers(4, {count}) + entries;
}

/// The sample tables that state the new times, and place each sample in a chunk of its own from `dataAt` on.
std::string sampleTables(std::string_view table, const VideoTrack& track, int64_t dataAt)
{
    const TrackTimes& times = track.times;
    std::vector<int64_t> durations, offsets, sizes, chunks;
    // The tables store differences: decode times 0, 1000 and 2500 with a last duration of 500 give
    // 1000, 1500 and 500. The times therefore read back as starting at 0. The samples and both
    // lists of times must be equally long, as the indexes are not checked.
    for (size_t i = 0; i < times.decodeTimes.size(); ++i) {
        durations.push_back(i + 1 < times.decodeTimes.size() ? times.decodeTimes[i + 1] - times.decodeTimes[i]
                                                             : times.lastDuration);
        offsets.push_back(times.presentationTimes[i] - times.decodeTimes[i]);
        sizes.push_back(std::ssize(track.samples[i]));
        chunks.push_back(dataAt);
        dataAt += sizes.back();
    }
    // Becomes the version of 'ctts': version 1 defines the offsets as signed.
    const bool negative = std::ranges::any_of(offsets, [](int64_t offset) { return offset < 0; });
    // Gives the version word, the count and the values, which is all of 'stco'. In 'stsz' a common
    // size stands before the count, so the version word is cut off there and written again with
    // that size.
    const auto listed = [](const std::vector<int64_t>& values) {
        std::string bytes = numbers(4, {0, std::ssize(values)});
        for (const int64_t value : values)
            bytes += numbers(4, {value});
        return bytes;
    };
    std::string rebuilt;
    // The single 'stsc' entry puts one sample in each chunk and points all of them to the first
    // sample description. Tables not named here are copied, so any that refer to samples by number
    // keep their old numbers.
    for (const Box& box : boxesIn(table)) {
        // A new 'ctts' is written with 'stts' whether or not the track had one, and an old one is
        // dropped below, so there are never two.
        if (box.type == "stts")
            rebuilt += Mp4::box("stts", runLengths(durations, 0)) + Mp4::box("ctts", runLengths(offsets, negative));
        else if (box.type == "stsz")
            rebuilt += Mp4::box("stsz", numbers(4, {0, 0}) + listed(sizes).substr(4));
        else if (box.type == "stsc")
            rebuilt += words("stsc", {0, 1, 1, 1, 1});
        else if (box.type == "stco")
            rebuilt += Mp4::box("stco", listed(chunks));
        else if (box.type != "ctts")
            rebuilt += box.whole;
    }
    return Mp4::box("stbl", rebuilt);
}

std::string editBox(const std::vector<Edit>& edits)
{
    std::string list = numbers(4, {0, std::ssize(edits)});
    // The list is version 0, with 32-bit fields. Each edit gets the rate 0x10000, which is 1.0 in
    // 16.16 fixed point.
    for (const Edit& edit : edits)
        list += numbers(4, {edit.duration, edit.mediaTime, 0x10000});
    return box("edts", box("elst", list));
}

// Replaces boxes on one level. `each` may answer with nothing to drop a box, or with several boxes
// to add some.
std::string rebuilt(std::string_view run, const std::function<std::string(const Box&)>& each)
{
    std::string bytes;
    for (const Box& box : boxesIn(run))
        bytes += each(box);
    return bytes;
}

std::string trackBox(std::string_view track, const VideoTrack& video, int64_t dataAt)
{
    const TrackTimes& times = video.times;
    // An existing 'edts' is replaced where it stands, or dropped if there are no edits. A track
    // without one gets it right after 'tkhd', so this must be known before the walk.
    const bool hasEdits = find(boxesIn(track), "edts");
    return box("trak", rebuilt(track, [&](const Box& box) -> std::string {
                   if (box.type == "tkhd")
                       return withHeader(box, 0, times.trackDuration) +
                              (!hasEdits && !times.edits.empty() ? editBox(times.edits) : "");
                   if (box.type == "edts")
                       return times.edits.empty() ? "" : editBox(times.edits);
                   if (box.type != "mdia")
                       return std::string(box.whole);
                   // Each level is rebuilt through box(), since new sample tables change the size
                   // of 'stbl' and so of 'minf', 'mdia' and 'trak'.
                   return Mp4::box("mdia", rebuilt(box.payload, [&](const Box& media) -> std::string {
                                       if (media.type == "mdhd")
                                           return withHeader(media, times.mediaScale, times.mediaDuration);
                                       if (media.type != "minf")
                                           return std::string(media.whole);
                                       return Mp4::box("minf", rebuilt(media.payload, [&](const Box& info) {
                                                           return info.type == "stbl"
                                                                      ? sampleTables(info.payload, video, dataAt)
                                                                      : std::string(info.whole);
                                                       }));
                                   }));
               }));
}

} // namespace

VideoTrack readVideoTrack(const std::string& file)
{
    const auto top = boxesIn(file);
    const Box* movieBox = find(top, "moov");
    const Box* data = find(top, "mdat");
    // Both pointers lead into the same vector, so their order is the order of the boxes in the
    // file.
    if (!movieBox || !data || movieBox < data)
        refuse("the movie box must follow the media data");
    const std::string_view movie = movieBox->payload;
    const std::string_view track = videoTrackIn(movie);
    const std::string_view table = payloadOf(payloadOf(payloadOf(track, "mdia"), "minf"), "stbl");
    VideoTrack video;
    TrackTimes& times = video.times;
    std::tie(times.movieScale, times.movieDuration) = scaleAndDuration("mvhd", payloadOf(movie, "mvhd"));
    times.trackDuration = scaleAndDuration("tkhd", payloadOf(track, "tkhd")).second;
    std::tie(times.mediaScale, times.mediaDuration) =
        scaleAndDuration("mdhd", payloadOf(payloadOf(track, "mdia"), "mdhd"));
    times.edits = editsIn(track);
    readSampleTimes(table, times);
    video.samples = samplesOf(file, table);
    // One count comes from 'stts', the other from the sizes and chunks. sampleTables() relies on
    // their being equal.
    if (video.samples.size() != times.decodeTimes.size())
        refuse("the tables disagree on the number of samples");
    return video;
}

std::string withVideoTrack(const std::string& file, const VideoTrack& track)
{
    std::string before, data, after;
    bool dataSeen = false;
    // Boxes before the first 'mdat' stay in front. The others follow the movie box, which is put
    // straight after the data wherever it stood.
    for (const Box& box : boxesIn(file)) {
        if (box.type == "mdat") {
            dataSeen = true;
        } else if (box.type != "moov") {
            (dataSeen ? after : before) += box.whole;
        }
    }
    // The new 'mdat' holds these samples alone, in order and without gaps, as sampleTables()
    // assumes when it adds up the chunk offsets.
    for (const std::string& sample : track.samples)
        data += sample;
    // Skips the header of 'mdat': with 24 bytes of boxes in front, the first sample is at 32.
    const int64_t dataAt = std::ssize(before) + 8;
    const std::string_view movie = payloadOf(file, "moov");
    const std::string_view video = videoTrackIn(movie);
    const std::string movieBox = box("moov", rebuilt(movie, [&](const Box& box) {
                                         if (box.type == "mvhd")
                                             return withHeader(box, track.times.movieScale, track.times.movieDuration);
                                         // Both payloads are views of the same file, so equal
                                         // addresses mean the very track that videoTrackIn()
                                         // chose, even beside another video track.
                                         if (box.type == "trak" && box.payload.data() == video.data())
                                             return trackBox(video, track, dataAt);
                                         return std::string(box.whole);
                                     }));
    return before + Mp4::box("mdat", data) + movieBox + after;
}

} // namespace Tollerwyn::Test::Mp4
