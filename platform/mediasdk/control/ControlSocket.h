#pragma once

#include <string>

namespace mediasdk {

// The stand-in's control socket: an abstract Unix stream socket of the given name on which a
// test or a shell, playing the phone and the engine, sends one command line per connection and
// reads the answer (commands: README.md beside the stand-in). False when one runs already or
// the name cannot be bound.
bool startControlSocket(const std::string& name);
void stopControlSocket();
// Opens the socket named by MEDIASDK_CONTROL_SOCKET, once per process, when that is set.
void startControlSocketFromEnvironment();

// Carries out one command line of the control socket and answers its text: "ok", "ok <value>" or "error <reason>",
// then, for listings, one line per item.
std::string executeControlCommand(const std::string& line);

} // namespace mediasdk
