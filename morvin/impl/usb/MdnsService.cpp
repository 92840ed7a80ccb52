// The head unit's DNS-SD announcement on the HiCar USB link.

#include "morvin/impl/usb/MdnsService.h"

#include "morvin/impl/MorvinLog.h"

#include <arpa/inet.h>
#include <dns_sd.h>
#include <net/if.h>

namespace morvin::usb {

namespace {

// Registers one DNS-SD service and keeps it alive by holding its reference. announce prepares the
// TXT record and looks up the interface before it withdraws the old registration, so a failure in
// either leaves that one running. Its true result means the request was accepted; the handler only
// logs the outcome handed to it.
void dnsServiceRegisterHandler(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType result, const char*, const char*,
                               const char*, void*)
{
    if (result == kDNSServiceErr_NoError) {
        MLOG(kLogNormal, "Start mDNS Success!!!");
    } else {
        MLOG(kLogFailure, "Start mDNS Failed:: %d", result);
    }
}

} // namespace

MdnsService::~MdnsService()
{
    withdraw();
}

void MdnsService::withdraw()
{
    if (mReference != nullptr) {
        // Deallocating the reference ends the registration, and clearing it lets the destructor
        // call this again without effect.
        DNSServiceRefDeallocate(mReference);
        mReference = nullptr;
    }
}

bool MdnsService::announce(const std::string& instanceName, const std::string& interfaceName,
                           const std::string& address, std::uint16_t port)
{
    bool announced = false;
    char buffer[256];
    TXTRecordRef txt;
    TXTRecordCreate(&txt, sizeof buffer, buffer);
    const DNSServiceErrorType txtResult =
        TXTRecordSetValue(&txt, "ncm.ip", static_cast<std::uint8_t>(address.size()), address.c_str());
    // Index 0 means that the name is unknown. It must not go on to DNSServiceRegister, where 0
    // stands for all interfaces.
    const unsigned interfaceIndex = if_nametoindex(interfaceName.c_str());
    if (txtResult != kDNSServiceErr_NoError) {
        MLOG(kLogFailure, "TXTRecordSetValue failed: %d", txtResult);
    } else if (interfaceIndex == 0) {
        MLOG(kLogFailure, "DNSServiceRegister failed: no interface %s", interfaceName.c_str());
    } else {
        withdraw();
        const DNSServiceErrorType result = DNSServiceRegister(
            &mReference, 0, interfaceIndex, instanceName.c_str(), kServiceType, "local", nullptr, htons(port),
            TXTRecordGetLength(&txt), TXTRecordGetBytesPtr(&txt), dnsServiceRegisterHandler, nullptr);
        if (result != kDNSServiceErr_NoError) {
            // A failed call leaves no valid reference, so withdraw must find null.
            mReference = nullptr;
            MLOG(kLogFailure, "DNSServiceRegister failed: %d", result);
        } else {
            MLOG(kLogNormal, "DNSServiceRegister: %s : %d", kServiceType, port);
            announced = true;
        }
    }
    // Reached on success and failure alike, since the library may have moved the record out of the
    // local buffer.
    TXTRecordDeallocate(&txt);
    MLOG(kLogDetail, "exit");
    return announced;
}

} // namespace morvin::usb
