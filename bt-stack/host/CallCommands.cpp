// quenta-host's call commands. "call" lines drive the call service through its QJCALL_ operations;
// "gateway" lines play the phone through the stack-kit stand-in's audio gateway, when the loaded
// library carries the stand-in (its STACKKIT_Ag names).

#include "bt-stack/host/CallCommands.h"

#include <stackkit/ag_control.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace quenta::host {
namespace {

struct CallFunctions {
    decltype(&QJCALL_Init) init = nullptr;
    decltype(&QJCALL_GetDefaultServiceSettings) defaults = nullptr;
    decltype(&QJCALL_ServiceCreate) create = nullptr;
    decltype(&QJCALL_ServiceDelete) remove = nullptr;
    decltype(&QJCALL_ServiceConnect) connect = nullptr;
    decltype(&QJCALL_ServiceDisconnect) disconnect = nullptr;
    decltype(&QJCALL_Answer) answer = nullptr;
    decltype(&QJCALL_DialNumber) dial = nullptr;
    decltype(&QJCALL_Hangup) hangup = nullptr;
    decltype(&QJCALL_Reject) reject = nullptr;
    decltype(&QJCALL_Dtmf) dtmf = nullptr;
    decltype(&QJCALL_AudioConnect) audioConnect = nullptr;
    decltype(&QJCALL_AudioDisconnect) audioDisconnect = nullptr;
    decltype(&QJCALL_CallRequest) request = nullptr;
    decltype(&QJCALL_ReadCallList) readList = nullptr;
    decltype(&QJCALL_ReadCallInfo) readInfo = nullptr;
    // The scripted phone; none when the library runs on another stack kit.
    decltype(&STACKKIT_AgReceived) agReceived = nullptr;
    decltype(&STACKKIT_AgConnect) agConnect = nullptr;
    decltype(&STACKKIT_AgIncomingCall) agIncoming = nullptr;
    decltype(&STACKKIT_AgRemoteHangup) agHangup = nullptr;
    decltype(&STACKKIT_AgRequestAudio) agAudio = nullptr;
};

CallFunctions fn;

template <typename Function>
bool bind(void* library, Function& function, const char* name, std::string* missing)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && missing != nullptr && missing->empty()) {
        *missing = name;
    }
    return function != nullptr;
}

// A Bluetooth address written "11:22:33:44:55:66", most significant byte first.
bool parseAddress(const std::string& text, uint8_t out[7])
{
    unsigned b[6];
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        out[5 - i] = static_cast<uint8_t>(b[i]);
    }
    out[6] = 0;
    return true;
}

unsigned channelOf(std::istringstream& words)
{
    unsigned id = 0;
    words >> id;
    return id;
}

void status(std::ostream& out, const char* what, QJSTATUS_t result)
{
    out << what << ": " << result << std::endl;
}

bool runCall(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "init") {
        status(out, "call init", fn.init(1023));
    } else if (op == "create") {
        QJCALL_ServiceSettings settings{};
        fn.defaults(&settings);
        QUENTA_ServiceId id{255, 0};
        const QJSTATUS_t result = fn.create(&settings, &id, 0);
        out << "call create: " << result << " id " << static_cast<unsigned>(id.id) << std::endl;
    } else if (op == "delete") {
        status(out, "call delete", fn.remove(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "connect") {
        const unsigned id = channelOf(words);
        std::string address;
        words >> address;
        uint8_t remote[7];
        if (!parseAddress(address, remote)) {
            out << "call connect: address as 11:22:33:44:55:66" << std::endl;
            return true;
        }
        status(out, "call connect", fn.connect(static_cast<uint8_t>(id), remote));
    } else if (op == "disconnect") {
        status(out, "call disconnect", fn.disconnect(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "answer") {
        status(out, "call answer", fn.answer(static_cast<uint8_t>(channelOf(words)), 0));
    } else if (op == "dial") {
        const unsigned id = channelOf(words);
        std::string number;
        words >> number;
        status(out, "call dial", fn.dial(static_cast<uint8_t>(id), number.c_str()));
    } else if (op == "hangup") {
        const unsigned id = channelOf(words);
        unsigned callId = 255;
        words >> callId;
        status(out, "call hangup", fn.hangup(static_cast<uint8_t>(id), static_cast<uint8_t>(callId)));
    } else if (op == "reject") {
        status(out, "call reject", fn.reject(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "dtmf") {
        const unsigned id = channelOf(words);
        std::string digits;
        unsigned delay = 0;
        words >> digits >> delay;
        status(out, "call dtmf", fn.dtmf(static_cast<uint8_t>(id), digits.c_str(), static_cast<uint16_t>(delay)));
    } else if (op == "audio") {
        const unsigned id = channelOf(words);
        std::string onOff;
        words >> onOff;
        status(out, "call audio",
               onOff == "off" ? fn.audioDisconnect(static_cast<uint8_t>(id)) : fn.audioConnect(static_cast<uint8_t>(id)));
    } else if (op == "request") {
        const unsigned id = channelOf(words);
        unsigned type = 0;
        words >> type;
        status(out, "call request", fn.request(static_cast<uint8_t>(id), type, nullptr));
    } else if (op == "list") {
        uint8_t list[8];
        const QJSTATUS_t result = fn.readList(static_cast<uint8_t>(channelOf(words)), list);
        out << "call list: " << result;
        for (uint8_t entry : list) {
            if (result == QJSTATUS_OK && entry != 255) {
                out << " " << static_cast<unsigned>(entry);
            }
        }
        out << std::endl;
    } else if (op == "info") {
        const unsigned id = channelOf(words);
        unsigned callId = 0;
        words >> callId;
        QJCALL_CallInfo info{};
        const QJSTATUS_t result = fn.readInfo(static_cast<uint8_t>(id), static_cast<uint8_t>(callId), &info);
        out << "call info: " << result;
        if (result == QJSTATUS_OK) {
            out << " id " << info.callId << " state " << info.lineState << " number " << info.number << " direction "
                << info.direction;
        }
        out << std::endl;
    } else {
        out << callCommandsHelp() << std::endl;
    }
    return true;
}

bool runGateway(std::istringstream& words, std::ostream& out)
{
    if (fn.agReceived == nullptr) {
        out << "gateway: the library has no scripted phone" << std::endl;
        return true;
    }
    std::string op;
    words >> op;
    if (op == "lines") {
        std::vector<char> text(fn.agReceived(nullptr, 0) + 1u);
        fn.agReceived(text.data(), static_cast<U32>(text.size()));
        out << text.data() << "gateway lines: end" << std::endl;
    } else if (op == "connect") {
        std::string address;
        words >> address;
        uint8_t remote[7];
        if (!parseAddress(address, remote)) {
            out << "gateway connect: address as 11:22:33:44:55:66" << std::endl;
            return true;
        }
        fn.agConnect(remote);
        out << "gateway connect: ok" << std::endl;
    } else if (op == "incoming") {
        std::string number;
        unsigned type = 129;
        words >> number >> type;
        fn.agIncoming(number.c_str(), static_cast<U8>(type));
        out << "gateway incoming: ok" << std::endl;
    } else if (op == "hangup") {
        unsigned index = 1;
        words >> index;
        fn.agHangup(static_cast<U8>(index));
        out << "gateway hangup: ok" << std::endl;
    } else if (op == "audio") {
        fn.agAudio();
        out << "gateway audio: ok" << std::endl;
    } else {
        out << callCommandsHelp() << std::endl;
    }
    return true;
}

} // namespace

bool bindCallCommands(void* library, std::string* missing)
{
    const bool bound =
        bind(library, fn.init, "QJCALL_Init", missing) && bind(library, fn.defaults, "QJCALL_GetDefaultServiceSettings", missing) &&
        bind(library, fn.create, "QJCALL_ServiceCreate", missing) && bind(library, fn.remove, "QJCALL_ServiceDelete", missing) &&
        bind(library, fn.connect, "QJCALL_ServiceConnect", missing) &&
        bind(library, fn.disconnect, "QJCALL_ServiceDisconnect", missing) && bind(library, fn.answer, "QJCALL_Answer", missing) &&
        bind(library, fn.dial, "QJCALL_DialNumber", missing) && bind(library, fn.hangup, "QJCALL_Hangup", missing) &&
        bind(library, fn.reject, "QJCALL_Reject", missing) && bind(library, fn.dtmf, "QJCALL_Dtmf", missing) &&
        bind(library, fn.audioConnect, "QJCALL_AudioConnect", missing) &&
        bind(library, fn.audioDisconnect, "QJCALL_AudioDisconnect", missing) &&
        bind(library, fn.request, "QJCALL_CallRequest", missing) && bind(library, fn.readList, "QJCALL_ReadCallList", missing) &&
        bind(library, fn.readInfo, "QJCALL_ReadCallInfo", missing);
    // The phone is there only on the stand-in; without it the call commands still work.
    std::string none;
    bind(library, fn.agReceived, "STACKKIT_AgReceived", &none);
    bind(library, fn.agConnect, "STACKKIT_AgConnect", &none);
    bind(library, fn.agIncoming, "STACKKIT_AgIncomingCall", &none);
    bind(library, fn.agHangup, "STACKKIT_AgRemoteHangup", &none);
    bind(library, fn.agAudio, "STACKKIT_AgRequestAudio", &none);
    if (fn.agConnect == nullptr || fn.agIncoming == nullptr || fn.agHangup == nullptr || fn.agAudio == nullptr) {
        fn.agReceived = nullptr;
    }
    return bound;
}

bool runCallCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "call") {
        return runCall(words, out);
    }
    if (command == "gateway") {
        return runGateway(words, out);
    }
    return false;
}

void describeCallEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_SERVICE_UPDATED: {
        const auto* u = static_cast<const QUENTA_IdUpdate_t*>(param);
        line << " update " << u->updateType << " value " << u->value << " state " << u->callState << " calls "
             << static_cast<unsigned>(u->numberOfCalls);
        break;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QJCALL_DisconnectInfo*>(param);
        line << " reason " << d->reason << " kit reason " << d->discReason;
        break;
    }
    case QUENTA_EVENT_SERVICE_CREATED:
        line << " id " << static_cast<const QJCALL_Created*>(param)->id;
        break;
    default:
        line << " id " << static_cast<unsigned>(static_cast<const QUENTA_ServiceId*>(param)->id);
        break;
    }
}

const char* callCommandsHelp()
{
    return "call commands: call init | create | connect <id> <address> | disconnect <id> | delete <id> | "
           "answer <id> | dial <id> <number> | hangup <id> [call id] | reject <id> | dtmf <id> <digits> [pause ms] | "
           "audio <id> [off] | request <id> <type> | list <id> | info <id> <call id>; "
           "gateway lines | connect <address> | incoming <number> [type] | hangup <index> | audio";
}

} // namespace quenta::host
