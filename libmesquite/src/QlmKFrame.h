#pragma once
// The jorn endpoint of a process of the connection-manager family (IPC id 12). Every packet
// sent to the id arrives here, on the frame's thread "qlm_kframe": it is dispatched on the
// sender's IPC id (as the transport reports it), then, for the Bluetooth and Wi-Fi services,
// on the packet's message id, and translated into internal messages on "TARQ", "APP" and
// "USB"; some peers' packets are forwarded raw. A packet too short for what its parser reads
// is dropped with a log line.

#include "common/IpcPeerId.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/src/QlmKInfo.h"
#include "platform/jorn/Frame.h"

#include <cstddef>
#include <map>
#include <vector>

namespace qlm {

// The IPC id of the hub's endpoint.
constexpr unsigned short kEndpointId = IPC_PEER_QLM;

// Setting that lets the endpoint serve the test interface (IPC id 42); off unless set to 1.
constexpr const char* kTestInterfaceSetting = "MESQUITE_TEST_INTERFACE";

class QlmKFrame : public frame::Frame {
public:
    // Opens IPC id 12; the push list holds "USB", "TARQ" and "APP".
    explicit QlmKFrame(const std::vector<frame::QueueInfo>& pushQueues);
    ~QlmKFrame() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;

    // The state cache, for readers on the frame's thread (and tests).
    const QlmKInfo& getInfo() const { return mInfo; }

    // Pushes the packet unchanged to "APP" with event type kYvxEventType. No sender is routed
    // here, so only a caller on the frame's thread reaches it.
    void ParsingYvxMsg(unsigned int length, char* data);

private:
    using SourceParser = void (QlmKFrame::*)(unsigned int length, char* data);
    using PayloadParser = void (QlmKFrame::*)(char* payload);
    struct PayloadEntry {
        PayloadParser parser;
        std::size_t payloadLength;  // bytes the parser reads behind the 4-byte id
    };

    // Second-level dispatch and the raw forwarders.
    void ParsingBTMsg(unsigned int length, char* data);
    void ParsingWiFiMsg(unsigned int length, char* data);
    void ParsingPayload(const std::map<int, PayloadEntry>& map, unsigned int length, char* data);
    void ParsingShmNotifyMsg(unsigned int length, char* data);
    void ParsingVynMsg(unsigned int length, char* data);

    // Bluetooth service.
    void ParsingBTResponseStartDiscovery(char* payload);
    void ParsingBTResponseAbortDiscovery(char* payload);
    void ParsingBTResponseConnectDevice(char* payload);
    void ParsingBTResponseAbortDevice(char* payload);
    void ParsingBTResponseDisconnectDevice(char* payload);
    void ParsingBTResponseHUAddr(char* payload);
    void ParsingBTResponseRemoveDevice(char* payload);
    void ParsingBTTrustDevice(char* payload);
    void ParsingBTResponseFactorySetting(char* payload);
    void ParsingBTOobComplete(char* payload);
    void ParsingBTSppInfo(char* payload);
    void ParsingBTAllowIncoming(char* payload);
    void ParsingBTEndDiscoveryIteration(char* payload);
    void ParsingBTCarplayWirelessSupport(char* payload);
    void ParsingBTIncomingLimitExceed(char* payload);
    void ParsingBTIap2UsbSerial(char* payload);
    void ParsingBTPasskeyState(char* payload);
    void ParsingBTSwitchState(char* payload);
    void PushBtDone(const char* addressText, std::size_t addressLimit, uint32_t kind, int32_t serviceType,
                    int32_t serviceStatus);

    // Wi-Fi service.
    void ParsingWiFiInformation(char* payload);
    void ParsingWiFiUpdateDevice(char* payload);
    void ParsingWiFiSwitchState(char* payload);
    void ParsingWiFiMode(char* payload);
    void ParsingAPActivateChangeRequested(char* payload);
    void PushWifiDevice(const WlanDevice& device, bool isAdd);
    void SetWlanAlive(bool alive);

    // Projection technology processes.
    void ParsingAndroidAutoMsg(unsigned int length, char* data);
    void ParsingCarplayMsg(unsigned int length, char* data);
    void ParsingMirrorlinkMsg(unsigned int length, char* data);
    void ParsingCarLifeMsg(unsigned int length, char* data);
    void ParsingHicarMsg(unsigned int length, char* data);
    // Reads the id of a MirrorLink, CarLife or HiCar packet and handles the connect,
    // disconnect and Bluetooth-connect results, which the three send alike. True when the
    // packet is left to the caller (any other id).
    bool PontiloSession(unsigned int length, const char* data, const char* tag, bool dropDisconnectWithoutService,
                        int32_t& id);
    void PontiloConnect(unsigned int length, const char* data);
    void PontiloUpnpDevice(unsigned int length, const char* data);
    void PontiloDisconnect(unsigned int length, const char* data, bool dropWithoutService);
    void PontiloBtAddress(unsigned int length, const char* data, E_MSGID msgId, const char* name);
    void PontiloReady(const char* name, uint32_t serviceCode, bool (QlmKInfo::*setAlive)(bool));
    void PontiloLastNavi(unsigned int length, const char* data, uint32_t technology);
    void PontiloIap2UsbSerial(unsigned int length, const char* data);
    void PushIap2UsbSerial(const Iap2UsbSerialPayload& packet);
    void PontiloEmergencyCallResult(unsigned int length, const char* data);

    // Vehicle, media and test peers.
    void ParsingPowerMsg(unsigned int length, char* data);
    void ParsingCanMsg(unsigned int length, char* data);
    void ParsingMCUMsg(unsigned int length, char* data);
    void ParsingMediaMsg(unsigned int length, char* data);
    void ParsingTestIfaceMsg(unsigned int length, char* data);
    void PushDiagStatus();
    void SendDiagToApp();
    void SendWirelessActivation();

    // Pushes the raw packet unchanged with the sender's id as event type.
    void Forward(const char* queue, unsigned long source, unsigned int length, const char* data);
    void PushMsg(const char* queue, const void* msg, std::size_t length);
    template <typename T>
    void PushTarq(const T& msg)
    {
        PushMsg("TARQ", &msg, sizeof(T));
    }
    template <typename T>
    void PushApp(const T& msg)
    {
        PushMsg("APP", &msg, sizeof(T));
    }
    // A message whose payload is empty or one value.
    void PushTarqHeaderOnly(E_MSGID id);
    void PushTarqUint8(E_MSGID id, uint8_t value);
    void PushTarqUint32(E_MSGID id, uint32_t value);

    bool mThreadNamed = false;
    std::map<unsigned long, SourceParser> mSourceMap;
    std::map<int, PayloadEntry> mBtMap;
    std::map<int, PayloadEntry> mWiFiMap;
    QlmKInfo mInfo;
    // Payload of the last UPDATE_WLAN_DEVICE packet, to find devices that came or went.
    WlanDeviceList mLastWlanDevices;
};

} // namespace qlm
