#include "platform/airplay/testing/StreamCommands.h"

#include "platform/airplay/Clock.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/testing/Phone.h"

#include <cstdlib>

namespace airplay::testing {
namespace {

std::string streamReply(OSStatus status, const std::string& text = std::string())
{
    if (status != kNoErr) {
        return "error " + std::to_string(status);
    }
    return text.empty() ? "ok" : "ok " + text;
}

bool parseUnsigned(const std::string& text, uint64_t& value)
{
    if (text.empty() || text[0] == '-') {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return *end == '\0';
}

bool parseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

std::string toHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> audioCommand(AirPlayReceiverSessionRef session, const std::vector<std::string>& words)
{
    uint64_t type = 0;
    if (words.size() < 3 || !parseUnsigned(words[2], type)) {
        return std::nullopt;
    }
    const auto streamType = static_cast<uint32_t>(type);
    const std::string& verb = words[1];
    if (verb == "setup" && (words.size() == 5 || words.size() == 7)) {
        uint64_t input = 0;
        uint64_t rate = 48000;
        uint64_t channels = 2;
        if (!parseUnsigned(words[4], input) ||
            (words.size() == 7 && (!parseUnsigned(words[5], rate) || !parseUnsigned(words[6], channels)))) {
            return streamReply(kParamErr);
        }
        AudioStreamSetup setup;
        setup.streamType = streamType;
        setup.audioType = words[3] == "-" ? std::string() : words[3];
        setup.input = input != 0;
        setup.format = linearPCMFormat(static_cast<uint32_t>(rate), static_cast<uint32_t>(channels));
        return streamReply(setUpAudioStream(session, setup));
    }
    if (verb == "start" && words.size() == 3) {
        return streamReply(startAudioStream(session, streamType));
    }
    if (verb == "stop" && (words.size() == 3 || (words.size() == 4 && words[3] == "drain"))) {
        return streamReply(stopAudioStream(session, streamType, words.size() == 4));
    }
    if (verb == "teardown" && words.size() == 3) {
        return streamReply(tearDownAudioStream(session, streamType));
    }
    if (verb == "send" && words.size() == 4) {
        std::vector<uint8_t> bytes;
        if (!parseHex(words[3], bytes)) {
            return streamReply(kParamErr);
        }
        return streamReply(sendAudio(session, streamType, bytes.data(), bytes.size()));
    }
    if (verb == "counters" && words.size() == 3) {
        AudioStreamCounters counters;
        const OSStatus status = copyAudioStreamCounters(session, streamType, counters);
        return streamReply(status, "pulled=" + std::to_string(counters.pulledBytes) +
                                       " silent=" + std::to_string(counters.silentBytes) +
                                       " captured=" + std::to_string(counters.capturedBytes) +
                                       " sampleTime=" + std::to_string(counters.lastSampleTime) +
                                       " hostTime=" + std::to_string(counters.lastHostTime));
    }
    if (verb == "captured" && words.size() == 3) {
        std::vector<uint8_t> bytes;
        const OSStatus status = takeCapturedAudio(session, streamType, bytes);
        return status != kNoErr ? streamReply(status) : std::string(bytes.empty() ? "ok" : "ok " + toHex(bytes));
    }
    return std::nullopt;
}

std::optional<std::string> screenCommand(AirPlayReceiverSessionRef session, const std::vector<std::string>& words)
{
    const std::string& verb = words[1];
    if (verb == "setup" && words.size() == 5) {
        uint64_t width = 0;
        uint64_t height = 0;
        std::vector<uint8_t> avcc;
        if (!parseUnsigned(words[2], width) || !parseUnsigned(words[3], height) || !parseHex(words[4], avcc)) {
            return streamReply(kParamErr);
        }
        return streamReply(
            setUpScreenStream(session, static_cast<uint32_t>(width), static_cast<uint32_t>(height), avcc));
    }
    if (verb == "start" && words.size() == 2) {
        return streamReply(startScreenStream(session));
    }
    if (verb == "frame" && (words.size() == 3 || words.size() == 4)) {
        std::vector<uint8_t> frame;
        uint64_t displayTicks = UpTicks();
        if (!parseHex(words[2], frame) || (words.size() == 4 && !parseUnsigned(words[3], displayTicks))) {
            return streamReply(kParamErr);
        }
        return streamReply(sendScreenFrame(session, frame, displayTicks));
    }
    if (verb == "stop" && words.size() == 2) {
        return streamReply(stopScreenStream(session));
    }
    if (verb == "teardown" && words.size() == 2) {
        return streamReply(tearDownScreenStream(session));
    }
    if (verb == "counters" && words.size() == 2) {
        ScreenStreamCounters counters;
        const OSStatus status = copyScreenStreamCounters(session, counters);
        return streamReply(status, "frames=" + std::to_string(counters.framesSent) +
                                       " completions=" + std::to_string(counters.completions));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> executeStreamCommand(const std::vector<std::string>& words)
{
    if (words.size() < 2 || (words[0] != "audio" && words[0] != "screen")) {
        return std::nullopt;
    }
    AirPlayReceiverSessionRef session = Phone::session();
    if (session == nullptr) {
        return streamReply(kStateErr);
    }
    return words[0] == "audio" ? audioCommand(session, words) : screenCommand(session, words);
}

} // namespace airplay::testing
