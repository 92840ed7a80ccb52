// quenta-host's commands for service instances and the controller test functions. Service types
// and test functions are numbers; test parameters are hexadecimal bytes, a device is
// AA:BB:CC:DD:EE:FF (most significant byte first) or "-" for none.

#include "service_commands.h"

#include "SerialPortCommands.h"
#include "remote_commands.h"

#include <quenta/quenta.h>
#include <quenta/quenta_exttest.h>

#include <dlfcn.h>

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

} // namespace
} // namespace services

const char* const kServiceCommandHelp =
    "create <service type> [context], test <function> [addr|-] [hex bytes], spp <command> (spp help)";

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
        services::reply(out, "create", services::f.createEx(static_cast<uint32_t>(service), settings, context));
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
