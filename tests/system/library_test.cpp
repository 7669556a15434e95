/*
 * Loads the built plugin library and drives it as a host would: start it, take the factory, create
 * objects by class id, use them through their interfaces, stop it. Library wraps the three
 * exports, and the expect helpers hold checks that run several times, against a restarted library
 * or a reopened info object. In every test the module is declared before the pointers taken from
 * it, so it is destroyed after them. Raw pointers that carry a reference go through adopt.
 */
#include "engine/source/frameworks/video_access_stream.h"
#include "morvelt/audio_stream.h"
#include "morvelt/file_handler.h"
#include "morvelt/media_keys.h"
#include "morvelt/plugin_factory.h"
#include "platform/shared_library.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/media_file.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Tollerwyn::Test;

/// The built library, used through its exports alone.
struct Library {
    // The result code is dropped on purpose: object starts as null, so a refused class or
    // interface shows up as an empty pointer, which callers test for. Interface picks both the iid
    // requested and the type of the cast, so the two can't disagree.
    template <class Interface>
    IPtr<Interface> create(const Uid& classId) const
    {
        void* object = nullptr;
        adopt(getFactory())->createInstance(classId, Interface::iid, &object);
        return adopt(static_cast<Interface*>(object));
    }

    // Must stay the first member: members are initialised in declaration order, and the three
    // lookups below read from it.
    Platform::SharedLibrary library{buildDirectory() / "bin" / Platform::SharedLibrary::fileName("morvelt")};
    ModuleEntryFunction* init = library.find<ModuleEntryFunction>("InitDll");
    ModuleEntryFunction* exit = library.find<ModuleEntryFunction>("ExitDll");
    GetPluginFactoryFunction* getFactory = library.find<GetPluginFactoryFunction>("GetPluginFactory");
};

// Gives -1 for a null set as well as for a key that can't be read, so callers can compare directly
// with an expected count or width. The set is only borrowed; nothing is released here.
int64_t integerOf(IMediaAttributes* set, const char* key)
{
    AttributeValue value;
    return set && set->get(key, &value) == Result::Ok ? value.asInteger() : -1;
}

// The 12 frames and the single sound stream are figures that the checks below rely on. The width
// isn't given here, so the 320 expected in expectStreamsOfClip comes from makeClip's defaults.
IPtr<MediaFile> clipWithSound()
{
    return makeObject<MediaFile>(makeClip({.name = "library.MP4", .frames = 12, .sound = "sine=440:r=48000"}));
}

TEST(Library, StartsAndStopsNest)
{
    const Library module;
    // && runs the calls from left to right, so the start count goes 1, 2, 1, 0. One more exit must
    // then fail, and a new start must still work.
    EXPECT_TRUE(module.init() && module.init() && module.exit() && module.exit());
    EXPECT_FALSE(module.exit());
    EXPECT_TRUE(module.init());
    EXPECT_THROW(Platform::SharedLibrary(buildDirectory() / "missing"), std::runtime_error);
}

TEST(Library, TheFactoryDescribesAndCreatesItsClasses)
{
    const Library module;
    ASSERT_TRUE(module.init());
    const auto factory = query<IPluginFactoryWide>(adopt(module.getFactory()));
    ASSERT_TRUE(factory);
    // Two separate calls must hand out the same factory object, each with a reference of its own
    // to adopt.
    EXPECT_EQ(adopt(module.getFactory()).get(), factory.get());

    std::vector<std::string> classes;
    for (int32_t index = 0; index < factory->countClasses(); ++index) {
        ClassInfoExtended info;
        ClassInfoWide wide;
        ASSERT_EQ(factory->getClassInfo2(index, &info), Result::Ok);
        ASSERT_EQ(factory->getClassInfoUnicode(index, &wide), Result::Ok);
        // The narrow and wide fields are compared element by element over their full length.
        EXPECT_TRUE(std::ranges::equal(info.name, wide.name) && std::ranges::equal(info.version, wide.version));
        EXPECT_TRUE(module.create<IUnknown>(info.classId)) << info.name;
        EXPECT_FALSE(module.create<IPluginFactory>(info.classId));
        classes.push_back(std::string(info.category) + "/" + info.name + "/" + info.version);
    }
    // Comparing whole vectors pins the order of the classes as well as their category, name and
    // version, so registering, moving or renaming a class means changing this list.
    EXPECT_EQ(classes,
              (std::vector<std::string>{"Device Class/Video Player/5.2.0.26", "VideoFileHandler/VideoFileHandler/",
                                        "VideoThumbnailCache/ThumbnailCacheManager/", "VideoThumbnailFactory/Video/",
                                        "VideoExportHandler/VideoExportHandler/"}));

    ClassInfo info;
    // Valid indexes run from 0 to countClasses() - 1; these two calls try the nearest values
    // outside that range.
    EXPECT_EQ(factory->getClassInfo(-1, &info), Result::InvalidArgument);
    EXPECT_EQ(factory->getClassInfo(factory->countClasses(), &info), Result::InvalidArgument);
    EXPECT_FALSE(module.create<IUnknown>(IUnknown::iid));

    // Static so that the lambda can reach it without a capture.
    static IUnknown* hooked;
    query<IFactoryContextHooks>(factory)->addContextHook([](IUnknown* context) { hooked = context; });
    // The call reports NotImplemented and yet must run the hooks with the context it was given.
    // The factory merely serves as a handy object to pass.
    EXPECT_EQ(factory->setHostContext(factory.get()), Result::NotImplemented);
    EXPECT_EQ(hooked, factory.get());
    EXPECT_TRUE(module.exit());
}

// Needs a module that has been started. The handler refuses files with Failed until initialize and
// again after terminate, and the local pointers are gone by the time the caller stops the module.
void expectToDescribeClip(const Library& module)
{
    const auto file = clipWithSound();
    const auto handler = module.create<IFileHandler>(ClassId::kVideoFileHandler);
    const auto component = query<IHostedComponent>(handler);
    EXPECT_EQ(handler->canOpen(file.get()), Result::Failed);
    ASSERT_EQ(component->initialize(nullptr), Result::Ok);
    EXPECT_EQ(handler->canOpen(file.get()), Result::Ok);
    // The adopted info object is a temporary that lives until the end of the full expression,
    // which keeps it alive while integerOf reads its attribute set.
    EXPECT_EQ(integerOf(adopt(handler->getMediaInfo(file.get()))->getMediaInfo(), MediaKey::kMediaFrameCount), 12);
    component->terminate();
    EXPECT_EQ(handler->canOpen(file.get()), Result::Failed);
}

TEST(Library, DescribesAFileAgainAfterARestartAndAReload)
{
    // The inner loop restarts a library that stays loaded, the outer one builds a new Library, so
    // the clip is described four times. State left behind by a stop would show in the second
    // round.
    for (int load = 0; load < 2; ++load) {
        const Library module;
        for (int start = 0; start < 2; ++start) {
            ASSERT_TRUE(module.init());
            expectToDescribeClip(module);
            EXPECT_TRUE(module.exit());
        }
    }
}

void expectStreamsOfClip(IFileMediaInfo& info)
{
    EXPECT_TRUE(info.hasVideo());
    EXPECT_EQ(info.getAudioStreamCount(), 1);
    EXPECT_TRUE(adopt(info.getAudioStream(0)));
    // Indexes outside the single stream of each kind must give null, so there is nothing to adopt.
    EXPECT_FALSE(info.getAudioStream(-1) || info.getAudioStream(1) || info.getVideoStream(1));
    for (const auto& stream : {adopt(info.getVideoStream(0)), adopt(info.getStreamHandle())})
        EXPECT_EQ(integerOf(stream->getMediaInfo(), MediaKey::kImgWidth), 320);
    EXPECT_TRUE(adopt(adopt(info.getVideoStream(0))->openAccessStream()));
    // Both stream objects describe the picture, but only the one from getVideoStream opens an
    // access stream.
    EXPECT_FALSE(adopt(info.getStreamHandle())->openAccessStream());
}

TEST(Library, FileInfoComesBackToAFileAfterAFailedOpen)
{
    const Library module;
    ASSERT_TRUE(module.init());
    const auto component = module.create<IHostedComponent>(ClassId::kVideoFileHandler);
    component->initialize(nullptr);
    {
        const auto file = clipWithSound(), missing = makeObject<MediaFile>("missing.mp4");
        const auto handler = query<IFileHandler>(component);
        // An initialized handler answers False for a file it can't open, unlike the Failed of one
        // that isn't initialized.
        EXPECT_EQ(handler->canOpen(missing.get()), Result::False);
        EXPECT_FALSE(handler->getMediaInfo(missing.get()) || handler->getMediaInfo(nullptr));

        const auto info = adopt(handler->getMediaInfo(file.get()));
        ASSERT_TRUE(info);
        expectStreamsOfClip(*info);
        // A failed open must clear what the info object held from the earlier file, and the same
        // object must then describe that file in full once it is opened again.
        EXPECT_EQ(info->open(missing.get()), Result::False);
        EXPECT_FALSE(info->hasVideo() || info->getMediaInfo());
        EXPECT_EQ(info->open(file.get()), Result::Ok);
        expectStreamsOfClip(*info);
    }
    component->terminate();
    EXPECT_TRUE(module.exit());
}

TEST(Library, LetsAHostExitWithoutTerminatingAnything)
{
    const auto useAndExit = [] {
        const Library module;
        module.init();
        const auto component = module.create<IHostedComponent>(ClassId::kVideoFileHandler);
        component->initialize(nullptr);
        module.create<IHostedComponent>(ClassId::kThumbnailCacheManager)->initialize(nullptr);
        // std::exit doesn't unwind the stack, so module and component are never destroyed,
        // terminated or stopped, while static objects are still torn down. A crash in that
        // teardown would replace the exit code 0 that reports a successful canOpen.
        std::exit(query<IFileHandler>(component)->canOpen(clipWithSound().get()) == Result::Ok ? 0 : 1);
    };
    // This style runs the test binary afresh for the child instead of continuing from a bare fork,
    // which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(useAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Tollerwyn::Video
