#pragma once
// The facade of a projection core engine (CarPlay, Android Auto, MirrorLink, CarLife, HiCar).

#include "QlmExport.h"

#include <list>
#include <memory>
#include <string>

#include "common/ClientRequests.h"
#include "common/ClientType.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "QlmCallBackCoreEngine.h"
#include "QlmComProxy.h"
#include "QlmCoreEngineTypes.h"

typedef struct _GVariant GVariant;

// It registers the core with the daemon, sends the core's reports and requests, answers the
// core's synchronous questions and hands the daemon's signals for this core to its callback
// object.
//
// Use: getInstance(type, name, callback); doInitialize(); wait for onRcvTARQReady(true); then
// report. Reports and requests return false while the daemon is not reachable and are not
// sent later; true means only that the call was handed to the bus.
class QLM_EXPORT QlmComProxyCoreEngine : public QlmComProxy {
public:
    // The process's facade of a core client type (201 to 204; every other type shares one
    // instance). The first call for a type creates it with this name and callback; later calls
    // get the same object and their name and callback are ignored.
    static QlmComProxyCoreEngine* getInstance(const CLIENT_TYPE_e& type, const std::string& clientName,
                                              QlmCallBackCoreEngine* callback);

    QlmComProxyCoreEngine(const CLIENT_TYPE_e& type, const std::string& clientName, QlmCallBackCoreEngine* callback);
    ~QlmComProxyCoreEngine() override;
    QlmComProxyCoreEngine(const QlmComProxyCoreEngine&) = delete;
    QlmComProxyCoreEngine& operator=(const QlmComProxyCoreEngine&) = delete;

    bool doInitialize() override;
    bool doRelease() override;
    bool subscribe() override;

    // Reports ("check" below: the device id must be a non-empty run of decimal digits).
    bool responseFindTechnologyDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                    const TECHNOLOGY_e& technology);  // check
    bool responseConnectDone(const VOSK_RESULT_e& result, const std::string& deviceId, const TECHNOLOGY_e& technology,
                             const std::string& friendlyName, const std::string& errorHint);
    bool responseIAP2ConnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                 const TECHNOLOGY_e& technology, const bool& roleSwitchDone);
    bool sendDisconnectDone(const VOSK_RESULT_e& result, const std::string& deviceId, const TECHNOLOGY_e& technology);
    bool sendIAP2DisconnectDone(const VOSK_RESULT_e& result, const std::string& deviceId,
                                const TECHNOLOGY_e& technology);
    bool sendVideoSetupNotResponse(const std::string& deviceId, const TECHNOLOGY_e& technology);  // check
    bool sendFriendlyName(const std::string& deviceId, const TECHNOLOGY_e& technology,
                          const std::string& friendlyName);                                     // check
    bool sendBTMACAddress(const std::string& deviceId, const std::string& macAddress);        // check
    bool sendWifiMACAddress(const std::string& deviceId, const std::string& macAddress);      // check
    bool sendUsbSerial(const std::string& deviceId, const std::string& serial);               // check
    // A capability as VOSKRES_CAPA_ON, VOSKRES_CAPA_OFF or VOSKRES_FAIL; the friendly name is
    // sent with its printable bytes only. Check.
    bool sendCapability(const TECHNOLOGY_e& technology, const std::string& deviceId, const VOSK_RESULT_e& result,
                        const std::string& friendlyName);
    // A capability as a flag, sent without a result. Check.
    bool sendCapability(const TECHNOLOGY_e& technology, const std::string& deviceId, const bool& available,
                        const std::string& friendlyName);
    // Sends nothing; kept for cores that call it.
    bool sendRoleswitchStarted(const std::string& deviceId, const TECHNOLOGY_e& technology);

    // Requests, answered later by onRcvReqDone. The client type sent is the caller's.
    bool sendReqDisableBT(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request, const std::string& macAddr);
    bool sendReqWifiStart(const CLIENT_TYPE_e& clientType, const std::string& deviceId);  // check
    bool sendReqUserSwitch(const CLIENT_TYPE_e& clientType, const std::string& deviceId, const bool& mode);

    // Synchronous questions: the calling thread waits for the daemon's answer (at most the bus's
    // default reply time). `request` must name the question asked; true means answered.
    bool sendReqGetDeviceIdSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                const TECHNOLOGY_e& technology, std::string& deviceId);
    bool sendReqGetDeviceIdSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                const TECHNOLOGY_e& technology, const std::string& macAddr, std::string& deviceId);
    bool sendReqGetWifiCredentialsSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                       WIFI_CREDENTIALS_s& credentials);
    // Appends every record to the list.
    bool sendReqGetWifiCredentialsSyncEx(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                         std::list<WIFI_CREDENTIALS_s>& credentialsList);
    bool sendReqGetHUBTMacAddressSync(const CLIENT_TYPE_e& clientType, const CORE_REQUEST_e& request,
                                      std::string& macAddress);

    // The handler of the six core signals; the user data is the subscribing facade.
    static void onQlmLibraryCoreengineCallBack(GDBusConnection* connection, const char* senderName,
                                               const char* objectPath, const char* interfaceName,
                                               const char* signalName, GVariant* parameters, void* userData);

    // The private state; opaque to clients.
    class ImplQlmComProxyCoreEngine;

private:
    static QlmComProxyCoreEngine* getInstance_l(const CLIENT_TYPE_e& type, const std::string& clientName,
                                                QlmCallBackCoreEngine* callback);

    std::unique_ptr<ImplQlmComProxyCoreEngine> mImplQlmComProxyCoreEngine;
};
