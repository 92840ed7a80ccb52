// quenta-host's remote service check. Search patterns and records are hexadecimal bytes.

#include "ServiceCheckCommands.h"

#include "CommandTable.h"

#include <quenta/quenta_servicecheck.h>
#include <stackkit/sdp_control.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quenta::host {
namespace servicecheck {
namespace {

struct Functions {
    decltype(&QUENTA_ServiceCheck) serviceCheck = nullptr;
    decltype(&QUENTA_DataRelease) blockRelease = nullptr;
    decltype(&STACKKIT_PhoneAddSdpRecord) phoneAddSdpRecord = nullptr;
};

Functions f;

// check <addr> [interest] [extensive] [final] [pattern bytes]: interest in hexadecimal
// (ffffffff every record, the default), extensive and final 0 or 1 (1 by default).
bool check(std::istringstream& words, std::ostream& out)
{
    bdAddr address{};
    if (!readAddress(words, address, out, "check", kDeviceAddressUsage)) {
        return true;
    }
    std::string interest = "ffffffff";
    unsigned extensive = 1;
    unsigned final = 1;
    words >> interest >> extensive >> final;
    std::vector<uint8_t> patterns = readHexBytes(words);
    QUENTA_ServiceSearchPattern_t pattern{static_cast<uint8_t>(std::min<size_t>(patterns.size(), 255)),
                                          patterns.data()};
    replyNamed(out, "check",
               f.serviceCheck(&address, static_cast<uint32_t>(std::strtoul(interest.c_str(), nullptr, 16)),
                              patterns.empty() ? nullptr : &pattern, extensive != 0 ? TRUE : FALSE,
                              final != 0 ? TRUE : FALSE));
    return true;
}

// phone-sdp <addr> <record bytes>: the simulated phone's SDP server gains the record (a sequence of
// attribute id and value pairs).
bool phoneSdp(std::istringstream& words, std::ostream& out)
{
    bdAddr address{};
    if (!readAddress(words, address, out, "phone-sdp", "give a phone address")) {
        return true;
    }
    const std::vector<uint8_t> record = readHexBytes(words);
    const bool added = f.phoneAddSdpRecord(address.addr, record.data(), static_cast<U16>(record.size())) != FALSE;
    out << "phone-sdp: " << (added ? "added" : "not a record of a known phone") << std::endl;
    return true;
}

// The blocks of the check's events are the application's: printed, then given back.
void describeFound(const QUENTA_ServiceFound_t& found, std::ostream& line)
{
    line << " service 0x" << std::hex << found.service << " profile 0x" << found.profile << std::dec << " name \""
         << found.serviceName << "\" protocol " << found.protocolValue << " version "
         << static_cast<unsigned>(found.profileVersion[0]) << '.' << static_cast<unsigned>(found.profileVersion[1]);
    if (found.pattern != nullptr) {
        line << " pattern";
        writeHexBytes(line, found.pattern->pData, found.pattern->length);
        f.blockRelease(found.pattern);
    }
    if (found.extInfo != nullptr) {
        line << " uuid";
        writeHexBytes(line, found.extInfo->uuid, sizeof found.extInfo->uuid);
        f.blockRelease(found.extInfo);
    }
    if (const QUENTA_DeviceIdInfo_t* did = found.deviceIdInfo) {
        line << " vendor 0x" << std::hex << did->vendorId << " source " << did->vendorIdSource << " product 0x"
             << did->productId << " version 0x" << did->version << std::dec << " description \""
             << did->serviceDescription << '"';
        f.blockRelease(found.deviceIdInfo);
    }
}

void describeComplete(const QUENTA_ServiceCheckComplete_t& complete, std::ostream& line)
{
    line << " status " << complete.status << " services 0x" << std::hex << complete.services << std::dec
         << " records " << static_cast<unsigned>(complete.records);
    if (complete.patterns != nullptr) {
        line << " patterns";
        writeHexBytes(line, complete.patterns->pData, complete.patterns->length);
        f.blockRelease(complete.patterns);
    }
}

} // namespace
} // namespace servicecheck

bool bindServiceCheckCommands(void* library)
{
    using servicecheck::f;
    return bindSymbolsOrReport(library, {{f.serviceCheck, "QUENTA_ServiceCheck"},
                                         {f.blockRelease, "QUENTA_DataRelease"},
                                         {f.phoneAddSdpRecord, "STACKKIT_PhoneAddSdpRecord"}});
}

bool runServiceCheckCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"check", servicecheck::check}, {"phone-sdp", servicecheck::phoneSdp}}, command, words, out);
}

bool describeServiceCheckEvent(uint32_t event, void* param, std::ostream& line)
{
    if (event == QUENTA_EVENT_SERVICE_FOUND) {
        servicecheck::describeFound(*static_cast<const QUENTA_ServiceFound_t*>(param), line);
        return true;
    }
    if (event == QUENTA_EVENT_SERVICE_CHECK_COMPLETE) {
        servicecheck::describeComplete(*static_cast<const QUENTA_ServiceCheckComplete_t*>(param), line);
        return true;
    }
    return false;
}

} // namespace quenta::host
