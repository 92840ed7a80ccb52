#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/mediasdk/carlife/CarLifeCallbackFiring.h"
#include "platform/mediasdk/control/ControlSocket.h"
#include "platform/mediasdk/iap/NativeSessions.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace mediasdk {
namespace {

// How long `wait` waits at most unless the command says otherwise: a bound for a test that
// waits for a call, not a duration of the system.
constexpr long kDefaultWaitMs = 10000;

bool readNumber(const std::string& word, long* value)
{
    try {
        std::size_t used = 0;
        *value = std::stol(word, &used, 0);
        return used == word.size();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string listCalls()
{
    std::string answer = "ok";
    for (const Call& call : StandIn::instance().calls()) {
        answer += "\n" + call.name + (call.args.empty() ? "" : " " + call.args);
    }
    return answer;
}

std::string waitForCalls(const std::vector<std::string>& words)
{
    long count = 1;
    long timeoutMs = kDefaultWaitMs;
    if (words.size() < 2 || words.size() > 4 || (words.size() > 2 && !readNumber(words[2], &count)) ||
        (words.size() > 3 && !readNumber(words[3], &timeoutMs)) || count < 1 || timeoutMs < 0) {
        return "error usage: wait <call> [<count> [<timeout-ms>]]";
    }
    return StandIn::instance().waitForCalls(words[1], static_cast<std::size_t>(count),
                                            std::chrono::milliseconds(timeoutMs))
               ? "ok"
               : "error timeout";
}

std::string failCall(const std::vector<std::string>& words)
{
    long code = 0;
    if (words.size() != 3 || !readNumber(words[2], &code)) {
        return "error usage: fail <call> <code>";
    }
    StandIn::instance().failCall(words[1], static_cast<CinemoError>(code));
    return "ok";
}

std::string failCallWith(const std::string& line, const std::vector<std::string>& words)
{
    long code = 0;
    if (words.size() < 3 || !readNumber(words[2], &code)) {
        return "error usage: fail-with <call> <code> [<arguments>]";
    }
    // The arguments are the rest of the line after the code, blanks included.
    const std::size_t codeAt = line.find(words[2], line.find(words[1]) + words[1].size());
    std::string args = line.substr(codeAt + words[2].size());
    args.erase(0, args.find_first_not_of(' '));
    StandIn::instance().failCallWith(words[1], args, static_cast<CinemoError>(code));
    return "ok";
}

std::string videoRecord(const std::vector<std::string>& words)
{
    if (words.size() == 3 && words[1] == "png") {
        return writeLastPicturePng(words[2]) ? "ok" : "error no picture written";
    }
    if (words.size() != 1) {
        return "error usage: video [png <path>]";
    }
    const VideoCounts counts = videoCounts();
    return "ok units=" + std::to_string(counts.units) + " frames=" + std::to_string(counts.frames) +
           " refused=" + std::to_string(counts.refused) + " size=" + std::to_string(counts.width) + "x" +
           std::to_string(counts.height);
}

// audio <stream> [<offset> <count>]: what a projection source's audio stream 1 to 6 took, and
// `count` bytes (at most 16384) of its PCM from `offset` on in hexadecimal.
std::string audioRecord(const std::vector<std::string>& words)
{
    unsigned long stream = 0;
    unsigned long offset = 0;
    unsigned long count = 0;
    const auto number = [](const std::string& word, unsigned long& value) {
        try {
            std::size_t used = 0;
            value = std::stoul(word, &used);
            return used == word.size();
        } catch (const std::exception&) {
            return false;
        }
    };
    if ((words.size() != 2 && words.size() != 4) || !number(words[1], stream) ||
        (words.size() == 4 && (!number(words[2], offset) || !number(words[3], count) || count > 16384))) {
        return "error usage: audio <stream> [<offset> <count, at most 16384>]";
    }
    const AudioStreamRecord record = audioStream(static_cast<uint32_t>(stream));
    std::string answer = "ok device=" + (record.device.empty() ? std::string("-") : record.device) +
                         " rate=" + std::to_string(record.format.sampleRate) +
                         " channels=" + std::to_string(record.format.channels) + " writes=" +
                         std::to_string(record.writes) + " bytes=" + std::to_string(record.bytes);
    if (words.size() == 4) {
        static const char kDigits[] = "0123456789abcdef";
        answer += " data=";
        const std::string part = offset < record.data.size() ? record.data.substr(offset, count) : std::string();
        for (const char byte : part) {
            answer.push_back(kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xf]);
            answer.push_back(kDigits[static_cast<unsigned char>(byte) & 0xf]);
        }
    }
    return answer;
}

// The kept data calls of a name, one per line: "t=<time stamp> size=<bytes>[ stream=<n>]".
std::string listDataCalls(const std::vector<std::string>& words)
{
    if (words.size() != 2) {
        return "error usage: data <name>";
    }
    std::string text = "ok forgotten=" + std::to_string(StandIn::instance().forgottenDataCalls());
    for (const DataCall& call : StandIn::instance().dataCalls(words[1])) {
        text += "\nt=" + std::to_string(call.timestamp) + " size=" + std::to_string(call.size);
        if (!call.stream.empty()) {
            text += " stream=" + call.stream;
        }
    }
    return text;
}

std::string postEvent(const std::vector<std::string>& words)
{
    std::vector<long> numbers;
    for (std::size_t index = 1; index < words.size(); ++index) {
        long number = 0;
        if (!readNumber(words[index], &number)) {
            return "error not a number: " + words[index];
        }
        numbers.push_back(number);
    }
    if (numbers.empty() || (numbers.size() > 2 && numbers.size() != 10)) {
        return "error usage: event <code> [<param> [<left> <top> <right> <bottom> <left> <top> <right> <bottom>]]";
    }
    CinemoEvent event{};
    event.code = static_cast<uint32_t>(numbers[0]);
    event.param = numbers.size() > 1 ? static_cast<uint32_t>(numbers[1]) : 0U;
    for (std::size_t side = 0; numbers.size() == 10 && side < 4; ++side) {
        event.first[side] = static_cast<int16_t>(numbers[2 + side]);
        event.second[side] = static_cast<int16_t>(numbers[6 + side]);
    }
    return StandIn::instance().postEvent(event) ? "ok" : "error no event queue";
}

std::string fireCallback(const std::string& line, const std::vector<std::string>& words)
{
    if (words.size() < 2) {
        return "error usage: callback <name> [<json>]";
    }
    // The record is the rest of the line after the name, blanks included.
    const std::size_t nameAt = line.find(words[1]);
    const std::string json = line.substr(nameAt + words[1].size());
    int32_t answer = 0;
    std::string error;
    if (!fireCarLifeCallback(words[1], json, &answer, &error)) {
        return "error " + error;
    }
    return "ok " + std::to_string(answer);
}

// The engine logs one item of that level through the configuration's log hook: at 01:02:03.456
// of zone 0, thread 7, module "carlife", file "engine.c" line 42, with the rest of the line
// as its text.
std::string engineLog(const std::string& line, const std::vector<std::string>& words)
{
    long level = 0;
    if (words.size() < 2 || !readNumber(words[1], &level) || level < INT32_MIN || level > INT32_MAX) {
        return "error usage: log <level> [<text>]";
    }
    const std::size_t levelAt = line.find(words[1]);
    std::string text = line.substr(levelAt + words[1].size());
    text.erase(0, text.find_first_not_of(' '));
    CinemoLogItem item{};
    item.level = static_cast<int32_t>(level);
    item.seconds = 3723;
    item.nanoseconds = 456000000U;
    item.zone = 0;
    item.thread = 7;
    item.module = "carlife";
    item.file = "engine.c";
    item.line = 42;
    item.text = text.c_str();
    return StandIn::instance().engineLog(item) ? "ok" : "error no log hook";
}

} // namespace

std::string executeControlCommand(const std::string& line)
{
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) {
        return "error empty command";
    }
    const std::string& command = words[0];
    if (command == "calls" && words.size() == 1) {
        return listCalls();
    }
    if (command == "wait") {
        return waitForCalls(words);
    }
    if (command == "fail") {
        return failCall(words);
    }
    if (command == "fail-with") {
        return failCallWith(line, words);
    }
    if (command == "video") {
        return videoRecord(words);
    }
    if (command == "audio") {
        return audioRecord(words);
    }
    if (command == "data") {
        return listDataCalls(words);
    }
    if (command == "event") {
        return postEvent(words);
    }
    if (command == "callback") {
        return fireCallback(line, words);
    }
    if (command == "log") {
        return engineLog(line, words);
    }
    if (command == "neap") {
        return executeNativeSessionCommand(words);
    }
    if (command == "reset" && words.size() == 1) {
        StandIn::instance().reset();
        NativeSessions::instance().reset();
        return "ok";
    }
    return "error unknown command: " + line;
}

} // namespace mediasdk
