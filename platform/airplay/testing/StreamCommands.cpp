#include "platform/airplay/testing/StreamCommands.h"

#include "platform/airplay/AudioConversion.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/airplay/testing/Phone.h"

#include <algorithm>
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

// A phone's screen stream from an H.264 file: set up with the file's parameter sets, started,
// and every access unit sent, 1/30 second of display time apart from now on.
std::string feedScreenFile(AirPlayReceiverSessionRef session, const std::vector<std::string>& words)
{
    uint64_t width = 0;
    uint64_t height = 0;
    ScreenStreamFile file;
    bool tooLarge = false;
    if (!parseUnsigned(words[2], width) || !parseUnsigned(words[3], height) ||
        !readScreenStreamFile(words[4], file, &tooLarge)) {
        return streamReply(tooLarge ? kSizeErr : kParamErr);
    }
    OSStatus status = setUpScreenStream(session, static_cast<uint32_t>(width), static_cast<uint32_t>(height), file.avcc);
    if (status == kNoErr) {
        status = startScreenStream(session);
    }
    const uint64_t first = UpTicks();
    for (size_t i = 0; status == kNoErr && i < file.units.size(); ++i) {
        status = sendScreenFrame(session, file.units[i], first + i * kTicksPerSecond / 30);
    }
    return streamReply(status, "units=" + std::to_string(file.units.size()));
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
    if (verb == "feed" && words.size() == 5) {
        return feedScreenFile(session, words);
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

// The compressed audio of an ADTS file through one AAC converter of the plug-in, or of an Opus
// packet file through one Opus decoder.
std::string convertFile(const std::vector<std::string>& words)
{
    uint64_t rate = 0;
    uint64_t channels = 0;
    std::vector<std::vector<uint8_t>> packets;
    const bool aac = words.size() == 5 && words[1] == "aac";
    const bool opus = words.size() == 5 && words[1] == "opus";
    if ((!aac && !opus) || !parseUnsigned(words[2], rate) || !parseUnsigned(words[3], channels) || rate == 0 ||
        rate > 48000 || channels == 0 || channels > 8) {
        return streamReply(kParamErr);
    }
    bool tooLarge = false;
    if (!(aac ? readAdtsAccessUnits(words[4], packets, &tooLarge) : readOpusPackets(words[4], packets, &tooLarge))) {
        return streamReply(tooLarge ? kSizeErr : kParamErr);
    }
    // An AAC access unit is 1024 frames; an Opus packet at most 120 ms.
    const auto r = static_cast<uint32_t>(rate);
    const auto c = static_cast<uint32_t>(channels);
    const uint32_t maxFrames = aac ? 1024 : r * 120 / 1000;
    AudioConversion conversion;
    const OSStatus status =
        convertAudioPackets(compressedFormat(aac ? kAudioFormatMPEG4AAC : kAudioFormatOpus, r, c, aac ? 1024 : 0),
                            linearPCMFormat(r, c), packets, maxFrames, conversion);
    std::vector<uint32_t> sizes;
    uint64_t bytes = 0;
    for (size_t i = 0; i < conversion.blocks.size(); ++i) {
        bytes += conversion.blocks[i].size();
        if (std::find(sizes.begin(), sizes.end(), conversion.blockFrames[i]) == sizes.end()) {
            sizes.push_back(conversion.blockFrames[i]);
        }
    }
    std::string frames;
    for (const uint32_t size : sizes) {
        frames += (frames.empty() ? "" : "/") + std::to_string(size);
    }
    return streamReply(status, "packets=" + std::to_string(packets.size()) + " blocks=" +
                                   std::to_string(conversion.blocks.size()) + " frames=" + frames +
                                   " bytes=" + std::to_string(bytes));
}

} // namespace

std::optional<std::string> executeStreamCommand(const std::vector<std::string>& words)
{
    if (!words.empty() && words[0] == "convert") {
        return convertFile(words);
    }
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
