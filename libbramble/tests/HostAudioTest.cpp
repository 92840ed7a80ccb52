// Process tests: the host program's audio streams driven by the phone tool.

#include "libbramble/tests/FileBytes.h"
#include "libbramble/tests/HostFixture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using brambletest::fileBytes;

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

bool connectsOnLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A number in an "ok name=value ..." answer of the phone tool.
uint64_t counter(const std::string& answer, const std::string& name)
{
    const size_t at = answer.find(" " + name + "=");
    return at == std::string::npos ? 0 : std::stoull(answer.substr(at + name.size() + 2));
}

// The audio of a wireless session as a head unit hears it. The devices keep a sound card's pace;
// the test waits for the audio itself.
class HostAudio : public brambletest::HostFixture {
protected:
    void SetUp() override
    {
        startHost({"AIRPLAY_LOG_CONTROL=SorrelAudio:level=info,SorrelAudio:output=console"});
        startSession();
    }
};

TEST_F(HostAudio, MediaOfAWirelessSessionPlaysExactlyThePhonesAudio)
{
    std::vector<uint8_t> audio(48000 * 4 / 20); // 50 ms of stereo, never a zero byte
    for (size_t i = 0; i < audio.size(); ++i) {
        audio[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    ASSERT_EQ(phone({"audio", "setup", "100", "media", "0"}), "0 ok");
    ASSERT_EQ(phone({"audio", "send", "100", hexOf(audio)}), "0 ok");
    ASSERT_EQ(phone({"audio", "start", "100"}), "0 ok");
    const std::string played = soundFile("playback-160.raw");
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return fileBytes(played).size(); }, ::testing::Ge(2 * audio.size())));
    ASSERT_EQ(phone({"audio", "teardown", "100"}), "0 ok");

    const std::vector<uint8_t> file = fileBytes(played);
    const auto first = std::find_if(file.begin(), file.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(static_cast<size_t>(file.end() - first), audio.size());
    EXPECT_EQ((first - file.begin()) % 4, 0) << "the silence before is whole frames";
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), first));
    EXPECT_TRUE(std::all_of(first + static_cast<long>(audio.size()), file.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(HostAudio, ACallOpensItsDevicesAndTheMicrophoneReachesThePhone)
{
    // 8 microphones, a constant of its own on each; the phone hears microphone 0.
    std::vector<int16_t> mic(24000 * 8 * 5);
    for (size_t i = 0; i < mic.size(); ++i) {
        mic[i] = static_cast<int16_t>(1000 + i % 8);
    }
    std::ofstream(soundFile("capture-167.raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(mic.data()), static_cast<std::streamsize>(mic.size() * 2));

    ASSERT_EQ(phone({"audio", "setup", "100", "telephony", "1", "16000", "1"}), "0 ok");
    // The devices as the engine opened them: capture 167 and playback 161, both at 24000 Hz.
    for (const char* line :
         {"[Input] Yes, my app id is 167", "[Input] Buffer size will set 2112, Period size will set 264",
          "[Output] Yes, my app id is 161", "[Output] Buffer size will set 960, Period size will set 240"}) {
        EXPECT_TRUE(mHost->waitForLine(line)) << line;
    }
    ASSERT_EQ(phone({"audio", "start", "100"}), "0 ok");
    for (const char* line : {"audioInputThread: sampleRate = 24000", "PhoneAudioOut: sampleRate = 24000"}) {
        EXPECT_TRUE(mHost->waitForLine(line)) << line;
    }
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return counter(phone({"audio", "counters", "100"}), "captured") >= 16000 * 2 / 5; }));
    const std::string captured = phone({"audio", "captured", "100"});
    ASSERT_EQ(captured.rfind("0 ok ", 0), 0u) << captured;
    const std::vector<uint8_t> bytes = bytesOf(captured.substr(5));
    ASSERT_GE(bytes.size(), 2u);
    int16_t last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 2, 2);
    EXPECT_NEAR(last, 1000, 2) << "microphone 0, cleaned and at the stream's rate";
    // A debugging tool reaches the canceller's debug link on loopback.
    EXPECT_TRUE(zorv::test::waitFor([&] { return connectsOnLoopback(mCallDebugPort); }));
    // The phone's downlink plays on the call's device.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return fileBytes(soundFile("playback-161.raw")).size(); },
                                              ::testing::Ge(4800)));
    // The host mutes the call's stream and lets it go again through the platform control.
    ASSERT_TRUE(mHost->writeInput("mute 0x8503 1\n"));
    ASSERT_TRUE(mHost->waitForLine("mute 0"));
    ASSERT_TRUE(mHost->writeInput("mute 0x8503 0\n"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mHost->countLines("mute 0"); }, ::testing::Eq(2)));
    ASSERT_TRUE(mHost->writeInput("mute 0x8501 1\n"));
    ASSERT_TRUE(mHost->waitForLine("mute no stream 0x8501"));
    ASSERT_EQ(phone({"audio", "teardown", "100"}), "0 ok");
}

// A call whose echo canceller has no data set: the canceller cannot work, and says so once.
class HostAudioWithoutDatasets : public brambletest::HostFixture {
protected:
    void SetUp() override
    {
        startHost({"AIRPLAY_LOG_CONTROL=SorrelAudio:level=info,SorrelAudio:output=console"}, false);
        startSession();
    }
};

TEST_F(HostAudioWithoutDatasets, TheCallIsHeardUnprocessedInBothDirectionsAndTheFailureIsLoggedOnce)
{
    std::vector<int16_t> mic(24000 * 8 * 5);
    for (size_t i = 0; i < mic.size(); ++i) {
        mic[i] = static_cast<int16_t>(1000 + i % 8);
    }
    std::ofstream(soundFile("capture-167.raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(mic.data()), static_cast<std::streamsize>(mic.size() * 2));
    // 100 ms of the phone's downlink at 16000 Hz, a constant that no canceller would keep.
    std::vector<uint8_t> downlink(16000 * 2 / 10);
    for (size_t i = 0; i < downlink.size(); i += 2) {
        downlink[i] = 0xd0;
        downlink[i + 1] = 0x07;  // 2000
    }
    ASSERT_EQ(phone({"audio", "setup", "100", "telephony", "1", "16000", "1"}), "0 ok");
    ASSERT_EQ(phone({"audio", "send", "100", hexOf(downlink)}), "0 ok");
    ASSERT_EQ(phone({"audio", "start", "100"}), "0 ok");
    ASSERT_TRUE(zorv::test::waitFor(
        [&] { return counter(phone({"audio", "counters", "100"}), "captured") >= 16000 * 2 / 2; }));
    const std::string captured = phone({"audio", "captured", "100"});
    ASSERT_EQ(captured.rfind("0 ok ", 0), 0u) << captured;
    const std::vector<uint8_t> bytes = bytesOf(captured.substr(5));
    ASSERT_GE(bytes.size(), 2u);
    int16_t last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 2, 2);
    EXPECT_NEAR(last, 1000, 2) << "microphone 0, unprocessed, at the stream's rate";
    // The downlink reaches the call's device: samples near 2000 once the converter has settled.
    const std::string played = soundFile("playback-161.raw");
    const auto heard = [&] {
        const std::vector<uint8_t> file = fileBytes(played);
        for (size_t i = 0; i + 1 < file.size(); i += 2) {
            int16_t sample = 0;
            std::memcpy(&sample, file.data() + i, 2);
            if (sample > 1900 && sample < 2100) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(zorv::test::waitFor(heard));
    ASSERT_EQ(phone({"audio", "teardown", "100"}), "0 ok");
    EXPECT_EQ(mHost->countLines("passes through unprocessed"), 1u);
    EXPECT_EQ(mHost->countLines("frameProcessSSE fail"), 0u);
    EXPECT_EQ(mHost->countLines("SSE is not ready"), 0u);
}

} // namespace
