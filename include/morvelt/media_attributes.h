#pragma once

#include "morvelt/attribute_value.h"

namespace Tollerwyn::Video {

/// The bits of an entry's flags that have a meaning. A set carries all others along.
namespace AttributeFlags {
inline constexpr uint32_t kNone = 0;
/// What the module's own writers store on most entries.
inline constexpr uint32_t kStandard = 0x2;
/// `get` reports the key as missing; every other operation sees it.
inline constexpr uint32_t kHidden = 0x20;
/// An option of `set`, not stored: the set takes over the caller's reference to an object without the owner bit.
inline constexpr uint32_t kAdoptObject = 0x40000000;
} // namespace AttributeFlags

/// Typed values under text keys: the description of a file, stream, format or request. It has no lock of its own.
/// Operations answer Ok, or False for a missing key. Texts that come out stay valid until their entry changes.
struct IMediaAttributes : IUnknown {
    static constexpr InterfaceId<IMediaAttributes> iid{"254502B4-EBEB-4C39-A9CA-4BE38E37338E"};

    virtual bool contains(const char* key) = 0;
    virtual Result get(const char* key, AttributeValue* value) = 0;
    virtual Result set(const char* key, const AttributeValue* value, uint32_t flags) = 0;
    virtual Result remove(const char* key) = 0;
    virtual int32_t count() = 0;
    /// The order of entries is arbitrary and may change when a key is added or removed.
    virtual const char* keyAt(int32_t index) = 0;
    virtual const char* getAt(int32_t index, uint32_t* flags, AttributeValue* value) = 0;
    virtual Result getFlags(const char* key, uint32_t* flags) = 0;
    virtual Result setFlags(const char* key, uint32_t flags) = 0;
};

/// One entry, as a walk over a set presents it.
struct AttributeVisit {
    void* context;
    int64_t index;
    const char* key;
    uint32_t flags;
    const AttributeValue* value;
};
static_assert(sizeof(AttributeVisit) == 40);

/// Answers false to end the walk. It must not add or remove entries.
using AttributeVisitCallback = bool (*)(const AttributeVisit* visit);

/// Whole-set operations, which the module's own sets offer and a host's need not.
struct IMediaAttributes2 : IMediaAttributes {
    static constexpr InterfaceId<IMediaAttributes2, IMediaAttributes> iid{"F3E7BBA0-37AE-D22E-4A21-99DFEA663BD3"};

    virtual bool forEach(void* context, AttributeVisitCallback callback) = 0;
    virtual void copyTo(IMediaAttributes* target) = 0;
    virtual bool assignFrom(IMediaAttributes2* source) = 0;
    virtual void clear() = 0;
    virtual void reserve(uint64_t entries) = 0;
};

/// Bytes that a set carries as an object, such as a codec's configuration record.
struct IDataBlob : IUnknown {
    static constexpr InterfaceId<IDataBlob> iid{"038F503E-6437-3646-B597-794204E33253"};

    virtual uint8_t* data() = 0;
    virtual uint64_t size() = 0;
};

/// The tracks of a file; each item answers IMediaAttributes.
struct IMediaTrackList : IUnknown {
    static constexpr InterfaceId<IMediaTrackList> iid{"8E8562D8-67F5-4576-8175-61CFC2B134E3"};

    virtual uint32_t count() = 0;
    /// Borrowed; null outside the list.
    virtual IUnknown* itemAt(int32_t index) = 0;
    virtual void append(IUnknown* item) = 0;
    virtual void remove(IUnknown* item) = 0;
};

} // namespace Tollerwyn::Video
