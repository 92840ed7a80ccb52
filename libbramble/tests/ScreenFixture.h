#pragma once

// Test fixture: a screen stream with the media SDK stand-in's recorded calls.

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "libbramble/Sources/Sorrel2022/ZEPHONAudioControl.h"
#include "libbramble/tests/ScreenListener.h"
#include "libpavane/tests/SessionFixture.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/sound/SoundStandIn.h"
#include "testsupport/FreePort.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace brambletest {

inline airplay::ScreenStreamFunctions brambleScreenFunctions()
{
    return airplay::ScreenStreamFunctions{&ScreenStreamInitialize, &ScreenStreamFinalize, &ScreenStreamSetDelegateContext,
                                          &ScreenStreamSetWidthHeight, &ScreenStreamSetAVCC, &ScreenStreamStart,
                                          &ScreenStreamStop, &ScreenStreamProcessData};
}

// The arguments of every recorded call of the media SDK stand-in of that name.
inline std::vector<std::string> sdkArgs(const std::string& name)
{
    std::vector<std::string> args;
    for (const mediasdk::Call& call : mediasdk::StandIn::instance().calls()) {
        if (call.name == name) {
            args.push_back(call.args);
        }
    }
    return args;
}

// The plug-in's screen side in a process that hosts it: the framework with a configured head
// unit, the plug-in's real controls and stream functions, the media SDK, sound and SSE
// stand-ins. Each case starts with the video player uninitialised, the SDK's record empty and
// no debug configuration; `startSession` brings a wireless session up as the phone does.
class ScreenFixture : public pavanetest::SessionFixture {
protected:
    void SetUp() override
    {
        // The framework loads this build's plug-in, the one the program links.
        mSettings.set("PAVANE_MEDIA_PLUGIN", BRAMBLE_PLUGIN_FILE);
        SessionFixture::SetUp();
        static const uint16_t port = zorv::test::freeLoopbackPort();
        mSettings.set("SSE_DEBUG_PORT_BASE", std::to_string(port));
        mSettings.set("PLATFORM_SOUND_DIR", mDir.file("sound"));
        mSettings.set("BRAMBLE_DEBUG_CONFIG", mDir.file("carplay.conf"));
        mSettings.set("BRAMBLE_DUMP_DIR", (mDir.path() + "/"));
        mPlayer = CinemoMediaEngineUtils::getInstance();
        mPlayer->exit();
        mPlayer->setDynamicSurfaceID(CinemoMediaEngineUtils::kDefaultSurfaceID);
        mediasdk::StandIn::instance().reset();
        mManager->setScreenStreamListener(mScreen);
        const airplay::ScreenStreamFunctions functions = brambleScreenFunctions();
        airplay::testing::setScreenStreamFunctions(&functions);
        mCapture.clear();
    }

    void TearDown() override
    {
        if (mSession != nullptr) {
            airplay::tearDownSessionStreams(mSession);
        }
        SessionFixture::TearDown();
        ZEPHONAudioControl::waitForMediaDevice();
        // The player is the process's one instance, and its exit keeps whether it was ready:
        // its stop clears that, so that the next case, in any order, meets a player that is
        // not ready until its own session's first cue, as a new process has it.
        mPlayer->stop();
        mPlayer->exit();
        airplay::testing::setScreenStreamFunctions(nullptr);
        mediasdk::StandIn::instance().reset();
        sound::testing::reset();
    }

    void writeDebugConfig(const std::string& text)
    {
        std::ofstream(mDir.file("carplay.conf")) << text;
    }

    // A wireless session as the phone opens it: the framework's session delegate runs the
    // plug-in's controls, which set the video player up on the main display.
    void startSession()
    {
        mSession = openSession(kAirPlayTransportType_WiFi);
        mManager->setWirelessSession(true);
        ZEPHONAudioControl::waitForMediaDevice();
    }

    zorv::test::TempDir mDir;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
    std::shared_ptr<ScreenListener> mScreen = std::make_shared<ScreenListener>();
    std::shared_ptr<CinemoMediaEngineUtils> mPlayer;
    AirPlayReceiverSessionRef mSession = nullptr;
};

} // namespace brambletest
