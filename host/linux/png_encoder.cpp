#include "host/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <future>
#include <thread>

namespace Tollerwyn::Host {

namespace {

// zlib's fastest level with the filter of the previous pixel: about as small as a full search, at a sixth of the time.
constexpr int kLevel = 1;
constexpr int kFilterSub = 1;
constexpr int kBytesPerPixel = 3;
/// How much of the filtered rows before a band its compression may refer back to: all that deflate can.
constexpr size_t kWindowBytes = 32768;
/// Below this many bytes of rows a band is not worth a thread of its own.
constexpr size_t kLeastBandBytes = size_t{1} << 20;
constexpr size_t kMostBands = 16;

/// One row as the filter of the previous pixel makes it: its filter type, then each byte less the one to its left.
void filterRow(std::span<const uint8_t> row, std::vector<uint8_t>& out)
{
    out.resize(row.size() + 1);
    out[0] = kFilterSub;
    for (size_t i = 0; i < row.size(); ++i)
        out[i + 1] = static_cast<uint8_t>(row[i] - (i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0));
}

/// The compressed rows of one band, and the Adler-32 sum of their filtered bytes. A band ends on a byte boundary with
/// an empty stored block, so that the bands follow each other in one stream; only the last one ends the stream.
struct Band {
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    size_t filteredBytes = 0;
    bool ok = false;
};

class Deflater {
public:
    Deflater() { ok_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater()
    {
        if (ok_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ok() const { return ok_; }

    bool setDictionary(std::span<const uint8_t> bytes)
    {
        return bytes.empty() || deflateSetDictionary(&stream_, bytes.data(), static_cast<uInt>(bytes.size())) == Z_OK;
    }

    bool add(std::span<const uint8_t> bytes, int flush, std::vector<uint8_t>& out)
    {
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
            const size_t used = out.size();
            out.resize(used + std::max<size_t>(deflateBound(&stream_, stream_.avail_in), 4096));
            stream_.next_out = out.data() + used;
            stream_.avail_out = static_cast<uInt>(out.size() - used);
            const int result = deflate(&stream_, flush);
            out.resize(out.size() - stream_.avail_out);
            if (result == Z_STREAM_ERROR)
                return false;
            if (stream_.avail_in == 0 && stream_.avail_out != 0)
                return flush != Z_FINISH || result == Z_STREAM_END;
        }
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

Band deflateBand(std::span<const uint8_t> rgb, size_t rowBytes, size_t firstRow, size_t endRow, bool isLast)
{
    Band band;
    Deflater deflater;
    if (!deflater.ok())
        return band;
    std::vector<uint8_t> filtered;
    // The filtered rows just before the band, as the band before it compressed them.
    std::vector<uint8_t> dictionary;
    for (size_t row = firstRow; row > 0 && dictionary.size() < kWindowBytes;) {
        --row;
        filterRow(rgb.subspan(row * rowBytes, rowBytes), filtered);
        dictionary.insert(dictionary.begin(), filtered.begin(), filtered.end());
    }
    if (dictionary.size() > kWindowBytes)
        dictionary.erase(dictionary.begin(), dictionary.end() - kWindowBytes);
    if (!deflater.setDictionary(dictionary))
        return band;
    band.adler = adler32(0, nullptr, 0);
    for (size_t row = firstRow; row < endRow; ++row) {
        filterRow(rgb.subspan(row * rowBytes, rowBytes), filtered);
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        band.filteredBytes += filtered.size();
        const int flush = row + 1 < endRow ? Z_NO_FLUSH : (isLast ? Z_FINISH : Z_SYNC_FLUSH);
        if (!deflater.add(filtered, flush, band.deflated))
            return band;
    }
    band.ok = true;
    return band;
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

/// A chunk: its length, its type, its data and the CRC-32 of type and data.
void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data)
{
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

} // namespace

std::vector<uint8_t> encodePng(std::span<const uint8_t> rgb, Video::Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return {};
    const auto width = static_cast<size_t>(size.width);
    const auto height = static_cast<size_t>(size.height);
    const size_t rowBytes = width * kBytesPerPixel;
    if (rgb.size() < rowBytes * height || rowBytes + 1 > UINT32_MAX)
        return {};

    // Large pictures are compressed in bands side by side: an 8K still is then written in a fraction of the time.
    const size_t threads = std::max(1U, std::thread::hardware_concurrency());
    const size_t bands = std::clamp(rowBytes * height / kLeastBandBytes, size_t{1}, std::min(threads, kMostBands));
    std::vector<std::future<Band>> pending;
    for (size_t band = 0; band < bands; ++band) {
        const size_t first = height * band / bands;
        const size_t end = height * (band + 1) / bands;
        const bool isLast = band + 1 == bands;
        pending.push_back(std::async(band + 1 == bands ? std::launch::deferred : std::launch::async, deflateBand, rgb,
                                     rowBytes, first, end, isLast));
    }

    // The zlib header of the fastest level, without a preset dictionary.
    std::vector<uint8_t> data{0x78, 0x01};
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (auto& future : pending) {
        const Band band = future.get();
        ok = ok && band.ok;
        data.insert(data.end(), band.deflated.begin(), band.deflated.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
    }
    if (!ok)
        return {};
    appendBigEndian(data, static_cast<uint32_t>(adler));

    static constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    // 8 bits, true colour, deflate, the one filter method, not interlaced.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    // A chunk holds less than 2 GiB.
    constexpr size_t kMostChunkBytes = size_t{1} << 30;
    for (size_t at = 0; at < data.size(); at += kMostChunkBytes)
        appendChunk(png, "IDAT", std::span(data).subspan(at, std::min(kMostChunkBytes, data.size() - at)));
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace Tollerwyn::Host
