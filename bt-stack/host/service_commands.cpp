// quenta-host's commands for service instances: creating one, its connection and its data both
// ways; and the entry to the service check, authorization, test-mode and serial-port commands.
// Service types are numbers, a device is AA:BB:CC:DD:EE:FF (most significant byte first).

#include "service_commands.h"

#include "AuthorizationCommands.h"
#include "CommandTable.h"
#include "SerialPortCommands.h"
#include "ServiceCheckCommands.h"
#include "TestModeCommands.h"

#include <quenta/quenta.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace quenta::host {
namespace services {
namespace {

// Handles the shell's commands for service instances and writes the details of the events they
// cause. A command line enters through runServiceCommand, which reads its words, calls the library
// through the function table and prints the status; what follows arrives later as an event in
// describeServiceEvent. The two paths share the map of received blocks, filled by data events and
// emptied by "service release", so it has a mutex. Text that is sent also crosses over: the
// command allocates it and the data-sent event frees it. bindServices has to succeed before any
// command runs, since the table's pointers start null and are called unchecked.
struct ServiceFunctions {
    // decltype takes the type from the header's declaration without using the function itself, so
    // each pointer keeps the library's exact signature while its address is looked up by name at
    // run time.
    decltype(&QUENTA_ServiceCreateEx) createEx = nullptr;
    decltype(&QUENTA_ServiceConnect) connect = nullptr;
    decltype(&QUENTA_ServiceDisconnect) disconnect = nullptr;
    decltype(&QUENTA_ServiceDelete) remove = nullptr;
    decltype(&QUENTA_ServiceDataSend) dataSend = nullptr;
    decltype(&QUENTA_ServiceDataRelease) dataRelease = nullptr;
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
// Each list is in order of arrival: data events append at the back and release takes from the
// front. The blocks remain the library's memory, so they go back through dataRelease and are never
// deleted here.
std::map<std::pair<uint32_t, uint8_t>, std::vector<void*>> received;

ServiceFunctions f;

bool bindAll(void* library)
{
    return bindSymbolsOrReport(library, {{f.createEx, "QUENTA_ServiceCreateEx"},
                                         {f.connect, "QUENTA_ServiceConnect"},
                                         {f.disconnect, "QUENTA_ServiceDisconnect"},
                                         {f.remove, "QUENTA_ServiceDelete"},
                                         {f.dataSend, "QUENTA_ServiceDataSend"},
                                         {f.dataRelease, "QUENTA_ServiceDataRelease"}});
}

void connect(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    std::string device;
    bdAddr address{};
    // The order matters: the id's two numbers are taken from the line before the device word, and
    // the address is parsed only once a word was read. The library is not called unless all three
    // succeed.
    if (!readServiceId(words, id) || !(words >> device) || !parseDeviceAddress(device, address)) {
        out << "service connect: give a service type, an id and a device" << std::endl;
        return;
    }
    replyNamed(out, "service connect", f.connect(id, &address));
}

// Sends the rest of the line; the copy is the library's until its data-sent event.
void send(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    if (!readServiceId(words, id)) {
        out << "service send: give a service type, an id and the text" << std::endl;
        return;
    }
    const std::string text = restOfLine(words);
    // The copy holds the terminating zero, but the length given to the library leaves it out: for
    // "hello" 6 bytes are allocated and 5 are announced.
    auto* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    const QJSTATUS_t status = f.dataSend(id, static_cast<uint16_t>(text.size()), copy);
    if (status != QJSTATUS_OK) {
        // A refused send brings no data-sent event to free the copy, so it is freed here. After
        // QJSTATUS_OK it must not be touched, as the event may already have deleted it.
        delete[] copy;
    }
    replyNamed(out, "service send", status);
}

// Gives back the oldest block that the service handed over.
void release(std::istringstream& words, std::ostream& out)
{
    QUENTA_ServiceId id{};
    if (!readServiceId(words, id)) {
        out << "service release: give a service type and an id" << std::endl;
        return;
    }
    void* data = nullptr;
    {
        // The lock covers only the map. It is dropped before the library is called, so the event
        // lane can store the next block while a release is running.
        std::lock_guard<std::mutex> lock(dataMutex);
        // Indexing creates an empty list for a service that has handed over nothing; data then
        // stays null and the command answers that there is none.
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

// The generic service commands: "service connect|disconnect|delete|send|release <service type>
// <id> ..."; delete serves every type, a serial port that "create 1024" made among them.
void service(std::istringstream& words, std::ostream& out)
{
    std::string action;
    words >> action;
    if (action == "connect") {
        connect(words, out);
    } else if (action == "disconnect" || action == "delete") {
        const std::string name = "service " + action;
        QUENTA_ServiceId id{};
        if (!readServiceId(words, id)) {
            out << name << ": give a service type and an id" << std::endl;
        } else {
            // Only the chosen function is called. The status tells whether the request was
            // accepted; the end of the connection or the deletion is reported by its own event.
            replyNamed(out, name, action == "delete" ? f.remove(id) : f.disconnect(id));
        }
    } else if (action == "send") {
        send(words, out);
    } else if (action == "release") {
        release(words, out);
    } else {
        out << "service: connect, disconnect, delete, send or release" << std::endl;
    }
}

} // namespace
} // namespace services

const char* const kServiceCommandHelp =
    "create <service type> [context], service connect <service type> <id> <addr>, "
    "service disconnect|delete|release <service type> <id>, service send <service type> <id> <text>, "
    "authorize <service type> <id|255> <addr> <0|1>, open <phone addr> <service type> <instance>, "
    "check <addr> [interest] [extensive] [final] [pattern hex bytes], "
    "phone-sdp <addr> <record hex bytes>, test <function> [addr|-] [hex bytes], spp <command> (spp help)";

bool bindServices(void* library)
{
    // The groups are bound in this order and the first failure ends the chain, leaving the later
    // groups unbound. A false result therefore means that none of these commands may be run.
    return services::bindAll(library) && bindServiceCheckCommands(library) && bindAuthorizationCommands(library) &&
           bindTestModeCommands(library) && bindSerialPort(library);
}

// True means that the command word was recognised, not that the command succeeded: a usage message
// or a refused status still returns true.
bool runServiceCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "create") {
        unsigned long service = 0;
        unsigned long long context = 0;
        // Words left out stay 0, so "create 1024" asks for service type 1024 with context 0.
        words >> service >> context;
        // The module's settings record; the modules read what they need of it.
        static uint8_t settings[256] = {};
        if (service == QUENTA_SERVICE_SERIAL_PORT) {
            serialPortDefaults(settings);
        }
        replyNamed(out, "create", services::f.createEx(static_cast<uint32_t>(service), settings, context));
    } else if (command == "service") {
        services::service(words, out);
    } else if (command == "spp") {
        runSerialPortCommand(words, out);
    } else {
        // Each group is asked in turn and the first that knows the word runs it. False from all
        // three lets the caller look for the command elsewhere.
        return runServiceCheckCommand(command, words, out) || runAuthorizationCommand(command, words, out) ||
               runTestModeCommand(command, words, out);
    }
    return true;
}

bool describeServiceEvent(uint32_t event, void* param, std::ostream& line)
{
    if (param == nullptr) {
        return false;
    }
    // These groups come first because their events may carry records of another shape; below this
    // point param is read as a record that begins with a service id.
    if (describeServiceCheckEvent(event, param, line) || describeAuthorizationEvent(event, param, line) ||
        describeTestModeEvent(event, param, line)) {
        return true;
    }
    const auto* id = static_cast<const QUENTA_ServiceId*>(param);
    switch (event) {
    case QUENTA_EVENT_SERVICE_CREATED:
    case QUENTA_EVENT_SERVICE_DELETED:
        line << " id " << static_cast<unsigned>(id->id);
        return true;
    case QUENTA_EVENT_SERVICE_CONNECTED: {
        // Gives the event's record a shape in which the address follows the id directly; the
        // fields must keep this order for the address to be read from the right place.
        struct Connected {
            QUENTA_ServiceId id;
            bdAddr addr;
        };
        line << " id " << static_cast<unsigned>(id->id) << " addr "
             << formatAddress(static_cast<const Connected*>(param)->addr);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QUENTA_ServiceDisconnected_t*>(param);
        line << " id " << static_cast<unsigned>(d->id.id) << " status " << d->status << " reason "
             << static_cast<unsigned>(d->hciError) << " addr " << formatAddress(d->addr);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* data = static_cast<const services::DataHead*>(param);
        line << " id " << static_cast<unsigned>(data->id.id) << " length " << data->length;
        std::lock_guard<std::mutex> lock(services::dataMutex);
        // Keeps the pointer, not a copy of the data, so the block has to stay unreleased until
        // "service release" hands it back. Describing the same event twice would list its block
        // twice.
        services::received[{data->id.service, data->id.id}].push_back(data->data);
        return true;
    }
    case QUENTA_EVENT_SERVICE_DATA_SENT: {
        const auto* sent = static_cast<const services::DataHead*>(param);
        line << " id " << static_cast<unsigned>(sent->id.id) << " length " << sent->length;
        // Frees the array that send allocated with new char[], hence delete[] on a char pointer.
        // Data sent by any other route must be allocated the same way if its event comes through
        // here.
        delete[] static_cast<char*>(sent->data);
        return true;
    }
    default:
        return false;
    }
}

} // namespace quenta::host
