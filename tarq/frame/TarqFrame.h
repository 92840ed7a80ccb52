#pragma once
// The daemon frame: each internal message on the queue "TARQ" becomes one handler call.

#include "libmesquite/include/MsgId.h"
#include "libmesquite/include/TarqMessages.h"
#include "platform/jorn/Frame.h"
#include "tarq/frame/QlmInfo.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QlmAdapterToTarq;

namespace qlm {

// The daemon frame: reads the queue "TARQ" over the endpoint's jorn interface and turns every
// internal message addressed to the daemon into one handler call on its thread "qlm_sframe".
// The handlers reach the daemon through the inbound adapter, answer the phone-manager adaptor
// on "APP", the USB device service on "USB" and some peers by packet.
//
// It keeps its own copies of the daemon's known and available device lists (messages 93 and
// 94) and answers the checks that the handlers share from them; all of it is touched on the
// frame's thread only.
class TarqFrame : public frame::Frame {
public:
    TarqFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
              const std::vector<frame::QueueInfo>& pushList);
    ~TarqFrame() override;

    // Hands the inbound adapter to the frame once, before run(): registers the application
    // and media clients and asks the Bluetooth application for the head unit's address.
    void setAdapterToTarq(QlmAdapterToTarq* adapter);

    void event_handler(unsigned long source, unsigned int length, char* data) override;

    // Checks shared by the handlers.
    bool IsDeviceConnected(const AdapterDevice* device) const;
    bool IsDeviceConnWithTelephony(const AdapterDevice* device) const;
    bool IsTelephonySlotMax(const char* btMac);
    bool IsValidReplaceId(const char* deviceId, const char* replaceId, int serviceType);

private:
    using Handler = void (TarqFrame::*)(char* msg);
    struct Entry {
        Handler handler;
        unsigned int length;  // the message's full length; shorter messages are dropped
    };

    // Application and USB messages (67 to 92).
    void ParsingUsbDetect(char* msg);
    void ParsingUsbScan(char* msg);
    void ParsingUsbChMode(char* msg);
    void ParsingAppConnect(char* msg);
    void ParsingAppDisconnect(char* msg);
    void ParsingAppStartDiscovery(char* msg);
    void ParsingAppAbortDiscovery(char* msg);
    void ParsingAppReconnectSuspend(char* msg);
    void ParsingAppRemoveDevice(char* msg);
    void ParsingAppRejectTech(char* msg);
    void ParsingAppFactorySetting(char* msg);
    void ParsingAppPrioritizedDevice(char* msg);
    void ParsingAppPrioritizedDeviceBt(char* msg);
    void ParsingAppEmergencyCall(char* msg);
    void ParsingAppAbortConnect(char* msg);
    void ParsingAppTransferData(char* msg);
    void ParsingAppUpdatePermission(char* msg);
    void ParsingAppApplyPermission(char* msg);

    // The daemon's own messages (93 to 97).
    void ParsingTarqKnownDevices(char* msg);
    void ParsingTarqAvailableDevices(char* msg);
    void ParsingTarqBtState(char* msg);
    void ParsingTarqWlanState(char* msg);
    void ParsingTarqRefreshDiscovered(char* msg);

    // Projection technology services, media and vehicle (98 to 109, 129 to 136).
    void ParsingKRegisterService(char* msg);
    void ParsingKIap2UsbSerial(char* msg);
    void ParsingKIap2Name(char* msg);
    void ParsingKReleaseMediaDone(char* msg);
    void ParsingKEcallIndicator(char* msg);
    void ParsingKConDone(char* msg);
    void ParsingKDisconDone(char* msg);
    void ParsingKBtMac(char* msg);
    void ParsingKWirelessCapability(char* msg);
    void ParsingKLastUsedNavi(char* msg);
    void ParsingKTriggerDoor(char* msg);
    void ParsingKClearDeviceList(char* msg);
    void ParsingKPowerState(char* msg);
    void ParsingKPowerHwMutePin(char* msg);
    void ParsingKDiagStatus(char* msg);
    void ParsingKDiagReconnection(char* msg);
    void ParsingKAPActivateRequested(char* msg);
    void ParsingKBtDisable(char* msg);
    void ParsingKDrivingInfo(char* msg);

    // Bluetooth application (110 to 122).
    void ParsingKBtState(char* msg);
    void ParsingKBtAlive(char* msg);
    void ParsingKBtStartDiscoverDevice(char* msg);
    void ParsingKBtEndDiscoverDevice(char* msg);
    void ParsingKBtTrustDevice(char* msg);
    void ParsingKBtPassKey(char* msg);
    void ParsingKBtLinkLoss(char* msg);
    void ParsingKBTDone(char* msg);
    void ParsingKBTSpp(char* msg);
    void ParsingKBTOob(char* msg);
    void ParsingKBTIncoming(char* msg);
    void ParsingKBTAllowIncoming(char* msg);
    void ParsingKBTFactorySetting(char* msg);

    // Wi-Fi (123 to 128).
    void ParsingKWifiCredential(char* msg);
    void ParsingKWifiBand(char* msg);
    void ParsingKWifiAPState(char* msg);
    void ParsingKWifiAlive(char* msg);
    void ParsingKWifiChangeMode(char* msg);
    void ParsingKWifiDiscoveredDevice(char* msg);

    // The guard of every handler: false, with its error line, while the message or the adapter
    // (and, where asked, the state) is missing; `what` names the handler's message.
    bool ready(const char* msg, const char* what, bool withInfo) const;

    // Stores the e-call state and, after the system start-up, starts or ends the controller's
    // e-call mode; answers the change.
    E_ECALL_CHANGE applyECall(E_ECALL_STATUS status);

    // Answers of the frame itself.
    void pushToApp(const void* msg, unsigned int length);
    void pushToUsb(const void* msg, unsigned int length);
    void pushLimitExceeded(const char* btMac);
    void pushResult(E_MSGID id, int32_t result);
    void sendDiscoveredList();

    QlmAdapterToTarq* mAdapterToTarq;
    bool threadNamed;
    QlmInfo* mInfo;
    AdapterDeviceList mKnownDevices;
    AdapterDeviceList mAvailableDevices;
    std::map<E_MSGID, Entry> mMessageMap;
};

} // namespace qlm
