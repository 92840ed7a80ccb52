#pragma once

// Builds and reads the engine's JSON documents. Byte fields travel as JSON strings of raw
// characters, one per byte.

#include "common/HiCarRecords.h"
#include "morvin/API/HiCarTypes.h"
#include "morvin/impl/SystemRunState.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace morvin {

using TrustedList = std::list<HiCar_TrustPhoneInfo>;

class JsonUtil {
public:
    static JsonUtil& getInstance();

    // The trusted-phone document of `list`, as a new terminated text (released with delete[]).
    int generalDevicesContent(const TrustedList& list, char*& out, bool factory);
    // Appends the document's phones to `list` and gives its "factory" value as a new
    // terminated text. 0 done; 1 for a null text; -1 for a text that is not such a document
    // (the list is then left as it was).
    int parseDevicesInfo(TrustedList& list, const char* text, char*& factory);

    // Documents for the phone, each a new terminated text (released with delete[]).
    int generalVRContent(bool start, HiCar_WakeType wakeType, char*& out);
    void generalControlCapabilityContent(char*& out);
    void generalVirtualModem(char*& out);
    // The sensor values go under the member kSensorValuesKey.
    int generalSensorContent(const HicarSystemRunState::SensorData& data, std::int64_t timestamp, char*& out);
    static constexpr const char* kSensorValuesKey = "sensorValues";

    // The phone's documents, read into the run state's records.
    int phaseMediaData(const char* text, std::size_t length);
    int phaseCallData(const char* text);
    // The "callState" number, or -1.
    int phaseCallState(const char* text);

    static std::string uint2string(const std::uint8_t* bytes, std::size_t length);
    static std::string parseString(const std::uint8_t* bytes, std::size_t length);
    // Copies the text and one terminating zero into `bytes`, at most `size` bytes; answers the
    // number of bytes stored.
    static std::uint32_t string2uint(const std::string& text, std::uint8_t* bytes, std::size_t size);
};

} // namespace morvin
