// quenta-host's serial-port commands. A port is named by its instance number; the text a port
// sends is kept until its data-sent event gives it back, and what a port receives is held until
// `spp release`, which gives the phone its credits back. Addresses are AA:BB:CC:DD:EE:FF.

#include "SerialPortCommands.h"

#include "CommandTable.h"

#include <stackkit/phones.h>
#include <stackkit/rfcomm_control.h>

#include <quenta/qjspp.h>
#include <quenta/quenta.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::host {
namespace serialport {
namespace {

struct Functions {
    decltype(&QUENTA_GetDefaultServiceSettings) defaults = nullptr;
    decltype(&QJSPP_ServiceConnect) connect = nullptr;
    decltype(&QJSPP_ServiceDisconnect) disconnect = nullptr;
    decltype(&QUENTA_ServiceDataSend) send = nullptr;
    decltype(&QUENTA_ServiceDataRelease) release = nullptr;
    decltype(&STACKKIT_RfSetPhoneServer) phoneServer = nullptr;
    decltype(&STACKKIT_RfPhoneOpen) phoneOpen = nullptr;
    decltype(&STACKKIT_RfPhoneLastPort) phoneLastPort = nullptr;
    decltype(&STACKKIT_RfPhoneSend) phoneSend = nullptr;
    decltype(&STACKKIT_RfPhoneClose) phoneClose = nullptr;
    decltype(&STACKKIT_RfPhoneReceived) phoneReceived = nullptr;
    decltype(&STACKKIT_RfSentPackets) sentPackets = nullptr;
    decltype(&STACKKIT_DefaultPhone) defaultPhone = nullptr;
    decltype(&STACKKIT_AddPhone) addPhone = nullptr;
    decltype(&STACKKIT_PhoneConnect) phoneConnect = nullptr;
};

Functions f;
// Guards what the ports received until released; taken by the library's event thread and the command thread.
std::mutex heldMutex;
// What the ports received, by instance, until released.
std::map<uint8_t, std::vector<void*>> received;
// The texts sent, until their data-sent event.
std::map<void*, std::unique_ptr<std::string>> sending;

QUENTA_ServiceId portId(unsigned id)
{
    return QUENTA_ServiceId{static_cast<uint8_t>(id), QUENTA_SERVICE_SERIAL_PORT};
}

// The rest of the line, without the space before it.
std::string restOf(std::istringstream& words)
{
    std::string text;
    std::getline(words, text);
    return text.empty() ? text : text.substr(1);
}

void releaseAll(unsigned id, std::ostream& out)
{
    std::vector<void*> data;
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        data.swap(received[static_cast<uint8_t>(id)]);
    }
    // The last release gives every earlier one back too.
    const QJSTATUS_t status = data.empty() ? QJSTATUS_NO_ACTION : f.release(portId(id), data.back());
    out << "spp release: " << statusText(status) << " buffers " << data.size() << std::endl;
}

void phoneCommand(std::istringstream& words, std::ostream& out)
{
    std::string what;
    words >> what;
    bdAddr address{};
    if (!readAddress(words, address, out, "spp phone", kDeviceAddressUsage)) {
        return;
    }
    unsigned channel = 0;
    if (what == "link") {
        // A phone with the defaults that opens its link, for the ports to run over.
        STACKKIT_Phone phone{};
        f.defaultPhone(&phone, address.addr);
        f.addPhone(&phone);
        f.phoneConnect(address.addr);
        out << "spp phone link: ok" << std::endl;
    } else if (what == "server" && words >> channel) {
        f.phoneServer(address.addr, static_cast<U8>(channel), 0);
        out << "spp phone server: channel " << channel << std::endl;
    } else if (what == "open" && words >> channel) {
        out << "spp phone open: port " << f.phoneOpen(address.addr, static_cast<U8>(channel)) << std::endl;
    } else if (what == "send") {
        const std::string text = restOf(words);
        f.phoneSend(f.phoneLastPort(address.addr), reinterpret_cast<const U8*>(text.data()),
                    static_cast<U32>(text.size()));
        out << "spp phone send: " << text.size() << " bytes" << std::endl;
    } else if (what == "close") {
        f.phoneClose(f.phoneLastPort(address.addr));
        out << "spp phone close" << std::endl;
    } else if (what == "packets") {
        const U32 port = f.phoneLastPort(address.addr);
        std::vector<U16> lengths(f.sentPackets(port, nullptr, 0));
        f.sentPackets(port, lengths.data(), static_cast<U32>(lengths.size()));
        out << "spp phone packets:";
        for (U16 length : lengths) {
            out << ' ' << length;
        }
        out << " received " << f.phoneReceived(port, nullptr, 0) << std::endl;
    } else {
        out << "spp phone: link <addr>, server|open <addr> <channel>, send <addr> <text>, close|packets <addr>"
            << std::endl;
    }
}

} // namespace

bool bindAll(void* library)
{
    return bindSymbolsOrReport(library, {{f.defaults, "QUENTA_GetDefaultServiceSettings"},
                                         {f.connect, "QJSPP_ServiceConnect"},
                                         {f.disconnect, "QJSPP_ServiceDisconnect"},
                                         {f.send, "QUENTA_ServiceDataSend"},
                                         {f.release, "QUENTA_ServiceDataRelease"},
                                         {f.phoneServer, "STACKKIT_RfSetPhoneServer"},
                                         {f.phoneOpen, "STACKKIT_RfPhoneOpen"},
                                         {f.phoneLastPort, "STACKKIT_RfPhoneLastPort"},
                                         {f.phoneSend, "STACKKIT_RfPhoneSend"},
                                         {f.phoneClose, "STACKKIT_RfPhoneClose"},
                                         {f.phoneReceived, "STACKKIT_RfPhoneReceived"},
                                         {f.sentPackets, "STACKKIT_RfSentPackets"},
                                         {f.defaultPhone, "STACKKIT_DefaultPhone"},
                                         {f.addPhone, "STACKKIT_AddPhone"},
                                         {f.phoneConnect, "STACKKIT_PhoneConnect"}});
}

void defaults(void* settings)
{
    f.defaults(settings, QUENTA_SERVICE_SERIAL_PORT);
}

void run(std::istringstream& words, std::ostream& out)
{
    std::string command;
    words >> command;
    if (command == "phone") {
        phoneCommand(words, out);
        return;
    }
    unsigned id = 0;
    if (!(words >> id)) {
        out << "spp: " << kSerialPortCommandHelp << std::endl;
        return;
    }
    if (command == "connect") {
        bdAddr address{};
        if (!readAddress(words, address, out, "spp connect", kDeviceAddressUsage)) {
            return;
        }
        const unsigned channel = readNumber(words);
        const uint8_t given = static_cast<uint8_t>(channel);
        replyNamed(out, "spp " + command, f.connect(portId(id), &address, channel != 0 ? &given : nullptr));
    } else if (command == "disconnect") {
        replyNamed(out, "spp " + command, f.disconnect(portId(id)));
    } else if (command == "send" || command == "sendbytes") {
        std::string text = restOf(words);
        if (command == "sendbytes") {
            // A buffer of `count` bytes 0, 1, 2, ... (mod 256).
            const unsigned long count = std::stoul(text.empty() ? "0" : text);
            text.clear();
            for (unsigned long i = 0; i < count && i < 65535; ++i) {
                text.push_back(static_cast<char>(i));
            }
        }
        auto buffer = std::make_unique<std::string>(std::move(text));
        void* data = buffer->data();
        const auto length = static_cast<uint16_t>(buffer->size());
        {
            std::lock_guard<std::mutex> lock(heldMutex);
            sending[data] = std::move(buffer);
        }
        const QJSTATUS_t status = f.send(portId(id), length, data);
        if (status != QJSTATUS_OK) {
            std::lock_guard<std::mutex> lock(heldMutex);
            sending.erase(data);
        }
        replyNamed(out, "spp " + command, status);
    } else if (command == "release") {
        releaseAll(id, out);
    } else {
        out << "spp: " << kSerialPortCommandHelp << std::endl;
    }
}

void describe(uint32_t event, void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    const auto* id = static_cast<const QUENTA_ServiceId*>(param);
    line << " id " << static_cast<unsigned>(id->id);
    switch (event) {
    case QUENTA_EVENT_SERVICE_CREATED:
        line << " context " << static_cast<const QJSPP_Created*>(param)->context;
        break;
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QJSPP_Disconnected*>(param);
        line << " status " << d->status << " link " << static_cast<unsigned>(d->linkReason) << " close "
             << d->closeReason;
        break;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* d = static_cast<const QJSPP_Data*>(param);
        line << " length " << d->length << " data " << std::string(reinterpret_cast<const char*>(d->data), d->length);
        std::lock_guard<std::mutex> lock(heldMutex);
        received[id->id].push_back(d->data);
        break;
    }
    case QUENTA_EVENT_SERVICE_DATA_SENT: {
        const auto* s = static_cast<const QJSPP_DataSent*>(param);
        line << " length " << s->length << " delivered " << s->delivered;
        std::lock_guard<std::mutex> lock(heldMutex);
        sending.erase(s->buffer);
        break;
    }
    default:
        break;
    }
}
} // namespace serialport

const char* const kSerialPortCommandHelp =
    "spp connect <id> <addr> [channel], spp disconnect <id>, spp send <id> <text>, spp sendbytes <id> <count>, "
    "spp release <id>, spp phone ...";

bool bindSerialPort(void* library)
{
    return serialport::bindAll(library);
}

void serialPortDefaults(void* settings)
{
    serialport::defaults(settings);
}

void runSerialPortCommand(std::istringstream& words, std::ostream& out)
{
    serialport::run(words, out);
}

void describeSerialPortEvent(uint32_t event, void* param, std::ostream& line)
{
    serialport::describe(event, param, line);
}

} // namespace quenta::host
