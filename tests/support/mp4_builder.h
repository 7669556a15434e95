#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

/// Builds by hand the MP4 files that ffmpeg will not write. A string holds bytes here.
namespace Tollerwyn::Test::Mp4 {

/// Big-endian numbers of `width` bytes each.
std::string numbers(int width, std::initializer_list<int64_t> values);
std::string box(const std::string& type, const std::string& payload);
/// A box of 32-bit words, such as 'pasp' or a sample table with its version word.
std::string words(const std::string& type, std::initializer_list<int64_t> values);

std::string videoEntry(const std::string& code, int width, int height, const std::string& boxes = "");
/// `rest` holds the fields of that version, then the boxes.
std::string soundEntry(const std::string& code, int version, int channels, int bits, const std::string& rest = "");
/// An 'mp4a' entry, nominally stereo at 48 kHz, with that AudioSpecificConfig.
std::string aacEntry(const std::string& config);

/// Where the media data of a built file begins.
inline constexpr int kDataOffset = 8;
inline constexpr int kMovieTimeScale = 600;

/// The tables of one chunk of equal samples, at the start of the media data.
std::string oneChunk(int64_t samples, int64_t size, int64_t duration);

/// A track. As it stands, it holds one JPEG sample of four bytes.
struct Track {
    std::string handler = "vide";
    std::string entry = videoEntry("jpeg", 720, 576);
    std::string tables = oneChunk(1, 4, 1920);
    std::string edits;    ///< An 'elst' box, or nothing.
    std::string userData; ///< Boxes at the end of the track box, such as 'udta'.
    int64_t timeScale = 48000;
    int headerVersion = 0;                        ///< Of 'tkhd' and 'mdhd'.
    int64_t headerDuration = 2 * kMovieTimeScale; ///< What 'tkhd' says, in the movie's units.
    int64_t mediaDuration = 0;                    ///< What 'mdhd' says, in the track's units.
    int displayWidth = 768;                       ///< What 'tkhd' says, in whole pixels.
    int displayHeight = 576;
};

std::string movieBox(const std::vector<Track>& tracks, int timeScale = kMovieTimeScale);
/// 'mdat' with that data, then 'moov'.
std::string file(const std::vector<Track>& tracks, const std::string& data = "data");

/// The file with new payloads for the boxes of those types inside 'moov', and the sizes of their parents mended.
/// The media data must come before the movie box, where chunk offsets do not move.
std::string replaceBoxes(const std::string& file, const std::map<std::string, std::string>& payloads);

/// Writes the bytes and answers the path.
std::filesystem::path save(const std::filesystem::path& path, const std::string& bytes);

} // namespace Tollerwyn::Test::Mp4
