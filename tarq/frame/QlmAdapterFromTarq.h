#pragma once
// The daemon's outbound side of the IPC hub.

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "common/ClientRequests.h"
#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/Device.h"
#include "common/MediumData.h"
#include "common/PeerServiceTypes.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "libmesquite/include/BaseMsg.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/util/VoskMedium.h"

class QlmLibShm;

namespace frame {
class Message;
}
namespace jorn {
class Interface;
}
namespace qlm {
class QlmInfo;
}

// The D-Bus stub calls one operation per outgoing event that a frame-side peer must see; the
// adapter turns it into an internal message on "USB", "TARQ" or "APP", into a jorn packet to a
// technology, Bluetooth or media peer, or, for the two list notices, into the known or
// discovered list read back from the shared storage and sent to "APP" and "TARQ". It holds no
// policy state: every decision is a mapping of the stub's values plus the guards of each
// operation. Each operation answers whether it handled the call.
//
// Made once by the stub while it prepares the frames and called only from the communicator
// thread; it has no lock of its own.
class QlmAdapterFromTarq {
public:
    // Connects to the process's hub (creating it when it is the first user), the frame-side
    // state and the storage reader. A storage reader that cannot start ends the process with
    // a non-zero status: the daemon cannot publish its lists to the frame side without it.
    QlmAdapterFromTarq();
    virtual ~QlmAdapterFromTarq();
    QlmAdapterFromTarq(const QlmAdapterFromTarq&) = delete;
    QlmAdapterFromTarq& operator=(const QlmAdapterFromTarq&) = delete;

    // ---- Results and notices for the phone-manager adaptor ("APP") ----
    bool sendAppRequestDoneToApp(const std::string& _clientName, APP_REQUEST_e _appRequest, VOSK_RESULT_e _result,
                                 const std::string& _deviceId, TECHNOLOGY_e _technology,
                                 const std::string& _errorHint);
    // The device list argument is not read: the lists are rebuilt from the shared storage.
    bool sendNoticeToApp(const std::string& _clientName, VOSK_NOTICE_e _notice, std::list<DEVICE>* _deviceList,
                         const std::string& _info1, const std::string& _info2, unsigned _info3);
    bool sendCheckFuncOpModeDone(VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result);

    // ---- Projection technology processes ----
    bool sendNoticeToCore(VOSK_NOTICE_e _notice, const std::string& _info1, const std::string& _info2,
                          CLIENT_TYPE_e _clientType);
    bool sendActionToCore(const std::string& _clientName, VOSK_REQUEST_e _action, TECHNOLOGY_e _technology,
                          const std::string& _deviceId, const USB_INFO_s& _usbInfo, CONNECT_CONDITION_e _cond,
                          VOSK_DISCONN_REASON_e _reason);
    bool sendActionToCoreWireless(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology, const std::string& _deviceId,
                                  const std::string& _interfaceName, const std::string& _wLanIp,
                                  CONNECT_CONDITION_e _cond, VOSK_DISCONN_REASON_e _reason);
    bool checkCapabilityWireless(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                 const std::string& _sppNodePathOrWifiMac, const std::string& _macBT,
                                 const std::list<WIFI_CREDENTIALS_s>& _credentials);

    // ---- Bluetooth service; the address is 12 hexadecimal digits without separators ----
    bool sendActionToBT(const std::string& _clientName, const std::string& _macAddress, TECHNOLOGY_e _technology,
                        VOSK_REQUEST_e _action, bool _isReconnect);

    // ---- USB device service ("USB") and the daemon's own frame ("TARQ") ----
    bool sendActionToVorsk(USB_SERVICE_REQUEST_e _request, const std::string& _deviceId, const USB_INFO_s& _usbInfo,
                           bool _roleSwitchDone, PORT_STATE_e _portState);
    bool sendCheckFuncOpModeToMedium(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item);

    // ---- Media service and the other receivers of USB device notices ----
    bool noticeMediaOneToClient(TECHNOLOGY_e _technology, uint32_t _state, const MEDIUM_DATA_s& _data);
    bool sendSessionStateToMedia(TECHNOLOGY_e _technology, unsigned _portNum, CONNECTION_e _state,
                                 const std::string& _deviceName);
    bool sendActionToMedia(MEDIA_REQUEST_e _request, TECHNOLOGY_e _technology, const MEDIUM_DATA_s& _data,
                           const std::string& _deviceId);

    static DltContext ADTX;

private:
    // Rebuilding the known (0) or discovered (1) list from the shared storage.
    bool handleUpdatedDeviceInfo_l(DEVICE_LIST_TYPE _type);
    bool composeDeviceList_l(DEVICE_LIST_TYPE _type);
    bool resetDeviceList_l(DEVICE_LIST_TYPE _type);
    bool composeKnownDeviceList_l();
    bool composeDiscoveredDeviceList_l();
    // Takes the records read from the known-devices file; `_held` marks the slots they held.
    void changeArrayToList_l(std::list<DEVICE>& _records, const KnownSlots& _held);
    void displayDeviceList_l(const std::list<DEVICE>& _list);
    // Sends one list notice (0 known, 1 discovered) to "APP" and "TARQ".
    bool sendDeviceList_l(VOSK_NOTICE_e _notice);

    // Message 36 to 45 after an application request.
    bool sendAppResponse_l(APP_REQUEST_e _appRequest, VOSK_RESULT_e _result, const std::string& _deviceId,
                           const std::string& _errorHint);
    // Session connect and disconnect packets of sendActionToCore and sendActionToCoreWireless.
    bool sendSessionConnect_l(TECHNOLOGY_e _technology, const std::string& _deviceId, bool _wireless,
                              const std::string& _interfaceName, const std::string& _wLanIp,
                              const USB_INFO_s* _usbInfo);
    bool sendSessionDisconnect_l(TECHNOLOGY_e _technology, const std::string& _deviceId, bool _wireless);
    bool sendSessionAction_l(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology, const std::string& _deviceId,
                             bool _wireless, const std::string& _interfaceName, const std::string& _wLanIp,
                             const USB_INFO_s* _usbInfo);

    // A push of a whole message record to one queue; skipped when the queue is absent.
    void push_l(frame::Message* _queue, const void* _msg, std::size_t _length);
    template <typename T>
    void push_l(frame::Message* _queue, const T& _msg)
    {
        push_l(_queue, &_msg, sizeof(T));
    }
    // A packet to one peer or to a list of peers; skipped without an interface.
    void send_l(unsigned short _peer, const void* _packet, std::size_t _length);
    void sendToList_l(const unsigned short* _peers, unsigned _count, const void* _packet, std::size_t _length);
    template <typename T>
    void send_l(unsigned short _peer, const T& _packet)
    {
        send_l(_peer, &_packet, sizeof(T));
    }

    frame::Message* mpUsbQueue = nullptr;
    frame::Message* mpTarqQueue = nullptr;
    frame::Message* mpAppQueue = nullptr;
    std::shared_ptr<jorn::Interface> mpJornInterface;
    qlm::QlmInfo* mInfo = nullptr;
    std::shared_ptr<QlmLibShm> mpShm;
    std::list<DEVICE> mKnownDeviceList;
    std::list<DEVICE> mDiscoveredDeviceList;
};
