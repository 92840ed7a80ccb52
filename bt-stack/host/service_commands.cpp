// quenta-host's commands for service instances, the remote service check and the controller test
// functions. Service types and test functions are numbers; test parameters and search patterns
// are hexadecimal bytes, a device is AA:BB:CC:DD:EE:FF (most significant byte first) or "-" for
// none.

#include "service_commands.h"

#include "remote_commands.h"

#include <quenta/quenta.h>
#include <quenta/quenta_exttest.h>
#include <quenta/quenta_servicecheck.h>

#include <stackkit/sdp_control.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <vector>

namespace quenta::host {
namespace services {
namespace {

struct ServiceFunctions {
    decltype(&QUENTA_ServiceCreateEx) createEx = nullptr;
    decltype(&QUENTA_ExtTest) extTest = nullptr;
    decltype(&QUENTA_ServiceCheck) serviceCheck = nullptr;
    decltype(&QUENTA_DataRelease) dataRelease = nullptr;
    decltype(&STACKKIT_PhoneAddSdpRecord) phoneAddSdpRecord = nullptr;
    decltype(&QUENTAUTILS_QuentaStatus2String) status2String = nullptr;
};

ServiceFunctions f;

// Binds every function or none; a missing one is named.
bool bindAll(void* library)
{
    const struct {
        void** slot;
        const char* name;
    } table[] = {{reinterpret_cast<void**>(&f.createEx), "QUENTA_ServiceCreateEx"},
                 {reinterpret_cast<void**>(&f.extTest), "QUENTA_ExtTest"},
                 {reinterpret_cast<void**>(&f.serviceCheck), "QUENTA_ServiceCheck"},
                 {reinterpret_cast<void**>(&f.dataRelease), "QUENTA_DataRelease"},
                 {reinterpret_cast<void**>(&f.phoneAddSdpRecord), "STACKKIT_PhoneAddSdpRecord"},
                 {reinterpret_cast<void**>(&f.status2String), "QUENTAUTILS_QuentaStatus2String"}};
    for (const auto& entry : table) {
        *entry.slot = dlsym(library, entry.name);
        if (*entry.slot == nullptr) {
            std::cerr << "quenta-host: " << entry.name << " not found" << std::endl;
            return false;
        }
    }
    return true;
}

void reply(std::ostream& out, const std::string& command, QJSTATUS_t status)
{
    out << command << ": " << f.status2String(status) << std::endl;
}

void test(std::istringstream& words, std::ostream& out)
{
    unsigned function = 0;
    std::string device;
    if (!(words >> function)) {
        out << "test: give a function number" << std::endl;
        return;
    }
    words >> device;
    bdAddr address{};
    const bool withDevice = parseDeviceAddress(device, address);
    // The all-zero device ("any") is written 00:00:00:00:00:00 and carries type 0.
    if (withDevice && device == "00:00:00:00:00:00") {
        address.addr[6] = 0;
    }
    std::vector<uint8_t> params;
    std::string byte;
    while (words >> byte) {
        params.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    }
    reply(out, "test", f.extTest(function, withDevice ? &address : nullptr, static_cast<uint16_t>(params.size()),
                                  params.empty() ? nullptr : params.data()));
}

std::vector<uint8_t> hexBytes(std::istringstream& words)
{
    std::vector<uint8_t> bytes;
    std::string byte;
    while (words >> byte) {
        bytes.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    }
    return bytes;
}

// check <addr> [interest] [extensive] [final] [pattern bytes]: interest in hexadecimal
// (ffffffff every record, the default), extensive and final 0 or 1 (1 by default).
void check(std::istringstream& words, std::ostream& out)
{
    std::string device;
    bdAddr address{};
    if (!(words >> device) || !parseDeviceAddress(device, address)) {
        out << "check: give a device address" << std::endl;
        return;
    }
    std::string interest = "ffffffff";
    unsigned extensive = 1;
    unsigned final = 1;
    words >> interest >> extensive >> final;
    std::vector<uint8_t> patterns = hexBytes(words);
    QUENTA_ServiceSearchPattern_t pattern{static_cast<uint8_t>(std::min<size_t>(patterns.size(), 255)),
                                          patterns.data()};
    reply(out, "check",
          f.serviceCheck(&address, static_cast<uint32_t>(std::strtoul(interest.c_str(), nullptr, 16)),
                         patterns.empty() ? nullptr : &pattern, extensive != 0 ? TRUE : FALSE,
                         final != 0 ? TRUE : FALSE));
}

// phone-sdp <addr> <record bytes>: the simulated phone's SDP server gains the record (a sequence of
// attribute id and value pairs).
void phoneSdp(std::istringstream& words, std::ostream& out)
{
    std::string device;
    bdAddr address{};
    if (!(words >> device) || !parseDeviceAddress(device, address)) {
        out << "phone-sdp: give a phone address" << std::endl;
        return;
    }
    const std::vector<uint8_t> record = hexBytes(words);
    const bool added = f.phoneAddSdpRecord(address.addr, record.data(), static_cast<U16>(record.size())) != FALSE;
    out << "phone-sdp: " << (added ? "added" : "not a record of a known phone") << std::endl;
}

void hex(std::ostream& line, const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        line << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(bytes[i]);
    }
    line << std::dec;
}

// The blocks of the check's events are the application's: printed, then given back.
void describeFound(const QUENTA_ServiceFound_t& found, std::ostream& line)
{
    line << " service 0x" << std::hex << found.service << " profile 0x" << found.profile << std::dec << " name \""
         << found.serviceName << "\" protocol " << found.protocolValue << " version "
         << static_cast<unsigned>(found.profileVersion[0]) << '.' << static_cast<unsigned>(found.profileVersion[1]);
    if (found.pattern != nullptr) {
        line << " pattern";
        hex(line, found.pattern->pData, found.pattern->length);
        f.dataRelease(found.pattern);
    }
    if (found.extInfo != nullptr) {
        line << " uuid";
        hex(line, found.extInfo->uuid, sizeof found.extInfo->uuid);
        f.dataRelease(found.extInfo);
    }
    if (const QUENTA_DeviceIdInfo_t* did = found.deviceIdInfo) {
        line << " vendor 0x" << std::hex << did->vendorId << " source " << did->vendorIdSource << " product 0x"
             << did->productId << " version 0x" << did->version << std::dec << " description \""
             << did->serviceDescription << '"';
        f.dataRelease(found.deviceIdInfo);
    }
}

void describeComplete(const QUENTA_ServiceCheckComplete_t& complete, std::ostream& line)
{
    line << " status " << complete.status << " services 0x" << std::hex << complete.services << std::dec
         << " records " << static_cast<unsigned>(complete.records);
    if (complete.patterns != nullptr) {
        line << " patterns";
        hex(line, complete.patterns->pData, complete.patterns->length);
        f.dataRelease(complete.patterns);
    }
}

} // namespace
} // namespace services

const char* const kServiceCommandHelp = "create <service type> [context], "
                                        "check <addr> [interest] [extensive] [final] [pattern hex bytes], "
                                        "phone-sdp <addr> <record hex bytes>, "
                                        "test <function> [addr|-] [hex bytes]";

bool bindServices(void* library)
{
    return services::bindAll(library);
}

bool runServiceCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "create") {
        unsigned long service = 0;
        unsigned long long context = 0;
        words >> service >> context;
        // The module's settings record; the modules read what they need of it.
        static uint8_t settings[256] = {};
        services::reply(out, "create", services::f.createEx(static_cast<uint32_t>(service), settings, context));
    } else if (command == "check") {
        services::check(words, out);
    } else if (command == "phone-sdp") {
        services::phoneSdp(words, out);
    } else if (command == "test") {
        services::test(words, out);
    } else {
        return false;
    }
    return true;
}

bool describeServiceEvent(uint32_t event, void* param, std::ostream& line)
{
    if (param != nullptr && event == QUENTA_EVENT_SERVICE_FOUND) {
        services::describeFound(*static_cast<const QUENTA_ServiceFound_t*>(param), line);
        return true;
    }
    if (param != nullptr && event == QUENTA_EVENT_SERVICE_CHECK_COMPLETE) {
        services::describeComplete(*static_cast<const QUENTA_ServiceCheckComplete_t*>(param), line);
        return true;
    }
    if (event != QUENTA_EVENT_EXT_TEST_RESULT || param == nullptr) {
        return false;
    }
    const auto* result = static_cast<const QUENTA_ExtTestResult_t*>(param);
    line << " kind " << result->kind << " type " << static_cast<unsigned>(result->vendorEventType) << " length "
         << static_cast<unsigned>(result->dataLength) << " data";
    for (uint8_t i = 0; i < result->dataLength && i < sizeof result->data; ++i) {
        line << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(result->data[i]);
    }
    line << std::dec;
    return true;
}

} // namespace quenta::host
