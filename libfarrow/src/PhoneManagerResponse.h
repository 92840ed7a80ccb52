#pragma once
// The daemon's results on "APP" turned into answers and notices for the phone's services.

#include "libfarrow/include/IntenalDevice.h"
#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qlm {

class PhoneManagerInfo;
class PhoneManagerAction;

// The daemon's results (internal messages 30 to 58 on "APP") turned into answers and notices
// for the projection service, the Bluetooth service and the technology services; keeps the
// adaptor state up to date and decides selections, the foreground phone and the session-state
// notices. Runs on the adaptor frame's thread.
class PhoneManagerResponse {
public:
    PhoneManagerResponse(PhoneManagerInfo* info, PhoneManagerAction* action);
    virtual ~PhoneManagerResponse();
    PhoneManagerResponse(const PhoneManagerResponse&) = delete;
    PhoneManagerResponse& operator=(const PhoneManagerResponse&) = delete;

    // `length` bytes of one message; shorter than the fields its id's handler reads, it is
    // dropped. The device array of messages 30 and 31 is released on every path.
    void MsgHandle(BaseMsg* msg, unsigned length);

    void UpdateDiscoveredDevices(BaseMsg* msg);
    void UpdateKnownDevices(BaseMsg* msg);
    void UpdateSingleDeviceCoexMode(BaseMsg* msg);
    void UpdateDiagStatus(BaseMsg* msg);
    void ResponseConnectService(BaseMsg* msg);
    void ResponseDisconnectService(BaseMsg* msg);
    void ResponseAbortConnectService(BaseMsg* msg);
    void ResponseStartDiscovery(BaseMsg* msg);
    void ResponseAbortDiscovery(BaseMsg* msg);
    void ResponseRemoveDevice(BaseMsg* msg);
    void ResponseFactorySettings(BaseMsg* msg);
    void ResponseSetEmergencyCallIndicator(BaseMsg* msg);
    void ResponseReconnectStatus(BaseMsg* msg);
    void ResponseTransferDataState(BaseMsg* msg);
    void IndicateDeviceDisconnectionInfo(BaseMsg* msg);
    void IndicateIncomingServiceRequestLimitExceeded(BaseMsg* msg);
    void IndicateIncomingAAWLConnectionRequest(BaseMsg* msg);
    void IndicateAAConnected(BaseMsg* msg);
    void IndicateSessionConnect(BaseMsg* msg);
    void IndicateSessionDisconnect(BaseMsg* msg);
    void IndicateChangingWifiMode(BaseMsg* msg);
    void IndicateMergeDeviceID(BaseMsg* msg);
    void IndicateErrorHint(BaseMsg* msg);

    // The service selections a known list offers (the wireless CarPlay and Android Auto
    // sessions a phone newly supports) and those a discovered list offers (a newly wired
    // CarPlay, Android Auto or HiCar phone); each also drops its kind's selections of phones no
    // longer in the list.
    void CheckKnownListSelections(int32_t count, IntenalDevice* list);
    void CheckDiscoveredListSelections(int32_t count, IntenalDevice* list);
    bool HasListAndInfo(const IntenalDevice* list) const;
    bool CheckForegroundPhone(int32_t count, IntenalDevice* list);
    void CheckTechnologyState(int32_t count, IntenalDevice* list);

    // Takes the device array out of a message 30 or 31 and releases it; nothing for any other
    // message. For every path that drops such a message.
    static void ReleaseDeviceList(BaseMsg* msg);

private:
    bool GuardInfoAction(BaseMsg* msg);
    bool GuardActionInfo(BaseMsg* msg);
    bool GuardAction(BaseMsg* msg);
    bool ForwardResult(BaseMsg* msg, bool needsInfo, const char* handler,
                       void (PhoneManagerAction::*toVyn)(int32_t));
    bool ReadDeviceId(BaseMsg* msg, const char* handler, std::string& id);
    void IndicateSession(BaseMsg* msg, bool connect);
    void EndHmiRequest();

    PhoneManagerInfo* mPhoneManagerInfo;
    PhoneManagerAction* mPhoneManagerAction;
    struct Entry {
        std::function<void(BaseMsg*)> handler;
        std::size_t length;  // the fields of the record that the handler reads
        std::size_t record;  // the whole record of the id
    };
    std::map<E_MSGID, Entry> mHandlerMap;
};

} // namespace qlm
