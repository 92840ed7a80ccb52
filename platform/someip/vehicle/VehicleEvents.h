#pragma once

#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The events of the three vehicle services, each with its payload layout and the callback it
// feeds. The simulator encodes them from the words of a drive line; the proxy activities decode
// them and call the sink. The layouts are written down in platform/someip/README.md.
namespace someip::wire {
class PayloadReader;
} // namespace someip::wire

namespace someip::vehicle {

constexpr std::uint16_t kGnssService = 0xD55B;
constexpr std::uint16_t kOdometryService = 0x91D5;
constexpr std::uint16_t kPowertrainService = 0xA6C4;

// "gnss", "odometry" or "powertrain"; "unknown" for any other id.
const char* serviceName(std::uint16_t serviceId);
std::optional<std::uint16_t> serviceNamed(const std::string& name);

struct EventKind {
    const char* name;  // the word of a drive line
    std::uint16_t serviceId;
    std::uint16_t eventId;
    // One letter per value: i a signed 32-bit integer, f a float, d a double, b a byte 0 or 1.
    // A leading '*' makes the payload a 16-bit count followed by that many entries.
    const char* layout;
    // Reads a received payload of the event and calls its callback with it; false, calling none,
    // when the payload does not hold the layout.
    bool (*decode)(wire::PayloadReader& in, IVYNSomeipServiceCB& sink);
};

const std::vector<EventKind>& events();
const EventKind* eventNamed(const std::string& name);

// The payload of the event from the values of a drive line (values left out are 0; a list
// event takes one word per entry, its values separated by ':'). Empty with `error` set when a
// value is not a number of its kind or there are too many.
std::optional<std::string> encodePayload(const EventKind& kind, const std::vector<std::string>& values,
                                         std::string& error);

// Hands a received event to the sink; false for an event the service does not have or a
// payload that does not hold the event's layout.
bool deliver(std::uint16_t serviceId, std::uint16_t eventId, std::string_view payload, IVYNSomeipServiceCB& sink);

} // namespace someip::vehicle
