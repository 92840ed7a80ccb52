// quenta-host's authorization commands.

#include "AuthorizationCommands.h"

#include "CommandTable.h"

#include <quenta/quenta.h>
#include <stackkit/authorization.h>
#include <stackkit/authorization_control.h>

namespace quenta::host {
namespace authorization {
namespace {

// Answers the library's authorization requests from the command line and lets the simulated phone
// open a protected service. bindAuthorizationCommands() fills the function pointers in `f`, and
// the command handlers call through them without a check, so binding has to succeed before a
// command runs.
struct Functions {
    decltype(&QUENTA_Authorize) authorize = nullptr;
    decltype(&STACKKIT_PhoneOpenProtectedService) phoneOpen = nullptr;
};

Functions f;

// "authorize <service type> <id, 255 for the last request> <device> <0|1>".
bool authorize(std::istringstream& words, std::ostream& out)
{
    QUENTA_IdsAddr_t answer{};
    std::string device;
    int allow = 1;
    // The words are read in order and the first bad one stops the reading. The answer is still
    // true, since the command was recognised even if its arguments were not.
    if (!readServiceId(words, answer.id) || !(words >> device) || !parseDeviceAddress(device, answer.addr)) {
        out << "authorize: give a service type, an id, a device and 0 or 1" << std::endl;
        return true;
    }
    // A missing last word leaves the 1 and allows the request; a word that is no number turns it
    // into 0 and refuses.
    words >> allow;
    replyNamed(out, "authorize", f.authorize(&answer, allow != 0 ? TRUE : FALSE));
    return true;
}

// A simulated phone opens a protected service: "open <addr> <service type> <instance>".
bool open(std::istringstream& words, std::ostream& out)
{
    std::string device;
    bdAddr address{};
    unsigned long service = 0;
    unsigned instance = 0;
    if (!(words >> device) || !parseDeviceAddress(device, address) || !(words >> service >> instance)) {
        out << "open: give the phone's address, a service type and an instance" << std::endl;
        return true;
    }
    f.phoneOpen(address.addr, static_cast<U32>(service), static_cast<U8>(instance));
    // Says only that the call was made; no result is looked at.
    out << "open: ok" << std::endl;
    return true;
}

} // namespace
} // namespace authorization

bool bindAuthorizationCommands(void* library)
{
    using authorization::f;
    return bindSymbolsOrReport(library, {{f.authorize, "QUENTA_Authorize"},
                                         {f.phoneOpen, "STACKKIT_PhoneOpenProtectedService"}});
}

bool runAuthorizationCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"authorize", authorization::authorize}, {"open", authorization::open}}, command, words, out);
}

bool describeAuthorizationEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (event != QUENTA_EVENT_AUTHORIZATION_REQUEST) {
        return false;
    }
    // For this event `param` has to point to a QUENTA_IdsAddr_t, the same type authorize() sends
    // back.
    const auto* request = static_cast<const QUENTA_IdsAddr_t*>(param);
    line << " id " << static_cast<unsigned>(request->id.id) << " addr " << formatAddress(request->addr);
    return true;
}

} // namespace quenta::host
