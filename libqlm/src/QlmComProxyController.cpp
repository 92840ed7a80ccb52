// Facade of the one client process that hands control modes to the daemon.
#include "QlmComProxyController.h"

#include <gio/gio.h>

#include "QlmLibUtil.h"
#include "libqlm/QlmCommunicatorProxyGenerated.h"
#include "libqlm/src/QlmLibLog.h"

using qlml::libLog;

namespace {

DltContext QLMLIBCONTROLLER;

void registerControllerContext()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLMLIBCONTROLLER, "LIBL", "qlm_library_controller");
}

} // namespace

class QLM_HIDDEN QlmComProxyController::ImplQlmComProxyController {
public:
    explicit ImplQlmComProxyController(std::string clientName) : mClientName(std::move(clientName)) {}
    virtual ~ImplQlmComProxyController() = default;

    std::string prefix() const { return "[QLMLIBCONT]" + mClientName; }

    std::string mClientName;
};

QlmComProxyController* QlmComProxyController::getInstance()
{
    registerControllerContext();
    const std::string name = "libqlm.controller." + QlmLibUtil::getClientName();
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, "[QLMLIBCONT]", __func__, "name:", name);
    static QlmComProxyController instance(CLIENT_CM_CONTROLLER, name);
    return &instance;
}

QlmComProxyController::QlmComProxyController(const CLIENT_TYPE_e& _clientType, const std::string& _clientName)
    : QlmComProxy(_clientType, _clientName, nullptr),
      mImplQlmComProxyController(new ImplQlmComProxyController(mClientName))
{
    registerControllerContext();
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__, "constructor");
}

QlmComProxyController::~QlmComProxyController()
{
    leaveLiveInstances();
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLMLIBCONTROLLER);
    delete mImplQlmComProxyController;
}

bool QlmComProxyController::doInitialize()
{
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__);
    return prepareToCommunicateWithStub();
}

bool QlmComProxyController::doRelease()
{
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__);
    return true;
}

bool QlmComProxyController::subscribe()
{
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__);
    return true;
}

bool QlmComProxyController::sendControlMode(unsigned int _mode, unsigned int _technology, VOSK_FUNC_ITEM_e _item)
{
    libLog(QLMLIBCONTROLLER, DLT_LOG_INFO, mImplQlmComProxyController->prefix(), __func__, "_mode: ", _mode,
           " _technology: ", _technology, " _item: ", static_cast<unsigned>(_item));
    const ProxyHold proxy = holdProxy();
    if (!proxy) {
        return false;
    }
    com_zorv_qlm_communicator_call_send_control_mode(proxy.get(), _mode, _technology, static_cast<guint>(_item),
                                                     nullptr, nullptr, nullptr);
    return true;
}
