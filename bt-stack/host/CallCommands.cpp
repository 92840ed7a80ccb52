// quenta-host's call commands. "call" lines drive the call service through its QJCALL_ operations;
// "gateway" lines play the phone through the stack-kit stand-in's audio gateway, when the loaded
// library carries the stand-in (its STACKKIT_Ag names).

#include "bt-stack/host/CallCommands.h"

#include "bt-stack/host/CommandTable.h"

#include <stackkit/ag_control.h>

#include <vector>

namespace quenta::host {
namespace {

// Turns "call" lines into call service operations and "gateway" lines into actions of the scripted
// phone, and describes the call service's events. bindCallCommands() fills the shared table `fn`
// and has to run before any command. The service's functions are required, while the phone's are
// bound together or not at all, so runGateway() checks a single pointer before it uses any of
// them. Each command prints its result or its help at once; later changes are put into words by
// describeCallEvent().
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
    decltype(&STACKKIT_AgCallCount) agCalls = nullptr;
    decltype(&STACKKIT_AgAudioUp) agAudioUp = nullptr;
};

CallFunctions fn;

// Reads the service id that follows most operations. The callers narrow it to eight bits, so 257
// would address service 1.
unsigned channelOf(std::istringstream& words)
{
    return readNumber(words);
}

// A phone's classic address (type 0x20, as every address is read): the call service names the
// phone by it, and the manager finds the call on the phone's link by it, so the link is held
// while the call runs.
bool readRemote(std::istringstream& words, std::ostream& out, const char* what, bdAddr& remote)
{
    return readAddress(words, remote, out, what);
}

// The first word picks the operation and each branch reads its own arguments. An unknown or
// missing operation prints the help and still answers true, because the line did belong to "call".
bool runCall(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "init") {
        reply(out, "call init", fn.init(1023));
    } else if (op == "create") {
        // The defaults are filled in before the create call, which takes the settings as they
        // stand.
        QJCALL_ServiceSettings settings{};
        fn.defaults(&settings);
        // Starts at 255, which is what the line shows if the create call leaves the id alone.
        QUENTA_ServiceId id{255, 0};
        const QJSTATUS_t result = fn.create(&settings, &id, 0);
        out << "call create: " << result << " id " << static_cast<unsigned>(id.id) << std::endl;
    } else if (op == "delete") {
        reply(out, "call delete", fn.remove(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "connect") {
        // Read in a statement of its own, as in the other branches with several arguments: C++
        // does not fix the order in which call arguments are evaluated, so two reads inside one
        // call could swap the words.
        const unsigned id = channelOf(words);
        bdAddr remote{};
        if (readRemote(words, out, "call connect", remote)) {
            reply(out, "call connect", fn.connect(static_cast<uint8_t>(id), remote.addr));
        }
    } else if (op == "disconnect") {
        reply(out, "call disconnect", fn.disconnect(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "answer") {
        reply(out, "call answer", fn.answer(static_cast<uint8_t>(channelOf(words)), 0));
    } else if (op == "dial") {
        const unsigned id = channelOf(words);
        // Without a number the service is handed an empty string.
        std::string number;
        words >> number;
        reply(out, "call dial", fn.dial(static_cast<uint8_t>(id), number.c_str()));
    } else if (op == "hangup") {
        const unsigned id = channelOf(words);
        // The call id is optional; 255 is passed when the line has none.
        const unsigned callId = readNumber(words, 255);
        reply(out, "call hangup", fn.hangup(static_cast<uint8_t>(id), static_cast<uint8_t>(callId)));
    } else if (op == "reject") {
        reply(out, "call reject", fn.reject(static_cast<uint8_t>(channelOf(words))));
    } else if (op == "dtmf") {
        const unsigned id = channelOf(words);
        std::string digits;
        // The pause is optional and stays 0 when left out. It is narrowed to 16 bits, so 65535 is
        // the largest value that arrives unchanged.
        unsigned delay = 0;
        words >> digits >> delay;
        reply(out, "call dtmf", fn.dtmf(static_cast<uint8_t>(id), digits.c_str(), static_cast<uint16_t>(delay)));
    } else if (op == "audio") {
        const unsigned id = channelOf(words);
        std::string onOff;
        words >> onOff;
        reply(out, "call audio",
               onOff == "off" ? fn.audioDisconnect(static_cast<uint8_t>(id)) : fn.audioConnect(static_cast<uint8_t>(id)));
    } else if (op == "request") {
        const unsigned id = channelOf(words);
        unsigned type = 0;
        words >> type;
        reply(out, "call request", fn.request(static_cast<uint8_t>(id), type, nullptr));
    } else if (op == "list") {
        // Not initialised, so the entries are looked at only when the read succeeded. An entry of
        // 255 is an unused place and is not printed: 1, 2, 255, ... gives "1 2".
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
        // The fields are printed only after a successful read; otherwise the line ends after the
        // result code.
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
    // One pointer speaks for all the phone's functions, because bindAllOrNone() binds them as a
    // group.
    if (fn.agReceived == nullptr) {
        return replyNoScriptedPhone(out, "gateway");
    }
    std::string op;
    words >> op;
    if (op == "lines") {
        // The first call, without a buffer, asks for the length; one more byte holds the
        // terminator, so 40 characters get a buffer of 41. The vector starts zeroed, which keeps
        // even an empty text printable.
        std::vector<char> text(fn.agReceived(nullptr, 0) + 1u);
        fn.agReceived(text.data(), static_cast<U32>(text.size()));
        out << text.data() << "gateway lines: end" << std::endl;
    } else if (op == "connect") {
        bdAddr remote{};
        if (readRemote(words, out, "gateway connect", remote)) {
            fn.agConnect(remote.addr);
            // Like the other "ok" lines of the gateway, this reports that the phone was told to
            // act, not that the action succeeded.
            out << "gateway connect: ok" << std::endl;
        }
    } else if (op == "incoming") {
        std::string number;
        // Used when the line gives no type.
        unsigned type = 129;
        words >> number >> type;
        fn.agIncoming(number.c_str(), static_cast<U8>(type));
        out << "gateway incoming: ok" << std::endl;
    } else if (op == "hangup") {
        // Without an index, call 1 is hung up.
        fn.agHangup(static_cast<U8>(readNumber(words, 1)));
        out << "gateway hangup: ok" << std::endl;
    } else if (op == "audio") {
        fn.agAudio();
        out << "gateway audio: ok" << std::endl;
    } else if (op == "state") {
        // The phone's side of a call: its calls, and whether the call's audio link is up (with
        // the codec it runs: 1 CVSD, 2 mSBC).
        U16 codec = 0;
        // The codec counts only while the audio link is up; otherwise the line shows 0, whatever
        // the call left in the variable.
        const bool up = fn.agAudioUp(&codec) != FALSE;
        out << "gateway state: calls " << static_cast<unsigned>(fn.agCalls()) << " audio " << (up ? 1 : 0)
            << " codec " << (up ? codec : 0) << std::endl;
    } else {
        out << callCommandsHelp() << std::endl;
    }
    return true;
}

} // namespace

// The answer depends on the call service's names alone. The phone's group is tried afterwards and
// its absence is not reported here; it shows when a "gateway" line is run.
bool bindCallCommands(void* library, std::string* missing)
{
    const bool bound = bindSymbols(library,
                                   {{fn.init, "QJCALL_Init"},
                                    {fn.defaults, "QJCALL_GetDefaultServiceSettings"},
                                    {fn.create, "QJCALL_ServiceCreate"},
                                    {fn.remove, "QJCALL_ServiceDelete"},
                                    {fn.connect, "QJCALL_ServiceConnect"},
                                    {fn.disconnect, "QJCALL_ServiceDisconnect"},
                                    {fn.answer, "QJCALL_Answer"},
                                    {fn.dial, "QJCALL_DialNumber"},
                                    {fn.hangup, "QJCALL_Hangup"},
                                    {fn.reject, "QJCALL_Reject"},
                                    {fn.dtmf, "QJCALL_Dtmf"},
                                    {fn.audioConnect, "QJCALL_AudioConnect"},
                                    {fn.audioDisconnect, "QJCALL_AudioDisconnect"},
                                    {fn.request, "QJCALL_CallRequest"},
                                    {fn.readList, "QJCALL_ReadCallList"},
                                    {fn.readInfo, "QJCALL_ReadCallInfo"}},
                                   missing);
    // The phone is there only on the stand-in; without it the call commands still work.
    bindAllOrNone(library, {{fn.agReceived, "STACKKIT_AgReceived"},
                            {fn.agConnect, "STACKKIT_AgConnect"},
                            {fn.agIncoming, "STACKKIT_AgIncomingCall"},
                            {fn.agHangup, "STACKKIT_AgRemoteHangup"},
                            {fn.agAudio, "STACKKIT_AgRequestAudio"},
                            {fn.agCalls, "STACKKIT_AgCallCount"},
                            {fn.agAudioUp, "STACKKIT_AgAudioUp"}});
    return bound;
}

bool runCallCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"call", runCall}, {"gateway", runGateway}}, command, words, out);
}

// Appends the details of one event to its line, and nothing when there is no parameter. The event
// number alone decides which type `param` is read as, so each case has to match what the service
// passes for that event.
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
    // Every other event is read as carrying a QUENTA_ServiceId; an event with a different
    // parameter needs a case of its own. The cast makes the id print as a number even if the field
    // is a character-sized type.
    default:
        line << " id " << static_cast<unsigned>(static_cast<const QUENTA_ServiceId*>(param)->id);
        break;
    }
}

// Also printed for an unknown "call" or "gateway" operation, so a new branch in runCall() or
// runGateway() belongs in this text as well.
const char* callCommandsHelp()
{
    return "call commands: call init | create | connect <id> <address> | disconnect <id> | delete <id> | "
           "answer <id> | dial <id> <number> | hangup <id> [call id] | reject <id> | dtmf <id> <digits> [pause ms] | "
           "audio <id> [off] | request <id> <type> | list <id> | info <id> <call id>; "
           "gateway lines | connect <address> | incoming <number> [type] | hangup <index> | audio | state";
}

} // namespace quenta::host
