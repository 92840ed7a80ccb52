#pragma once
// The side of the stub that faces the bus.

#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ClientId.h"
#include "common/ClientRequests.h"
#include "common/ClientType.h"
#include "common/DeviceEnums.h"
#include "common/DeviceWifi.h"
#include "common/ControlMode.h"
#include "common/MediaDevice.h"
#include "common/MediumData.h"
#include "common/PeerServiceTypes.h"
#include "common/TechActiveInfo.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "tarq/communicator/ClientIdSet.h"
#include "tarq/communicator/VoskUsbInfo.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/VoskMedium.h"

// The side of the stub that faces the bus: it exports the client interface (generated from
// dbus/com.zorv.qlm_communicator.xml) on the connection that the communicator's "gMainLoop"
// thread acquires, turns each served method call into one of the abstract operations below
// and sends every signal to one client's unique bus name only.
//
// Method calls run on the "gMainLoop" thread; the signal emitters run on the communicator
// thread. Only the connection pointer, the registration replies and the snapshot of the core
// clients are shared between them.
class QlmCommunicatorDbusInterface {
public:
    QlmCommunicatorDbusInterface();
    virtual ~QlmCommunicatorDbusInterface();

    QlmCommunicatorDbusInterface(const QlmCommunicatorDbusInterface&) = delete;
    QlmCommunicatorDbusInterface& operator=(const QlmCommunicatorDbusInterface&) = delete;

    // Exports the interface on the acquired connection and watches the clients' bus names.
    virtual void prepareDbus(GDBusConnection* _connection, const char* _name);

    virtual void registerMe(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _type, std::string _name) = 0;
    virtual bool actionFromApp(std::shared_ptr<ClientId> _clientId, APP_REQUEST_e _action, std::string _deviceId,
                               TECHNOLOGY_e _technology, std::string _deviceIdToReplace) = 0;
    virtual void informFromApp(std::shared_ptr<ClientId> _clientId, APP_INFO_e _appInfo, std::string _param1,
                               std::string _param2) = 0;
    virtual void informFromCore(std::shared_ptr<ClientId> _clientId, CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request,
                                VOSK_RESULT_e _result, std::string _deviceId, TECHNOLOGY_e _technology,
                                std::string _strInfo1, bool _boolInfo, std::string _strInfo2) = 0;
    virtual void actionFromCore(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _clientType,
                                CORE_REQUEST_e _request, std::string _coreInfo, bool _boolInfo,
                                std::string _strInfo, std::string& _strResult,
                                std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList) = 0;
    virtual void informMediumOpMode(std::shared_ptr<ClientId> _clientId, VOSK_MEDIUM_e _medium,
                                    VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                                    WIFI_MODE_TYPE_e _wifiType) = 0;
    // False when the control mode is not taken: a diagnostic one whose technology bits name no
    // technology group, or one that could not be queued.
    virtual bool sendControlMode(std::shared_ptr<ClientId> _clientId, unsigned _mode, unsigned _technology,
                                 VOSK_FUNC_ITEM_e _item) = 0;
    virtual void sendDeviceStatus(std::shared_ptr<ClientId> _clientId, TECHNOLOGY_e _technology,
                                  MEDIUM_STATE_e _mediumStatus, CONNECTION_e _sessionStatus,
                                  const VOSK_USB_INFO_s& _usbInfo, VOSK_RESULT_e _result) = 0;
    // A client's unique bus name has left the bus.
    virtual void clientVanished(const std::string& _uniqueName) = 0;

    // Answers a registration call once the communicator has decided on it; a client that did
    // not register over D-Bus (or was answered already) is ignored.
    void completeRegistration(const std::shared_ptr<ClientId>& _clientId, bool _accepted);

    // The registered core client of each kind, as the communicator's registry holds it; read by
    // the bus thread to decide who may read the Wi-Fi credentials.
    void setCoreClient(CLIENT_TYPE_e _type, const std::string& _senderId);
    void clearCoreClient(const std::string& _senderId);
    bool isCoreClient(CLIENT_TYPE_e _type, const std::string& _senderId);

    // Signal emitters: each sends its signal to every valid member of the set; true when every
    // member received it. All run on the communicator thread.
    bool appRequestDone(APP_REQUEST_e _request, VOSK_RESULT_e _result, const std::string& _deviceId,
                        TECHNOLOGY_e _technology, const ClientIdSetPtr& _recipients);
    bool noticeToApp(VOSK_NOTICE_e _notice, const std::string& _info1, unsigned _info2,
                     const ClientIdSetPtr& _recipients);
    // The same notice to several clients, in their order, with one body made for all of them.
    bool noticeToApp(VOSK_NOTICE_e _notice, const std::string& _info1, unsigned _info2,
                     const ClientIdList& _recipients);
    bool noticeToCore(VOSK_NOTICE_e _notice, const std::string& _info1, const std::string& _info2,
                      const ClientIdSetPtr& _recipients);
    bool actionToCore(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology, const std::string& _deviceId,
                      unsigned _vendorId, unsigned _productId, unsigned _portNum, const std::string& _serial,
                      const std::string& _devpath, const std::string& _macAddress, CONNECT_CONDITION_e _cond,
                      VOSK_DISCONN_REASON_e _reason, const ClientIdSetPtr& _recipients);
    bool actionToCoreWireless(VOSK_REQUEST_e _action, TECHNOLOGY_e _technology, const std::string& _deviceId,
                              const std::string& _sppNodePath, const std::string& _information,
                              CONNECT_CONDITION_e _cond, VOSK_DISCONN_REASON_e _reason,
                              const ClientIdSetPtr& _recipients);
    bool checkWirelessCapability(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                 const std::string& _sppNodePath, const std::string& _macBT,
                                 const std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList,
                                 const ClientIdSetPtr& _recipients);
    bool coreRequestDone(CORE_REQUEST_e _request, VOSK_RESULT_e _result, const std::string& _coreInfo,
                         const ClientIdSetPtr& _recipients);
    bool noticeToCoreLinkLoss(const std::string& _ip, const ClientIdSetPtr& _recipients);
    bool checkFuncOpModeToMedium(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item,
                                 const ClientIdSetPtr& _recipients);
    bool checkFuncOpModeDone(VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result, const ClientIdSetPtr& _recipients);
    bool noticeMediaToClient(const std::vector<MEDIA_DEVICE_s>& _devices, const ClientIdSetPtr& _recipients);
    bool noticeMediaOneToClient(TECHNOLOGY_e _technology, MEDIUM_STATE_e _status, const MEDIUM_DATA_s& _data,
                                const ClientIdSetPtr& _recipients);
    bool noticeMediaSessionState(TECHNOLOGY_e _technology, unsigned _portNum, CONNECTION_e _state,
                                 const ClientIdSetPtr& _recipients);
    bool noticeTechActiveInfoSelective(const std::vector<TECH_ACTIVE_INFO_s>& _list,
                                       const ClientIdSetPtr& _recipients);
    bool actionToBT(unsigned _action, const std::string& _macAddress, unsigned _infoType, unsigned _serviceType,
                    const std::string& _uuid, const std::string& _actionInfo, const ClientIdSetPtr& _recipients);
    bool noticeToBT(unsigned _noticeType, const std::string& _macAddress, TECHNOLOGY_e _technology,
                    unsigned _connectionStatus, const std::string& _additionalInfo,
                    const ClientIdSetPtr& _recipients);

    bool isValidClientId_l(std::string _clientId);

    static DltContext COMM_INTERFACE;

    static constexpr const char* kInterfaceName = "com.zorv.qlm_communicator";
    static constexpr const char* kObjectPath = "/com/zorv/qlm_communicator";

    // The bus connection of the latest preparation; null before the bus was acquired.
    GDBusConnection* busConnection() const { return mConn.load(); }

protected:
    // The derived stub calls both first in its destructor, in this order. leaveBus takes this
    // object off the bus: no further method call or name change reaches it. waitForWorkers
    // waits until no device-id query runs on a worker thread: a worker calls the stub's
    // operations, which must not go before it ends.
    void leaveBus();
    void waitForWorkers();

private:
    // Bookkeeping of the device-id queries that run on GLib's worker threads.
    void workerStarts();
    void workerEnds();
    // How a recipient is accepted: a valid bus name, or only a non-empty one.
    enum class RecipientTest { kValid, kNonEmpty };

    // Sends one signal to each accepted recipient (a ClientIdSet or a ClientIdList). A body built
    // once (_body, floating or null) goes to all of them; otherwise _bodyFor builds one per
    // recipient.
    template <typename Recipients>
    bool emit_l(const char* _emitter, const char* _signal, const Recipients& _recipients, GVariant* _body,
                const std::function<GVariant*()>& _bodyFor, RecipientTest _test);
    bool emitPerRecipient_l(const char* _emitter, const char* _signal, const ClientIdSetPtr& _recipients,
                            const std::function<GVariant*()>& _bodyFor);
    bool emitOnce_l(const char* _emitter, const char* _signal, const ClientIdSetPtr& _recipients, GVariant* _body,
                    RecipientTest _test = RecipientTest::kValid);
    // The sending of both "(uu)" signals.
    bool checkFuncOpMode(const char* _signalName, unsigned _first, unsigned _second,
                         const ClientIdSetPtr& _recipients);

    // Keeps the reply of a registration call until the communicator answers it.
    void holdRegistration(const std::shared_ptr<ClientId>& _clientId, GDBusMethodInvocation* _invocation);

    static std::string tag(const char* _function);
    static void onNameOwnerChanged(GDBusConnection* _connection, const gchar* _sender, const gchar* _path,
                                   const gchar* _interface, const gchar* _signal, GVariant* _parameters,
                                   gpointer _userData);

    friend struct DbusMethodHandlers;

    const char* mInterfaceName;
    const char* mObjectPath;
    std::atomic<GDBusConnection*> mConn{nullptr};
    guint mNameWatch = 0;

    // Guards mPendingRegistrations: the D-Bus thread holds a registration call, the communicator's
    // thread completes it.
    std::mutex mRegistrationMutex;
    std::map<const ClientId*, GDBusMethodInvocation*> mPendingRegistrations;

    // Guards mWorkersRunning, with mWorkerEnded: the D-Bus thread counts a device-id query in, the
    // GLib worker counts it out, the destroying thread waits for none.
    std::mutex mWorkerMutex;
    std::condition_variable mWorkerEnded;
    unsigned mWorkersRunning = 0;

    // Guards mCoreClients: taken by the D-Bus thread as core clients register and by the
    // communicator's thread that looks one up.
    std::mutex mCoreClientMutex;
    std::map<CLIENT_TYPE_e, std::string> mCoreClients;

    // The skeleton of the latest preparation; one per process.
    static GDBusInterfaceSkeleton* skeleton_;
};
