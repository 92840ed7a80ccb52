#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/airplay/testing/Phone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

// The plug-in's name is a setting read from the environment at each look-up: the cases change it
// and give the process back the value it had.
class StreamPluginLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* value = std::getenv(kSetting);
        mHadValue = value != nullptr;
        mValue = mHadValue ? value : "";
    }
    void TearDown() override
    {
        if (mHadValue) {
            ::setenv(kSetting, mValue.c_str(), 1);
        } else {
            ::unsetenv(kSetting);
        }
    }

    static constexpr const char* kSetting = "AIRPLAY_STREAM_PLUGIN";
    bool mHadValue = false;
    std::string mValue;
};

TEST_F(StreamPluginLookup, FunctionsAreFoundInThePrivatelyLoadedPlugin)
{
    // As the framework loads the plug-in: privately, never unloaded.
    void* plugin = ::dlopen(AIRPLAY_TEST_STREAM_PLUGIN, RTLD_LAZY | RTLD_NODELETE);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    ::setenv("AIRPLAY_STREAM_PLUGIN", AIRPLAY_TEST_STREAM_PLUGIN, 1);
    airplay::AudioStreamFunctions audio{};
    airplay::ScreenStreamFunctions screen{};
    ASSERT_EQ(airplay::findAudioStreamFunctions(audio), kNoErr);
    ASSERT_EQ(airplay::findScreenStreamFunctions(screen), kNoErr);
    EXPECT_EQ(reinterpret_cast<void*>(audio.initialize), ::dlsym(plugin, "AudioStreamInitialize"));
    EXPECT_EQ(reinterpret_cast<void*>(screen.processData), ::dlsym(plugin, "ScreenStreamProcessData"));

    AirPlayReceiverServerRef server = nullptr;
    ASSERT_EQ(AirPlayReceiverServerCreate(&server), kNoErr);
    ASSERT_EQ(airplay::testing::Phone::startSession(kAirPlayTransportType_WiFi), kNoErr);
    AirPlayReceiverSessionRef session = airplay::testing::Phone::session();
    airplay::AudioStreamSetup setup;
    setup.format = airplay::linearPCMFormat(48000, 2);
    ASSERT_EQ(airplay::setUpAudioStream(session, setup), kNoErr);
    EXPECT_NE(AudioStreamGetContext(airplay::sessionAudioStream(session, 100)), nullptr);
    ASSERT_EQ(airplay::setUpScreenStream(session, 800, 480, {}), kNoErr);
    ASSERT_EQ(airplay::testing::Phone::endSession(), kNoErr);
    CFRelease(server);
    ::dlclose(plugin);
}

TEST_F(StreamPluginLookup, MissingPluginIsNotFound)
{
    ::setenv("AIRPLAY_STREAM_PLUGIN", "libno-such-plugin.so", 1);
    airplay::AudioStreamFunctions audio{};
    airplay::ScreenStreamFunctions screen{};
    EXPECT_EQ(airplay::findAudioStreamFunctions(audio), kNotFoundErr);
    EXPECT_EQ(airplay::findScreenStreamFunctions(screen), kNotFoundErr);
    EXPECT_EQ(audio.initialize, nullptr);
}

} // namespace
