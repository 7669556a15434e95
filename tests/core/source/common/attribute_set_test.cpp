#include "base/log.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "core/source/common/mf_attr.h"
#include "core/source/common/value_objects.h"
#include "tests/support/log_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace MediaKey;

/// A set as a host would bring it: without the whole-set operations.
class ForeignSet final : public Implements<IMediaAttributes> {
public:
    bool contains(const char* key) override { return inner_->contains(key); }
    Result get(const char* key, AttributeValue* value) override { return inner_->get(key, value); }
    Result set(const char* key, const AttributeValue* value, uint32_t flags) override
    {
        return inner_->set(key, value, flags);
    }
    Result remove(const char* key) override { return inner_->remove(key); }
    int32_t count() override { return inner_->count(); }
    const char* keyAt(int32_t index) override { return inner_->keyAt(index); }
    const char* getAt(int32_t index, uint32_t* flags, AttributeValue* value) override
    {
        return inner_->getAt(index, flags, value);
    }
    Result getFlags(const char* key, uint32_t* flags) override { return inner_->getFlags(key, flags); }
    Result setFlags(const char* key, uint32_t flags) override { return inner_->setFlags(key, flags); }

private:
    IPtr<IMediaAttributes> inner_ = createMediaAttributes();
};

/// Fills the whole buffer with one character, or leaves it alone.
struct Source final : Implements<IMediaSource> {
    char16_t fill = 0;

    Result getPath(char16_t*) override { return Result::False; }
    Result getStreamFileText(char16_t* text) override
    {
        std::fill_n(text, fill ? kPathBufferUnits : 0, fill);
        return okIf(fill != 0);
    }
};

uint32_t referencesOf(IUnknown* object)
{
    object->addRef();
    return object->release();
}

uint32_t flagsOf(AttributeSetRef set, const char* key)
{
    uint32_t flags = ~0u;
    set->getFlags(key, &flags);
    return flags;
}

std::u16string text16Of(AttributeSetRef set, const char* key)
{
    const char16_t* text = MediaAttr::PointerGetter<const char16_t*>{key}(set);
    return text ? text : u"(none)";
}

TEST(AttributeSet, CarriesAllFiveKindsThroughAForeignSet)
{
    const auto blob = makeObject<DataBlob>(4);
    const auto first = createMediaAttributes();
    MediaAttr::write(first, "integer", int64_t{-1} << 40, 7);
    MediaAttr::write(first, "double", 0.25, 0);
    MediaAttr::write(first, "text8", std::string("eight").c_str());
    MediaAttr::write(first, "text16", std::u16string(u"sechzehn ä").c_str());
    MediaAttr::write<IDataBlob*>(first, "object", blob.get());
    MediaAttr::write(first, "hidden", 5, AttributeFlags::kHidden | 2);

    const IPtr<IMediaAttributes> foreign = makeObject<ForeignSet>();
    const auto last = createMediaAttributes();
    MediaAttr::write(last, "own", 1);
    MediaAttr::write(last, "double", "overwritten");
    ASSERT_TRUE(MediaAttr::copy(first, foreign));
    ASSERT_TRUE(MediaAttr::copy(foreign, last));
    EXPECT_EQ(referencesOf(blob.get()), 4u);
    MediaAttr::clear(first);
    MediaAttr::clear(foreign);
    EXPECT_EQ(first->count() + foreign->count(), 0);

    EXPECT_EQ(last->count(), 7);
    EXPECT_EQ(MediaAttr::Getter<int64_t>{"integer"}(last), int64_t{-1} << 40);
    EXPECT_EQ(flagsOf(last, "integer"), 7u);
    EXPECT_EQ(MediaAttr::Getter<double>{"double"}(last), 0.25);
    EXPECT_EQ(flagsOf(last, "double"), 0u);
    EXPECT_STREQ(MediaAttr::PointerGetter<const char*>{"text8"}(last), "eight");
    EXPECT_EQ(text16Of(last, "text16"), u"sechzehn ä");
    EXPECT_EQ(MediaAttr::PointerGetter<IDataBlob*>{"object"}(last), blob.get());
    EXPECT_EQ(referencesOf(blob.get()), 2u);
    EXPECT_EQ(MediaAttr::Getter<int32_t>{"hidden"}(last), std::nullopt);
    last->setFlags("hidden", 0);
    EXPECT_EQ(MediaAttr::Getter<int32_t>{"hidden"}(last), 5);
}

TEST(AttributeSet, RefusesWhatIsNoValueAndKeepsTheOldOne)
{
    const auto set = createMediaAttributes();
    MediaAttr::write(set, "key", "old");
    for (const uint16_t type : {0, 3, 4, 16, 32}) {
        AttributeValue value;
        value.type = type;
        EXPECT_EQ(set->set("key", &value, 0), Result::False) << type;
        EXPECT_EQ(set->set("other", &value, 0), Result::False) << type;
    }
    EXPECT_EQ(MediaAttr::write(set, nullptr, 1), Result::False);
    EXPECT_EQ(set->count(), 1);
    EXPECT_EQ(set->keyAt(1), nullptr);
    EXPECT_EQ(set->remove("absent"), Result::Ok);

    // A text may be stored over itself.
    const MediaAttr::PointerGetter<const char*> getText{"key"};
    MediaAttr::write(set, "key", getText(set));
    EXPECT_STREQ(getText(set), "old");
}

TEST(AttributeSet, AdoptsOnlyAReferenceThatTheValueDoesNotOwn)
{
    const auto blob = makeObject<DataBlob>(1);
    const auto set = createMediaAttributes();
    MediaAttr::write<IDataBlob*>(set, "adopted", retained(blob), AttributeFlags::kAdoptObject | 2);
    EXPECT_EQ(referencesOf(blob.get()), 2u);
    EXPECT_EQ(flagsOf(set, "adopted"), 2u);

    AttributeValue owned;
    set->get("adopted", &owned);
    set->set("shared", &owned, AttributeFlags::kAdoptObject);
    owned.clear();
    EXPECT_EQ(referencesOf(blob.get()), 3u);
}

TEST(AttributeSet, AssignsAndWalks)
{
    const auto source = queryMediaAttributes2(createMediaAttributes());
    const auto target = queryMediaAttributes2(createMediaAttributes());
    MediaAttr::setFrameRate(source.get(), {25, 1, 25.0});
    MediaAttr::setAudioChannels(target.get(), 2);
    EXPECT_TRUE(target->assignFrom(source.get()));
    EXPECT_TRUE(target->assignFrom(target.get()));
    EXPECT_FALSE(MediaAttr::copy(target.get(), target.get()));
    EXPECT_EQ(target->count(), 3);
    EXPECT_FALSE(target->contains(kAudioChannels));

    int visits = 0;
    EXPECT_FALSE(forEachMediaAttribute(target.get(), [&](const AttributeVisit& entry) {
        EXPECT_STREQ(entry.key, target->keyAt(visits++));
        return entry.index < 1;
    }));
    EXPECT_EQ(visits, 2);
}

TEST(AttributeSet, TakesNewKeysWhileOthersReadIt)
{
    const auto set = createMediaAttributes();
    MediaAttr::setVideoVendorName(set, "vendor");
    std::jthread writer([&] {
        for (int i = 0; i < 300; ++i)
            MediaAttr::write(set, std::to_string(i).c_str(), i);
    });
    for (int entries = 0; entries < 301;) {
        const auto copy = createMediaAttributes();
        MediaAttr::copy(set, copy);
        ASSERT_STREQ(MediaAttr::getVideoVendorName(copy), "vendor");
        entries = copy->count();
    }
}

TEST(MediaAttr, ConvertsAtTheAccessors)
{
    const auto set = createMediaAttributes();
    MediaAttr::setImageAspectRatio(set, {0x80000001u, 1});
    MediaAttr::setImgSize(set, {-1, 2});
    MediaAttr::setFrameRate(set, {25, 1, 25.0});
    MediaAttr::setAudioSampleRate(set, 44100.5f);
    MediaAttr::write(set, kAudioChannels, 2.0);
    MediaAttr::write(set, kVideoVendorName, u"wide");

    EXPECT_EQ(MediaAttr::Getter<int64_t>{"ImageAspectRatioNum"}(set), 0x80000001LL);
    EXPECT_EQ(MediaAttr::Getter<int64_t>{"ImgWidth"}(set), -1);
    EXPECT_EQ(MediaAttr::Getter<double>{"AudioSampleRate"}(set), 44100.5);
    EXPECT_EQ(MediaAttr::getAudioChannels(set), 0);
    EXPECT_EQ(MediaAttr::getVideoVendorName(set), nullptr);
    EXPECT_EQ(flagsOf(set, "ImgHeight"), 2u);
    EXPECT_EQ(flagsOf(set, "MediaFrameRateDenumerator"), 0u);
    EXPECT_EQ(MediaAttr::getAudioChannels(nullptr), std::nullopt);
}

TEST(MediaAttr, ReadsRecordsAsFarAsTheyGoButTheApertureWhole)
{
    const auto set = createMediaAttributes();
    MediaAttr::write(set, kImgWidth, 640);
    Size size{1, 1};
    EXPECT_EQ(MediaAttr::getImgSize(set, size), Result::False);
    EXPECT_EQ(size, (Size{640, 1}));

    MediaAttr::setCleanAperture(set, {3, 3, 1, 1});
    MediaAttr::setCleanAperture(set, {0, 5, 16, 9});
    EXPECT_FALSE(set->contains("VideoCleanApertureOriginX"));
    Rect aperture{7, 7, 7, 7};
    EXPECT_EQ(MediaAttr::getCleanAperture(set, aperture), Result::Ok);
    EXPECT_EQ(aperture, (Rect{0, 5, 16, 9}));
    set->remove(kVideoCleanApertureHeight);
    aperture = {};
    EXPECT_EQ(MediaAttr::getCleanAperture(set, aperture), Result::False);
    EXPECT_EQ(aperture, Rect{});
}

TEST(MediaAttr, MatchesNumbersByValueAndTextsByAddress)
{
    const auto wanted = createMediaAttributes();
    const auto offered = createMediaAttributes();
    MediaAttr::setImgSize(wanted, {640, 360});
    MediaAttr::write(wanted, kMediaType, "Video");
    MediaAttr::write(offered, kImgWidth, 640);
    EXPECT_TRUE(MediaAttr::matches(wanted, offered));
    EXPECT_TRUE(MediaAttr::matches(wanted, wanted));

    MediaAttr::write(offered, kImgHeight, 360.0);
    EXPECT_FALSE(MediaAttr::matches(wanted, offered));
    wanted->setFlags(kImgHeight, AttributeFlags::kHidden);
    EXPECT_TRUE(MediaAttr::matches(wanted, offered));
    MediaAttr::write(offered, kMediaType, "Video");
    EXPECT_FALSE(MediaAttr::matches(wanted, offered));
}

TEST(MediaAttr, StoresATerminatedFileTextWhateverTheHostWrites)
{
    const auto set = createMediaAttributes();
    Source source;
    MediaAttr::setVideoStreamFile(set, &source);
    EXPECT_EQ(text16Of(set, kVideoStreamFile), u"");
    source.fill = u'x';
    MediaAttr::setVideoStreamFile(set, &source);
    EXPECT_EQ(text16Of(set, kVideoStreamFile), std::u16string(1023, u'x'));
}

TEST(MfAttr, WritesKnownSubtypesOnly)
{
    const auto set = createMediaAttributes();
    const GUID rgb32 = Platform::makeGuid("00000016-0000-0010-8000-00AA00389B71");
    EXPECT_EQ(MfAttr::setVideoPixelFormat(set, rgb32), Result::False);
    EXPECT_EQ(MfAttr::setVideoCodecID(set, Platform::makeGuid("34363248-0000-0010-8000-00AA00389B72")), Result::False);
    EXPECT_EQ(set->count(), 0);

    MfAttr::setVideoPixelFormat(set, Platform::makeGuid("3231564E-0000-0010-8000-00AA00389B71"));
    MfAttr::setVideoCodecFourCC(set, Platform::makeGuid("34363248-0000-0010-8000-00AA00389B71"));
    MfAttr::setAudioFormat(set, Platform::makeGuid("00001610-0000-0010-8000-00AA00389B71"));
    EXPECT_EQ(MediaAttr::getVideoPixelFormat(set), PixelFormat::Nv12);
    EXPECT_EQ(MediaAttr::getVideoCodecFourCC(set), CodecId::H264);
    EXPECT_EQ(MediaAttr::getAudioFormat(set), AudioCoding::Aac);
}

TEST(ValueObjects, BlobNeverClaimsMemoryThatItCouldNotGet)
{
    DataBlob failed(UINT64_MAX);
    EXPECT_EQ(failed.data(), nullptr);
    EXPECT_FALSE(failed.setSize(1));

    DataBlob zeros(3);
    EXPECT_EQ(zeros.size(), 0u);
    EXPECT_FALSE(zeros.setSize(4));
    ASSERT_TRUE(zeros.setSize(3));
    EXPECT_EQ(std::ranges::count(bytesOf(&zeros), 0), 3);

    DataBlob withoutData(nullptr, 10);
    EXPECT_EQ(withoutData.size(), 10u);
    EXPECT_TRUE(bytesOf(&withoutData).empty());
}

TEST(ValueObjects, TrackListHoldsOneReferencePerEntry)
{
    const auto a = createMediaAttributes();
    const auto b = createMediaAttributes();
    MediaTrackList list;
    for (IUnknown* item : {a.get(), b.get(), static_cast<IMediaAttributes*>(nullptr), a.get()})
        list.append(item);
    list.remove(a.get());
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.itemAt(0), b.get());
    EXPECT_EQ(list.itemAt(2), nullptr);
    EXPECT_EQ(list.itemAt(-1), nullptr);
    EXPECT_EQ(referencesOf(a.get()), 2u);
}

TEST(MediaInfo, DescribesTheFileAndItsFirstStream)
{
    const auto track = createComponentInfoAttributes({"vendor", "sdk", "1"});
    MediaAttr::setVideoCodecFourCC(track, CodecId{39});
    MediaAttr::setImgSize(track, {1920, 1080});
    const auto tracks = makeObject<MediaTrackList>();
    tracks->append(track.get());
    const auto source = createMediaAttributes();
    MediaAttr::setVideoTrackList(source, tracks.get());

    const auto info = createMediaAttributes();
    EXPECT_EQ(buildVideoMediaInfo(source, info), Result::Ok);
    EXPECT_EQ(info->count(), 1) << "without streams there is only the media type";

    MediaAttr::setVideoStreamCount(source, 1);
    MediaAttr::setAudioStreamCount(source, 0);
    EXPECT_EQ(buildVideoMediaInfo(source, info), Result::Ok);
    EXPECT_EQ(text16Of(info, "VideoCodecName"), u"Apple ProRes 422 SD");
    EXPECT_EQ(MediaAttr::Getter<int32_t>{kImgHeight}(info), 1080);
    EXPECT_FALSE(info->contains(kVideoVendorName));

    EXPECT_EQ(buildStreamMediaInfo(source), nullptr) << "the file is not named";
    MediaAttr::write(source, kVideoStreamFile, u"a.mov");
    EXPECT_EQ(buildStreamMediaInfo(source), track);
    EXPECT_EQ(text16Of(track, kVideoStreamFile), u"a.mov");
    EXPECT_EQ(text16Of(track, "VideoCodecType"), u"Apple ProRes 422 SD");

    for (const int unnamed : {-1, 0, 24, 58})
        EXPECT_EQ(codecDisplayName(CodecId{unnamed}), u"") << unnamed;
    for (const CodecId hevc : {CodecId::HostHevc, CodecId::Hevc, CodecId::Hevs, CodecId::Hvc1})
        EXPECT_EQ(codecDisplayName(hevc), u"HEVC") << static_cast<int>(hevc);
}

TEST(AspectRatio, ReducesAndScalesWithoutWrapping)
{
    AspectRatio ratio;
    EXPECT_EQ(calcDisplayAspectRatio(ratio, {720, 576}), Result::Ok);
    EXPECT_EQ(calcDisplayAspectRatio(ratio, {0, 1080}), Result::False);
    EXPECT_EQ(ratio, (AspectRatio{5, 4}));

    Size size{0, 1081};
    EXPECT_EQ(widthFromAspectRatio(size, {4, 3}), Result::Ok);
    EXPECT_EQ(size.width, 1442);

    uint32_t width = 720;
    EXPECT_EQ(scaleByRatioEven(width, {4'000'000'000, 3'000'000'000}), Result::Ok);
    EXPECT_EQ(scaleByRatioEven(width, {4'000'000'000, 1}), Result::False);
    EXPECT_EQ(scaleByRatioEven(width, {1, 0}), Result::False);
    EXPECT_EQ(width, 960u);
}

TEST(AspectRatio, AnEmptySizeIsLoggedAsAnError)
{
    const Tollerwyn::Test::JournalInstalled installed(LogLevel::Error);
    AspectRatio ratio;
    calcDisplayAspectRatio(ratio, {0, 1080});
    EXPECT_EQ(installed.journal->text(), "Incompatible display aspect ratio [0,1080], the video cannot be imported");
}

} // namespace
} // namespace Tollerwyn::Video
