#pragma once

#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace jorn {

// Where an IPC id lives: the Unix datagram socket of the abstract name
// "<namespace>/<id>" (decimal id without leading zeros). Abstract names leave no file behind
// when a process dies, and the namespace (setting JORN_NS, default "jorn") gives every test
// its own id space.
struct EndpointAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// The namespace setting, read on every call.
std::string endpointNamespace();

// Empty when the name would not fit a socket address.
std::optional<EndpointAddress> endpointAddress(const std::string& nameSpace, unsigned short id);

// The IPC id of a sender, from the address the kernel reports for it. Empty for an unnamed
// socket, a file socket, another namespace or any name that is not exactly the canonical name
// of an id, so a sender can only be known under the id whose name it holds.
std::optional<unsigned short> endpointId(const std::string& nameSpace, const sockaddr_un& address,
                                         socklen_t length);

} // namespace jorn
