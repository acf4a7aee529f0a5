// The media stack's configuration: class-wide texts that live only in the core, the pipeline
// types of an object, the conversions to text, the module's constants read once, and
// failures left pending by these unchecked calls.

#include <gtest/gtest.h>

#include "CoreSwigUwp/avstack_base/AVConfiguration.h"
#include "CoreSwigUwp/avstack_base/AVStackBase.h"
#include "MediaTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using av::AVConfiguration;
using Audio = AVConfiguration::AudioPipelineType;
using Input = AVConfiguration::InputPipelineType;

using AVConfigurationTest = MediaTest;

// No configuration object is alive, yet written values come back. The two equal reads of the
// sample rate log two entries, which shows that the proxy side keeps no copy.
TEST_F(AVConfigurationTest, ClassWideTextsLiveInTheCoreAndNeedNoObject) {
    ASSERT_EQ(core::Counts("AVConfiguration").live, 0u);
    AVConfiguration::AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE("48000");
    // An absent text must come back as nullopt, distinct from the empty text that a never-written
    // setting gives below.
    AVConfiguration::RTSP_ENCRYPTION_KEY(std::nullopt);
    // Opened after the two writes, so the expected list holds getters alone.
    core::ScopedCallLog log;
    EXPECT_EQ(AVConfiguration::AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE(), "48000");
    EXPECT_EQ(AVConfiguration::AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE(), "48000");
    EXPECT_EQ(AVConfiguration::RTSP_ENCRYPTION_KEY(), std::nullopt);
    EXPECT_EQ(AVConfiguration::RTSP_CONNECTION_RETRIES(), "");  // never written
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "AVConfiguration_AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE_get",
                              "AVConfiguration_AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE_get",
                              "AVConfiguration_RTSP_ENCRYPTION_KEY_get",
                              "AVConfiguration_RTSP_CONNECTION_RETRIES_get"}));
}

// Each case counts calls of its expected constructor entry and then reads both types back. With
// LOW_LATENCY alone, for example, the one-argument entry runs once and the input type reads
// INPUT_UNKNOWN, a value the test never passed.
TEST_F(AVConfigurationTest, ConstructorsPassOnlyTheTypesGivenAndTheCoreChoosesTheRest) {
    struct Case {
        const char* name;
        std::function<AVConfiguration()> make;
        const char* entry;
        Audio audio;
        Input input;
    };
    const std::vector<Case> cases{
        {"both", [] { return AVConfiguration(Audio::KARAOKE, Input::INPUT_HID); },
         "new_AVConfiguration__SWIG_0", Audio::KARAOKE, Input::INPUT_HID},
        {"audio", [] { return AVConfiguration(Audio::LOW_LATENCY); }, "new_AVConfiguration__SWIG_1",
         Audio::LOW_LATENCY, Input::INPUT_UNKNOWN},
        {"none", [] { return AVConfiguration(); }, "new_AVConfiguration__SWIG_2", Audio::DEFAULT,
         Input::INPUT_UNKNOWN},
    };
    for (const auto& c : cases) {
        const auto calls = CallsDuring(c.entry, [&] {
            // The object lives inside the counted work, so the count covers the whole
            // construction, including the move out of the std::function.
            auto configuration = c.make();
            EXPECT_TRUE(configuration.OwnsNative()) << c.name;
            EXPECT_EQ(configuration.audioPipelineType(), c.audio) << c.name;
            EXPECT_EQ(configuration.inputPipelineType(), c.input) << c.name;
        });
        EXPECT_EQ(calls, 1u) << c.name;
    }
}

TEST_F(AVConfigurationTest, PipelineTypesPassUncheckedBothWays) {
    AVConfiguration configuration;
    // The number 7 is cast straight to the enum and must return as 7, so neither direction may
    // reject or clamp a value.
    configuration.audioPipelineType(static_cast<Audio>(7));
    EXPECT_EQ(static_cast<int>(configuration.audioPipelineType()), 7);
    configuration.inputPipelineType(Input::INPUT_GENERIC);
    EXPECT_EQ(configuration.inputPipelineType(), Input::INPUT_GENERIC);

    // The deletion count is compared with a starting value, since objects made earlier may already
    // have raised it. Two Dispose calls must add exactly one.
    const auto deleted = core::Counts("AVConfiguration").deleted;
    configuration.Dispose();
    configuration.Dispose();
    EXPECT_EQ(core::Counts("AVConfiguration").deleted, deleted + 1);
}

TEST_F(AVConfigurationTest, EachPipelineTypeOverloadReachesItsOwnEntry) {
    // The overloads differ just by enum type: an input type must log the __SWIG_0 entry and an
    // audio type __SWIG_1. Swapped rows would show up here even if the texts happened to match.
    core::ScopedCallLog log;
    EXPECT_EQ(AVConfiguration::PipelineTypeToString(Input::INPUT_HID), "INPUT_HID");
    EXPECT_EQ(AVConfiguration::PipelineTypeToString(Audio::LOW_LATENCY), "LOW_LATENCY");
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"AVConfiguration_PipelineTypeToString__SWIG_0",
                                        "AVConfiguration_PipelineTypeToString__SWIG_1"}));
}

// The constants are read once per process; this is the only test that reads them.
TEST_F(AVConfigurationTest, TheModuleConstantsAreReadTogetherInputFirstAndOnce) {
    // Guards the premise of the test: had anything read a constant earlier in this process, the
    // order and the single read could no longer be observed.
    ASSERT_EQ(core::CallCount("INPUT_PIPELINE_PREFIX_get"), 0u);
    EXPECT_EQ(av::AVStackBase::AUDIO_PIPELINE_PREFIX(), "audio_pipeline_");
    // Only the audio prefix was asked for, yet the input prefix must have been fetched too, and
    // before it.
    EXPECT_LT(core::FirstCallSequence("INPUT_PIPELINE_PREFIX_get"),
              core::FirstCallSequence("AUDIO_PIPELINE_PREFIX_get"));
    // From here on both constants must be answered without entering the core, so the log stays
    // empty.
    core::ScopedCallLog log;
    EXPECT_EQ(av::AVStackBase::INPUT_PIPELINE_PREFIX(), "input_pipeline_");
    EXPECT_EQ(av::AVStackBase::AUDIO_PIPELINE_PREFIX(), "audio_pipeline_");
    EXPECT_TRUE(log.Take().empty());
}

// Follows one failure through three calls: VIDEO_FORMATS raises it in the core but returns
// normally, the element's constructor passes over it, and getName, which checks, throws it
// although its own work did not fail.
TEST_F(AVConfigurationTest, AFailureOfAnUncheckedEntryWaitsForTheNextCheckedCall) {
    // The fault is tied to this one entry, so the exception caught later can be traced back to it
    // by its message.
    core::InjectFaults("AVConfiguration_VIDEO_FORMATS_get",
                       {{core::FaultKind::InvalidOperation, "raised by the core", {}}});
    EXPECT_NO_THROW((void)AVConfiguration::VIDEO_FORMATS());
    av::IMediaElement element;  // the constructor does not check either
    try {
        (void)element.getName();
        FAIL() << "the pending failure was not raised";
    } catch (const plat::InvalidOperationException& failure) {
        EXPECT_STREQ(failure.what(), "raised by the core");
    }
    // Throwing used up the pending failure, so the same call now succeeds and gives the core's own
    // name.
    EXPECT_EQ(element.getName(), "IMediaElement");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
