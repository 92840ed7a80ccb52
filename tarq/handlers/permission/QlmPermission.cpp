// The location and microphone permissions that the user has given the phone technologies.
#include "tarq/handlers/permission/QlmPermission.h"

#include <cstdlib>
#include <string>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Stores which permissions the user has granted and decides from them whether a phone technology
// may reconnect. Records arrive through updatePermissionInfo(), which sets two master switches and
// one sub switch per technology and type; checkReconnectCondition() then combines master and sub
// switches. An item that was never stored differs from one stored as false:
// isReadyOnSystemBootOn() waits for the items to exist, and setDefaultValueOnUnregisteredItems()
// fills the gaps with false. One mutex guards all of this state, and methods ending in _l expect
// it to be held already.
DltContext QlmPermission::TARQ_PERMISSION = {};
// Set by the constructor; the validity check needs it to tell which technologies are projection
// ones.
QlmKnownDeviceList* QlmPermission::mKnownDeviceList = nullptr;
// Not recursive: a method that holds it must call the _l variants, because the public setters and
// getters lock it again and would block for good.
std::mutex QlmPermission::mPermMutex;

namespace {

using vosk::kWarn;
using vosk::kErr;

// Builds the log prefix of a method, for example "[PERMISSION][reset] ".
std::string tag(const char* _method)
{
    return std::string("[PERMISSION][") + _method + "] ";
}

// The items that the boot-on readiness requires and the defaults fill in, in their order.
struct BootItem {
    TECHNOLOGY_e technology;
    PERMISSION_TYPE_e type;
};
// These seven pairs have to match the families in isReadyOnSystemBootOn(): a pair demanded there
// but absent here would keep the readiness false even after the defaults are set. Hands-free has
// no location row because setPermission_l() refuses that pair.
const BootItem kBootItems[] = {
    {TECH_HFP, PERM_TYPE_MIC},
    {TECH_CARPLAY_WIRED, PERM_TYPE_MIC},
    {TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION},
    {TECH_BCL_ANDROID_WIRED, PERM_TYPE_MIC},
    {TECH_BCL_ANDROID_WIRED, PERM_TYPE_LOCATION},
    {TECH_HICAR_WIRED, PERM_TYPE_MIC},
    {TECH_HICAR_WIRED, PERM_TYPE_LOCATION},
};

} // namespace

// The instance is created once, on the first call, and the language makes that safe for concurrent
// first callers. Nothing here deletes it.
QlmPermission* QlmPermission::getInstance()
{
    static QlmPermission* instance = new QlmPermission();
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG);
    return instance;
}

// The log context is registered before the first line is logged to it.
QlmPermission::QlmPermission()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_PERMISSION, "PMSN", "QlmPermission");
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "constructor");
    mKnownDeviceList = QlmKnownDeviceList::getInstance();
}

QlmPermission::~QlmPermission()
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_INFO, "destructor");
}

// Must be called without mPermMutex, since each setter used here locks it for itself.
void QlmPermission::updatePermissionInfo(const QlmPermInfoMasterSub& _info)
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "locationMasterSwitch:", _info.mLocationMaster,
             ", micMasterSwitch:", _info.mMicrophoneMaster, ", subInfos.size():", _info.mSubs.size());
    // Only 0 and 1 change a master switch; with any other value the record leaves it as it was.
    if (_info.mLocationMaster == 0 || _info.mLocationMaster == 1) {
        setLocationMasterSwitch(_info.mLocationMaster == 1);
    }
    if (_info.mMicrophoneMaster == 0 || _info.mMicrophoneMaster == 1) {
        setMicMasterSwitch(_info.mMicrophoneMaster == 1);
    }
    for (const QlmPermInfoSub& sub : _info.mSubs) {
        // Unlike the master switches, a sub switch is on for any value but 0: a 2 here grants the
        // permission, while a 2 for a master is ignored. Pairs that make no sense are dropped by
        // setPermission_l().
        setPermission(sub.mService, static_cast<PERMISSION_TYPE_e>(sub.mPermissionType), sub.mSubSwitch != 0);
    }
}

// Shared by both master switches. The caller passes its own name so that the log shows the public
// setter, and the switch by reference so that it is first read once the lock is held.
void QlmPermission::setMasterSwitch(const char* _method, const char* _label, bool& _switch, bool _value)
{
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, _method, "_value:", _value);
    std::lock_guard<std::mutex> lock(mPermMutex);
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, _method, _label, " Before:", _switch);
    if (_switch == _value) {
        TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, _method, "duplicated!! _value is same as old.");
        return;
    }
    _switch = _value;
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, _method, _label, " After:", _switch);
}

// Returns a copy taken under the lock, so the value may be outdated as soon as the caller has it.
bool QlmPermission::getMasterSwitch(const char* _method, const char* _label, const bool& _switch) const
{
    std::lock_guard<std::mutex> lock(mPermMutex);
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, _method, _label, ":", _switch);
    return _switch;
}

// __func__ has to be evaluated here; inside the helper it would log the helper's name.
void QlmPermission::setLocationMasterSwitch(bool _value)
{
    setMasterSwitch(__func__, "mLocationMasterSwitch", mLocationMasterSwitch, _value);
}

void QlmPermission::setMicMasterSwitch(bool _value)
{
    setMasterSwitch(__func__, "mMicMasterSwitch", mMicMasterSwitch, _value);
}

bool QlmPermission::getLocationMasterSwitch() const
{
    return getMasterSwitch(__func__, "mLocationMasterSwitch", mLocationMasterSwitch);
}

bool QlmPermission::getMicMasterSwitch() const
{
    return getMasterSwitch(__func__, "mMicMasterSwitch", mMicMasterSwitch);
}

namespace {

// Used both to refuse the pair and to choose the log level of the refusal, so the two cannot drift
// apart.
bool isBluetoothLocation(TECHNOLOGY_e technology, PERMISSION_TYPE_e type)
{
    return type == PERM_TYPE_LOCATION && (technology == TECH_HFP || technology == TECH_A2DP_AVRCP);
}

} // namespace

// Runs with mPermMutex held when it is called from setPermission_l(), so it must not take that
// lock. It accepts projection technologies with either permission, and hands-free and A2DP with
// the microphone only.
bool QlmPermission::checkValidityOfTechAndPermType(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType)
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "_technology:", static_cast<unsigned>(_technology),
             getTechnologyName(_technology), ", _permType:", static_cast<unsigned>(_permType),
             getPermissionTypeName(_permType));
    if (_technology > TECH_MAX) {
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_WARN, kWarn, "_technology is out of boundary!!");
        return false;
    }
    if (!mKnownDeviceList->isPontiloTechnology(_technology) && !mUtilDevice.isTechnologyHfpOrA2DP(_technology)) {
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_WARN, kWarn,
                 "_technology is not Pontilo, not HFP, not A2DP");
        return false;
    }
    if (isBluetoothLocation(_technology, _permType)) {
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG,
                 "BT(HFP, A2DP) is not compatible with LocationPermsision, return false!!");
        return false;
    }
    return true;
}

// Tells whether a value was ever stored, not whether it is true: a stored false counts as
// registered. It uses find() and count() because operator[] would create the entry it asks about.
// The caller holds mPermMutex.
bool QlmPermission::isRegistered_l(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType) const
{
    const auto technology = mPermissionMap.find(_technology);
    return technology != mPermissionMap.end() && technology->second.count(_permType) != 0;
}

void QlmPermission::setPermission(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool _value)
{
    std::lock_guard<std::mutex> lock(mPermMutex);
    setPermission_l(_technology, _permType, _value);
}

void QlmPermission::setPermission_l(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool _value)
{
    // A fixed name, so the log reads the same whether the call came through setPermission() or
    // from the defaults.
    const char* method = "setPermission";
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, method, "_technology:", static_cast<unsigned>(_technology),
                getTechnologyName(_technology), ", _permType:", static_cast<unsigned>(_permType),
                getPermissionTypeName(_permType), ", _value:", _value);
    if (!checkValidityOfTechAndPermType(_technology, _permType)) {
        // The projection service's permission records carry a location entry for every
        // service, the Bluetooth phone's too, which has no location permission: that entry is
        // dropped as detail. Any other one is a fault of the sender.
        const bool expected = isBluetoothLocation(_technology, _permType);
        TARQ_LOG_AS(TARQ_PERMISSION, expected ? DLT_LOG_DEBUG : DLT_LOG_ERROR, method, expected ? "" : kErr,
                    "checkValidityOfTechAndPermType() is false");
        return;
    }
    // The check has to come before operator[] on the next line, which would otherwise add a false
    // entry for a missing item and hide that it was never set.
    if (isRegistered_l(_technology, _permType)) {
        const bool before = mPermissionMap[_technology][_permType];
        TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, method, "mPermissionMap[_technology][_permType] Before:", before);
        if (before == _value) {
            TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, method, "duplicated!! _value is same as old.");
            return;
        }
    } else {
        TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, method, "perm[_technology][_permType] was not set yet:",
                    "count(_technology)=", mPermissionMap.count(_technology), ", count(_permType)=", 0);
    }
    mPermissionMap[_technology][_permType] = _value;
    TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_DEBUG, method, "mPermissionMap[_technology][_permType] After:", _value);
}

// On false, _value is left untouched, so the caller needs a starting value of its own. Both map
// levels are searched with find(), so a lookup never registers anything.
bool QlmPermission::getPermission(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool& _value)
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "_technology:", static_cast<unsigned>(_technology),
             getTechnologyName(_technology), ", _permType:", static_cast<unsigned>(_permType),
             getPermissionTypeName(_permType));
    std::lock_guard<std::mutex> lock(mPermMutex);
    const auto technology = mPermissionMap.find(_technology);
    if (technology == mPermissionMap.end()) {
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_ERROR, kErr,
                 "_technology is not found in mPermissionMap!!");
        return false;
    }
    const auto item = technology->second.find(_permType);
    if (item == technology->second.end()) {
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_ERROR, kErr,
                 "_permType is not found in mPermissionMap[_technology] !!");
        return false;
    }
    _value = item->second;
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "_retValue:", _value);
    return true;
}

// Items already stored keep their value, even if it is false. Once every pair is filled in,
// isReadyOnSystemBootOn() is satisfied, though the defaults themselves grant nothing.
void QlmPermission::setDefaultValueOnUnregisteredItems()
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG);
    for (const BootItem& item : kBootItems) {
        // Test and store as one step, so a record applied meanwhile is never overwritten.
        std::lock_guard<std::mutex> lock(mPermMutex);
        if (!isRegistered_l(item.technology, item.type)) {
            // The _l variant is needed because the lock is already held for the test above.
            setPermission_l(item.technology, item.type, false);
        }
    }
}

// Treats a missing item as denied. It logs under the name of checkReconnectCondition(), and it
// locks through getPermission(), so the caller must not hold mPermMutex.
bool QlmPermission::readSubSwitchOrDenied(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, const char* _name)
{
    bool value = false;
    if (!getPermission(_technology, _permType, value)) {
        TARQ_LOG_AS(TARQ_PERMISSION, DLT_LOG_WARN, "checkReconnectCondition", kWarn,
                    "Permission value is not saved previously, using default permission (", _name, " = false)");
        return false;
    }
    return value;
}

// First maps the technology to the one whose stored items count, or allows it at once if it needs
// no permission. Then it requires the master and the sub switch of every permission that applies.
bool QlmPermission::checkReconnectCondition(const TECHNOLOGY_e& _technology)
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "_technology:", static_cast<unsigned>(_technology),
             getTechnologyName(_technology));
    TECHNOLOGY_e permissionTechnology = TECH_MAX;
    switch (_technology) {
    case TECH_HFP:
        permissionTechnology = TECH_HFP;
        break;
    // Wireless and wired share the items stored under the wired technology, so a wireless CarPlay
    // reconnect is judged by the TECH_CARPLAY_WIRED entries.
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        permissionTechnology = TECH_CARPLAY_WIRED;
        break;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        permissionTechnology = TECH_HICAR_WIRED;
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "CarLife can connect regardless of permission");
        return true;
    case TECH_A2DP_AVRCP:
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        // These ask for no permission (no pop-up, as at their connect): a reconnection of the
        // last wireless Android Auto session after a restart comes here as usual.
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "Checking permission is needless for ", getTechnologyName(_technology));
        return true;
    default:
        TARQ_LOG(TARQ_PERMISSION, DLT_LOG_WARN, kWarn, "Unexpected _technology. Checking permission is needless.");
        return true;
    }
    const bool handsFree = permissionTechnology == TECH_HFP;
    const bool micSubSwitch = readSubSwitchOrDenied(permissionTechnology, PERM_TYPE_MIC, "micSubSwitch");
    // Hands-free has no location permission (a record's location entry for it is refused):
    // only the microphone's counts, so its location is not looked up.
    const bool locationSubSwitch =
        !handsFree && readSubSwitchOrDenied(permissionTechnology, PERM_TYPE_LOCATION, "locationSubSwitch");
    // The master switches are read through the locking getters, each for itself, so this method
    // runs without holding the lock.
    const bool locationMaster = getLocationMasterSwitch();
    const bool micMaster = getMicMasterSwitch();
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "[Extracted permission] ", ", mLocationMasterSwitch:", locationMaster,
             ", mMicMasterSwitch:", micMaster, ", locationSubSwitch:", locationSubSwitch,
             ", micSubSwitch:", micSubSwitch);
    // With the microphone master and sub switch on but the location master off, hands-free may
    // reconnect while CarPlay may not. For CarPlay a single switch that is off, or a sub switch
    // that was never stored, is enough to refuse.
    const bool allowed =
        handsFree ? (micMaster && micSubSwitch) : (locationMaster && micMaster && locationSubSwitch && micSubSwitch);
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "Reconnection condition : ", allowed ? "OK" : "NOT-OK");
    return allowed;
}

// Asks only whether the items exist, so values stored as false, the defaults included, make it
// ready too. The lock is held for the whole loop, so all families are judged on the same state.
bool QlmPermission::isReadyOnSystemBootOn()
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mPermMutex);
    struct Family {
        TECHNOLOGY_e technology;
        bool withLocation;
        const char* missingLine;
    };
    // withLocation is false for hands-free because its location item can never be stored;
    // requiring it would keep the result false forever.
    const Family families[] = {
        {TECH_HFP, false, "Permission info isn't ready for BT.HFP"},
        {TECH_CARPLAY_WIRED, true, "Permission info isn't ready for Carplay"},
        {TECH_HICAR_WIRED, true, "Permission info isn't ready for Hicar"},
        {TECH_BCL_ANDROID_WIRED, true, "Permission info isn't ready for Carlife"},
    };
    // Stops at the first incomplete family, so the log names that one even if others are missing
    // as well.
    for (const Family& family : families) {
        if (!isRegistered_l(family.technology, PERM_TYPE_MIC) ||
            (family.withLocation && !isRegistered_l(family.technology, PERM_TYPE_LOCATION))) {
            // Until the projection service has sent them, which is the usual state at start-up.
            TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, family.missingLine);
            return false;
        }
    }
    return true;
}

void QlmPermission::setWaitingProcess(bool _waitingProcess)
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "_waitingProcess:", _waitingProcess);
    std::lock_guard<std::mutex> lock(mPermMutex);
    mWaitingProcess = _waitingProcess;
}

bool QlmPermission::getWaitingProcess() const
{
    std::lock_guard<std::mutex> lock(mPermMutex);
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_INFO, "mWaitingProcess:", mWaitingProcess);
    return mWaitingProcess;
}

// Reads and clears the flag under one lock, so of several callers only one gets true for each time
// it was set. Calling getWaitingProcess() and then setWaitingProcess(false) would leave a gap in
// which a new request could be lost.
bool QlmPermission::takeWaitingProcess()
{
    std::lock_guard<std::mutex> lock(mPermMutex);
    const bool wasWaiting = mWaitingProcess;
    mWaitingProcess = false;
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_DEBUG, "mWaitingProcess:", wasWaiting);
    return wasWaiting;
}

// Goes back to nothing granted and nothing registered, so isReadyOnSystemBootOn() returns false
// until records or the defaults fill the map again. The waiting flag is not part of this and keeps
// its value.
void QlmPermission::reset()
{
    TARQ_LOG(TARQ_PERMISSION, DLT_LOG_INFO);
    std::lock_guard<std::mutex> lock(mPermMutex);
    mLocationMasterSwitch = false;
    mMicMasterSwitch = false;
    mPermissionMap.clear();
}
