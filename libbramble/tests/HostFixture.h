#pragma once

// Test fixture: the host program with the media plug-in, the phone and the media SDK as processes.

#include "platform/airplay/testing/PhoneTool.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace brambletest {

// The host program loading the media plug-in, the phone and the media SDK played by their
// tools from processes of their own, everything the plug-in touches in the case's folder. A
// session that the case leaves open is ended before the host.
class HostFixture : public ::testing::Test {
protected:
    // Without data sets the echo canceller has nothing to work with.
    void startHost(const std::vector<std::string>& settings, bool withDatasets = true)
    {
        for (const char* name :
             {"RTK52V_HF_CARPLAY_TEL-WB.scd", "RTK52V_HF_CARPLAY_FT-SWB.scd", "RTK52V_VR_CARPLAY_SIRI-SWB.scd"}) {
            if (withDatasets) {
                std::ofstream(mDir.file(name)) << "dataset";
            }
        }
        std::filesystem::create_directories(mDir.file("sound"));
        std::vector<std::string> environment{"AIRPLAY_PHONE_SOCKET=" + mPhone, "MEDIASDK_CONTROL_SOCKET=" + mSdk,
                                             "LD_LIBRARY_PATH=" BRAMBLE_LIBRARY_DIR,
                                             "PLATFORM_SOUND_DIR=" + mDir.file("sound"),
                                             "SSE_DEBUG_PORT_BASE=" + std::to_string(mCallDebugPort - 1),
                                             "SSE_DATASET_DIR=" + mDir.path(),
                                             "SSE_DATASET_DEFAULT_DIR=" + mDir.file("none"),
                                             "BRAMBLE_DEBUG_CONFIG=" + mDir.file("carplay.conf")};
        environment.insert(environment.end(), settings.begin(), settings.end());
        mHost = std::make_unique<zorv::test::ChildProcess>(CARPLAY_HOST_TOOL, std::vector<std::string>{}, environment,
                                                           zorv::test::ChildInput::FromTest);
        ASSERT_TRUE(mHost->waitForLine("ready"));
        ASSERT_TRUE(mHost->writeInput("start\n"));
        ASSERT_TRUE(mHost->waitForLine("onServerStarted"));
    }

    void startSession()
    {
        ASSERT_EQ(phone({"session", "start", "64"}), "0 ok");
        mSessionOpen = true;
        ASSERT_TRUE(mHost->waitForLine("onSessionStarted"));
    }

    void endSession()
    {
        mSessionOpen = false;
        EXPECT_EQ(phone({"session", "end"}), "0 ok");
        EXPECT_TRUE(mHost->waitForLine("onSessionFinalized"));
    }

    void TearDown() override
    {
        if (!mHost) {
            return;
        }
        if (HasFailure()) {
            mHost->printTail();
        }
        if (mSessionOpen) {
            endSession();
        }
        mHost->closeInput();
        const auto status = mHost->waitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }

    std::string phone(const std::vector<std::string>& words)
    {
        return airplay::testing::runPhoneTool(AIRPLAY_PHONE_TOOL, mPhone, words);
    }
    std::string sdk(const std::vector<std::string>& words)
    {
        return airplay::testing::runPhoneTool(MEDIASDK_CONTROL_TOOL, mSdk, words);
    }
    std::string soundFile(const std::string& name) { return mDir.file("sound/" + name); }

    // A call's echo canceller listens one above the debug port base.
    const uint16_t mCallDebugPort = zorv::test::freeLoopbackPort();
    zorv::test::TempDir mDir;
    std::string mPhone = "bramble-host-phone-" + std::to_string(::getpid());
    std::string mSdk = "bramble-host-sdk-" + std::to_string(::getpid());
    std::unique_ptr<zorv::test::ChildProcess> mHost;
    bool mSessionOpen = false;
};

} // namespace brambletest
