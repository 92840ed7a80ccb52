#pragma once
// The projection service's phone-manager requests (packets from IPC id 40, forwarded raw to
// "APP"): each is checked for its exact length, recorded in the adaptor state and turned into
// a message to the daemon, an immediate answer, or both. Runs on the adaptor frame's thread.

#include "common/VynPackets.h"
#include "libfarrow/src/PermissionPopupTimer.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libmesquite/include/ServiceTypes.h"

#include <functional>
#include <map>
#include <memory>

namespace qlm {

class PhoneManagerAction;

extern const char* const kServiceTypeName[E_CONNECTION_SERVICETYPE_MAX + 1];

class PhoneManagerRequest {
public:
    // Result codes of the adaptor's answers.
    static constexpr int32_t kResultSuccess = 0;
    static constexpr int32_t kResultInvalidServiceType = 1;
    static constexpr int32_t kResultRefused = 4;
    static constexpr int32_t kResultEmergencyCall = 19;

    // `popupExpired` hands a permission pop-up's time-out from the timers' thread over to the
    // adaptor's thread, which then calls PermissionPopupTimedOut.
    PhoneManagerRequest(PhoneManagerInfo* info, PhoneManagerAction* action,
                        PermissionPopupTimer::Expired popupExpired);
    virtual ~PhoneManagerRequest();
    PhoneManagerRequest(const PhoneManagerRequest&) = delete;
    PhoneManagerRequest& operator=(const PhoneManagerRequest&) = delete;

    // A packet of at least 4 bytes; `length` counts the whole packet.
    void MsgHandle(stTARQ_VYNMsg* msg, unsigned length);

    void RequestConnection(stTARQ_VYNMsg* msg, unsigned length);
    void RequestRemoveDevice(stTARQ_VYNMsg* msg, unsigned length);
    void RequestKnownDevices(stTARQ_VYNMsg* msg, unsigned length);
    void RequestDiscovery(stTARQ_VYNMsg* msg, unsigned length);
    void RequestFactoryReset(stTARQ_VYNMsg* msg, unsigned length);
    void RequestEmergencyCall(stTARQ_VYNMsg* msg, unsigned length);
    void RequestCollectFactory(stTARQ_VYNMsg* msg, unsigned length);
    void RequestForegroundPhone(stTARQ_VYNMsg* msg, unsigned length);
    void RequestAutoReconnectStatus(stTARQ_VYNMsg* msg, unsigned length);
    void RequestFactoryResetStatus(stTARQ_VYNMsg* msg, unsigned length);
    void RequestAcceptTransferData(stTARQ_VYNMsg* msg, unsigned length);
    void RequestUpdatePermission(stTARQ_VYNMsg* msg, unsigned length);
    void RequestApplyPermission(stTARQ_VYNMsg* msg, unsigned length);

    // A permission pop-up ran out unanswered: the connect it was shown for is answered as
    // refused and the pop-up no longer counts as shown.
    void PermissionPopupTimedOut(uint32_t generation);

    void RequestConnectService(QlmBraxConnection* con);
    void RequestDisconnectService(QlmBraxConnection* con);
    void RequestAbortConnectService(QlmBraxConnection* con);

    static E_SERVICE_TYPE ConvertServiceType(uint8_t serviceType);
    static E_PERM_SERVICE_TAG ConvertToPermissionServiceType(uint8_t serviceType);
    static E_CONNECTION_SERVICETYPE_TAG ConvertPermissionServiceType(uint8_t service);

private:
    using Handler = std::function<void(stTARQ_VYNMsg*, unsigned)>;
    struct Entry {
        Handler handler;
        unsigned expectedLength;  // 0: any length
    };

    // Logs and returns false when the packet or a collaborator is missing.
    bool CheckRequest(stTARQ_VYNMsg* msg);
    void ClearPermissionFlags();
    void RefuseWhilePopupShown(const QlmBraxConnection* con);
    // Removes the first other technology selection (rejecting it at the daemon) and re-sends
    // the known list.
    void ReleaseOtherSelection();
    void RunDiscovery(const char* name, eDISCOVERY_STATE state, int iterations, bool infinite);

    PhoneManagerInfo* mPhoneManagerInfo;
    PhoneManagerAction* mPhoneManagerAction;
    std::map<E_VYN_INTERFACE_ID, Entry> mRequestMap;
    // Ends a permission pop-up that is never answered.
    std::unique_ptr<PermissionPopupTimer> mPermissionTimer;
};

} // namespace qlm
