// Gives the USB link's interface its IPv4 address.

#include "morvin/impl/usb/LinkAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morvin::usb {

namespace {

// Sends one ifreq to the kernel several times over a temporary datagram socket: address, netmask,
// then the interface flags. The first failing step ends the sequence and names itself in error;
// steps already done stay in force.
bool setAddress(int fd, ifreq& request, unsigned long call, const char* text, std::string& error, const char* what)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, text, &address.sin_addr) != 1) {
        error = std::string("not an IPv4 address: ") + text;
        return false;
    }
    std::memcpy(&request.ifr_addr, &address, sizeof address);
    if (ioctl(fd, call, &request) != 0) {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool configureLinkAddress(const std::string& interfaceName, const std::string& address, std::string& error)
{
    // IFNAMSIZ includes the terminator. The copy below relies on this check and on the zeroed
    // request to leave the name terminated.
    if (interfaceName.empty() || interfaceName.size() >= IFNAMSIZ) {
        error = "bad interface name";
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq request{};
    std::memcpy(request.ifr_name, interfaceName.c_str(), interfaceName.size());
    // The netmask follows the address because Linux resets the mask when an address is set.
    bool done = setAddress(fd, request, SIOCSIFADDR, address.c_str(), error, "set address") &&
                setAddress(fd, request, SIOCSIFNETMASK, "255.255.255.0", error, "set netmask");
    // The flags share storage with the address inside ifreq, so they are read afresh; writing them
    // back with IFF_UP added keeps the others.
    if (done && ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        error = std::string("get flags: ") + std::strerror(errno);
        done = false;
    }
    if (done) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
            error = std::string("set up: ") + std::strerror(errno);
            done = false;
        }
    }
    close(fd);
    return done;
}

} // namespace morvin::usb
