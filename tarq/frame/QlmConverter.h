#pragma once
// Conversions between the frame's records and the daemon's own values.

#include <cstdint>
#include <list>
#include <string>

#include "common/Device.h"
#include "common/FrameEnums.h"
#include "common/NaviType.h"
#include "common/PeerServiceTypes.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "libmesquite/include/MsgId.h"
#include "libmesquite/include/ServiceTypes.h"
#include "qorvant/vorsk/src/UTypes.h"

// Security of a Wi-Fi credential as the daemon keeps it (WIFI_CREDENTIALS_s::mSecurityType);
// 0 is none or not known.
enum SECURITY_TYPE_e : uint32_t {
    SECURITY_TYPE_NONE = 0,
    SECURITY_TYPE_1 = 1,
    SECURITY_TYPE_2 = 2,
    SECURITY_TYPE_3 = 3,
};

// Conversions between the values that the IPC peers and the hub's messages carry and the
// daemon's own enumerations. Each answers a fixed value, with a log line where noted, for an
// input it does not know; none keeps state.
namespace qlm {

class IntenalDevice;

// Bluetooth profile of a technology; eSERVICE_TELEPHONY_UNKNOWN (logged) for others.
eService_Telephony_Type ConvertBtTechnology(const TECHNOLOGY_e& technology);
// Technology of a Bluetooth profile (HFP, A2DP, iAP2); TECH_MAX (logged) for others.
TECHNOLOGY_e ConvertBtTechnology(eService_Telephony_Type type);
// Service type of a Bluetooth profile for the frame's messages; logged on every call.
E_SERVICE_TYPE ConvertBtTechnologyToApp(eService_Telephony_Type type);

// The daemon's result as the frame-side status 0 to 18; 0 (logged) for others, success too.
eService_Status ConvertResult(const VOSK_RESULT_e& result);
VOSK_RESULT_e ConvertResult(eService_Status status);
VOSK_RESULT_e ConvertResult(ePONTILO_RESULT result);
VOSK_RESULT_e ConvertResult(usb::E_RESULT result);

// Mode request to the USB device service (1 to 7); 0, no message, for requests without one.
E_MSGID ConvertUsbRequest(const USB_SERVICE_REQUEST_e& request);
// Request of a mode result (71 to 77); USBREQ_MAX for other ids.
USB_SERVICE_REQUEST_e ConvertUsbRequest(E_MSGID msgId);

// Values of the media service's session-state packet; 0 (logged) for what it does not know.
int32_t ConvertUsbConnectState(const CONNECTION_e& state);
int32_t ConvertUsbTechnology(const TECHNOLOGY_e& technology);
int32_t ConvertUsbDevType(const TECHNOLOGY_e& technology);

NAVI_TYPE_e ConvertNaviType(ePONTILO_Navi_Type naviType);
// Technology of an internal message's service type; TECH_HFP for others.
TECHNOLOGY_e ConvertServiceType(int serviceType);
// Between the technology-service packets' technology type and the daemon's technology.
TECHNOLOGY_e ConvertAppTechnology(ePONTILO_Technology_Type technology);
ePONTILO_Technology_Type ConvertAppTechnology(TECHNOLOGY_e technology);
WIFI_MODE_TYPE_e ConvertWifiMode(eService_WiFi_Mode mode);
UUID_TYPE_e ConvertUuidType(eUUID_TYPE type);
CONNECTION_e ConvertConnStatus(eCONN_STATUS status);
SECURITY_TYPE_e ConvertSecurityType(eWiFi_Cipher_Type type);
eWiFi_Cipher_Type ConvertSecurityType(SECURITY_TYPE_e type);
int ConvertPermissionType(E_PERM_TYPE_TAG type);
TECHNOLOGY_e ConvertServiceTypePermission(E_PERM_SERVICE_TAG service);
// A copy of the text without its "-" characters; the text must not be null.
std::string ConvertRemoveDashStr(const char* str);

// The name shown for a device: the first non-empty of its iAP2, Bluetooth, Android Auto,
// UPnP, Wi-Fi P2P, USB product and plain device names; empty when it has none.
std::string ConvertDeviceName(const DEVICE& device);

// The phone-manager adaptor's records of a device list, in a new array (array new) that the
// receiver of message 30 or 31 releases. Known lists: 10 records; discovered lists: *num
// records (the list's size on entry). On return *num holds the number of records filled.
IntenalDevice* ConvertHmiDeviceList(std::list<DEVICE>* devList, int* num, bool isKnown, E_BT_STATE btState);

} // namespace qlm
