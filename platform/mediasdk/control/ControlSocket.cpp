#include "platform/mediasdk/control/ControlSocket.h"

#include "common/ControlLineSocket.h"

#include <cstdlib>
#include <mutex>

namespace mediasdk {
namespace {

zorv::ControlLineSocket& controlSocket()
{
    static auto* socket = new zorv::ControlLineSocket();
    return *socket;
}

} // namespace

bool startControlSocket(const std::string& name)
{
    return controlSocket().start(name, &executeControlCommand);
}

void stopControlSocket()
{
    controlSocket().stop();
}

void startControlSocketFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = std::getenv("MEDIASDK_CONTROL_SOCKET");
        if (name != nullptr && *name != '\0') {
            startControlSocket(name);
        }
    });
}

} // namespace mediasdk
