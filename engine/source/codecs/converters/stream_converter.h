#pragma once

#include "base/byte_reader.h"
#include "core/source/common/allocator_interfaces.h"
#include "morvelt/implements.h"

#include <optional>
#include <span>

namespace Tollerwyn::Video {

/// Brings a compressed sample into the form that a codec wants. It keeps nothing between calls.
struct IElementaryStreamConverter : IUnknown {
    static constexpr InterfaceId<IElementaryStreamConverter> iid{"B8359F5F-569B-984C-B5BC-8FEA1E01B464"};

    /// An owned sample with the same timing object, or null. New samples come from `allocator`.
    virtual IMediaSample* convert(IMediaSample* sample, IMediaAttributes* target, IImageAllocator* allocator) = 0;
};

/// What a converter does.
enum class ConverterKind : uint32_t {
    PassThrough = 1,
    /// Into new memory, aligned as the target's "VideoBufferAlignment" says.
    Copy = 2,
    /// To the target's "VideoByteStreamFormat", with the parameter sets of its "VideoAvcCAtom" before each key frame.
    /// A sample that is marked as a key frame loses the mark unless it is an IDR picture, intra-coded throughout, or a
    /// recovery point. Units that one length holds behind start codes come out as units of their own.
    H264 = 3,
};

/// The units of an H.264 access unit, up to its first slice, state a recovery point: decoding may start there, and
/// what is shown is whole from the picture that many frame numbers later on. None if they state none.
std::optional<uint32_t> recoveryFrameCount(std::span<const ByteReader::Bytes> units);

/// What a framework's context answers for making converters.
struct IElementaryStreamConverterFactory : IUnknown {
    static constexpr InterfaceId<IElementaryStreamConverterFactory> iid{"AA5944BF-C846-4389-9D3C-11FDB5658FD8"};

    /// Owned; null for an unknown kind.
    virtual IElementaryStreamConverter* create(ConverterKind kind) = 0;
};

/// Makes the converters of every kind.
class ElementaryStreamConverterFactory final : public Implements<IElementaryStreamConverterFactory> {
public:
    IElementaryStreamConverter* create(ConverterKind kind) override;
};

} // namespace Tollerwyn::Video
