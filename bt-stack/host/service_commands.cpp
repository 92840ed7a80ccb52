// quenta-host's commands for service instances, the remote service check and the controller test
// functions. Service types and test functions are numbers; test parameters and search patterns
// are hexadecimal bytes, a device is AA:BB:CC:DD:EE:FF (most significant byte first) or "-" for
// none.

#include "service_commands.h"

#include "SerialPortCommands.h"
#include "CommandTable.h"

#include <quenta/quenta.h>
#include <quenta/quenta_exttest.h>
#include <stackkit/authorization.h>
#include <quenta/quenta_servicecheck.h>

#include <stackkit/sdp_control.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace quenta::host {
namespace services {
namespace {

struct ServiceFunctions {
    decltype(&QUENTA_ServiceCreateEx) createEx = nullptr;
    decltype(&QUENTA_ExtTest) extTest = nullptr;
    decltype(&QUENTA_ServiceCheck) serviceCheck = nullptr;
    decltype(&QUENTA_DataRelease) blockRelease = nullptr;
    decltype(&STACKKIT_PhoneAddSdpRecord) phoneAddSdpRecord = nullptr;
    decltype(&QUENTA_ServiceConnect) connect = nullptr;
    decltype(&QUENTA_ServiceDisconnect) disconnect = nullptr;
    decltype(&QUENTA_ServiceDataSend) dataSend = nullptr;
    decltype(&QUENTA_ServiceDataRelease) dataRelease = nullptr;
    decltype(&QUENTA_Authorize) authorize = nullptr;
    decltype(&STACKKIT_PhoneOpenProtectedService) phoneOpen = nullptr;
};

// The head of a service's data event and of its data-sent event: the instance, the length, and
// the block.
struct DataHead {
    QUENTA_ServiceId id;
    uint16_t length;
    void* data;
};

// The data blocks the services handed over, by (type, id), until released; filled on the event
// lane, read by the command loop.
std::mutex dataMutex;
std::map<std::pair<uint32_t, uint8_t>, std::vector<void*>> received;

ServiceFunctions f;

bool bindAll(void* library)
{
    return bindSymbolsOrReport(library, {{f.createEx, "QUENTA_ServiceCreateEx"},
                                         {f.extTest, "QUENTA_ExtTest"},
                                         {f.connect, "QUENTA_ServiceConnect"},
                                         {f.disconnect, "QUENTA_ServiceDisconnect"},
                                         {f.dataSend, "QUENTA_ServiceDataSend"},
                                         {f.dataRelease, "QUENTA_ServiceDataRelease"},
                                         {f.authorize, "QUENTA_Authorize"},
                                         {f.phoneOpen, "STACKKIT_PhoneOpenProtectedService"},
                                         {f.serviceCheck, "QUENTA_ServiceCheck"},
                                         {f.blockRelease, "QUENTA_DataRelease"},
                                         {f.phoneAddSdpRecord, "STACKKIT_PhoneAddSdpRecord"}});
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
    const std::vector<uint8_t> params = readHexBytes(words);
    replyNamed(out, "test", f.extTest(function, withDevice ? &address : nullptr, static_cast<uint16_t>(params.size()),
                                  params.empty() ? nullptr : params.data()));
}

// "<service type> <id>" of a command.
bool readId(std::istringstream& words, QUENTA_ServiceId& id)
{
    unsigned long service = 0;
    unsigned instance = 0;
    if (!(words >> service >> instance)) {
        return false;
    }
    id.service = static_cast<uint32_t>(service);
    id.id = static_cast<uint8_t>(instance);
    return true;
}

void connect(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    std::string device;
    bdAddr address{};
    if (!readId(words, id) || !(words >> device) || !parseDeviceAddress(device, address)) {
        out << "service connect: give a service type, an id and a device" << std::endl;
        return;
    }
    replyNamed(out, "service connect", f.connect(id, &address));
}

// Sends the rest of the line; the copy is the library's until its data-sent event.
void send(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    if (!readId(words, id)) {
        out << "service send: give a service type, an id and the text" << std::endl;
        return;
    }
    const std::string text = restOfLine(words);
    auto* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    const QJSTATUS_t status = f.dataSend(id, static_cast<uint16_t>(text.size()), copy);
    if (status != QJSTATUS_OK) {
        delete[] copy;
    }
    replyNamed(out, "service send", status);
}

// Gives back the oldest block that the service handed over.
void release(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    if (!readId(words, id)) {
        out << "service release: give a service type and an id" << std::endl;
        return;
    }
    void* data = nullptr;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        auto& blocks = received[{id.service, id.id}];
        if (!blocks.empty()) {
            data = blocks.front();
            blocks.erase(blocks.begin());
        }
    }
    if (data == nullptr) {
        out << "service release: no data of that service" << std::endl;
        return;
    }
    replyNamed(out, "service release", f.dataRelease(id, data));
}

// "authorize <service type> <id, 255 for the last request> <device> <0|1>".
void authorize(std::istringstream& words, std::ostream& out)
{
    QUENTA_IdsAddr_t answer{};
    std::string device;
    int allow = 1;
    if (!readId(words, answer.id) || !(words >> device) || !parseDeviceAddress(device, answer.addr)) {
        out << "authorize: give a service type, an id, a device and 0 or 1" << std::endl;
        return;
    }
    words >> allow;
    replyNamed(out, "authorize", f.authorize(&answer, allow != 0 ? TRUE : FALSE));
}

// A simulated phone opens a protected service: "open <addr> <service type> <instance>".
void open(std::istringstream& words, std::ostream& out)
{
    std::string device;
    bdAddr address{};
    unsigned long service = 0;
    unsigned instance = 0;
    if (!(words >> device) || !parseDeviceAddress(device, address) || !(words >> service >> instance)) {
        out << "open: give the phone's address, a service type and an instance" << std::endl;
        return;
    }
    f.phoneOpen(address.addr, static_cast<U32>(service), static_cast<U8>(instance));
    out << "open: ok" << std::endl;
}

// The generic service commands: "service connect|disconnect|send|release <service type> <id> ...".
void service(std::istringstream& words, std::ostream& out)
{
    std::string action;
    words >> action;
    if (action == "connect") {
        connect(words, out);
    } else if (action == "disconnect") {
        QUENTA_ServiceId id{};
        if (!readId(words, id)) {
            out << "service disconnect: give a service type and an id" << std::endl;
        } else {
            replyNamed(out, "service disconnect", f.disconnect(id));
        }
    } else if (action == "send") {
        send(words, out);
    } else if (action == "release") {
        release(words, out);
    } else {
        out << "service: connect, disconnect, send or release" << std::endl;
    }
}

// check <addr> [interest] [extensive] [final] [pattern bytes]: interest in hexadecimal
// (ffffffff every record, the default), extensive and final 0 or 1 (1 by default).
void check(std::istringstream& words, std::ostream& out)
{
    bdAddr address{};
    if (!readAddress(words, address, out, "check", kDeviceAddressUsage)) {
        return;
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
}

// phone-sdp <addr> <record bytes>: the simulated phone's SDP server gains the record (a sequence of
// attribute id and value pairs).
void phoneSdp(std::istringstream& words, std::ostream& out)
{
    bdAddr address{};
    if (!readAddress(words, address, out, "phone-sdp", "give a phone address")) {
        return;
    }
    const std::vector<uint8_t> record = readHexBytes(words);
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
        f.blockRelease(found.pattern);
    }
    if (found.extInfo != nullptr) {
        line << " uuid";
        hex(line, found.extInfo->uuid, sizeof found.extInfo->uuid);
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
        hex(line, complete.patterns->pData, complete.patterns->length);
        f.blockRelease(complete.patterns);
    }
}

} // namespace
} // namespace services

const char* const kServiceCommandHelp =
    "create <service type> [context], service connect <service type> <id> <addr>, "
    "service disconnect|release <service type> <id>, service send <service type> <id> <text>, "
    "authorize <service type> <id|255> <addr> <0|1>, open <phone addr> <service type> <instance>, "
    "check <addr> [interest] [extensive] [final] [pattern hex bytes], "
    "phone-sdp <addr> <record hex bytes>, test <function> [addr|-] [hex bytes], spp <command> (spp help)";

bool bindServices(void* library)
{
    return services::bindAll(library) && bindSerialPort(library);
}

bool runServiceCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "create") {
        unsigned long service = 0;
        unsigned long long context = 0;
        words >> service >> context;
        // The module's settings record; the modules read what they need of it.
        static uint8_t settings[256] = {};
        if (service == QUENTA_SERVICE_SERIAL_PORT) {
            serialPortDefaults(settings);
        }
        replyNamed(out, "create", services::f.createEx(static_cast<uint32_t>(service), settings, context));
    } else if (command == "service") {
        services::service(words, out);
    } else if (command == "open") {
        services::open(words, out);
    } else if (command == "authorize") {
        services::authorize(words, out);
    } else if (command == "check") {
        services::check(words, out);
    } else if (command == "phone-sdp") {
        services::phoneSdp(words, out);
    } else if (command == "test") {
        services::test(words, out);
    } else if (command == "spp") {
        runSerialPortCommand(words, out);
    } else {
        return false;
    }
    return true;
}

bool describeServiceEvent(uint32_t event, void* param, std::ostream& line)
{
    if (param == nullptr) {
        return false;
    }
    if (event == QUENTA_EVENT_SERVICE_FOUND) {
        services::describeFound(*static_cast<const QUENTA_ServiceFound_t*>(param), line);
        return true;
    }
    if (event == QUENTA_EVENT_SERVICE_CHECK_COMPLETE) {
        services::describeComplete(*static_cast<const QUENTA_ServiceCheckComplete_t*>(param), line);
        return true;
    }
    const auto* id = static_cast<const QUENTA_ServiceId*>(param);
    switch (event) {
    case QUENTA_EVENT_SERVICE_CREATED:
    case QUENTA_EVENT_SERVICE_DELETED:
        line << " id " << static_cast<unsigned>(id->id);
        return true;
    case QUENTA_EVENT_SERVICE_CONNECTED: {
        struct Connected {
            QUENTA_ServiceId id;
            bdAddr addr;
        };
        line << " id " << static_cast<unsigned>(id->id) << " addr ";
        line << formatAddress(static_cast<const Connected*>(param)->addr);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QUENTA_ServiceDisconnected_t*>(param);
        line << " id " << static_cast<unsigned>(d->id.id) << " status " << d->status << " reason "
             << static_cast<unsigned>(d->hciError) << " addr ";
        line << formatAddress(d->addr);
        return true;
    }
    case QUENTA_EVENT_AUTHORIZATION_REQUEST: {
        const auto* request = static_cast<const QUENTA_IdsAddr_t*>(param);
        line << " id " << static_cast<unsigned>(request->id.id) << " addr ";
        line << formatAddress(request->addr);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* data = static_cast<const services::DataHead*>(param);
        line << " id " << static_cast<unsigned>(data->id.id) << " length " << data->length;
        std::lock_guard<std::mutex> lock(services::dataMutex);
        services::received[{data->id.service, data->id.id}].push_back(data->data);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DATA_SENT: {
        const auto* sent = static_cast<const services::DataHead*>(param);
        line << " id " << static_cast<unsigned>(sent->id.id) << " length " << sent->length;
        delete[] static_cast<char*>(sent->data);
        return true;
    }
    default:
        break;
    }
    if (event != QUENTA_EVENT_EXT_TEST_RESULT) {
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
