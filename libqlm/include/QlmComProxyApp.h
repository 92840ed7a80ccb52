#pragma once
// Facade of an application client: requests to the daemon (connect, disconnect, delete,
// prioritise, reject, suspend reconnection, Bluetooth pairing checks, error messages), and
// the daemon's answers, notices and device lists handed to the registered callbacks.
// One instance per application client type, kept for the life of the process.

#include "QlmExport.h"

#include <string>

#include "QlmCallBackApp.h"
#include "QlmComProxy.h"

typedef struct _GVariant GVariant;

class QLM_EXPORT QlmComProxyApp : public QlmComProxy {
public:
    // The process's facade of the type; registers the callback (once per pointer; never
    // removed). An unexpected type gets one shared fallback instance.
    static QlmComProxyApp* getInstance(const CLIENT_TYPE_e& _clientType, std::string _clientName,
                                       QlmCallBackApp* _cbApp);
    static QlmComProxyApp* getInstance_l(const CLIENT_TYPE_e& _clientType, std::string _clientName,
                                         QlmCallBackApp* _cbApp);

    QlmComProxyApp(const CLIENT_TYPE_e& _clientType, const std::string& _clientName, QlmCallBackApp* _cbApp);
    ~QlmComProxyApp() override;

    bool doInitialize() override;
    bool doRelease() override;
    bool subscribe() override;
    bool lazyInitialize() override;
    // Hands the new daemon's lists to the callbacks: a daemon that comes back sends no notice
    // of a list that it starts with, and a list an earlier daemon published may be stale.
    void onRegistered() override;

    // Asynchronous requests: true when handed to the daemon's proxy; the answer comes as a
    // callback later.
    bool doServiceConnect(std::string _deviceId, TECHNOLOGY_e _technology, std::string _deviceIdToReplace);
    bool doServiceDisconnect(std::string _deviceId, TECHNOLOGY_e _technology);
    bool doRejectTechnologySelection(std::string _deviceId);
    bool doRemoveDevice(std::string _deviceId);
    bool doSetPrioritizedDevice(std::string _deviceId);
    bool doReconnectSuspend(bool _suspend);
    // Synchronous checks: the daemon's answer; false also when it could not be asked.
    bool checkPaired(std::string _deviceId);
    bool checkMaxPaired();
    bool doSetEmergencyCallIndicator(bool _active);
    bool sendErrorMessage(std::string _message, std::string _key);

    // Handler of the daemon's application signals; user data is the facade.
    static void onQlmLibraryAppCallBack(GDBusConnection* _connection, const char* _senderName,
                                        const char* _objectPath, const char* _interfaceName,
                                        const char* _signalName, GVariant* _parameters, void* _userData);

private:
    void handleSignal(GDBusConnection* _connection, const char* _senderName, const char* _objectPath,
                      const char* _interfaceName, const char* _signalName, GVariant* _parameters);

    class ImplQlmComProxyApp;
    ImplQlmComProxyApp* mImplQlmComProxyApp;
    // The library's tests of its own internals reach the implementation through it.
    friend struct QlmComProxyAppInternals;
};
