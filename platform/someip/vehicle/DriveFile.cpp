/*
 * Turns drive text into events. readDriveFile splits each line with words, takes the first word as
 * the time and gives the rest to parseEvent, which looks up the event kind and encodes the values.
 * The first error ends the reading, and no partial drive is returned.
 */
#include "platform/someip/vehicle/DriveFile.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace someip::vehicle {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

std::optional<DriveEvent> parseEvent(const std::vector<std::string>& line, std::string& error)
{
    if (line.empty()) {
        error = "no event";
        return std::nullopt;
    }
    const EventKind* kind = eventNamed(line[0]);
    if (kind == nullptr) {
        error = "unknown event \"" + line[0] + "\"";
        return std::nullopt;
    }
    auto payload = encodePayload(*kind, {line.begin() + 1, line.end()}, error);
    if (!payload) {
        error = line[0] + ": " + error;
        return std::nullopt;
    }
    DriveEvent event;
    event.kind = kind;
    event.payload = std::move(*payload);
    return event;
}

std::optional<std::vector<DriveEvent>> readDriveFile(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::vector<DriveEvent> drive;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const auto lineWords = words(line);
        // The order matters: only a line with at least one word has a first character to look at.
        if (lineWords.empty() || lineWords[0][0] == '#') {
            continue;
        }
        const auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        char* end = nullptr;
        const double seconds = std::strtod(lineWords[0].c_str(), &end);
        // Text after the number, as in "1.5s", is refused, and so are inf and nan. The upper bound
        // keeps the microseconds below at 1e15 or less, which fits a long long.
        if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) {
            return fail("\"" + lineWords[0] + "\" is no time in seconds");
        }
        auto event = parseEvent({lineWords.begin() + 1, lineWords.end()}, error);
        if (!event) {
            return fail(error);
        }
        // Rounded, not cut, because a product that lands just under a whole number would lose a
        // microsecond.
        event->offset = std::chrono::microseconds(static_cast<long long>(std::llround(seconds * 1e6)));
        // Equal times pass, so several events can share one moment and keep their file order.
        if (!drive.empty() && event->offset < drive.back().offset) {
            return fail("the time goes back");
        }
        drive.push_back(std::move(*event));
    }
    return drive;
}

} // namespace someip::vehicle
