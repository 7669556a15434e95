/*
 * Turns the codes that a media file lists for its tracks into readable names, and into reasons why
 * a track was not read. Two constant tables, one for video and one for audio, hold what is known
 * of each code, and names and reasons both come from one lookup that goes from the most specific
 * entry to the bare code. The functions that take media info split its comma-separated list first
 * and then pick one track's entry. An unknown code is no error: the text quotes it instead.
 */
#include "host/codings.h"

#include "host/attributes.h"
#include "morvelt/media_keys.h"

#include <algorithm>

namespace Tollerwyn::Host {

namespace {

/// What the module does with a coding.
enum class Support {
    // The support of a row that names none. A reason can still be asked for such a coding, and it
    // then puts the fault on the track.
    Reads,
    DoesNotDecode,
    Encrypted,
    ReadsAnotherTag, ///< It reads the same coding under the tag in `hint`.
};

struct Coding {
    std::string_view entry;
    std::string_view name;
    Support support = Support::Reads;
    // Goes into the message as it stands, so it carries its own quotes. Only rows with
    // ReadsAnotherTag need it.
    std::string_view hint = {};
};

// Rows are compared whole and by case, so their order does not matter but their spelling does. A
// code of three letters is padded with a space, as in "dvc ", and hexadecimal parts are in
// capitals: "mp4v.6a" would miss "mp4v.6A" and be named after "mp4v".
constexpr Coding kVideoCodings[] = {
    {"avc1", "H.264"},
    {"avc2", "H.264", Support::ReadsAnotherTag, "'avc1'"},
    {"avc3", "H.264", Support::ReadsAnotherTag, "'avc1'"},
    {"avc4", "H.264", Support::ReadsAnotherTag, "'avc1'"},
    {"hvc1", "HEVC"},
    {"hev1", "HEVC", Support::ReadsAnotherTag, "'hvc1'"},
    {"av01", "AV1", Support::DoesNotDecode},
    {"vp08", "VP8", Support::DoesNotDecode},
    {"vp09", "VP9", Support::DoesNotDecode},
    {"vvc1", "VVC", Support::DoesNotDecode},
    {"vvi1", "VVC", Support::DoesNotDecode},
    {"encv", "encrypted video", Support::Encrypted},
    {"mp4v.60", "MPEG-2"},
    {"mp4v.61", "MPEG-2"},
    {"mp4v.62", "MPEG-2"},
    {"mp4v.63", "MPEG-2"},
    {"mp4v.64", "MPEG-2"},
    {"mp4v.65", "MPEG-2"},
    {"mp4v.6A", "MPEG-1"},
    {"mp4v.6C", "JPEG"},
    {"mp4v", "MPEG-4 Video"},
    {"m2v1", "MPEG-2"},
    {"mp2v", "MPEG-2"},
    {"hdv1", "MPEG-2"},
    {"hdv2", "MPEG-2"},
    {"hdv3", "MPEG-2"},
    {"hdv4", "MPEG-2"},
    {"hdv5", "MPEG-2"},
    {"hdv6", "MPEG-2"},
    {"hdv7", "MPEG-2"},
    {"hdv8", "MPEG-2"},
    {"hdv9", "MPEG-2"},
    {"hdva", "MPEG-2"},
    {"xdv1", "MPEG-2"},
    {"xdv2", "MPEG-2"},
    {"xdv3", "MPEG-2"},
    {"xdv4", "MPEG-2"},
    {"xdv5", "MPEG-2"},
    {"xdv6", "MPEG-2"},
    {"xdv7", "MPEG-2"},
    {"xdv8", "MPEG-2"},
    {"xdv9", "MPEG-2"},
    {"xdva", "MPEG-2"},
    {"xdvb", "MPEG-2"},
    {"xdvc", "MPEG-2"},
    {"xdvd", "MPEG-2"},
    {"xdve", "MPEG-2"},
    {"xdvf", "MPEG-2"},
    {"xdhd", "MPEG-2"},
    {"xdh2", "MPEG-2"},
    {"xd51", "MPEG-2"},
    {"xd54", "MPEG-2"},
    {"xd55", "MPEG-2"},
    {"xd59", "MPEG-2"},
    {"xd5a", "MPEG-2"},
    {"xd5b", "MPEG-2"},
    {"xd5c", "MPEG-2"},
    {"xd5d", "MPEG-2"},
    {"xd5e", "MPEG-2"},
    {"xd5f", "MPEG-2"},
    {"mx3n", "MPEG-2"},
    {"mx3p", "MPEG-2"},
    {"mx4n", "MPEG-2"},
    {"mx4p", "MPEG-2"},
    {"mx5n", "MPEG-2"},
    {"mx5p", "MPEG-2"},
    {"AVmp", "MPEG-2"},
    {"h263", "H.263"},
    {"apch", "ProRes 422 HQ"},
    {"apcn", "ProRes 422"},
    {"apcs", "ProRes 422 LT"},
    {"apco", "ProRes 422 Proxy"},
    {"ap4h", "ProRes 4444"},
    {"ap4x", "ProRes 4444 XQ"},
    {"AVdn", "DNxHD"},
    {"AVdh", "DNxHR"},
    {"jpeg", "Photo-JPEG"},
    {"mjpa", "Motion-JPEG"},
    {"dmb1", "Motion-JPEG"},
    {"dvc ", "DV"},
    {"dvcp", "DV"},
    {"dvpp", "DV"},
    {"dv5n", "DV"},
    {"dv5p", "DV"},
    {"dvh2", "DV"},
    {"dvh3", "DV"},
    {"dvh5", "DV"},
    {"dvh6", "DV"},
    {"dvhp", "DV"},
    {"dvhq", "DV"},
    {"png ", "PNG", Support::DoesNotDecode},
    {"raw ", "uncompressed video", Support::DoesNotDecode},
    {"2vuy", "uncompressed video", Support::DoesNotDecode},
    {"v210", "uncompressed video", Support::DoesNotDecode},
};

// Kept apart from the video table because a code can mean different things in each: "raw " is
// uncompressed video there and PCM here. A longer row overrides a shorter one: "mp4a.40.2" ends at
// "mp4a.40" as AAC, while "mp4a.40.42" has its own row, which is not decoded. "mp4a.69.3" has none
// and ends at "mp4a.69" as MP3.
constexpr Coding kAudioCodings[] = {
    {"mp4a.40.42", "xHE-AAC", Support::DoesNotDecode},
    {"mp4a.40", "AAC"},
    {"AAC ", "AAC"}, // As reader plug-ins name it.
    {"aac ", "AAC"},
    {"mp4a.66", "AAC"},
    {"mp4a.67", "AAC"},
    {"mp4a.68", "AAC"},
    {"mp4a.69.1", "MP1", Support::DoesNotDecode}, // MPEG audio by its layer.
    {"mp4a.69.2", "MP2", Support::DoesNotDecode},
    {"mp4a.6B.1", "MP1", Support::DoesNotDecode},
    {"mp4a.6B.2", "MP2", Support::DoesNotDecode},
    {"mp4a.69", "MP3", Support::DoesNotDecode},
    {"mp4a.6B", "MP3", Support::DoesNotDecode},
    {"mp4a.A5", "AC-3", Support::DoesNotDecode},
    {"mp4a.A6", "E-AC-3", Support::DoesNotDecode},
    {"mp4a.A9", "DTS", Support::DoesNotDecode},
    {"mp4a.AA", "DTS-HD", Support::DoesNotDecode},
    {"mp4a.AB", "DTS-HD Master Audio", Support::DoesNotDecode},
    {"mp4a.AC", "DTS Express", Support::DoesNotDecode},
    {"mp4a.AD", "Opus", Support::DoesNotDecode},
    {"mp4a.DD", "Vorbis", Support::DoesNotDecode},
    {"mp4a", "MPEG-4 audio", Support::DoesNotDecode},
    {".mp3", "MP3", Support::DoesNotDecode},
    {".mp2", "MP2", Support::DoesNotDecode},
    {"Opus", "Opus", Support::DoesNotDecode},
    {"fLaC", "FLAC", Support::DoesNotDecode},
    {"alac", "ALAC", Support::DoesNotDecode},
    {"ac-3", "AC-3", Support::DoesNotDecode},
    {"ec-3", "E-AC-3", Support::DoesNotDecode},
    {"ac-4", "AC-4", Support::DoesNotDecode},
    {"dtsc", "DTS", Support::DoesNotDecode},
    {"dtsh", "DTS-HD", Support::DoesNotDecode},
    {"dtsl", "DTS-HD Master Audio", Support::DoesNotDecode},
    {"dtse", "DTS Express", Support::DoesNotDecode},
    {"dtsx", "DTS:X", Support::DoesNotDecode},
    {"samr", "AMR", Support::DoesNotDecode},
    {"sawb", "AMR-WB", Support::DoesNotDecode},
    {"ulaw", "u-law", Support::DoesNotDecode},
    {"alaw", "A-law", Support::DoesNotDecode},
    {"ima4", "IMA ADPCM", Support::DoesNotDecode},
    {"enca", "encrypted sound", Support::Encrypted},
    {"lpcm", "PCM"},
    {"sowt", "PCM"},
    {"twos", "PCM"},
    {"in24", "PCM"},
    {"in32", "PCM"},
    {"fl32", "PCM"},
    {"ipcm", "PCM"},
    {"fpcm", "PCM"},
    {"fl64", "PCM", Support::DoesNotDecode},
    {"raw ", "PCM", Support::DoesNotDecode},
};

/// The entry itself, else the entry without its last part after a point ("mp4a.40.2", then "mp4a.40"), down to the
/// code.
template <size_t size>
const Coding* find(const Coding (&codings)[size], std::string_view entry)
{
    for (std::string_view wanted = entry;; wanted = wanted.substr(0, wanted.rfind('.'))) {
        const Coding* found = std::ranges::find(codings, wanted, &Coding::entry);
        if (found != std::end(codings))
            return found;
        // Without a point there is nothing left to cut. Four characters are a bare code, which
        // stays whole even if it has a point of its own, as ".mp3" does.
        if (wanted.rfind('.') == std::string_view::npos || wanted.size() <= 4)
            break;
    }
    // Helps where no point sets off what follows the code, so that the cuts above never reach the
    // bare code: "avc1-x" is still found as "avc1".
    const Coding* found = std::ranges::find(codings, entry.substr(0, 4), &Coding::entry);
    return found == std::end(codings) ? nullptr : found;
}

// Shows the code without its further parts: "abcd.1.2" gives 'abcd'. An entry shorter than four
// characters is quoted as it is.
std::string quoted(std::string_view entry)
{
    return "'" + std::string(entry.substr(0, 4)) + "'";
}

template <size_t size>
std::string nameIn(const Coding (&codings)[size], std::string_view entry)
{
    // Without this, an empty entry would match no row and come out as a bare pair of quotes.
    if (entry.empty())
        return {};
    const Coding* coding = find(codings, entry);
    return coding ? std::string(coding->name) : quoted(entry);
}

// Explains a failure that the caller has already met; it does not decide whether a track can be
// read.
template <size_t size>
std::string whyNotRead(const Coding (&codings)[size], std::string_view entry)
{
    if (entry.empty())
        return "a track whose coding cannot be told, which this system cannot read";
    const Coding* coding = find(codings, entry);
    if (!coding)
        return quoted(entry) + ", which this system does not decode";
    const std::string name(coding->name);
    switch (coding->support) {
    case Support::DoesNotDecode:
    case Support::Encrypted:
        return name + ", which this system does not decode";
    // For "hev1.1.6" the text is "HEVC tagged 'hev1', which this system does not read; it reads
    // HEVC tagged 'hvc1'".
    case Support::ReadsAnotherTag:
        return name + " tagged " + quoted(entry) + ", which this system does not read; it reads " + name + " tagged " +
               std::string(coding->hint);
    case Support::Reads:
        break;
    }
    // The coding is one that is read, so the cause is sought in the track itself.
    return name + ", whose track is damaged or incomplete";
}

} // namespace

std::vector<std::string> splitTrackCodes(std::string_view list)
{
    std::vector<std::string> entries;
    // The bound includes the size so that a comma at the end still yields its empty entry: for
    // "avc1," the second pass starts at 5, the size, and adds "". Entries thus keep the places of
    // their tracks. An empty list needs the second condition, or it would yield one empty entry.
    for (size_t start = 0; start <= list.size() && !list.empty();) {
        // After the last comma find() answers npos. Taking the size instead ends the last entry
        // there, and keeps end + 1 from wrapping round to 0, which would start the list again.
        const size_t end = std::min(list.find(',', start), list.size());
        entries.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::optional<std::string> audioTrackCode(IMediaAttributes& fileInfo, int32_t index)
{
    const std::vector<std::string> codes = splitTrackCodes(text8Of(fileInfo, MediaKey::kAudioTrackCodes));
    if (index >= 0 && index < std::ssize(codes))
        return codes[index];
    // An index that is negative or past the end lands here too, and gets the empty code as long as
    // the file has a list.
    return fileInfo.contains(MediaKey::kAudioTrackCodes) ? std::optional(std::string()) : std::nullopt;
}

std::string videoCodingName(std::string_view entry)
{
    return nameIn(kVideoCodings, entry);
}

std::string audioCodingName(std::string_view entry)
{
    return nameIn(kAudioCodings, entry);
}

std::string whyVideoIsNotRead(std::string_view entry, bool isFragmented)
{
    // Tested before the coding, so a fragmented file gets this reason even if its coding is not
    // decoded either.
    if (isFragmented)
        return "fragmented MP4, which this system does not read";
    return whyNotRead(kVideoCodings, entry);
}

std::string whyVideoIsNotRead(IMediaAttributes& fileInfo)
{
    const bool isFragmented = integerOf(fileInfo, MediaKey::kVideoFragmented) != 0;
    const std::vector<std::string> codes = splitTrackCodes(text8Of(fileInfo, MediaKey::kVideoTrackCodes));
    // Readers that do not list their codings give no reason.
    if (!isFragmented && codes.empty())
        return "a track that cannot be read";
    // The first entry speaks for the file. The list can be empty here only for a fragmented file,
    // whose entry is not looked at. The conditional makes a temporary string that outlives the
    // call, so the view into it holds.
    return whyVideoIsNotRead(codes.empty() ? "" : codes.front(), isFragmented);
}

std::string whyAudioIsNotRead(std::string_view entry, bool isFragmented)
{
    if (isFragmented)
        return "fragmented MP4, which this system does not read";
    return whyNotRead(kAudioCodings, entry);
}

} // namespace Tollerwyn::Host
