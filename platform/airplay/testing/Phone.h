#pragma once

#include "platform/airplay/AirPlayReceiver.h"

#include <string>
#include <utility>
#include <vector>

namespace airplay::testing {

// Plays the phone against the newest live AirPlay server of the process: it opens and ends
// sessions, announces controllers to the control clients, changes modes and asks properties
// and controls through the delegates that the framework registered. Each call waits until the
// delegates have run on their queues. Statuses are those of the library.
class Phone {
public:
    // Opens a session on `transportType` with the phone's interface MAC address: the server
    // delegate hears of the new session, then the session delegate initialises and starts it.
    // kStateErr without a server or while a session is open.
    static OSStatus startSession(int32_t transportType, const std::string& peerAddress = "02:00:00:00:00:01");
    // Ends the open session: the session delegate finalises it and the phone lets it go.
    static OSStatus endSession();
    // The open session (no reference), or null.
    static AirPlayReceiverSessionRef session();
    static OSStatus setSessionProperty(const std::string& key, const std::string& value);
    static OSStatus setSessionProperty(const std::string& key, int64_t value);
    // The phone's mode update through the session delegate.
    static OSStatus changeModes(const AirPlayModeState& state);

    // Controllers: added or updated (event 0), removed (event 1, its interface name is then
    // unreadable), and all control clients stopped (event 2).
    static OSStatus addController(const std::string& name, const std::string& bluetoothAddress,
                                  const std::string& interfaceName, const std::string& sourceVersion);
    static OSStatus removeController(const std::string& name);
    static OSStatus stopControllers();
    // The controller of that name (no reference), or null.
    static CarPlayControllerRef controller(const std::string& name);
    // The newest live control client (no reference), or null.
    static CarPlayControlClientRef controlClient();

    // Questions to the server delegate.
    static std::string copyServerProperty(const std::string& key, OSStatus* status);
    static OSStatus serverControl(const std::string& command);
    // A session control with its parameters (none: no dictionary); a value that is a whole
    // decimal number goes as a number, any other as a string.
    static OSStatus sessionControl(const std::string& command,
                                   const std::vector<std::pair<std::string, std::string>>& params = {});

    // Scripted statuses (by function name, e.g. "CarPlayControlClientConnect") and the record
    // of the calls the framework made.
    static void setStatus(const std::string& call, OSStatus status);
    static std::vector<std::string> calls();
    static void clearCalls();
    // Ends any session without callbacks, forgets controllers, statuses and calls.
    static void reset();

    // One command line of the control tool (see Control.md); answers "ok ..." or "error ...".
    static std::string execute(const std::string& line);
};

// The control socket of the tool in this process: an abstract Unix stream socket of the given
// name that takes one command line per connection and answers it.
bool startControlSocket(const std::string& name);
void stopControlSocket();

} // namespace airplay::testing
