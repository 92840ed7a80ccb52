#pragma once
// The location and microphone permissions that the user has given the phone technologies.

#include <map>
#include <mutex>

#include "common/Technology.h"
#include "tarq/communicator/QlmPermInfoMasterSub.h"
#include "tarq/handlers/permission/PermissionTypes.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmKnownDeviceList;

// The location and microphone permissions that the user has given the phone technologies,
// with a master switch per permission type, and the one question the reconnect logic asks of
// them: may a known phone be reconnected over this technology now? Kept in memory only.
// One instance per process; used from the IPC frame adapter's thread, "PolicyMgr" and
// "ReconnectMgr", every operation under the one permission mutex.
class QlmPermission {
public:
    static QlmPermission* getInstance();

    virtual ~QlmPermission();
    QlmPermission(const QlmPermission&) = delete;
    QlmPermission& operator=(const QlmPermission&) = delete;

    void updatePermissionInfo(const QlmPermInfoMasterSub& _info);
    void setLocationMasterSwitch(bool _value);
    void setMicMasterSwitch(bool _value);
    bool getLocationMasterSwitch() const;
    bool getMicMasterSwitch() const;
    void setPermission(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool _value);
    // True when the item is registered; only then is _value written.
    bool getPermission(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool& _value);
    // Registers the missing ones of the seven boot items as denied.
    void setDefaultValueOnUnregisteredItems();
    // The reconnect gate: false while a permission that the technology's family needs is
    // off or missing.
    bool checkReconnectCondition(const TECHNOLOGY_e& _technology);
    // True when all seven boot items are registered, whatever their values.
    bool isReadyOnSystemBootOn();
    void setWaitingProcess(bool _waitingProcess);
    bool getWaitingProcess() const;
    // Clears the waiting flag when it is set; true only for the caller that cleared it, so
    // that of two concurrent closers (a record and the time-out) just one goes on.
    bool takeWaitingProcess();
    void reset();

    static DltContext TARQ_PERMISSION;

private:
    QlmPermission();

    // Called with mPermMutex held.
    bool checkValidityOfTechAndPermType(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType);
    void setPermission_l(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, bool _value);
    bool isRegistered_l(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType) const;
    void setMasterSwitch(const char* _method, const char* _label, bool& _switch, bool _value);
    bool getMasterSwitch(const char* _method, const char* _label, const bool& _switch) const;
    bool readSubSwitchOrDenied(TECHNOLOGY_e _technology, PERMISSION_TYPE_e _permType, const char* _name);

    QlmUtilDevice mUtilDevice;
    bool mLocationMasterSwitch = false;
    bool mMicMasterSwitch = false;
    bool mWaitingProcess = false;
    std::map<TECHNOLOGY_e, std::map<PERMISSION_TYPE_e, bool>> mPermissionMap;

    static QlmKnownDeviceList* mKnownDeviceList;
    // Guards the master switches, mWaitingProcess and mPermissionMap: taken by the policy manager's
    // handlers, by the stub as a client's permission update arrives (D-Bus or IPC frame thread) and
    // by the reconnect threads that ask for a permission.
    static std::mutex mPermMutex;
};
