// The lines between the USB phone stand-in and the daemon's scripted USB back end.
#include "platform/usbphone/BusLines.h"

#include "platform/jorn/tools/ToolText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace usbphone {

namespace {

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A whole word as a number within [low, high]; nothing for anything else.
std::optional<long> number(const std::string& word, int base, long low, long high)
{
    if (word.empty() || word.size() > 12) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, base);
    if (errno != 0 || end == word.c_str() || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<DeviceAddress> addressOf(const std::vector<std::string>& words)
{
    if (words.size() < 3) {
        return std::nullopt;
    }
    const auto vid = number(words[0], 16, 0, 0xFFFF);
    const auto pid = number(words[1], 16, 0, 0xFFFF);
    const auto port = number(words[2], 10, 0, 0xFF);
    if (!vid || !pid || !port) {
        return std::nullopt;
    }
    return DeviceAddress{static_cast<std::uint16_t>(*vid), static_cast<std::uint16_t>(*pid),
                         static_cast<std::uint8_t>(*port)};
}

std::string addressText(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x %04x %u", vid, pid, port);
    return text;
}

} // namespace

std::string openLine(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return "usb-open " + addressText(vid, pid, port);
}

std::string resetLine(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return "usb-reset " + addressText(vid, pid, port);
}

std::string controlLine(const ControlRequest& request)
{
    char fields[64];
    std::snprintf(fields, sizeof fields, " %02x %u %u %u %u", request.requestType, request.request, request.value,
                  request.index, request.length);
    std::string line = "usb-control " + addressText(request.vid, request.pid, request.port) + fields;
    if (!request.data.empty()) {
        line += " " + jorn::tools::toHex(request.data);
    }
    return line;
}

std::optional<DeviceAddress> parseDeviceAddress(const std::string& rest)
{
    const std::vector<std::string> words = wordsOf(rest);
    return words.size() == 3 ? addressOf(words) : std::nullopt;
}

std::optional<ControlRequest> parseControlRequest(const std::string& rest)
{
    const std::vector<std::string> words = wordsOf(rest);
    if (words.size() != 8 && words.size() != 9) {
        return std::nullopt;
    }
    const auto address = addressOf(words);
    const auto type = number(words[3], 16, 0, 0xFF);
    const auto request = number(words[4], 10, 0, 0xFF);
    const auto value = number(words[5], 10, 0, 0xFFFF);
    const auto index = number(words[6], 10, 0, 0xFFFF);
    const auto length = number(words[7], 10, 0, 0xFFFF);
    if (!address || !type || !request || !value || !index || !length) {
        return std::nullopt;
    }
    ControlRequest parsed;
    parsed.vid = address->vid;
    parsed.pid = address->pid;
    parsed.port = address->port;
    parsed.requestType = static_cast<std::uint8_t>(*type);
    parsed.request = static_cast<std::uint8_t>(*request);
    parsed.value = static_cast<std::uint16_t>(*value);
    parsed.index = static_cast<std::uint16_t>(*index);
    parsed.length = static_cast<std::uint16_t>(*length);
    const bool towardsHost = (parsed.requestType & 0x80) != 0;
    if (words.size() == 9) {
        const auto bytes = jorn::tools::fromHex(words[8]);
        // Bytes go out only on a transfer to the device, and never more than it announced.
        if (!bytes || towardsHost || bytes->size() > parsed.length) {
            return std::nullopt;
        }
        parsed.data = *bytes;
    }
    return parsed;
}

std::optional<ControlAnswer> parseControlAnswer(const std::string& answer, std::uint16_t length)
{
    const std::vector<std::string> words = wordsOf(answer);
    if ((words.size() != 2 && words.size() != 3) || words[0] != "ok") {
        return std::nullopt;
    }
    const auto result = number(words[1], 10, -99, 0xFFFF);
    if (!result) {
        return std::nullopt;
    }
    ControlAnswer parsed{static_cast<int>(*result), ""};
    if (words.size() == 3) {
        const auto bytes = jorn::tools::fromHex(words[2]);
        if (!bytes || bytes->size() > length) {
            return std::nullopt;
        }
        parsed.data = *bytes;
    }
    return parsed;
}

std::string answerLine(const ControlAnswer& answer)
{
    std::string line = "ok " + std::to_string(answer.result);
    if (!answer.data.empty()) {
        line += " " + jorn::tools::toHex(answer.data);
    }
    return line;
}

} // namespace usbphone
