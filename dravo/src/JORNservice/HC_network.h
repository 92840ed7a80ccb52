#pragma once

// The network service's endpoint of the HiCar service.

#include "dravo/src/JORNservice/HC_service.h"

#include <cstddef>

// The network service's endpoint (IPC id 26): asks it for the firewall rule of the HiCar USB
// network interface once the engine knows the head unit's address on that link. No packet of
// the network service is routed to it.
class CIPCNetwork : public CIPCService {
public:
    // The firewall-rule request: 499 (little-endian), 0, the name's length, the name in 10
    // bytes, then the four address bytes.
    static constexpr std::size_t kFirewallRequestSize = 18;

    static CIPCNetwork* GetInstance();
    void receive_message(char* data, unsigned int length) override;
    void send_message(char* buf, int length);

    // `address` holds the four IPv4 address bytes in text order; the port is only logged.
    void sendfirewall_rule(const unsigned char* address, unsigned short port);

private:
    CIPCNetwork() = default;
    static CIPCNetwork* s_Instance;
};
