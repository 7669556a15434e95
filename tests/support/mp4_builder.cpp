/*
 * Assembles MP4 bytes from the inside out: each helper returns a string, and box() puts the size
 * and type before a finished payload, so no size has to be patched later. file() writes the media
 * data before the movie box, which keeps the data at kDataOffset whatever the tracks hold.
 * replaceBoxes() instead walks an existing file and works out the parents' sizes again as it
 * returns from the nested boxes.
 */
#include "tests/support/mp4_builder.h"

#include "tests/support/files.h"

#include <set>
#include <string_view>

namespace Tollerwyn::Test::Mp4 {

namespace {

std::string zeros(size_t count)
{
    return std::string(count, '\0');
}

// The length is one byte without a continuation bit, so the payload must stay below 128 bytes.
std::string descriptor(int tag, const std::string& payload)
{
    return numbers(1, {tag, std::ssize(payload)}) + payload;
}

std::string trackBox(const Track& track)
{
    // Version 1 of the headers widens times and durations to 8 bytes; the other fields keep their
    // width.
    const int timeWidth = track.headerVersion == 1 ? 8 : 4;
    const std::string start = numbers(1, {track.headerVersion, 0, 0, 0}) + numbers(timeWidth, {11, 22});
    // The display size is 16.16 fixed point. The width is stored half a pixel short, so 768
    // becomes 767.5 and a reader gets 768 only if it rounds; the height is exact.
    const std::string header =
        start + numbers(4, {1, 0}) + numbers(timeWidth, {track.headerDuration}) + zeros(52) +
        numbers(4, {(int64_t{track.displayWidth} << 16) - 0x8000, int64_t{track.displayHeight} << 16});
    const std::string tables = box("stsd", numbers(4, {0, 1}) + track.entry) + track.tables;
    const std::string media =
        box("mdhd", start + numbers(4, {track.timeScale}) + numbers(timeWidth, {track.mediaDuration}) + zeros(4)) +
        box("hdlr", zeros(8) + track.handler + zeros(13)) + box("minf", box("stbl", tables));
    return box("trak", box("tkhd", header) + box("edts", track.edits) + box("mdia", media) + track.userData);
}

/// Rebuilds a run of boxes, going into those that hold other boxes.
std::string rebuild(std::string_view boxes, const std::map<std::string, std::string>& payloads)
{
    static const std::set<std::string, std::less<>> kContainers = {"moov", "trak", "mdia", "minf", "stbl", "edts"};
    std::string rebuilt;
    // Fewer than 8 bytes cannot hold a box header, so such a tail is dropped.
    while (boxes.size() >= 8) {
        const auto size =
            static_cast<size_t>(static_cast<uint8_t>(boxes[0]) << 24 | static_cast<uint8_t>(boxes[1]) << 16 |
                                static_cast<uint8_t>(boxes[2]) << 8 | static_cast<uint8_t>(boxes[3]));
        // A size below 8 would make the payload length wrap around. The walk ends here, and the
        // rest of the run is left out of the result.
        if (size < 8 || size > boxes.size())
            break;
        const std::string type(boxes.substr(4, 4));
        const std::string_view payload = boxes.substr(8, size - 8);
        // Replacement comes before descent, so a new payload for a container replaces all that it
        // held. It applies to each box of that type, in every track.
        if (const auto replaced = payloads.find(type); replaced != payloads.end())
            rebuilt += box(type, replaced->second);
        else if (kContainers.contains(type))
            rebuilt += box(type, rebuild(payload, payloads));
        else
            rebuilt += boxes.substr(0, size);
        boxes.remove_prefix(size);
    }
    return rebuilt;
}

} // namespace

std::string replaceBoxes(const std::string& file, const std::map<std::string, std::string>& payloads)
{
    return rebuild(file, payloads);
}

// Writes the highest byte first and drops bits that do not fit: 720 in two bytes is 02 D0. A
// negative value comes out in two's complement.
std::string numbers(int width, std::initializer_list<int64_t> values)
{
    std::string bytes;
    for (const int64_t value : values) {
        for (int byte = width - 1; byte >= 0; --byte)
            bytes += static_cast<char>(value >> 8 * byte);
    }
    return bytes;
}

std::string box(const std::string& type, const std::string& payload)
{
    // The size counts the 8-byte header too, so a payload of 4 bytes gives 12.
    return numbers(4, {8 + std::ssize(payload)}) + type + payload;
}

std::string words(const std::string& type, std::initializer_list<int64_t> values)
{
    return box(type, numbers(4, values));
}

std::string videoEntry(const std::string& code, int width, int height, const std::string& boxes)
{
    return box(code, zeros(24) + numbers(2, {width, height}) + zeros(50) + boxes);
}

std::string soundEntry(const std::string& code, int version, int channels, int bits, const std::string& rest)
{
    // The sample rate is 16.16 fixed point, written as two halves: 48000, then 0.
    return box(code, zeros(8) + numbers(2, {version, 0, 0, 0, channels, bits, 0, 0, 48000, 0}) + rest);
}

std::string aacEntry(const std::string& config)
{
    // Descriptor 3 holds 4, which holds 5. The outermost payload is 20 bytes longer than the
    // config, so a config of up to 107 bytes keeps each length in one byte.
    const std::string decoder = descriptor(4, numbers(1, {0x40, 0x15}) + zeros(11) + descriptor(5, config));
    return soundEntry("mp4a", 0, 2, 16, box("esds", zeros(4) + descriptor(3, zeros(3) + decoder)));
}

std::string oneChunk(int64_t samples, int64_t size, int64_t duration)
{
    // A common size other than 0 spares the table of sizes. With 1, 4 and 1920, this states one
    // sample of 4 bytes that lasts 1920 units, or 40 ms at a time scale of 48000.
    return words("stsz", {0, size, samples}) + words("stts", {0, 1, samples, duration}) +
           words("stsc", {0, 1, 1, samples, 1}) + words("stco", {0, 1, kDataOffset});
}

std::string movieBox(const std::vector<Track>& tracks, int timeScale)
{
    // The movie's duration is among the zeros, so only the track headers state one.
    std::string boxes = box("mvhd", numbers(4, {0, 0, 0, timeScale}) + zeros(84));
    for (const Track& track : tracks)
        boxes += trackBox(track);
    return box("moov", boxes);
}

std::string file(const std::vector<Track>& tracks, const std::string& data)
{
    return box("mdat", data) + movieBox(tracks);
}

std::filesystem::path save(const std::filesystem::path& path, const std::string& bytes)
{
    writeFile(path, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return path;
}

} // namespace Tollerwyn::Test::Mp4
