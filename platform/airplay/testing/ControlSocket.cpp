/*
 * Opens the simulated phone to outside commands: each line that arrives on the process's one
 * control socket goes to Phone::execute, and its result is handed back to the socket.
 */
#include "common/ControlLineSocket.h"
#include "platform/airplay/ReceiverObjects.h"
#include "platform/airplay/testing/Phone.h"

#include <cstdlib>
#include <mutex>

namespace airplay::testing {
namespace {

zorv::ControlLineSocket& control()
{
    static auto* socket = new zorv::ControlLineSocket();
    return *socket;
}

} // namespace

bool startControlSocket(const std::string& name)
{
    return control().start(name, [](const std::string& line) { return Phone::execute(line); });
}

void stopControlSocket()
{
    control().stop();
}

} // namespace airplay::testing

namespace airplay {

void startControlSocketFromEnvironment()
{
    static std::once_flag once;
    // The environment is read once, however many threads call; an unset or empty name starts
    // nothing.
    std::call_once(once, [] {
        const char* name = std::getenv("AIRPLAY_PHONE_SOCKET");
        if (name != nullptr && *name != '\0') {
            testing::startControlSocket(name);
        }
    });
}

} // namespace airplay
