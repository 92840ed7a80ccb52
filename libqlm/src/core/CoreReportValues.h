#pragma once
// The value rules of the core-engine facade.

#include <cstddef>
#include <string>

#include "common/ClientType.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"

// The value rules of the core-engine facade: which device ids it accepts, how a capability
// report is filtered and mapped, how a device-id query is addressed, which core a technology
// belongs to, and how a credential record is written to the log.
namespace qlm::core {

enum class DeviceIdCheck { Valid, Empty, NonDigit };

// A device id is a non-empty run of ASCII decimal digits (leading zeros allowed, no length limit).
DeviceIdCheck checkDeviceId(const std::string& deviceId);

// The bytes of a friendly name that isprint() accepts in the current locale; `dropped` counts
// the others.
std::string printablePart(const std::string& friendlyName, std::size_t& dropped);

// The result and capability flag that a capability report with a result sends; false for a
// result that a capability report cannot carry.
bool mapCapabilityResult(VOSK_RESULT_e given, VOSK_RESULT_e& sent, bool& available);

// The client type and "coreInfo" text of a device-id query by technology alone; false for a
// technology that has no such query.
bool deviceIdQueryOf(TECHNOLOGY_e technology, CLIENT_TYPE_e& clientType, std::string& coreInfo);
// The "coreInfo" text of a device-id query by Bluetooth address: CarPlay only, else empty.
std::string coreInfoForAddressQuery(TECHNOLOGY_e technology);

// Whether the daemon addresses the signals of this technology to a core of this client type.
// A technology that no core serves belongs to none.
bool isTechnologyOfCore(TECHNOLOGY_e technology, CLIENT_TYPE_e clientType);
// Whether a core facade of this client type takes a signal about this technology: the signals
// of a core's technology go to that core only; a signal that names no core's technology cannot
// be told apart and goes to every core.
bool isSignalForCore(TECHNOLOGY_e technology, CLIENT_TYPE_e clientType);

// The technology that a technology notice carries as decimal text; 0 for a text that is not
// a number.
TECHNOLOGY_e technologyFromText(const std::string& text);

// A password as the log shows it: never the text, not even its length.
const char* maskedPassword(const std::string& password);

} // namespace qlm::core
