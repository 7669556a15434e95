#include "engine/source/codecs/mp4/movie.h"

#include <algorithm>
#include <array>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// The payload of 'moov', wherever it lies among the file's boxes.
std::optional<std::vector<uint8_t>> loadMovieBox(const Platform::InputFile& file)
{
    std::array<uint8_t, BoxHeader::kLargest> buffer{};
    for (uint64_t offset = 0;;) {
        const uint64_t room = file.size() - offset;
        const auto start = std::span(buffer).first(std::min<uint64_t>(room, buffer.size()));
        const auto header = file.read(offset, start) ? readBoxHeader(start, room) : std::nullopt;
        if (!header)
            return std::nullopt;
        offset += header->size;
        if (header->type == fourCc("moov")) {
            std::vector<uint8_t> payload(header->payloadSize);
            return file.read(offset, payload) ? std::optional(std::move(payload)) : std::nullopt;
        }
        offset += header->payloadSize;
    }
}

/// Reads the version of a box whose times are 64 bits wide in version 1, and answers their width in bytes.
size_t readTimeWidth(ByteReader& reader)
{
    return readVersion(reader) == 1 ? 8 : 4;
}

/// 'mvhd' and 'mdhd' begin alike: the time scale, then the duration in its units.
std::pair<uint32_t, uint64_t> parseTimeScale(Bytes payload)
{
    ByteReader reader(payload);
    const size_t timeWidth = readTimeWidth(reader);
    reader.skip(2 * timeWidth); // Created and modified.
    const uint32_t timeScale = reader.u32();
    const uint64_t duration = reader.number(timeWidth);
    return {timeScale, reader.ok() ? duration : 0};
}

void parseTrackHeader(Bytes payload, Track& track)
{
    ByteReader reader(payload);
    const size_t timeWidth = readTimeWidth(reader);
    reader.skip(2 * timeWidth + 8); // Created, modified and the track's id.
    track.duration = reader.number(timeWidth);
    reader.skip(52); // Layer, group, volume and matrix.
    const auto readPixels = [&] { return static_cast<uint32_t>((reader.number(4) + 0x8000) >> 16); };
    track.displayWidth = readPixels();
    track.displayHeight = readPixels();
}

std::vector<Edit> parseEdits(Bytes payload)
{
    ByteReader reader(payload);
    const size_t timeWidth = readTimeWidth(reader);
    std::vector<Edit> edits(readEntryCount(reader, static_cast<uint32_t>(8 * (2 * timeWidth + 4))).value_or(0));
    for (Edit& edit : edits) {
        edit.duration = reader.number(timeWidth);
        edit.mediaTime = timeWidth == 8 ? static_cast<int64_t>(reader.u64()) : reader.i32();
        reader.skip(4); // The rate.
    }
    return edits;
}

void addTrack(Bytes boxes, Movie& movie)
{
    ByteReader handler(findBox(boxes, "mdia/hdlr"));
    handler.skip(8);
    const uint32_t kind = handler.u32();
    if (kind != fourCc("vide") && kind != fourCc("soun"))
        return;

    const Bytes tables = findBox(boxes, "mdia/minf/stbl");
    const auto [timeScale, mediaDuration] = parseTimeScale(findBox(boxes, "mdia/mdhd"));
    Track track{.timeScale = timeScale,
                .mediaDuration = mediaDuration,
                .edits = parseEdits(findBox(boxes, "edts/elst")),
                .samples = SampleTable::parse(tables, movie.file->size())};
    parseTrackHeader(findBox(boxes, "tkhd"), track);

    ByteReader descriptions(findBox(tables, "stsd"));
    const uint8_t version = readVersion(descriptions);
    Bytes entries = descriptions.u32() > 0 ? descriptions.rest() : Bytes{};
    const Box entry = takeBox(entries).value_or(Box{});
    if (kind == fourCc("vide"))
        movie.videoTracks.push_back({std::move(track), VideoDescription::parse(entry)});
    else
        movie.soundTracks.push_back({std::move(track), SoundDescription::parse(entry, version == 1)});
}

} // namespace

std::shared_ptr<const Movie> Movie::open(const std::u16string& path)
{
    auto movie = std::make_shared<Movie>();
    movie->file = Platform::InputFile::open(path);
    const auto payload = movie->file ? loadMovieBox(*movie->file) : std::nullopt;
    if (!payload)
        return nullptr;

    Bytes boxes = *payload;
    movie->timeScale = parseTimeScale(findBox(boxes, "mvhd")).first;
    movie->isFragmented = !findBox(boxes, "mvex").empty();
    while (const auto box = takeBox(boxes)) {
        if (box->type == fourCc("trak"))
            addTrack(box->payload, *movie);
    }
    return movie;
}

} // namespace Tollerwyn::Video::Mp4
