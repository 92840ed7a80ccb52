#pragma once

// The head unit's DNS-SD announcement on the HiCar USB link: service "_nearby._tcp" in
// "local" with the TXT entry "ncm.ip=<address>", on the link's interface only. A new
// announcement replaces the one before.

#include <cstdint>
#include <string>

typedef struct _DNSServiceRef_t* DNSServiceRef;

namespace morvin::usb {

class MdnsService {
public:
    static constexpr const char* kServiceType = "_nearby._tcp";

    MdnsService() = default;
    ~MdnsService();
    MdnsService(const MdnsService&) = delete;
    MdnsService& operator=(const MdnsService&) = delete;

    // False when the interface is unknown or the registration is refused.
    bool announce(const std::string& instanceName, const std::string& interfaceName, const std::string& address,
                  std::uint16_t port);
    void withdraw();

private:
    DNSServiceRef mReference = nullptr;
};

} // namespace morvin::usb
