#include "common/ControlLineSocket.h"
#include "platform/hicarsdk/AudioPhone.h"
#include "platform/hicarsdk/Phone.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace hicarsdk {
namespace {

bool readNumber(const std::string& word, long long* value)
{
    try {
        std::size_t used = 0;
        *value = std::stoll(word, &used, 0);
        return used == word.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The words of a line, and for each the offset where it starts, so that a command can take
// the rest of the line, blanks included, as one text.
struct Words {
    std::vector<std::string> words;
    std::vector<std::size_t> starts;
};

Words split(const std::string& line)
{
    Words result;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        result.words.push_back(line.substr(at, end - at));
        result.starts.push_back(at);
        at = end;
    }
    return result;
}

std::string restOf(const std::string& line, const Words& words, std::size_t index)
{
    return index < words.starts.size() ? line.substr(words.starts[index]) : std::string();
}

std::string delivered(bool done)
{
    return done ? "ok" : "error no listener registered";
}

std::string listCalls(const std::string& name)
{
    std::string answer = "ok";
    for (const SdkCall& call : name.empty() ? Phone::calls() : Phone::callsOf(name)) {
        answer += "\n" + call.name + " " + std::to_string(call.type) + (call.data.empty() ? "" : " " + call.data);
    }
    return answer;
}

std::string listSentData()
{
    std::string answer = "ok";
    for (const SdkCall& call : Phone::callsOf("HiCarSendData")) {
        answer += "\n" + std::to_string(call.type) + " " + call.data;
    }
    return answer;
}

std::string listLines(const std::vector<std::string>& lines)
{
    std::string answer = "ok";
    for (const std::string& line : lines) {
        answer += "\n" + line;
    }
    return answer;
}

std::string setTrusted(const Words& words)
{
    // trusted <id> <name> <bt-mac> <connected 0|1>, repeated; "trusted" alone empties the list.
    if ((words.words.size() - 1) % 4 != 0) {
        return "error usage: trusted [<id> <name> <bt-mac> <0|1>]...";
    }
    std::vector<TrustPhoneInfo> phones;
    for (std::size_t at = 1; at < words.words.size(); at += 4) {
        const std::string& connected = words.words[at + 3];
        if (connected != "0" && connected != "1") {
            return "error connected is 0 or 1: " + connected;
        }
        phones.push_back(Phone::trustedPhone(words.words[at], words.words[at + 1], words.words[at + 2], connected == "1"));
    }
    Phone::setTrustedPhones(phones);
    return "ok";
}

// Bytes written as two hexadecimal digits each; false for an odd count or another character.
bool fromHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t at = 0; at < text.size(); at += 2) {
        int value = 0;
        for (std::size_t i = at; i < at + 2; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

std::string toHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        text.push_back(kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xf]);
        text.push_back(kDigits[static_cast<unsigned char>(byte) & 0xf]);
    }
    return text;
}

std::string resultOf(const std::optional<int>& result)
{
    return result ? "ok " + std::to_string(*result) : "error no audio table registered";
}

// <name>=<number> words from `from` on, as stream profiles.
bool readProfiles(const Words& words, std::size_t from, AudioPhone::Profiles& profiles)
{
    for (std::size_t at = from; at < words.words.size(); ++at) {
        const std::string& word = words.words[at];
        const std::size_t equals = word.find('=');
        long long value = 0;
        if (equals == std::string::npos || equals == 0 || !readNumber(word.substr(equals + 1), &value)) {
            return false;
        }
        profiles.emplace_back(word.substr(0, equals), static_cast<int>(value));
    }
    return true;
}

std::string numberCommand(const Words& words, std::size_t count, const char* usage, std::vector<long long>& numbers)
{
    if (words.words.size() < count + 1) {
        return std::string("error usage: ") + usage;
    }
    for (std::size_t at = 1; at <= count; ++at) {
        long long number = 0;
        if (!readNumber(words.words[at], &number)) {
            return "error not a number: " + words.words[at];
        }
        numbers.push_back(number);
    }
    return std::string();
}

} // namespace

std::string Phone::execute(const std::string& line)
{
    const Words words = split(line);
    if (words.words.empty()) {
        return "error empty command";
    }
    const std::string& command = words.words[0];
    std::vector<long long> numbers;
    if (command == "device") {
        // device <state> [<device-id> [<error-code>]]
        const std::string fault = numberCommand(words, 1, "device <state> [<device-id> [<error-code>]]", numbers);
        long long errorCode = 0;
        if (!fault.empty() || (words.words.size() > 3 && !readNumber(words.words[3], &errorCode)) ||
            words.words.size() > 4) {
            return fault.empty() ? "error usage: device <state> [<device-id> [<error-code>]]" : fault;
        }
        const std::string id = words.words.size() > 2 ? words.words[2] : "phone-1";
        return delivered(deviceChange(static_cast<int>(numbers[0]), id, static_cast<int>(errorCode)));
    }
    if (command == "service") {
        const std::string fault = numberCommand(words, 1, "service <state>", numbers);
        if (!fault.empty() || words.words.size() != 2) {
            return fault.empty() ? "error usage: service <state>" : fault;
        }
        return delivered(serviceChange(static_cast<int>(numbers[0])));
    }
    if (command == "data") {
        // data <type> <text, to the end of the line>
        const std::string fault = numberCommand(words, 1, "data <type> [<text>]", numbers);
        if (!fault.empty()) {
            return fault;
        }
        return delivered(data(static_cast<int>(numbers[0]), restOf(line, words, 2)));
    }
    if (command == "video") {
        // video <timestamp> <frame bytes, to the end of the line>
        const std::string fault = numberCommand(words, 1, "video <timestamp> <bytes>", numbers);
        if (!fault.empty() || numbers[0] < 0) {
            return fault.empty() ? "error the timestamp is not negative" : fault;
        }
        return delivered(videoFrame(restOf(line, words, 2), static_cast<std::uint64_t>(numbers[0])));
    }
    if (command == "video-hex") {
        // video-hex <timestamp> <frame bytes in hexadecimal>: binary frames, such as H.264 units
        std::string bytes;
        const std::string fault = numberCommand(words, 1, "video-hex <timestamp> <hex bytes>", numbers);
        if (!fault.empty() || words.words.size() != 3 || numbers[0] < 0 || !fromHex(words.words[2], bytes)) {
            return fault.empty() ? "error usage: video-hex <timestamp> <hex bytes>" : fault;
        }
        return delivered(videoFrame(bytes, static_cast<std::uint64_t>(numbers[0])));
    }
    if (command == "audio-focus") {
        const std::string fault = numberCommand(words, 2, "audio-focus <stream-type> <focus-type>", numbers);
        if (!fault.empty() || words.words.size() != 3) {
            return fault.empty() ? "error usage: audio-focus <stream-type> <focus-type>" : fault;
        }
        return resultOf(AudioPhone::requestFocus(static_cast<int>(numbers[0]), static_cast<int>(numbers[1])));
    }
    if (command == "audio-abandon" && words.words.size() == 1) {
        return resultOf(AudioPhone::abandonFocus());
    }
    if (command == "audio-params") {
        // audio-params <session> <stream-type> <name>=<value>...
        AudioPhone::Profiles profiles;
        const std::string fault = numberCommand(words, 2, "audio-params <session> <stream-type> <name>=<value>...", numbers);
        if (!fault.empty() || !readProfiles(words, 3, profiles)) {
            return fault.empty() ? "error usage: audio-params <session> <stream-type> <name>=<value>..." : fault;
        }
        return resultOf(AudioPhone::setParameter(static_cast<int>(numbers[0]), static_cast<std::uint32_t>(numbers[1]),
                                                 profiles));
    }
    if (command == "audio-frame") {
        // audio-frame <session> <stream-type> <usage> <time> <PCM in hexadecimal>
        AudioPhone::Frame frame;
        const std::string fault =
            numberCommand(words, 4, "audio-frame <session> <stream-type> <usage> <time> <hex bytes>", numbers);
        if (!fault.empty() || words.words.size() != 6 || numbers[3] < 0 || !fromHex(words.words[5], frame.data)) {
            return fault.empty() ? "error usage: audio-frame <session> <stream-type> <usage> <time> <hex bytes>" : fault;
        }
        frame.sessionId = static_cast<int>(numbers[0]);
        frame.streamType = static_cast<std::uint32_t>(numbers[1]);
        frame.usage = static_cast<std::uint32_t>(numbers[2]);
        frame.time = static_cast<std::uint64_t>(numbers[3]);
        return resultOf(AudioPhone::writeFrame(frame));
    }
    if (command == "audio-close") {
        const std::string fault = numberCommand(words, 1, "audio-close <session>", numbers);
        if (!fault.empty() || words.words.size() != 2) {
            return fault.empty() ? "error usage: audio-close <session>" : fault;
        }
        return resultOf(AudioPhone::closeTrack(static_cast<int>(numbers[0])));
    }
    if (command == "mic-open") {
        // mic-open <session> <input-source> <name>=<value>...
        AudioPhone::Profiles profiles;
        const std::string fault = numberCommand(words, 2, "mic-open <session> <input-source> <name>=<value>...", numbers);
        if (!fault.empty() || !readProfiles(words, 3, profiles)) {
            return fault.empty() ? "error usage: mic-open <session> <input-source> <name>=<value>..." : fault;
        }
        return resultOf(AudioPhone::openRecord(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), profiles));
    }
    if (command == "mic-read") {
        // mic-read <session> <most bytes>: the result, then the bytes delivered in hexadecimal
        const std::string fault = numberCommand(words, 2, "mic-read <session> <bytes>", numbers);
        if (!fault.empty() || words.words.size() != 3 || numbers[1] < 0 || numbers[1] > 16384) {
            return fault.empty() ? "error usage: mic-read <session> <bytes, at most 16384>" : fault;
        }
        std::string bytes;
        const std::optional<int> result =
            AudioPhone::readRecord(static_cast<int>(numbers[0]), static_cast<std::size_t>(numbers[1]), bytes);
        return result ? resultOf(result) + " " + toHex(bytes) : resultOf(result);
    }
    if (command == "mic-close") {
        const std::string fault = numberCommand(words, 1, "mic-close <session>", numbers);
        if (!fault.empty() || words.words.size() != 2) {
            return fault.empty() ? "error usage: mic-close <session>" : fault;
        }
        return resultOf(AudioPhone::closeRecord(static_cast<int>(numbers[0])));
    }
    if (command == "audio-notices" && words.words.size() == 1) {
        std::vector<std::string> lines;
        for (const AudioPhone::Notice& notice : AudioPhone::notices()) {
            lines.push_back(notice.id + " " + std::to_string(notice.kind) + " " + notice.value);
        }
        return listLines(lines);
    }
    if (command == "secure-write" && words.words.size() >= 2) {
        // secure-write <name> [<bytes, to the end of the line>]
        const auto result = writeSecureFile(words.words[1], restOf(line, words, 2));
        return result ? "ok " + std::to_string(*result) : delivered(false);
    }
    if (command == "secure-read" && words.words.size() == 2) {
        std::string bytes;
        const auto result = readSecureFile(words.words[1], bytes);
        return result ? "ok " + std::to_string(*result) + (bytes.empty() ? "" : " " + bytes) : delivered(false);
    }
    if (command == "secure-remove" && words.words.size() == 2) {
        const auto result = removeSecureFile(words.words[1]);
        return result ? "ok " + std::to_string(*result) : delivered(false);
    }
    if (command == "trusted") {
        return setTrusted(words);
    }
    if (command == "calls" && words.words.size() <= 2) {
        return listCalls(words.words.size() == 2 ? words.words[1] : std::string());
    }
    if (command == "sent" && words.words.size() == 1) {
        return listSentData();
    }
    if (command == "sentences" && words.words.size() == 1) {
        return listLines(sentences());
    }
    if (command == "plugin" && words.words.size() == 1) {
        return listLines(devicePluginAnswers());
    }
    if (command == "reset" && words.words.size() == 1) {
        reset();
        return "ok";
    }
    return "error unknown command: " + line;
}

namespace {

zorv::ControlLineSocket& control()
{
    static auto* socket = new zorv::ControlLineSocket();  // SDK threads may use it to process end
    return *socket;
}

} // namespace

bool Phone::startControlSocket(const std::string& name)
{
    return control().start(name, [](const std::string& line) { return Phone::execute(line); });
}

void Phone::stopControlSocket()
{
    control().stop();
}

void startControlSocketFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = std::getenv("HICARSDK_PHONE_SOCKET");
        if (name != nullptr && *name != '\0') {
            Phone::startControlSocket(name);
        }
    });
}

} // namespace hicarsdk
