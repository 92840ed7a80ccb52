// The value rules of the core-engine facade.
#include "libqlm/src/core/CoreReportValues.h"

#include <cctype>
#include <charconv>

#include "QlmCoreEngineTypes.h"

namespace qlm::core {

namespace {

constexpr const char* kSupportWireless = "support_wireless";
constexpr const char* kUnsupportWireless = "unsupport_wireless";

} // namespace

DeviceIdCheck checkDeviceId(const std::string& deviceId)
{
    if (deviceId.empty()) {
        return DeviceIdCheck::Empty;
    }
    for (const char byte : deviceId) {
        if (byte < '0' || byte > '9') {
            return DeviceIdCheck::NonDigit;
        }
    }
    return DeviceIdCheck::Valid;
}

std::string printablePart(const std::string& friendlyName, std::size_t& dropped)
{
    std::string printable;
    printable.reserve(friendlyName.size());
    dropped = 0;
    for (const char byte : friendlyName) {
        if (std::isprint(static_cast<unsigned char>(byte)) != 0) {
            printable.push_back(byte);
        } else {
            ++dropped;
        }
    }
    return printable;
}

bool mapCapabilityResult(VOSK_RESULT_e given, VOSK_RESULT_e& sent, bool& available)
{
    if (given == VOSKRES_CAPA_ON || given == VOSKRES_CAPA_OFF) {
        sent = VOSKRES_SUCCESS;
        available = given == VOSKRES_CAPA_ON;
        return true;
    }
    if (given == VOSKRES_FAIL) {
        sent = VOSKRES_FAIL;
        available = false;
        return true;
    }
    return false;
}

bool deviceIdQueryOf(TECHNOLOGY_e technology, CLIENT_TYPE_e& clientType, std::string& coreInfo)
{
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        clientType = CLIENT_CORE_CARPLAY;
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        clientType = CLIENT_CORE_ANDROIDAUTO;
        break;
    case TECH_IPOD_WIRELESS:
    case TECH_IPOD_WIRED:
        clientType = CLIENT_APP_IPOD;
        break;
    default:
        return false;
    }
    const bool wireless =
        technology == TECH_CARPLAY_WIRELESS || technology == TECH_ANDROIDAUTO_WIRELESS || technology == TECH_IPOD_WIRELESS;
    coreInfo = wireless ? kSupportWireless : kUnsupportWireless;
    return true;
}

std::string coreInfoForAddressQuery(TECHNOLOGY_e technology)
{
    switch (technology) {
    case TECH_CARPLAY_WIRELESS: return kSupportWireless;
    case TECH_CARPLAY_WIRED: return kUnsupportWireless;
    default: return std::string();
    }
}

bool isTechnologyOfCore(TECHNOLOGY_e technology, CLIENT_TYPE_e clientType)
{
    switch (technology) {
    case TECH_SPP:
        // The daemon gives the serial-port channel to the CarPlay or the Android Auto core.
        return clientType == CLIENT_CORE_CARPLAY || clientType == CLIENT_CORE_ANDROIDAUTO;
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
    case TECH_IPOD_WIRELESS:
    case TECH_IPOD_WIRED:
        return clientType == CLIENT_CORE_CARPLAY;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        return clientType == CLIENT_CORE_ANDROIDAUTO;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        return clientType == CLIENT_CORE_MIRRORLINK;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return clientType == CLIENT_CORE_CARLIFE;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        return clientType == CLIENT_CORE_HICAR;
    default:
        return false;
    }
}

bool isSignalForCore(TECHNOLOGY_e technology, CLIENT_TYPE_e clientType)
{
    static const CLIENT_TYPE_e kCores[] = {CLIENT_CORE_CARPLAY, CLIENT_CORE_ANDROIDAUTO, CLIENT_CORE_MIRRORLINK,
                                           CLIENT_CORE_CARLIFE, CLIENT_CORE_HICAR};
    for (const CLIENT_TYPE_e core : kCores) {
        if (isTechnologyOfCore(technology, core)) {
            return isTechnologyOfCore(technology, clientType);
        }
    }
    return true;
}

TECHNOLOGY_e technologyFromText(const std::string& text)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
        return static_cast<TECHNOLOGY_e>(0);
    }
    return static_cast<TECHNOLOGY_e>(value);
}

const char* maskedPassword(const std::string&)
{
    return "********";
}

} // namespace qlm::core
