// Sets up the namespace's virtual Ethernet pair of a discovery test and sends the phone's frames.

#include "selkra/tests/discovery/VethNamespace.h"

#include "testsupport/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace selkra::test {
namespace {

bool runIp(const std::vector<std::string>& args, std::string& reason)
{
    zorv::test::ChildProcess ip("/bin/ip", args);
    const auto status = ip.waitForExit();
    if (status && status->exited && status->code == 0) {
        return true;
    }
    reason = "ip " + args.front() + " failed: " + ip.output();
    return false;
}

} // namespace

bool enterVethNamespace(std::string& reason)
{
    if (unshare(CLONE_NEWNET) != 0) {
        reason = std::string("no private network namespace here: ") + std::strerror(errno);
        return false;
    }
    return runIp({"link", "set", "lo", "up"}, reason) &&
           runIp({"link", "add", kHeadUnitInterface, "type", "veth", "peer", "name", kPhoneInterface}, reason) &&
           runIp({"link", "set", kHeadUnitInterface, "up"}, reason) && runIp({"link", "set", kPhoneInterface, "up"}, reason);
}

PhoneLink::PhoneLink()
{
    mInterfaceIndex = static_cast<int>(if_nametoindex(kPhoneInterface));
    if (mInterfaceIndex != 0) {
        mSocket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    }
}

PhoneLink::~PhoneLink()
{
    if (mSocket >= 0) {
        close(mSocket);
    }
}

bool PhoneLink::send(const std::string& frame) const
{
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = mInterfaceIndex;
    to.sll_halen = ETH_ALEN;
    memcpy(to.sll_addr, frame.data(), ETH_ALEN);
    return sendto(mSocket, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(frame.size());
}

} // namespace selkra::test
