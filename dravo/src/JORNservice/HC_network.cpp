// The network service's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_network.h"

#include "common/IpcPeerId.h"
#include "dravo/src/DravoLog.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// The HiCar phone's USB network link as the network service names it.
constexpr char kInterfaceName[] = "wwan0";
constexpr std::uint16_t kFirewallRuleRequest = 499;
constexpr std::size_t kInterfaceField = 10;

} // namespace

CIPCNetwork* CIPCNetwork::s_Instance = nullptr;

CIPCNetwork* CIPCNetwork::GetInstance()
{
    static std::once_flag once;
    // call_once creates the instance exactly once even when several threads ask first; it is not
    // deleted here.
    std::call_once(once, [] { s_Instance = new CIPCNetwork(); });
    return s_Instance;
}

void CIPCNetwork::receive_message(char* data, unsigned int length)
{
    int32_t id = 0;
    if (!readMessageId("[network]", data, length, id)) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[network]===receive_message=== %d\n", id);
}

void CIPCNetwork::send_message(char* buf, int length)
{
    sendTo(IPC_PEER_NETWORK, "[network] buf is null\n", buf, length);
}

// Builds the request in a zero-filled buffer. 499 is 0x01f3, so bytes 0 and 1 are f3 and 01; byte
// 3 is 5, the length of the name, which fills bytes 4 to 8. Bytes 9 to 13 stay zero, and the
// address takes 14 to 17.
void CIPCNetwork::sendfirewall_rule(const unsigned char* address, unsigned short port)
{
    char request[kFirewallRequestSize] = {};
    request[0] = static_cast<char>(kFirewallRuleRequest & 0xff);
    request[1] = static_cast<char>(kFirewallRuleRequest >> 8);
    request[3] = static_cast<char>(std::strlen(kInterfaceName));
    std::memcpy(request + 4, kInterfaceName, std::strlen(kInterfaceName));
    // The address has a fixed place after the whole name field, so a name longer than 10 bytes
    // would be overwritten here. `address` must point to four readable bytes.
    std::memcpy(request + 4 + kInterfaceField, address, 4);
    for (std::size_t i = 0; i < sizeof(request); ++i) {
        HC_LOG(plumex::kTraceVerbose, "[network] msg[%zu]:0x%x ", i, static_cast<unsigned char>(request[i]));
    }
    HC_LOG(plumex::kTraceInfo, "[network] firewall rule for %s (port %u)\n", kInterfaceName, port);
    send_message(request, sizeof(request));
}
