#include "engine/source/codecs/mp4/movie.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace Tollerwyn::Video::Mp4 {

namespace {

/// The first bytes of the box at that offset of the file, as many as its header may take; none if they cannot be read.
Bytes readHeaderBytes(const Platform::InputFile& file, uint64_t offset,
                      std::array<uint8_t, BoxHeader::kLargest>& buffer)
{
    const auto start = std::span(buffer).first(std::min<uint64_t>(file.size() - offset, buffer.size()));
    return file.read(offset, start) ? start : Bytes{};
}

/// The payload of 'moov', wherever it lies among the file's boxes. Only the last box of a file may reach to its end
/// with a size of 0.
std::optional<std::vector<uint8_t>> loadMovieBox(const Platform::InputFile& file)
{
    std::array<uint8_t, BoxHeader::kLargest> buffer{};
    const auto boxSizeAt = [&](uint64_t at) {
        return plausibleBoxSize(readHeaderBytes(file, at, buffer), file.size() - at);
    };
    for (uint64_t offset = 0;;) {
        const auto header = readBoxHeader(readHeaderBytes(file, offset, buffer), file.size() - offset);
        if (!header)
            return std::nullopt;
        offset += header->size;
        if (header->type == fourCc("moov")) {
            std::vector<uint8_t> payload(
                wholeChildrenEnd(offset, offset + header->payloadSize, file.size(), boxSizeAt) - offset);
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

/// The text of an item of the metadata of a movie or a track (the boxes in it) that is named by its domain and name, as
/// encoders tag gapless sound.
std::string_view findNamedItem(Bytes boxes, std::string_view name)
{
    ByteReader meta(findBox(boxes, "udta/meta"));
    // An ISO 'meta' begins with a version and flags; a QuickTime one with its first box.
    if (ByteReader(meta.rest()).u32() == 0)
        readVersion(meta);
    Bytes items = findBox(meta.rest(), "ilst");
    while (const auto item = takeBox(items)) {
        ByteReader itemName(findBox(item->payload, "name"));
        readVersion(itemName);
        const Bytes text = itemName.rest();
        if (item->type != fourCc("----") ||
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()) != name)
            continue;
        ByteReader data(findBox(item->payload, "data"));
        data.skip(8); // The type and the locale.
        const Bytes value = data.rest();
        return {reinterpret_cast<const char*>(value.data()), value.size()};
    }
    return {};
}

/// The tag reads " 00000000 00000840 000001CA 0000000000021A36 ...": a reserved word, the priming, the padding at the
/// end and the length of the sound, in hexadecimal.
std::optional<EncoderPadding> parseEncoderPadding(std::string_view text)
{
    const auto takeNumber = [&]() -> std::optional<uint64_t> {
        const size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        const std::string_view word = text.substr(start, text.find(' ', start) - start);
        text = text.substr(start + word.size());
        uint64_t number = 0;
        const auto [last, error] = std::from_chars(word.data(), word.data() + word.size(), number, 16);
        return error == std::errc() && last == word.data() + word.size() ? std::optional(number) : std::nullopt;
    };
    const auto reserved = takeNumber();
    const auto priming = takeNumber();
    const auto padding = takeNumber();
    if (!reserved || !priming || !padding || *priming > UINT32_MAX || *padding > UINT32_MAX)
        return std::nullopt;
    // Only the length may be left out.
    return EncoderPadding{static_cast<uint32_t>(*priming), static_cast<uint32_t>(*padding), takeNumber().value_or(0)};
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
        movie.soundTracks.push_back({std::move(track), SoundDescription::parse(entry, version == 1),
                                     parseEncoderPadding(findNamedItem(boxes, "iTunSMPB"))});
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
    movie->encoderPadding = parseEncoderPadding(findNamedItem(boxes, "iTunSMPB"));
    while (const auto box = takeBox(boxes)) {
        if (box->type == fourCc("trak"))
            addTrack(box->payload, *movie);
    }
    return movie;
}

} // namespace Tollerwyn::Video::Mp4
