#include "platform/airplay/testing/Phone.h"
#include "platform/airplay/testing/StreamCommands.h"

#include <cstdlib>
#include <sstream>

namespace airplay::testing {
namespace {

std::string answer(OSStatus status, const std::string& text = std::string())
{
    if (status != kNoErr) {
        return "error " + std::to_string(status);
    }
    return text.empty() ? "ok" : "ok " + text;
}

bool toInteger(const std::string& text, int64_t& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return *end == '\0';
}

} // namespace

std::string Phone::execute(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    const auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    const std::string command = arg(0) + (words.size() > 1 ? " " + arg(1) : std::string());
    int64_t number = 0;

    if (command == "session start" && toInteger(arg(2), number)) {
        return answer(words.size() > 3 ? startSession(static_cast<int32_t>(number), arg(3))
                                       : startSession(static_cast<int32_t>(number)));
    }
    if (command == "session end") {
        return answer(endSession());
    }
    if (command == "session property" && words.size() == 4) {
        return answer(toInteger(arg(3), number) ? setSessionProperty(arg(2), number) : setSessionProperty(arg(2), arg(3)));
    }
    if (arg(0) == "modes" && words.size() == 9) {
        int32_t values[8];
        for (size_t i = 0; i < 8; ++i) {
            if (!toInteger(arg(i + 1), number)) {
                return answer(kParamErr);
            }
            values[i] = static_cast<int32_t>(number);
        }
        const AirPlayModeState state{values[0], values[1], values[2], values[3],
                                     values[4], values[5], values[6], values[7]};
        return answer(changeModes(state));
    }
    if (command == "controller add" && (words.size() == 5 || words.size() == 6)) {
        return answer(addController(arg(2), arg(3), arg(4), arg(5)));
    }
    if (command == "controller remove" && words.size() == 3) {
        return answer(removeController(arg(2)));
    }
    if (command == "controllers stop") {
        return answer(stopControllers());
    }
    if (arg(0) == "property" && words.size() == 2) {
        OSStatus status = kNoErr;
        const std::string value = copyServerProperty(arg(1), &status);
        return answer(status, value);
    }
    if (arg(0) == "server-control" && words.size() == 2) {
        return answer(serverControl(arg(1)));
    }
    if (arg(0) == "session-control" && words.size() >= 2) {
        std::vector<std::pair<std::string, std::string>> params;
        for (size_t i = 2; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos || equals == 0) {
                return answer(kParamErr);
            }
            params.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
        }
        return answer(sessionControl(arg(1), params));
    }
    if (arg(0) == "status" && words.size() == 3 && toInteger(arg(2), number)) {
        setStatus(arg(1), static_cast<OSStatus>(number));
        return answer(kNoErr);
    }
    if (arg(0) == "calls" && words.size() == 1) {
        std::string text = "ok";
        for (const std::string& call : calls()) {
            text += "\n" + call;
        }
        return text;
    }
    if (arg(0) == "clear-calls" && words.size() == 1) {
        clearCalls();
        return answer(kNoErr);
    }
    if (arg(0) == "reset" && words.size() == 1) {
        reset();
        return answer(kNoErr);
    }
    if (std::optional<std::string> reply = executeStreamCommand(words)) {
        return *reply;
    }
    return "error unknown command: " + line;
}

} // namespace airplay::testing
