// The daemon's one place that classifies connection technologies.
#include "tarq/util/device/QlmUtilDevice.h"

#include <initializer_list>
#include <string>

#include "common/DeviceNames.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

const char* const kContextId = "DU_D";
const char* const kTag = "[DU_D]";

// The attributes that hold a kind of device name, in the order of preference in which the
// device list picks a device's display name.
struct DeviceNameAttribute {
    ATTRIBUTE_e attribute;
    NAME_TYPE_e nameType;
};

const DeviceNameAttribute kDeviceNameAttributes[] = {
    {ATTR_IAP_DEVICE_NAME, NAME_IAP2},
    {ATTR_BT_FRIENDLY_NAME, NAME_BT},
    {ATTR_ANDROIDAUTO_FRIENDLY_NAME, NAME_AA},
    {ATTR_UPNP_FRIENDLY_NAME, NAME_UPNP},
    {ATTR_WLAN_P2P_DEVICE_NAME, NAME_WLAN_P2P},
    {ATTR_USB_PRODUCT_STRING_DESCRIPTOR, NAME_USB_PRODUCT},
    {ATTR_DEVICE_NAME, NAME_USB_INFO},
};

std::string tag(const char* _method)
{
    return std::string(kTag) + "[" + _method + "] ";
}

bool isOneOf(TECHNOLOGY_e _technology, std::initializer_list<TECHNOLOGY_e> _set)
{
    for (TECHNOLOGY_e member : _set) {
        if (member == _technology) {
            return true;
        }
    }
    return false;
}

} // namespace

DltContext QlmUtilDevice::QLM_UTIL_DEVICE = {};

QlmUtilDevice::QlmUtilDevice()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_UTIL_DEVICE, kContextId, "QlmUtilDevice");
    TARQ_LOG(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, "constructor");
}

QlmUtilDevice::~QlmUtilDevice()
{
    TARQ_LOG(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_UTIL_DEVICE);
}

void QlmUtilDevice::logTechnology(const char* _method, const char* _label, TECHNOLOGY_e _technology)
{
    TARQ_LOG_AS(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, _method, _label, static_cast<unsigned int>(_technology),
                getTechnologyName(_technology));
}

void QlmUtilDevice::logVerdict(const char* _method, bool _verdict, const char* _yes, const char* _no)
{
    TARQ_LOG_AS(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, _method, _verdict ? _yes : _no);
}

bool QlmUtilDevice::isTechnologyHfpOrA2DP(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    return isOneOf(_technology, {TECH_HFP, TECH_A2DP_AVRCP});
}

bool QlmUtilDevice::isTechnologyCP(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    return isOneOf(_technology, {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED});
}

bool QlmUtilDevice::isTechMutuallyExclusiveWithHFP(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    return isOneOf(_technology, {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED, TECH_HICAR_WIRELESS, TECH_HICAR_WIRED});
}

bool QlmUtilDevice::isTechNeedBtOnPreCondition(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    const bool verdict = isOneOf(_technology, {TECH_CARPLAY_WIRELESS, TECH_ANDROIDAUTO_WIRELESS});
    logVerdict(__func__, verdict, "Yes. It needs BT.", "No. It does not need BT.");
    return verdict;
}

bool QlmUtilDevice::isTechnologyCLWL(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    const bool verdict =
        isOneOf(_technology, {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS});
    logVerdict(__func__, verdict, "OK. This is CLWL", "NOT-OK. This is NOT CLWL");
    return verdict;
}

bool QlmUtilDevice::isTechnologyWired(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    // The iPod and iAP2 links ride on a USB connection but are no projection sessions.
    const bool verdict = isOneOf(_technology, {TECH_CARPLAY_WIRED, TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED,
                                               TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED, TECH_HICAR_WIRED});
    logVerdict(__func__, verdict, "OK. This is wired technology.", "NOT-OK. This is not wired technology.");
    return verdict;
}

bool QlmUtilDevice::isTechnologyWireless(TECHNOLOGY_e _technology) const
{
    logTechnology(__func__, "_technology:", _technology);
    const bool verdict =
        isOneOf(_technology, {TECH_CARPLAY_WIRELESS, TECH_ANDROIDAUTO_WIRELESS, TECH_MIRRORLINK_WIRELESS,
                              TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS, TECH_HICAR_WIRELESS,
                              TECH_BCL_UNKNOWN_WIRELESS});
    logVerdict(__func__, verdict, "OK. This is wireless technology.",
               "NOT-OK. This is not wireless technology.");
    return verdict;
}

void QlmUtilDevice::getPairWireTech(TECHNOLOGY_e _srcTech, TECHNOLOGY_e& _pairTech) const
{
    logTechnology(__func__, "_srcTech :", _srcTech);
    // HiCar has no partner here: its wired and wireless sessions are not interchangeable.
    const TECHNOLOGY_e twin = otherMediumTwin(_srcTech);
    if (twin != TECH_MAX && twin != TECH_HICAR_WIRED && twin != TECH_HICAR_WIRELESS) {
        _pairTech = twin;
        return;
    }
    TARQ_LOG(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, "This is not pontilo tech.");
    _pairTech = TECH_MAX;
}

bool QlmUtilDevice::getPairWirelessCarLifeTech(TECHNOLOGY_e _srcTech, TECHNOLOGY_e& _pairTech) const
{
    logTechnology(__func__, "_srcTech:", _srcTech);
    if (isOneOf(_srcTech, {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED, TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED})) {
        _pairTech = TECH_BCL_IOS_WIRELESS;
        return true;
    }
    if (isOneOf(_srcTech, {TECH_ANDROIDAUTO_WIRELESS, TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRELESS,
                           TECH_MIRRORLINK_WIRED, TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED})) {
        _pairTech = TECH_BCL_ANDROID_WIRELESS;
        return true;
    }
    return false;
}

bool QlmUtilDevice::isAttributeDeviceName(ATTRIBUTE_e _attrId) const
{
    TARQ_LOG(QLM_UTIL_DEVICE, DLT_LOG_DEBUG, "_attrId:", static_cast<unsigned int>(_attrId));
    for (const DeviceNameAttribute& entry : kDeviceNameAttributes) {
        if (entry.attribute == _attrId) {
            TARQ_LOG(QLM_UTIL_DEVICE, DLT_LOG_DEBUG,
                     "Yes. _attrId indicates a kind of device name:", getNameTypeName(entry.nameType));
            return true;
        }
    }
    return false;
}
