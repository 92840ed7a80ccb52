#pragma once

#include <string>

namespace kelp::detail {

// The port that a server binds or a client connects to in place of `port`: the setting
// BRAX_PORT_MAP holds "from=to" pairs separated by ","; a port without a pair, and port 0
// (any free port), stay as they are. Entries that are not two port numbers are ignored.
// Programs keep their fixed ports, and a test or a second instance moves them here.
unsigned short mappedPort(unsigned short port);

// The host a client connects to for `host`: the IPv6 loopback "::1" becomes "127.0.0.1" on a
// machine without IPv6 loopback, where the servers listen on that address instead.
std::string connectHost(const std::string& host);

// Whether a socket can be bound to the IPv6 loopback address; tried once per process.
bool hasIpv6Loopback();

} // namespace kelp::detail
