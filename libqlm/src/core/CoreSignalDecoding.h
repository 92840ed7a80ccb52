#pragma once
// The six signals that the daemon addresses to core clients, unpacked from their D-Bus parameters.

#include <gio/gio.h>

#include <list>
#include <string>

#include "common/ClientRequests.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"

// A decoder answers false, and leaves its record alone, when the parameters do not have
// the signal's type: the bytes come from the bus and are never trusted to match.
namespace qlm::core {

enum class CoreSignal {
    ActionToCore,
    ActionToCoreWireless,
    CheckCapability,
    CoreRequestDone,
    NoticeToCoreLinkLoss,
    NoticeToCore,
    Unknown
};

// The signal of a member name; Unknown for any other name.
CoreSignal coreSignalOf(const char* signalName);
// The member names, in subscription order, and the name of one signal.
const char* const* coreSignalNames();
constexpr int kCoreSignalCount = 6;
const char* coreSignalName(CoreSignal signal);

struct ActionToCore {
    VOSK_REQUEST_e action = VOSK_REQ_MAX;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceId;
    unsigned vendorId = 0;
    unsigned productId = 0;
    unsigned portNum = 0;
    std::string serial;
    std::string devNode;
    std::string macAddress;
    CONNECT_CONDITION_e cond = CONNCOND_NONE;
    VOSK_DISCONN_REASON_e reason = VOSK_DISCONN_REASON_NONE;
};

struct ActionToCoreWireless {
    VOSK_REQUEST_e action = VOSK_REQ_MAX;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceId;
    // The device path: the serial-port node path, or the Wi-Fi address for wireless Android Auto.
    std::string information;
    // The phone's Bluetooth MAC address.
    std::string macAddress;
    CONNECT_CONDITION_e cond = CONNCOND_NONE;
    VOSK_DISCONN_REASON_e reason = VOSK_DISCONN_REASON_NONE;
};

struct CheckCapability {
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceSppNodePath;
    std::string btMacAddress;
    std::list<WIFI_CREDENTIALS_s> credentials;
};

struct CoreRequestDone {
    CORE_REQUEST_e coreRequest = COREREQ_MAX;
    VOSK_RESULT_e result = VOSKRES_FAIL;
    std::string coreInfo;
};

struct NoticeToCoreLinkLoss {
    std::string information;
};

struct NoticeToCore {
    VOSK_NOTICE_e notice = UPDATED_KNOWN_LIST;
    std::string information1;
    std::string information2;
};

bool decode(GVariant* parameters, ActionToCore& out);
bool decode(GVariant* parameters, ActionToCoreWireless& out);
bool decode(GVariant* parameters, CheckCapability& out);
bool decode(GVariant* parameters, CoreRequestDone& out);
bool decode(GVariant* parameters, NoticeToCoreLinkLoss& out);
bool decode(GVariant* parameters, NoticeToCore& out);

// Appends the records of an "a(ssyuuss)" array in array order; false (nothing appended) for a
// value of another type.
bool appendCredentials(GVariant* array, std::list<WIFI_CREDENTIALS_s>& out);

} // namespace qlm::core
