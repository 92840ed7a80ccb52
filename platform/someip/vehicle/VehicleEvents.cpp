/*
 * Translates vehicle events in both directions, with kEvents as the one table that both use. On
 * the way out, eventNamed finds the kind and encodePayload turns words into bytes by walking its
 * layout string. On the way in, deliver picks the kind's decode function by service and event id,
 * and that function reads the fields and calls the sink. The layout strings drive the encoding
 * only; the decoders spell out their reads by hand, so a change to one needs the same change in
 * the other.
 */
#include "platform/someip/vehicle/VehicleEvents.h"

#include "platform/someip/wire/Payload.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace someip::vehicle {
namespace {

// Writes one word as the type its layout letter names. On false nothing has been written for this
// word.
bool writeValue(char letter, const std::string& word, wire::PayloadWriter& out)
{
    // An empty word counts as 0, which is how left-out values and gaps such as "1::3" get their
    // zero.
    const std::string text = word.empty() ? "0" : word;
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so a stale value would
    // reject a good number.
    errno = 0;
    if (letter == 'i' || letter == 'b') {
        const long value = std::strtol(text.c_str(), &end, 10);
        // The whole word has to be a decimal number: "12x" stops at the x and fails. The explicit
        // range is needed where long has 64 bits: "2147483648" parses there but does not fit an
        // i32.
        if (*end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX || (letter == 'b' && value != 0 && value != 1)) {
            return false;
        }
        letter == 'i' ? out.i32(static_cast<std::int32_t>(value)) : out.u8(static_cast<std::uint8_t>(value));
        return true;
    }
    // Not-a-number and infinities are written as given: the simulator plays faulty sensors too.
    const double value = std::strtod(text.c_str(), &end);
    // Rejects trailing text, as in "12.5km", and a word that holds no number.
    if (*end != '\0' || end == text.c_str()) {
        return false;
    }
    letter == 'f' ? out.f32(static_cast<float>(value)) : out.f64(value);
    return true;
}

// Writes one value per layout letter, filling missing words with 0: "ffff" with the words 1 and 2
// gives 1, 2, 0, 0. A failure can leave earlier values in the writer, so the caller has to discard
// it.
bool writeEntry(const char* layout, const std::vector<std::string>& words, wire::PayloadWriter& out)
{
    const std::size_t count = std::strlen(layout);
    if (words.size() > count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!writeValue(layout[i], i < words.size() ? words[i] : std::string(), out)) {
            return false;
        }
    }
    return true;
}

// Keeps empty parts, so positions stay aligned with the layout: "7::30" gives "7", "" and "30".
// Empty text gives one empty part, not none.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Reads in the order of kPosition, 60 bytes in all. After a short read the remaining fields are 0,
// so the record may be used only once complete has agreed.
_stDRData readPosition(wire::PayloadReader& in)
{
    _stDRData d;
    d.time = in.i32();
    d.latitude = in.f64();
    d.longitude = in.f64();
    d.altitudeWGS84 = in.f32();
    d.altitudeMeanSeaLevel = in.f32();
    d.headingYawAngle = in.f32();
    d.speed2D = in.f32();
    d.speed3D = in.f32();
    d.accuracyHorizontal = in.f32();
    d.accuracyVertical = in.f32();
    d.accuracySpeed2D = in.f32();
    d.accuracySpeed3D = in.f32();
    d.accuracyHeadingYawAngle = in.f32();
    return d;
}

// Each event's decoding: it reads the payload and calls the event's callback only with a whole,
// valid payload; false when the payload is short or long.
using Sink = IVYNSomeipServiceCB;

// For a single double, 7 bytes fail ok and 9 bytes fail atEnd; only 8 pass.
bool complete(const wire::PayloadReader& in)
{
    return in.ok() && in.atEnd();
}

bool speed(wire::PayloadReader& in, Sink& sink)
{
    const double kmh = in.f64();
    // The comma expression drops the callback's own answer: true means that the payload fitted and
    // the sink was called, whatever the sink returned.
    return complete(in) && (sink.callbackSpeed(kmh), true);
}

bool velocities(wire::PayloadReader& in, Sink& sink)
{
    const double x = in.f64();
    const double y = in.f64();
    return complete(in) && (sink.callbackvelocities(x, y), true);
}

bool yawRate(wire::PayloadReader& in, Sink& sink)
{
    const double rate = in.f64();
    return complete(in) && (sink.callbackAngularRates(rate), true);
}

bool accelerations(wire::PayloadReader& in, Sink& sink)
{
    const float x = in.f32();
    const float y = in.f32();
    return complete(in) && (sink.callbackAccelerations(x, y), true);
}

// The callback is a template argument, so each instantiation is a plain function that fits the
// decode pointer of EventKind, and two events can share one body.
template <bool (Sink::*callback)(const float&)>
bool acceleration(wire::PayloadReader& in, Sink& sink)
{
    const float value = in.f32();
    return complete(in) && ((sink.*callback)(value), true);
}

bool pose(wire::PayloadReader& in, Sink& sink)
{
    const float x = in.f32();
    const float y = in.f32();
    const float yaw = in.f32();
    return complete(in) && (sink.callbackPose2DEvent(x, y, yaw), true);
}

// Serves the three events that carry a position; they differ only in the callback.
template <bool (Sink::*callback)(const _stDRData&)>
bool position(wire::PayloadReader& in, Sink& sink)
{
    const _stDRData d = readPosition(in);
    return complete(in) && ((sink.*callback)(d), true);
}

bool quality(wire::PayloadReader& in, Sink& sink)
{
    _stGnssQuality q;
    q.gDOP = in.f32();
    q.hDOP = in.f32();
    q.pDOP = in.f32();
    q.vDOP = in.f32();
    q.statusFixType = in.i32();
    q.satInView = in.i32();
    q.satInUse = in.i32();
    q.updateRateGNSS = in.i32();
    return complete(in) && (sink.callbackGnssPositioningQuality(q), true);
}

bool satellites(wire::PayloadReader& in, Sink& sink)
{
    const std::uint16_t count = in.u16();
    std::vector<_stSatelliteInfo> satellites;
    // The count comes from the payload, so the loop also stops at the first failed read: a count
    // of 65535 with no entries behind it ends after one round.
    for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
        _stSatelliteInfo s;
        s.satelliteId = in.i32();
        s.constellation = in.i32();
        s.elevation = in.f32();
        s.azimuth = in.f32();
        s.cn0 = in.f32();
        // An entry takes 21 bytes, so two satellites make a payload of 2 + 2 * 21 = 44. A nonzero
        // byte of whatever value counts as used.
        s.usedInFix = in.u8() != 0;
        satellites.push_back(s);
    }
    // A half-read last entry may be in the list here, but then complete is false and the sink does
    // not see it. A count of 0 with nothing after it delivers an empty list.
    return complete(in) && (sink.callbackGnssSalInfo(satellites), true);
}

bool gear(wire::PayloadReader& in, Sink& sink)
{
    const std::int32_t value = in.i32();
    return complete(in) && (sink.callbackGearValue(value), true);
}

// One integer, two doubles and ten floats, in the order readPosition takes them.
constexpr const char* kPosition = "iddffffffffff";

// Each kind carries its decoding, so that a received event is decoded by its ids alone: no
// name is looked at per event.
const std::vector<EventKind> kEvents = {
    {"speed", kOdometryService, 0x8001, "d", speed},
    {"velocities", kOdometryService, 0x8002, "dd", velocities},
    {"yawrate", kOdometryService, 0x8003, "d", yawRate},
    {"accelerations", kOdometryService, 0x8004, "ff", accelerations},
    {"accelx", kOdometryService, 0x8005, "f", acceleration<&Sink::callbackAccelerationsX>},
    {"accely", kOdometryService, 0x8006, "f", acceleration<&Sink::callbackAccelerationsY>},
    {"pose", kOdometryService, 0x8007, "fff", pose},
    {"gnss", kGnssService, 0x8001, kPosition, position<&Sink::callbackGnss>},
    {"gnssdr", kGnssService, 0x8002, kPosition, position<&Sink::callbackGnssDR>},
    {"dr", kGnssService, 0x8003, kPosition, position<&Sink::callbackDRPositioning>},
    {"quality", kGnssService, 0x8004, "ffffiiii", quality},
    {"satellites", kGnssService, 0x8005, "*iifffb", satellites},
    {"gear", kPowertrainService, 0x8001, "i", gear},
};

// The events of a service are numbered from kFirstEventId on; no service has more than
// kEventsPerService.
constexpr unsigned kFirstEventId = 0x8001;
// Also the width of the table in deliver. An event numbered 0x8009 would get index 8, and the
// table's at() would throw on the first delivery.
constexpr std::size_t kEventsPerService = 8;

// 0, 1, 2 for the three services; 3 for any other id.
std::size_t serviceIndex(std::uint16_t serviceId)
{
    // The answers are the rows of the table in deliver. 3 lies one past its last row, so the
    // bounds test there turns unknown services away.
    switch (serviceId) {
    case kGnssService:
        return 0;
    case kOdometryService:
        return 1;
    case kPowertrainService:
        return 2;
    default:
        return 3;
    }
}

} // namespace

const char* serviceName(std::uint16_t serviceId)
{
    switch (serviceId) {
    case kGnssService:
        return "gnss";
    case kOdometryService:
        return "odometry";
    case kPowertrainService:
        return "powertrain";
    default:
        return "unknown";
    }
}

std::optional<std::uint16_t> serviceNamed(const std::string& name)
{
    // Only the three known ids are tried, so the word "unknown" does not name a service.
    for (std::uint16_t id : {kGnssService, kOdometryService, kPowertrainService}) {
        if (name == serviceName(id)) {
            return id;
        }
    }
    return std::nullopt;
}

const std::vector<EventKind>& events()
{
    return kEvents;
}

const EventKind* eventNamed(const std::string& name)
{
    // The pointer handed out stays valid, as kEvents is constant and lives as long as the program.
    for (const auto& kind : kEvents) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

// `error` is written on failure only, so a caller has to judge by the returned optional and not by
// the text.
std::optional<std::string> encodePayload(const EventKind& kind, const std::vector<std::string>& values,
                                         std::string& error)
{
    wire::PayloadWriter out;
    if (kind.layout[0] == '*') {
        // The count in front of the entries has 16 bits; a larger number would be cut and no
        // longer match what follows. No values at all give a valid list of count 0.
        if (values.size() > 0xffff) {
            error = "too many entries";
            return std::nullopt;
        }
        out.u16(static_cast<std::uint16_t>(values.size()));
        for (const auto& entry : values) {
            // Skips the '*', leaving the layout of one entry. A seventh part in a satellite entry
            // is refused, as "iifffb" has six letters.
            if (!writeEntry(kind.layout + 1, split(entry, ':'), out)) {
                error = "entry \"" + entry + "\" does not match " + std::string(kind.layout + 1);
                return std::nullopt;
            }
        }
        return out.bytes();
    }
    if (!writeEntry(kind.layout, values, out)) {
        error = std::string("values do not match ") + kind.layout;
        return std::nullopt;
    }
    return out.bytes();
}

bool deliver(std::uint16_t serviceId, std::uint16_t eventId, std::string_view payload, IVYNSomeipServiceCB& sink)
{
    // Each kind by its ids without a walk through the list: a received event reaches its decoding
    // through one small table.
    static const auto decodings = [] {
        // Built once on the first call, even with several threads arriving together, and only read
        // afterwards. The braces set each slot to null, which marks an event number the service
        // does not use.
        std::array<std::array<decltype(EventKind::decode), kEventsPerService>, 3> table{};
        for (const auto& kind : kEvents) {
            table.at(serviceIndex(kind.serviceId)).at(kind.eventId - kFirstEventId) = kind.decode;
        }
        return table;
    }();
    const std::size_t service = serviceIndex(serviceId);
    // An id below 0x8001 wraps round to a huge unsigned number, so the single upper bound below
    // catches it too. 0x8005 gives slot 4.
    const unsigned event = static_cast<unsigned>(eventId) - kFirstEventId;
    if (service >= decodings.size() || event >= kEventsPerService || decodings[service][event] == nullptr) {
        return false;
    }
    wire::PayloadReader in(payload);
    return decodings[service][event](in, sink);
}

} // namespace someip::vehicle
