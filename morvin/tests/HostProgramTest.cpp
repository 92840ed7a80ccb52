// Process tests: hicar-host driven through the phone's control socket.

#include "common/ControlLineSocket.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    ::testing::AssertionResult waitForStates(const std::vector<std::string>& expected)
    {
        const bool reached = zorv::test::waitFor([&] { return stateLines() == expected; });
        return zorv::test::answerShowing(reached, stateLines());
    }

    // How often the SDK stand-in was called by that name, read from its call log.
    std::size_t sdkCalls(const std::string& name) const
    {
        std::ifstream log(mCallLog);
        std::size_t count = 0;
        for (std::string line; std::getline(log, line);) {
            count += line.rfind(name + " ", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    zorv::test::TempDir mData;
    zorv::test::TempDir mSys;
    const std::string mCallLog = mData.path() + "/sdk-calls";
    const std::string mPhoneSocket = "hicar-host-phone-" + zorv::test::isolatedSettings().objectTag;
    std::vector<std::string> environment(const std::string& dataFolder, const std::string& phoneSocket) const
    {
        return {"HICAR_DATA_DIR=" + dataFolder + "/", "HICAR_SYS_ROOT=" + mSys.path() + "/",
                "HICARSDK_PHONE_SOCKET=" + phoneSocket, "HICARSDK_DEVICE_PLUGIN=" HICAR_DEVICE_PLUGIN,
                "HICARSDK_CALL_LOG=" + mCallLog, "PLUMEX_LOG_LEVEL=fatal"};
    }
    ChildProcess mHost{HICAR_HOST, {"--flag", "1", "--day-night", "1"}, environment(mData.path(), mPhoneSocket),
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
    // The engine's end released the SDK, once.
    EXPECT_EQ(sdkCalls("HiCarInit"), 1u);
    EXPECT_EQ(sdkCalls("HiCarRelease"), 1u);
}

TEST_F(HostProgramTest, TheSdksKeyFilesAreStoredInTheChainFolderAndAFailedWriteSaysSo)
{
    ASSERT_TRUE(mHost.waitForLine("hiCarEngineInit -> 0"));
    EXPECT_EQ(phone("secure-write key.bin abc"), "ok 0\n");
    EXPECT_EQ(phone("secure-read key.bin"), "ok 3 abc\n");
    // Names that leave the folder store nothing, and the SDK hears so.
    for (const char* name : {"../x", "a/b", ".."}) {
        EXPECT_EQ(phone(std::string("secure-write ") + name + " abc"), "ok -1\n") << name;
    }
    EXPECT_FALSE(std::ifstream(mData.path() + "/x").good());
    // A folder that cannot be opened stores nothing either.
    std::filesystem::remove_all(mData.path() + "/chain");
    std::ofstream(mData.path() + "/chain").put('x');
    EXPECT_EQ(phone("secure-write key.bin abc"), "ok -1\n");
    mHost.closeInput();
    const auto status = mHost.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

TEST_F(HostProgramTest, AStartRemovesTheTrustedListsTemporariesLeftByAWriteCutShort)
{
    // A host killed while it wrote the list leaves the temporary copy beside the document.
    zorv::test::TempDir data;
    const std::string document = data.path() + "/hicardevices.json";
    std::ofstream(document) << "{\"name\":\"devicelist\",\"factory\":\"0\",\"devicelist\":[]}";
    for (const char* suffix : {".Ab3dE9", ".zzzzzz"}) {
        std::ofstream(document + suffix) << "{\"name\":\"dev";
    }
    ChildProcess host{HICAR_HOST, {"--flag", "1"}, environment(data.path(), mPhoneSocket + "-2"),
                      zorv::test::ChildInput::FromTest};
    ASSERT_TRUE(host.waitForLine("hiCarEngineInit -> 0"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        if (entry.path().filename().string().rfind("hicardevices.json", 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"hicardevices.json"});
    host.closeInput();
    const auto status = host.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

} // namespace
