// Conversions between the frame's records and the daemon's own values.
#include "tarq/frame/QlmConverter.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "libfarrow/include/IntenalDevice.h"
#include "tarq/devices/DeviceListText.h"
#include "tarq/frame/FrameLog.h"

namespace qlm {

using vosk::kErr;
using vosk::kWarn;

namespace {

// Records of the known list handed to the phone-manager adaptor.
constexpr int kKnownRecords = 10;

// One entry of a value table: what a value converts to.
template <typename From, typename To>
struct Mapping {
    From from;
    To to;
};

template <typename From, typename To, std::size_t N>
bool lookUp(const Mapping<From, To> (&table)[N], From value, To& result)
{
    for (const Mapping<From, To>& entry : table) {
        if (entry.from == value) {
            result = entry.to;
            return true;
        }
    }
    return false;
}

// The projection technology type of each technology; the table is read in both directions.
constexpr Mapping<TECHNOLOGY_e, ePONTILO_Technology_Type> kAppTechnology[] = {
    {TECH_HFP, ePONTILO_TECH_HFP},
    {TECH_A2DP_AVRCP, ePONTILO_TECH_A2DP},
    {TECH_CARPLAY_WIRELESS, ePONTILO_TECH_CARPLAY_WIRELESS},
    {TECH_CARPLAY_WIRED, ePONTILO_TECH_CARPLAY_WIRED},
    {TECH_ANDROIDAUTO_WIRELESS, ePONTILO_TECH_ANDROIDAUTO_WIRELESS},
    {TECH_ANDROIDAUTO_WIRED, ePONTILO_TECH_ANDROIDAUTO_WIRED},
    {TECH_MIRRORLINK_WIRELESS, ePONTILO_TECH_MIRRORLINK_WIRELESS},
    {TECH_MIRRORLINK_WIRED, ePONTILO_TECH_MIRRORLINK_WIRED},
    {TECH_BCL_ANDROID_WIRELESS, ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS},
    {TECH_BCL_ANDROID_WIRED, ePONTILO_TECH_CARLIFE_ANDROID_WIRED},
    {TECH_BCL_IOS_WIRELESS, ePONTILO_TECH_CARLIFE_IOS_WIRELESS},
    {TECH_BCL_IOS_WIRED, ePONTILO_TECH_CARLIFE_IOS_WIRED},
    {TECH_HICAR_WIRELESS, ePONTILO_TECH_HICAR_WIRELESS},
    {TECH_HICAR_WIRED, ePONTILO_TECH_HICAR_WIRED},
    {TECH_BCL_UNKNOWN_WIRELESS, ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS},
    {TECH_INTERNET_SIM, ePONTILO_TECH_SIM},
    {TECH_PBAP, ePONTILO_TECH_PBAP},
    {TECH_MAP, ePONTILO_TECH_MAP},
};

std::string attribute(const DEVICE& device, ATTRIBUTE_e which)
{
    return getAttributeText(device, which);
}

// An attribute, or its Bluetooth variant when that one is set.
std::string preferBt(const DEVICE& device, ATTRIBUTE_e plain, ATTRIBUTE_e bt)
{
    std::string value = attribute(device, bt);
    return value.empty() ? attribute(device, plain) : value;
}

uint8_t state(const DEVICE& device, TECHNOLOGY_e technology)
{
    return device.mSessionState[technology];
}

bool supported(const DEVICE& device, TECHNOLOGY_e technology)
{
    return (state(device, technology) & SESSION_STATE_SUPPORTED) != 0;
}

bool confirmed(const DEVICE& device, TECHNOLOGY_e technology)
{
    return device.mDataConfirmation[technology] != 0;
}

bool lastNavi(const DEVICE& device, TECHNOLOGY_e technology)
{
    return device.mLastUsedNavi[technology] == NAVI_TYPE_PHONE;
}

// A projection state byte with bit 0x80 when it is supported and any of the technologies it
// stands for has its data use confirmed.
uint8_t withConfirmation(uint8_t stateByte, const DEVICE& device, std::initializer_list<TECHNOLOGY_e> technologies)
{
    constexpr uint8_t kDataConfirmed = 0x80;
    if ((stateByte & SESSION_STATE_SUPPORTED) == 0) {
        return stateByte;
    }
    for (TECHNOLOGY_e technology : technologies) {
        if (confirmed(device, technology)) {
            return static_cast<uint8_t>(stateByte | kDataConfirmed);
        }
    }
    return stateByte;
}

// Whether a phone seen without Bluetooth may still be offered: it supports a wired projection
// technology or a wireless CarLife one.
bool supportsWithoutBt(const DEVICE& device)
{
    for (TECHNOLOGY_e technology :
         {TECH_CARPLAY_WIRED, TECH_ANDROIDAUTO_WIRED, TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED,
          TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS, TECH_HICAR_WIRED}) {
        if (supported(device, technology)) {
            return true;
        }
    }
    return false;
}

void logDevice(int index, const DEVICE& d)
{
    TARQ_LOG(
        FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(index), "] id:", attribute(d, ATTR_UNIQUE_ID).c_str(),
        " wlanmac:", attribute(d, ATTR_WLAN_MAC).c_str(), " btmac:", attribute(d, ATTR_BT_MAC).c_str(),
        " cod:", attribute(d, ATTR_BT_DEVICE_CLASS).c_str(), " vid:", attribute(d, ATTR_VENDOR_ID).c_str(),
        " pid:", attribute(d, ATTR_PRODUCT_ID).c_str(), " btvid:", attribute(d, ATTR_VENDOR_ID_BT).c_str(),
        " btpid:", attribute(d, ATTR_PRODUCT_ID_BT).c_str(), " btver:", attribute(d, ATTR_VERSION_BT).c_str(),
        " linkkey:", linkKeyMask().c_str(), " hfp:", printed("%x", state(d, TECH_HFP)),
        " pbap:", printed("%x", state(d, TECH_PBAP)), " map:", printed("%x", state(d, TECH_MAP)),
        " a2dp:", printed("%x", state(d, TECH_A2DP_AVRCP)), " spp:", printed("%x", state(d, TECH_SPP)),
        " iap2wl:", printed("%x", state(d, TECH_IAP2_WIRELESS)), " iap2:", printed("%x", state(d, TECH_IAP2_WIRED)),
        " cpwl:", printed("%x", state(d, TECH_CARPLAY_WIRELESS)), " cp:", printed("%x", state(d, TECH_CARPLAY_WIRED)),
        " mlwl:", printed("%x", state(d, TECH_MIRRORLINK_WIRELESS)),
        " ml:", printed("%x", state(d, TECH_MIRRORLINK_WIRED)),
        " aawl:", printed("%x", state(d, TECH_ANDROIDAUTO_WIRELESS)),
        " aa:", printed("%x", state(d, TECH_ANDROIDAUTO_WIRED)),
        " clwla:", printed("%x", state(d, TECH_BCL_ANDROID_WIRELESS)),
        " cla:", printed("%x", state(d, TECH_BCL_ANDROID_WIRED)),
        " clwli:", printed("%x", state(d, TECH_BCL_IOS_WIRELESS)), " cli:", printed("%x", state(d, TECH_BCL_IOS_WIRED)),
        " clwlu:", printed("%x", state(d, TECH_BCL_UNKNOWN_WIRELESS)),
        " hcwl:", printed("%x", state(d, TECH_HICAR_WIRELESS)), " hc:", printed("%x", state(d, TECH_HICAR_WIRED)),
        " supCnt cpwl:", static_cast<int>(d.mSupportUpdateCnt[TECH_CARPLAY_WIRELESS]),
        " cp:", static_cast<int>(d.mSupportUpdateCnt[TECH_CARPLAY_WIRED]),
        " aawl:", static_cast<int>(d.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRELESS]),
        " hcwl:", static_cast<int>(d.mSupportUpdateCnt[TECH_HICAR_WIRELESS]),
        " hc:", static_cast<int>(d.mSupportUpdateCnt[TECH_HICAR_WIRED]),
        " conCnt a2dp:", static_cast<int>(d.mConnectedUpdateCnt[TECH_A2DP_AVRCP]),
        " cpwl:", static_cast<int>(d.mConnectedUpdateCnt[TECH_CARPLAY_WIRELESS]),
        " cp:", static_cast<int>(d.mConnectedUpdateCnt[TECH_CARPLAY_WIRED]),
        " hcwl:", static_cast<int>(d.mConnectedUpdateCnt[TECH_HICAR_WIRELESS]),
        " hc:", static_cast<int>(d.mConnectedUpdateCnt[TECH_HICAR_WIRED]),
        " lastNavi cpwl:", static_cast<int>(d.mLastUsedNavi[TECH_CARPLAY_WIRELESS]),
        " cp:", static_cast<int>(d.mLastUsedNavi[TECH_CARPLAY_WIRED]),
        " aawl:", static_cast<int>(d.mLastUsedNavi[TECH_ANDROIDAUTO_WIRELESS]),
        " aa:", static_cast<int>(d.mLastUsedNavi[TECH_ANDROIDAUTO_WIRED]));
}

void fillRecord(IntenalDevice& r, const DEVICE& d)
{
    r.deviceId = attribute(d, ATTR_UNIQUE_ID);
    r.productId = preferBt(d, ATTR_PRODUCT_ID, ATTR_PRODUCT_ID_BT);
    r.vendorId = preferBt(d, ATTR_VENDOR_ID, ATTR_VENDOR_ID_BT);
    r.version = preferBt(d, ATTR_VERSION, ATTR_VERSION_BT);
    r.serviceStateHFP = state(d, TECH_HFP);
    r.serviceStateMAP = state(d, TECH_MAP);
    r.serviceStateA2DP = state(d, TECH_A2DP_AVRCP);
    r.serviceStateCPWL = withConfirmation(state(d, TECH_CARPLAY_WIRELESS), d, {TECH_CARPLAY_WIRELESS});
    r.serviceStateCPWired = withConfirmation(state(d, TECH_CARPLAY_WIRED), d, {TECH_CARPLAY_WIRED});
    r.serviceStateMLWL = withConfirmation(state(d, TECH_MIRRORLINK_WIRELESS), d, {TECH_MIRRORLINK_WIRELESS});
    r.serviceStateMLWired = withConfirmation(state(d, TECH_MIRRORLINK_WIRED), d, {TECH_MIRRORLINK_WIRED});
    r.serviceStateAAWL = withConfirmation(state(d, TECH_ANDROIDAUTO_WIRELESS), d, {TECH_ANDROIDAUTO_WIRELESS});
    r.serviceStateAAWired = withConfirmation(state(d, TECH_ANDROIDAUTO_WIRED), d, {TECH_ANDROIDAUTO_WIRED});
    const uint8_t carlifeWireless = static_cast<uint8_t>(
        state(d, TECH_BCL_ANDROID_WIRELESS) | state(d, TECH_BCL_IOS_WIRELESS) | state(d, TECH_BCL_UNKNOWN_WIRELESS));
    r.serviceStateCLWL = withConfirmation(carlifeWireless, d,
                                          {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS});
    const uint8_t carlifeWired = static_cast<uint8_t>(state(d, TECH_BCL_ANDROID_WIRED) | state(d, TECH_BCL_IOS_WIRED));
    r.serviceStateCLWired = withConfirmation(carlifeWired, d, {TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED});
    r.serviceStateHCWL = withConfirmation(state(d, TECH_HICAR_WIRELESS), d, {TECH_HICAR_WIRELESS});
    r.serviceStateHCWired = withConfirmation(state(d, TECH_HICAR_WIRED), d, {TECH_HICAR_WIRED});
    r.serviceStatePBAP = state(d, TECH_PBAP);
    r.serviceStateSPP = state(d, TECH_SPP);
    r.supportUpdateCntCPWL = d.mSupportUpdateCnt[TECH_CARPLAY_WIRELESS];
    r.supportUpdateCntCPWired = d.mSupportUpdateCnt[TECH_CARPLAY_WIRED];
    r.supportUpdateCntAAWL = d.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRELESS];
    r.supportUpdateCntAAWired = d.mSupportUpdateCnt[TECH_ANDROIDAUTO_WIRED];
    r.supportUpdateCntHCWL = d.mSupportUpdateCnt[TECH_HICAR_WIRELESS];
    r.supportUpdateCntHCWired = d.mSupportUpdateCnt[TECH_HICAR_WIRED];
    r.connectedUpdateCntA2DP = d.mConnectedUpdateCnt[TECH_A2DP_AVRCP];
    r.connectedUpdateCntCPWL = d.mConnectedUpdateCnt[TECH_CARPLAY_WIRELESS];
    r.connectedUpdateCntCPWired = d.mConnectedUpdateCnt[TECH_CARPLAY_WIRED];
    r.connectedUpdateCntHCWL = d.mConnectedUpdateCnt[TECH_HICAR_WIRELESS];
    r.connectedUpdateCntHCWired = d.mConnectedUpdateCnt[TECH_HICAR_WIRED];
    r.lastNaviCP = lastNavi(d, TECH_CARPLAY_WIRELESS) || lastNavi(d, TECH_CARPLAY_WIRED);
    r.lastNaviAA = lastNavi(d, TECH_ANDROIDAUTO_WIRELESS) || lastNavi(d, TECH_ANDROIDAUTO_WIRED);
}

} // namespace

eService_Telephony_Type ConvertBtTechnology(const TECHNOLOGY_e& technology)
{
    static constexpr Mapping<TECHNOLOGY_e, eService_Telephony_Type> kTable[] = {
        {TECH_HFP, eSERVICE_TELEPHONY_HFP},
        {TECH_A2DP_AVRCP, eSERVICE_TELEPHONY_A2DP},
        {TECH_SPP, eSERVICE_TELEPHONY_IAP2},
        {TECH_IAP2_WIRELESS, eSERVICE_TELEPHONY_IAP2},
        {TECH_CARPLAY_WIRELESS, eSERVICE_TELEPHONY_IAP2},
        {TECH_BCL_IOS_WIRELESS, eSERVICE_TELEPHONY_IAP2},
        {TECH_PBAP, eSERVICE_TELEPHONY_PBAP},
        {TECH_MAP, eSERVICE_TELEPHONY_MAP},
        {TECH_BT, eSERVICE_TELEPHONY_ALL},
    };
    eService_Telephony_Type type = eSERVICE_TELEPHONY_UNKNOWN;
    if (!lookUp(kTable, technology, type)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown technology ", static_cast<int>(technology));
    }
    return type;
}

TECHNOLOGY_e ConvertBtTechnology(eService_Telephony_Type type)
{
    static constexpr Mapping<eService_Telephony_Type, TECHNOLOGY_e> kTable[] = {
        {eSERVICE_TELEPHONY_HFP, TECH_HFP},
        {eSERVICE_TELEPHONY_A2DP, TECH_A2DP_AVRCP},
        {eSERVICE_TELEPHONY_IAP2, TECH_IAP2_WIRELESS},
    };
    TECHNOLOGY_e technology = TECH_MAX;
    if (type == eSERVICE_TELEPHONY_ALL) {
        // The answer to the daemon's request for every profile at once (a core's disable of
        // Bluetooth): it names no one technology, as asked.
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "every profile");
        return technology;
    }
    if (!lookUp(kTable, type, technology)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "not matched technology");
    }
    return technology;
}

E_SERVICE_TYPE ConvertBtTechnologyToApp(eService_Telephony_Type type)
{
    static constexpr Mapping<uint32_t, E_SERVICE_TYPE> kTable[] = {
        {1, E_SERVICE_TYPE_HFP},
        {2, E_SERVICE_TYPE_A2DP},
        {3, static_cast<E_SERVICE_TYPE>(7)},
        {4, static_cast<E_SERVICE_TYPE>(8)},
    };
    E_SERVICE_TYPE result = static_cast<E_SERVICE_TYPE>(7);
    lookUp(kTable, static_cast<uint32_t>(type), result);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[QlmSFrame] bttype:[", static_cast<int>(result), "]");
    return result;
}

eService_Status ConvertResult(const VOSK_RESULT_e& result)
{
    const uint32_t value = result;
    if (value >= 301 && value <= 315) {
        return static_cast<eService_Status>(value - 300);
    }
    switch (value) {
    case VOSKRES_SUCCESS:
    case 2:  // an Android Auto session that waits for the user's consent on the phone
        return eSERVICE_STATUS_SUCCESS;
    case 100:
    case 101:
    case 104:
    case 105:
    case 106:
    case 108:
        return static_cast<eService_Status>(4);
    case 102:
    case 103:
        return eSERVICE_STATUS_FAIL;
    case 316:
    case 318:
        return static_cast<eService_Status>(16);
    case 317:
        return eSERVICE_STATUS_MAX;
    default:
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown result ", static_cast<int>(value));
        return eSERVICE_STATUS_SUCCESS;
    }
}

VOSK_RESULT_e ConvertResult(eService_Status status)
{
    const int32_t value = status;
    if (value == 0) {
        return VOSKRES_SUCCESS;
    }
    if (value >= 1 && value <= 16) {
        return static_cast<VOSK_RESULT_e>(300 + value);
    }
    if (value == 18) {
        return static_cast<VOSK_RESULT_e>(317);
    }
    return VOSKRES_FAIL;
}

VOSK_RESULT_e ConvertResult(ePONTILO_RESULT result)
{
    static constexpr Mapping<int32_t, uint32_t> kTable[] = {
        {0, 0}, {1, 100}, {2, 316}, {3, 308}, {4, 314}, {5, 315}, {6, 108}, {7, 2}, {8, 1}, {9, 4},
    };
    uint32_t value = VOSKRES_FAIL;
    lookUp(kTable, static_cast<int32_t>(result), value);
    return static_cast<VOSK_RESULT_e>(value);
}

VOSK_RESULT_e ConvertResult(usb::E_RESULT result)
{
    switch (result) {
    case usb::E_RESULT_SUCCESS:
        return VOSKRES_SUCCESS;
    case usb::E_RESULT_FAIL:
        return VOSKRES_FAIL;
    default:
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown result ", static_cast<int>(result));
        return static_cast<VOSK_RESULT_e>(108);
    }
}

E_MSGID ConvertUsbRequest(const USB_SERVICE_REQUEST_e& request)
{
    static constexpr Mapping<USB_SERVICE_REQUEST_e, E_MSGID> kTable[] = {
        {USBREQ_ANDROIDAUTO_WIRED, MSGID_USB_CHMODE_AA}, {USBREQ_MIRRORLINK_WIRED, MSGID_USB_CHMODE_ML},
        {USBREQ_CARPLAY_WIRED, MSGID_USB_CHMODE_CP},     {USBREQ_BCL_ANDROID_WIRED, MSGID_USB_CHMODE_ACL},
        {USBREQ_BCL_IOS_WIRED, MSGID_USB_CHMODE_ICL},    {USBREQ_HICAR_WIRED, MSGID_USB_CHMODE_HC},
        {USBREQ_PORT_RESET, MSGID_USB_CHMODE_RESET},
    };
    E_MSGID msgId = static_cast<E_MSGID>(0);
    if (!lookUp(kTable, request, msgId)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown request ", static_cast<int>(request));
    }
    return msgId;
}

USB_SERVICE_REQUEST_e ConvertUsbRequest(E_MSGID msgId)
{
    static constexpr Mapping<E_MSGID, USB_SERVICE_REQUEST_e> kTable[] = {
        {MSGID_USB_CHMODE_RESULT_AA, USBREQ_ANDROIDAUTO_WIRED}, {MSGID_USB_CHMODE_RESULT_ML, USBREQ_MIRRORLINK_WIRED},
        {MSGID_USB_CHMODE_RESULT_CP, USBREQ_CARPLAY_WIRED},     {MSGID_USB_CHMODE_RESULT_ACL, USBREQ_BCL_ANDROID_WIRED},
        {MSGID_USB_CHMODE_RESULT_ICL, USBREQ_BCL_IOS_WIRED},    {MSGID_USB_CHMODE_RESULT_HC, USBREQ_HICAR_WIRED},
        {MSGID_USB_CHMODE_RESULT_RESET, USBREQ_PORT_RESET},
    };
    USB_SERVICE_REQUEST_e request = USBREQ_MAX;
    if (!lookUp(kTable, msgId, request)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown msgID:", static_cast<int>(msgId));
    }
    return request;
}

int32_t ConvertUsbConnectState(const CONNECTION_e& state)
{
    if (state == CONNECTION_CONNECTED || state == CONNECTION_DISCONNECTED) {
        return static_cast<int32_t>(state);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown state ", static_cast<int>(state));
    return 0;
}

int32_t ConvertUsbTechnology(const TECHNOLOGY_e& technology)
{
    static constexpr Mapping<TECHNOLOGY_e, int32_t> kTable[] = {
        {TECH_CARPLAY_WIRELESS, 2},     {TECH_CARPLAY_WIRED, 2},      {TECH_ANDROIDAUTO_WIRELESS, 1},
        {TECH_ANDROIDAUTO_WIRED, 1},    {TECH_MIRRORLINK_WIRELESS, 3}, {TECH_MIRRORLINK_WIRED, 3},
        {TECH_BCL_ANDROID_WIRELESS, 4}, {TECH_BCL_ANDROID_WIRED, 4},  {TECH_BCL_IOS_WIRELESS, 4},
        {TECH_BCL_IOS_WIRED, 4},        {TECH_BCL_UNKNOWN_WIRELESS, 4}, {TECH_HICAR_WIRELESS, 5},
        {TECH_HICAR_WIRED, 5},
    };
    int32_t value = 0;
    if (!lookUp(kTable, technology, value)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown technology ", static_cast<int>(technology));
    }
    return value;
}

int32_t ConvertUsbDevType(const TECHNOLOGY_e& technology)
{
    static constexpr Mapping<TECHNOLOGY_e, int32_t> kTable[] = {
        {TECH_CARPLAY_WIRELESS, 6},     {TECH_CARPLAY_WIRED, 6},        {TECH_BCL_IOS_WIRELESS, 6},
        {TECH_BCL_IOS_WIRED, 6},        {TECH_ANDROIDAUTO_WIRELESS, 9}, {TECH_ANDROIDAUTO_WIRED, 9},
        {TECH_MIRRORLINK_WIRELESS, 9},  {TECH_MIRRORLINK_WIRED, 9},     {TECH_BCL_ANDROID_WIRELESS, 9},
        {TECH_BCL_ANDROID_WIRED, 9},    {TECH_HICAR_WIRELESS, 9},       {TECH_HICAR_WIRED, 9},
    };
    int32_t value = 0;
    if (!lookUp(kTable, technology, value)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown technology ", static_cast<int>(technology));
    }
    return value;
}

NAVI_TYPE_e ConvertNaviType(ePONTILO_Navi_Type naviType)
{
    switch (naviType) {
    case ePONTILO_NAVI_HEADUNIT:
        return NAVI_TYPE_HEADUNIT;
    case ePONTILO_NAVI_PHONE:
        return NAVI_TYPE_PHONE;
    default:
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown naviType ", static_cast<int>(naviType));
        return NAVI_TYPE_UNKNOWN;
    }
}

TECHNOLOGY_e ConvertServiceType(int serviceType)
{
    static constexpr Mapping<int, TECHNOLOGY_e> kTable[] = {
        {3, TECH_ANDROIDAUTO_WIRED}, {4, TECH_CARPLAY_WIRED}, {5, TECH_MIRRORLINK_WIRED}, {6, TECH_BCL_ANDROID_WIRED},
        {7, TECH_CARPLAY_WIRED},     {8, TECH_HFP},           {9, TECH_A2DP_AVRCP},       {10, TECH_HICAR_WIRED},
    };
    TECHNOLOGY_e technology = TECH_HFP;
    lookUp(kTable, serviceType, technology);
    return technology;
}

TECHNOLOGY_e ConvertAppTechnology(ePONTILO_Technology_Type technology)
{
    for (const auto& entry : kAppTechnology) {
        if (entry.to == technology) {
            return entry.from;
        }
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown technology ", static_cast<int>(technology));
    return TECH_MAX;
}

ePONTILO_Technology_Type ConvertAppTechnology(TECHNOLOGY_e technology)
{
    ePONTILO_Technology_Type type = ePONTILO_TECH_UNKNOWN;
    if (!lookUp(kAppTechnology, technology, type)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown technology ", static_cast<int>(technology));
    }
    return type;
}

WIFI_MODE_TYPE_e ConvertWifiMode(eService_WiFi_Mode mode)
{
    static constexpr Mapping<uint32_t, uint32_t> kTable[] = {{1, 1}, {2, 2}, {3, 5}, {4, 4}};
    uint32_t value = 5;
    lookUp(kTable, static_cast<uint32_t>(mode), value);
    return static_cast<WIFI_MODE_TYPE_e>(value);
}

UUID_TYPE_e ConvertUuidType(eUUID_TYPE type)
{
    if (type >= eUUID_TYPE_CP && type <= eUUID_TYPE_ML) {
        return static_cast<UUID_TYPE_e>(type);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown uuid type ", static_cast<int>(type));
    return UUID_MAX;
}

CONNECTION_e ConvertConnStatus(eCONN_STATUS status)
{
    if (status >= 0 && status <= 4) {
        return static_cast<CONNECTION_e>(status);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown connection status:", static_cast<int>(status));
    return CONNECTION_MAX;
}

SECURITY_TYPE_e ConvertSecurityType(eWiFi_Cipher_Type type)
{
    if (type >= eWIFI_CIPHER_2 && type <= eWIFI_CIPHER_4) {
        return static_cast<SECURITY_TYPE_e>(type - 1);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown security type:", static_cast<int>(type));
    return SECURITY_TYPE_NONE;
}

eWiFi_Cipher_Type ConvertSecurityType(SECURITY_TYPE_e type)
{
    if (type >= SECURITY_TYPE_1 && type <= SECURITY_TYPE_3) {
        return static_cast<eWiFi_Cipher_Type>(type + 1);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown security type:", static_cast<int>(type));
    return eWIFI_CIPHER_NONE;
}

int ConvertPermissionType(E_PERM_TYPE_TAG type)
{
    return static_cast<int>(static_cast<uint8_t>(type));
}

TECHNOLOGY_e ConvertServiceTypePermission(E_PERM_SERVICE_TAG service)
{
    static constexpr Mapping<uint8_t, TECHNOLOGY_e> kTable[] = {
        {0, TECH_HFP}, {1, TECH_CARPLAY_WIRED}, {2, TECH_BCL_ANDROID_WIRED}, {3, TECH_HICAR_WIRED}};
    TECHNOLOGY_e technology = TECH_MAX;
    if (!lookUp(kTable, static_cast<uint8_t>(service), technology)) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "unknown service ", static_cast<int>(static_cast<uint8_t>(service)));
    }
    return technology;
}

std::string ConvertRemoveDashStr(const char* str)
{
    std::string result;
    for (const char* p = str; *p != '\0'; ++p) {
        if (*p != '-') {
            result += *p;
        }
    }
    return result;
}

std::string ConvertDeviceName(const DEVICE& device)
{
    struct NameSource {
        ATTRIBUTE_e attribute;
        const char* label;
    };
    static constexpr NameSource kNames[] = {
        {ATTR_IAP_DEVICE_NAME, "iAP name:"},
        {ATTR_BT_FRIENDLY_NAME, "BT name:"},
        {ATTR_ANDROIDAUTO_FRIENDLY_NAME, "AA name:"},
        {ATTR_UPNP_FRIENDLY_NAME, "UPNP name:"},
        {ATTR_WLAN_P2P_DEVICE_NAME, "WLAN P2P name:"},
        {ATTR_USB_PRODUCT_STRING_DESCRIPTOR, "USB name:"},
        {ATTR_DEVICE_NAME, "device name:"},
    };
    for (const NameSource& source : kNames) {
        std::string name = attribute(device, source.attribute);
        if (!name.empty()) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, source.label, name.c_str());
            return name;
        }
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "no match device name");
    return std::string();
}

IntenalDevice* ConvertHmiDeviceList(std::list<DEVICE>* devList, int* num, bool isKnown, E_BT_STATE btState)
{
    if (num == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "num is null");
        return nullptr;
    }
    int capacity = kKnownRecords;
    if (isKnown) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "known pDevList:", printed("%p", static_cast<void*>(devList)));
    } else {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "discover pDevList:", printed("%p", static_cast<void*>(devList)),
                 " num:", static_cast<int>(*num));
        capacity = *num > 0 ? *num : 0;
    }
    IntenalDevice* records = capacity > 0 ? new IntenalDevice[capacity] : nullptr;
    int filled = 0;
    if (devList != nullptr) {
        for (const DEVICE& device : *devList) {
            if (filled >= capacity) {
                if (isKnown) {
                    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(filled),
                             "] exceed the known list num:", static_cast<int>(kKnownRecords));
                } else {
                    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(filled),
                             "] exceed the available list num:", static_cast<int>(capacity));
                }
                break;
            }
            if (attribute(device, ATTR_UNIQUE_ID).empty()) {
                break;
            }
            logDevice(filled, device);
            IntenalDevice& record = records[filled];
            record = IntenalDevice();
            record.wlanP2pMac = attribute(device, ATTR_WLAN_P2P_MAC);
            record.wlanMac = attribute(device, ATTR_WLAN_MAC);
            record.btDeviceClass = attribute(device, ATTR_BT_DEVICE_CLASS);
            record.btMac = attribute(device, ATTR_BT_MAC);
            std::copy(std::begin(device.mBtLinkKey), std::end(device.mBtLinkKey), std::begin(record.btLinkKey));
            record.deviceName = ConvertDeviceName(device);
            if (record.deviceName.empty()) {
                TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(filled), "] no match device name, so skip");
                record = IntenalDevice();
                continue;
            }
            if (!isKnown && btState == E_BT_STATE_OFF && !supportsWithoutBt(device)) {
                TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(filled),
                         "] btState is off, If the wired device is not support, do not add it.");
                record = IntenalDevice();
                continue;
            }
            fillRecord(record, device);
            ++filled;
        }
    }
    *num = filled;
    return records;
}

} // namespace qlm
