#pragma once

#include "platform/someip/vehicle/VehicleEvents.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace someip::vehicle {

// One event of a drive: when it comes (from the start of the drive), what it is, its payload.
struct DriveEvent {
    std::chrono::microseconds offset{0};
    const EventKind* kind = nullptr;
    std::string payload;
};

// "<event> <values...>" (a drive line without its time): the event; empty with `error` set when
// the line is not one.
std::optional<DriveEvent> parseEvent(const std::vector<std::string>& words, std::string& error);

// A drive file: one event per line, "<seconds> <event> <values...>"; blank lines and lines
// beginning with '#' are skipped. The times must not go back. Empty with `error` naming the
// first bad line.
std::optional<std::vector<DriveEvent>> readDriveFile(const std::string& path, std::string& error);

std::vector<std::string> words(const std::string& line);

} // namespace someip::vehicle
