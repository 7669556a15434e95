#include "host/media_file.h"
#include "tests/support/clips.h"
#include "tests/support/host_program.h"
#include "tests/system/sound_checks.h"

// The built library with the Linux host's own reader and decoder.

namespace Tollerwyn::Test {
namespace {

using namespace Video;

const std::string kPicture = "-f lavfi -i testsrc2=s=64x48:r=25:d=1 ";

TEST(HostPlugIns, AacEqualsFfmpegsDecodeToItsVeryEnd)
{
    const Host::Application application;
    for (const char* name : {"aac.mkv", "aac.avi"}) {
        SCOPED_TRACE(name);
        const auto path = makeClip(name, kPicture + tones(2) + "-c:v mpeg2video -c:a aac -aac_pns 0");
        const Host::MediaFile file(application, path);
        const auto factory = query<IAudioSampleSourceFactory>(adopt(file.info().getAudioStream(0)));
        ASSERT_TRUE(factory);
        const auto source = adopt(factory->createSampleSource(false));
        const std::vector<float> whole = decode(path);
        expectNear(readRest(*source, 2), whole, 1e-4F);
        for (const int64_t wanted : {40000, 0, 30001}) {
            const int64_t settled = source->setPosition(wanted) + 1024;
            const std::vector<float> rest = readRest(*source, 2);
            ASSERT_GT(rest.size(), 2048u);
            expectNear(std::span(rest).subspan(2048), std::span(whole).subspan(2 * settled), 1e-4F);
        }
    }
}

TEST(HostPlugIns, PcmIsExactAndKeepsItsPlaceAgainstThePicture)
{
    const struct {
        const char* name;
        std::string inputs;
        const char* coding;
        int firstFrame; ///< Of the sound, that is heard 0.7 s after the first picture.
    } cases[] = {
        {"a.mxf", kPicture + tones(2), "pcm_s24le", 33600},
        {"a.avi", kPicture + tones(2), "pcm_u8", 33600},
        {"late.mkv", kPicture + "-itsoffset 0.5 " + tones(2), "pcm_s16be", 9600},
        {"early.mkv", "-itsoffset 0.2 " + kPicture + tones(2), "pcm_f32le", 43200},
    };
    const TemporaryDirectory folder;
    for (const auto& [name, inputs, coding, firstFrame] : cases) {
        SCOPED_TRACE(name);
        const auto path = makeClip(name, inputs + "-vsync passthrough -c:v mpeg2video -c:a " + coding);
        const CommandResult result =
            runHost("audio " + shellWord(path) + " --from 0.7 --out " + shellWord(folder / "out.wav"));
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const std::vector<float> whole = decode(path);
        expectNear(decode(folder / "out.wav"), std::span(whole).subspan(2 * firstFrame), 0);
    }
}

TEST(HostPlugIns, APlaylistUnderAContainersNameIsNotFollowed)
{
    const TemporaryDirectory folder;
    writeFile(folder / "other.avi", readFile(makeClip("other.avi", kPicture + "-c:v mpeg2video")));
    outputOf("printf 'ffconcat version 1.0\\nfile other.avi\\n' > " + shellWord(folder / "list.avi"));
    EXPECT_EQ(runHost("info " + shellWord(folder / "other.avi")).exitCode, 0);
    EXPECT_EQ(runHost("info " + shellWord(folder / "list.avi")).exitCode, 1);
}

} // namespace
} // namespace Tollerwyn::Test
