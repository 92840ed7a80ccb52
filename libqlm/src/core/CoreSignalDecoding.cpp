// The six signals that the daemon addresses to core clients, unpacked from their D-Bus parameters.
#include "libqlm/src/core/CoreSignalDecoding.h"

#include <cstring>

namespace qlm::core {

namespace {

const char* const kSignalNames[kCoreSignalCount] = {
    "actionToCore", "actionToCoreWireless", "checkCapability", "coreRequestDone", "noticeToCoreLinkLoss",
    "noticeToCore",
};

bool hasType(GVariant* value, const char* type)
{
    return value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE(type));
}

// Borrowed text of a child "s" value.
std::string textAt(GVariant* tuple, gsize index)
{
    GVariant* child = g_variant_get_child_value(tuple, index);
    std::string text = g_variant_get_string(child, nullptr);
    g_variant_unref(child);
    return text;
}

guint32 numberAt(GVariant* tuple, gsize index)
{
    GVariant* child = g_variant_get_child_value(tuple, index);
    const guint32 number = g_variant_get_uint32(child);
    g_variant_unref(child);
    return number;
}

} // namespace

CoreSignal coreSignalOf(const char* signalName)
{
    if (signalName == nullptr) {
        return CoreSignal::Unknown;
    }
    for (int index = 0; index < kCoreSignalCount; ++index) {
        if (std::strcmp(signalName, kSignalNames[index]) == 0) {
            return static_cast<CoreSignal>(index);
        }
    }
    return CoreSignal::Unknown;
}

const char* const* coreSignalNames()
{
    return kSignalNames;
}

const char* coreSignalName(CoreSignal signal)
{
    const int index = static_cast<int>(signal);
    return index >= 0 && index < kCoreSignalCount ? kSignalNames[index] : "unknown";
}

bool decode(GVariant* parameters, ActionToCore& out)
{
    if (!hasType(parameters, "(uusuuusssuu)")) {
        return false;
    }
    out.action = static_cast<VOSK_REQUEST_e>(numberAt(parameters, 0));
    out.technology = static_cast<TECHNOLOGY_e>(numberAt(parameters, 1));
    out.deviceId = textAt(parameters, 2);
    out.vendorId = numberAt(parameters, 3);
    out.productId = numberAt(parameters, 4);
    out.portNum = numberAt(parameters, 5);
    out.serial = textAt(parameters, 6);
    out.devNode = textAt(parameters, 7);
    out.macAddress = textAt(parameters, 8);
    out.cond = static_cast<CONNECT_CONDITION_e>(numberAt(parameters, 9));
    out.reason = static_cast<VOSK_DISCONN_REASON_e>(numberAt(parameters, 10));
    return true;
}

bool decode(GVariant* parameters, ActionToCoreWireless& out)
{
    if (!hasType(parameters, "(uusssuu)")) {
        return false;
    }
    out.action = static_cast<VOSK_REQUEST_e>(numberAt(parameters, 0));
    out.technology = static_cast<TECHNOLOGY_e>(numberAt(parameters, 1));
    out.deviceId = textAt(parameters, 2);
    out.information = textAt(parameters, 3);
    out.macAddress = textAt(parameters, 4);
    out.cond = static_cast<CONNECT_CONDITION_e>(numberAt(parameters, 5));
    out.reason = static_cast<VOSK_DISCONN_REASON_e>(numberAt(parameters, 6));
    return true;
}

bool decode(GVariant* parameters, CheckCapability& out)
{
    if (!hasType(parameters, "(sussa(ssyuuss))")) {
        return false;
    }
    CheckCapability decoded;
    decoded.deviceId = textAt(parameters, 0);
    decoded.technology = static_cast<TECHNOLOGY_e>(numberAt(parameters, 1));
    decoded.deviceSppNodePath = textAt(parameters, 2);
    decoded.btMacAddress = textAt(parameters, 3);
    GVariant* array = g_variant_get_child_value(parameters, 4);
    appendCredentials(array, decoded.credentials);
    g_variant_unref(array);
    out = std::move(decoded);
    return true;
}

bool decode(GVariant* parameters, CoreRequestDone& out)
{
    if (!hasType(parameters, "(uus)")) {
        return false;
    }
    out.coreRequest = static_cast<CORE_REQUEST_e>(numberAt(parameters, 0));
    out.result = static_cast<VOSK_RESULT_e>(numberAt(parameters, 1));
    out.coreInfo = textAt(parameters, 2);
    return true;
}

bool decode(GVariant* parameters, NoticeToCoreLinkLoss& out)
{
    if (!hasType(parameters, "(s)")) {
        return false;
    }
    out.information = textAt(parameters, 0);
    return true;
}

bool decode(GVariant* parameters, NoticeToCore& out)
{
    if (!hasType(parameters, "(uss)")) {
        return false;
    }
    out.notice = static_cast<VOSK_NOTICE_e>(numberAt(parameters, 0));
    out.information1 = textAt(parameters, 1);
    out.information2 = textAt(parameters, 2);
    return true;
}

bool appendCredentials(GVariant* array, std::list<WIFI_CREDENTIALS_s>& out)
{
    if (!hasType(array, "a(ssyuuss)")) {
        return false;
    }
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* ssid = nullptr;
    const gchar* password = nullptr;
    guchar channel = 0;
    guint32 securityType = 0;
    guint32 port = 0;
    const gchar* ip = nullptr;
    const gchar* bssid = nullptr;
    while (g_variant_iter_next(&iter, "(&s&syuu&s&s)", &ssid, &password, &channel, &securityType, &port, &ip,
                               &bssid)) {
        WIFI_CREDENTIALS_s record;
        record.mSsid = ssid;
        record.mPassword = password;
        record.mChannel = channel;
        record.mSecurityType = securityType;
        record.mPort = port;
        record.mIpAddress = ip;
        record.mBssid = bssid;
        out.push_back(std::move(record));
    }
    return true;
}

} // namespace qlm::core
