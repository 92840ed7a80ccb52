#include "common/ControlLineSocket.h"
#include "platform/hicarsdk/HiCarSdk.h"
#include "platform/hicarsdk/Phone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace hicarsdk {
namespace {

// The engine's side of the SDK as this test plays it: each call into the table, as one line.
std::mutex gEngineMutex;
std::vector<std::string> gEngineCalls;

void heard(const std::string& line)
{
    std::lock_guard<std::mutex> lock(gEngineMutex);
    gEngineCalls.push_back(line);
}

// The engine's secure files, by name.
std::map<std::string, std::string> gSecureFiles;

std::vector<std::string> takeEngineCalls()
{
    std::lock_guard<std::mutex> lock(gEngineMutex);
    std::vector<std::string> calls;
    calls.swap(gEngineCalls);
    return calls;
}

HiCarListener engineTable()
{
    HiCarListener table{};
    table.getHandle = [](void*) {};
    table.deviceChange = [](const char* id, std::uint32_t length, int state, int errorCode) {
        heard("deviceChange " + std::string(id, length) + " " + std::to_string(state) + " " + std::to_string(errorCode));
    };
    table.deviceServiceChange = [](const char*, std::uint32_t, int state) {
        heard("serviceChange " + std::to_string(state));
    };
    table.dataReceive = [](const char* id, std::uint32_t idLength, int type, const char* data, std::uint32_t length) {
        heard("data " + std::string(id, idLength) + " " + std::to_string(type) + " " + std::string(data, length));
    };
    table.getVideoData = [](const std::uint8_t* data, std::uint32_t size, std::uint64_t timestamp, std::uint64_t,
                            const void*) {
        heard("video " + std::to_string(timestamp) + " " + std::string(reinterpret_cast<const char*>(data), size));
        return std::int32_t{0};
    };
    table.getSecureFileSize = [](const char* name) {
        std::lock_guard<std::mutex> lock(gEngineMutex);
        const auto file = gSecureFiles.find(name);
        return file == gSecureFiles.end() ? std::int32_t{-1} : static_cast<std::int32_t>(file->second.size());
    };
    table.readSecureFile = [](const char* name, std::uint32_t nameLength, std::uint8_t* buffer, std::uint32_t length) {
        std::lock_guard<std::mutex> lock(gEngineMutex);
        const std::string& bytes = gSecureFiles[std::string(name, nameLength)];
        const std::size_t count = std::min<std::size_t>(bytes.size(), length);
        std::copy_n(bytes.begin(), count, buffer);
        return static_cast<std::int32_t>(count);
    };
    table.writeSecureFile = [](const char* name, std::uint32_t nameLength, const std::uint8_t* data,
                               std::uint32_t length) {
        std::lock_guard<std::mutex> lock(gEngineMutex);
        gSecureFiles[std::string(name, nameLength)] = std::string(reinterpret_cast<const char*>(data), length);
        return std::int32_t{0};
    };
    table.removeSecureFile = [](const char* name) {
        std::lock_guard<std::mutex> lock(gEngineMutex);
        return gSecureFiles.erase(name) == 1 ? std::int32_t{0} : std::int32_t{-1};
    };
    return table;
}

// The stand-in of this process behind its control socket, as a shell reaches it.
class HiCarPhoneControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        Phone::reset();
        const HiCarListener table = engineTable();
        ASSERT_EQ(HiCarRegisterListener(&table), 0);
        ASSERT_TRUE(Phone::startControlSocket(mName));
        takeEngineCalls();
    }
    void TearDown() override
    {
        Phone::stopControlSocket();
        Phone::reset();
    }
    std::string send(const std::string& line) { return zorv::sendControlLine(mName, line).value_or("none\n"); }

    std::string mName = "hicarsdk-test-" + std::to_string(::getpid());
};

TEST_F(HiCarPhoneControl, ThePhonesReportsReachTheEngineAsTyped)
{
    struct Row {
        const char* command;
        const char* answer;
        std::vector<std::string> engine;
    };
    const Row rows[] = {
        {"device 101", "ok\n", {"deviceChange phone-1 101 0"}},
        {"device 106 P2 7", "ok\n", {"deviceChange P2 106 7"}},
        {"service 307", "ok\n", {"serviceChange 307"}},
        {"data 521 {\"ability\": \"x\"}", "ok\n", {"data phone-1 521 {\"ability\": \"x\"}"}},
        {"data 510", "ok\n", {"data phone-1 510 "}},
        {"video 42 frame bytes", "ok\n", {"video 42 frame bytes"}},
        {"device", "error usage: device <state> [<device-id> [<error-code>]]\n", {}},
        {"device one", "error not a number: one\n", {}},
        {"service 202 203", "error usage: service <state>\n", {}},
        {"video -1 x", "error the timestamp is not negative\n", {}},
        {"video-hex 7 00000001ff41", "ok\n", {std::string("video 7 \0\0\0\1\xff" "A", 14)}},
        {"video-hex 7 0g", "error usage: video-hex <timestamp> <hex bytes>\n", {}},
        {"video-hex 7 123", "error usage: video-hex <timestamp> <hex bytes>\n", {}},
        // The audio library's table is not registered in this program.
        {"audio-focus 1 1", "error no audio table registered\n", {}},
        {"audio-focus 1", "error usage: audio-focus <stream-type> <focus-type>\n", {}},
        {"audio-frame 1 8 1 0 0a0b", "error no audio table registered\n", {}},
        {"audio-frame 1 8 1 0 0a0", "error usage: audio-frame <session> <stream-type> <usage> <time> <hex bytes>\n", {}},
        {"mic-open 3 9 sampleRate=x", "error usage: mic-open <session> <input-source> <name>=<value>...\n", {}},
        {"mic-read 3 99999", "error usage: mic-read <session> <bytes, at most 16384>\n", {}},
        {"mic-read 3 16", "error no audio table registered\n", {}},
        {"dance", "error unknown command: dance\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(send(row.command), row.answer);
        EXPECT_EQ(takeEngineCalls(), row.engine);
    }
}

TEST_F(HiCarPhoneControl, SecureFilesGoThroughTheEnginesFunctions)
{
    struct Row {
        const char* command;
        const char* answer;
    };
    const Row rows[] = {
        {"secure-write key abc def", "ok 0\n"},
        {"secure-read key", "ok 7 abc def\n"},
        {"secure-write empty", "ok 0\n"},
        {"secure-read empty", "ok 0\n"},
        {"secure-read absent", "ok -1\n"},
        {"secure-remove key", "ok 0\n"},
        {"secure-remove key", "ok -1\n"},
        {"secure-read", "error unknown command: secure-read\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(send(row.command), row.answer) << row.command;
    }
}

TEST_F(HiCarPhoneControl, TrustedPhonesAreWhatTheSdkListsAndDisconnects)
{
    EXPECT_EQ(send("trusted P1 Mate AA:BB:CC:DD:EE:FF 1 P2 Pura 11:22:33:44:55:66 0"), "ok\n");
    TrustPhoneInfo list[4]{};
    ASSERT_EQ(HiCarGetTrustDeviceList(list, 4), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0].id), list[0].idLength), "P1");
    EXPECT_EQ(list[0].connectStatus, 1u);
    EXPECT_EQ(std::string(list[1].name), "Pura");
    EXPECT_EQ(send("trusted P1 Mate AA 2"), "error connected is 0 or 1: 2\n");
    EXPECT_EQ(send("trusted P1"), "error usage: trusted [<id> <name> <bt-mac> <0|1>]...\n");
    EXPECT_EQ(send("trusted"), "ok\n");
    EXPECT_EQ(HiCarGetTrustDeviceList(list, 4), 0);
}

TEST_F(HiCarPhoneControl, WhatTheEngineSentIsReadBack)
{
    int handleObject = 0;
    const std::string night = "{\"dayNightMode\":\"night\"}";
    HiCarSendData(&handleObject, 501, night.data(), static_cast<std::uint32_t>(night.size()));
    HiCarStartProjection(&handleObject);
    HiCarSendData(&handleObject, 506, "{\"drivingMode\":1}", 17);
    EXPECT_EQ(send("sent"), "ok\n501 " + night + "\n506 {\"drivingMode\":1}\n");
    EXPECT_EQ(send("calls HiCarStartProjection"), "ok\nHiCarStartProjection 0\n");
    EXPECT_EQ(send("reset"), "ok\n");
    EXPECT_EQ(send("calls"), "ok\n");
}

} // namespace
} // namespace hicarsdk
