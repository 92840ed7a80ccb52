#include "common/ControlLineSocket.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorv::test::ChildProcess;

// hicar-host with its own data folder, the phone's control socket and the engine's output
// silenced, so that its standard output holds only its own lines.
class HostProgramTest : public ::testing::Test {
protected:
    std::string phone(const std::string& line)
    {
        const auto answer = zorv::sendControlLine(mPhoneSocket, line);
        EXPECT_TRUE(answer.has_value()) << line;
        return answer.value_or("");
    }
    // The host's lines that report the listener's connection states and disconnect reasons.
    std::vector<std::string> stateLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mHost.lines()) {
            if (line.rfind("HiCarConnectStateChanged ", 0) == 0 || line.rfind("HiCarDisconnectReason ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    bool waitForStates(const std::vector<std::string>& expected)
    {
        return zorv::test::waitFor([&] { return stateLines() == expected; });
    }

    zorv::test::TempDir mData;
    zorv::test::TempDir mSys;
    const std::string mPhoneSocket = "hicar-host-phone-" + zorv::test::isolatedSettings().objectTag;
    ChildProcess mHost{HICAR_HOST,
                       {"--flag", "1", "--day-night", "1"},
                       {"HICAR_DATA_DIR=" + mData.path() + "/", "HICAR_SYS_ROOT=" + mSys.path() + "/",
                        "HICARSDK_PHONE_SOCKET=" + mPhoneSocket, "HICARSDK_DEVICE_PLUGIN=" HICAR_DEVICE_PLUGIN,
                        "PLUMEX_LOG_LEVEL=fatal"},
                       zorv::test::ChildInput::FromTest};
};

TEST_F(HostProgramTest, PlaysAPhoneFromAttachToConnectedAndBack)
{
    ASSERT_TRUE(mHost.waitForLine("hiCarEngineInit -> 0"));
    ASSERT_TRUE(waitForStates({"HiCarConnectStateChanged 1"}));
    ASSERT_TRUE(mHost.writeInput("hiCarEngineStartConnection PHONE-1\n"));
    ASSERT_TRUE(mHost.waitForLine("hiCarEngineStartConnection -> 1"));  // no phone waits yet

    ASSERT_TRUE(mHost.writeInput("usb attach 12d1 107e PHONE-1\n"));
    ASSERT_TRUE(waitForStates({"HiCarConnectStateChanged 1", "HiCarConnectStateChanged 2"}));
    ASSERT_TRUE(mHost.writeInput("hiCarEngineStartConnection PHONE-1\n"));
    ASSERT_TRUE(mHost.waitForLine("hiCarEngineStartConnection -> 0"));
    EXPECT_EQ(phone("trusted P1 Mate AA:BB:CC:DD:EE:FF 1"), "ok\n");
    EXPECT_EQ(phone("device 101"), "ok\n");
    ASSERT_TRUE(waitForStates({"HiCarConnectStateChanged 1", "HiCarConnectStateChanged 2", "HiCarConnectStateChanged 3",
                               "HiCarConnectStateChanged 3", "HiCarConnectStateChanged 4"}));
    EXPECT_EQ(phone("data 521 {\"isSupportAbility\":1}"), "ok\n");
    EXPECT_NE(phone("sent").find("521 {\"isSupportAbility\":-1}\n"), std::string::npos);
    ASSERT_TRUE(mHost.writeInput("hiCarEngineGetCurrentDeviceBtMacAddress\n"));
    EXPECT_TRUE(mHost.waitForLine("hiCarEngineGetCurrentDeviceBtMacAddress -> AA:BB:CC:DD:EE:FF"));

    EXPECT_EQ(phone("device 106"), "ok\n");
    EXPECT_TRUE(waitForStates({"HiCarConnectStateChanged 1", "HiCarConnectStateChanged 2", "HiCarConnectStateChanged 3",
                               "HiCarConnectStateChanged 3", "HiCarConnectStateChanged 4", "HiCarConnectStateChanged 5",
                               "HiCarDisconnectReason 6", "HiCarConnectStateChanged 2"}));
    ASSERT_TRUE(mHost.writeInput("usb detach PHONE-1\nnoSuchOperation\n"));
    EXPECT_TRUE(mHost.waitForLine("usb detach PHONE-1 -> ok"));
    EXPECT_TRUE(mHost.waitForLine("error unknown operation noSuchOperation"));
    mHost.closeInput();
    const auto status = mHost.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

} // namespace
