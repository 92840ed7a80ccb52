#pragma once
// Facade of the one client process that hands control modes to the daemon. It registers as
// CLIENT_CM_CONTROLLER and receives no signals.

#include "QlmExport.h"

#include <string>

#include "QlmComProxy.h"
#include "common/ControlMode.h"

class QLM_EXPORT QlmComProxyController : public QlmComProxy {
public:
    // The process's instance, named "libqlm.controller." and the process name.
    static QlmComProxyController* getInstance();

    QlmComProxyController(const CLIENT_TYPE_e& _clientType, const std::string& _clientName);
    ~QlmComProxyController() override;

    bool doInitialize() override;
    bool doRelease() override;
    bool subscribe() override;

    // True when the call was handed to the daemon's proxy.
    bool sendControlMode(unsigned int _mode, unsigned int _technology, VOSK_FUNC_ITEM_e _item);

private:
    class ImplQlmComProxyController;
    ImplQlmComProxyController* mImplQlmComProxyController;
};
