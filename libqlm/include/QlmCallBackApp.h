#pragma once
// The application's callbacks. Every operation has a default body that only logs that it is
// not implemented; the application overrides what it needs. They are called on the library's
// main-loop thread, one signal at a time, and must not block it for long.

#include "QlmExport.h"

#include <list>
#include <string>
#include <vector>

#include "QlmCallBackAgent.h"
#include "common/Device.h"
#include "common/TechActiveInfo.h"
#include "common/Technology.h"

class QLM_EXPORT QlmCallBackApp : public QlmCallBackAgent {
public:
    QlmCallBackApp();
    ~QlmCallBackApp() override;

    QlmCallBackApp(const QlmCallBackApp&) = delete;
    QlmCallBackApp& operator=(const QlmCallBackApp&) = delete;

    virtual void onRcvResponseAbortDiscovery(int _result);
    virtual void onRcvResponseConnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result);
    virtual void onRcvResponseDisconnectService(std::string _deviceId, TECHNOLOGY_e _technology, int _result);
    virtual void onRcvResponseEmergencyCallIndicator(int _result);
    virtual void onRcvResponseReconnectSuspend(int _result);
    virtual void onRcvResponseRejectTechnologySelection(std::string _deviceId, int _result);
    virtual void onRcvResponseRemoveDevice(std::string _deviceId, int _result);
    virtual void onRcvResponseRestoreFactorySettings(int _result);
    virtual void onRcvResponseSetPrioritizedDevice(int _result);
    virtual void onRcvResponseStartReconnect(int _result);
    virtual void onRcvResponseStartDiscovery(int _result);
    virtual void onRcvUpdateDeviceDisconnectionInfo(std::string _deviceId, TECHNOLOGY_e _technology, int _reason,
                                                    int _value);
    // The list is the facade's own; it stays valid until the next notice of its kind.
    virtual void onRcvUpdateDiscoveredDevices(std::list<DEVICE>& _devices, int _value);
    virtual void onRcvUpdateEmergencyCallIndicator(bool _active, int _value);
    virtual void onRcvUpdateGetTechnologySelection(std::string _deviceId, int _value);
    virtual void onRcvUpdateIncomingServiceRequestLimitExceeded(std::string _deviceId, TECHNOLOGY_e _technology,
                                                                int _value);
    virtual void onRcvNoticeLinkLossToApp(std::string _deviceId, TECHNOLOGY_e _technology, int _value);
    virtual void onRcvUpdateKnownDevices(std::list<DEVICE>& _devices, int _value);
    virtual void onRcvUpdateSingleDeviceCoexMode(bool _active, int _value);
    virtual bool onRcvTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> _infos);

private:
    class ImplQlmCallBackApp;
    ImplQlmCallBackApp* mImplQlmCallBackApp;
};
