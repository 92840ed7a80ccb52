// quenta-host's commands for remote devices and simulated phones. Addresses are written
// AA:BB:CC:DD:EE:FF, most significant byte first, and are BR/EDR addresses. The last pairing
// request of each device is kept, so that "accept" and "refuse" answer it with its method.

#include "remote_commands.h"

#include "device_storage.h"

#include <stackkit/phones.h>
#include <stackkit/sco.h>
#include <stackkit/sco_control.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjdb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace quenta::host {
namespace {

struct Functions {
    decltype(&QUENTA_InquiryStart) inquiryStart = nullptr;
    decltype(&QUENTA_InquiryStop) inquiryStop = nullptr;
    decltype(&QUENTA_Authenticate) authenticate = nullptr;
    decltype(&QUENTA_ForceDisconnectAcl) forceDisconnect = nullptr;
    decltype(&QUENTA_DeleteDevice) deleteDevice = nullptr;
    decltype(&QUENTA_GetRSSI) rssi = nullptr;
    decltype(&QUENTA_GetTxPower) txPower = nullptr;
    decltype(&QUENTA_GetLinkQuality) linkQuality = nullptr;
    decltype(&QUENTA_SecurityEx) securityEx = nullptr;
    decltype(&QUENTA_DataRelease) dataRelease = nullptr;
    decltype(&QJDB_Register) dbRegister = nullptr;
    decltype(&STACKKIT_DefaultPhone) defaultPhone = nullptr;
    decltype(&STACKKIT_AddPhone) addPhone = nullptr;
    decltype(&STACKKIT_PhoneConnect) phoneConnect = nullptr;
    decltype(&STACKKIT_PhonePair) phonePair = nullptr;
    decltype(&STACKKIT_PhoneDrop) phoneDrop = nullptr;
    decltype(&STACKKIT_PhoneSniff) phoneSniff = nullptr;
    decltype(&STACKKIT_PhoneUserAnswer) phoneAnswer = nullptr;
    decltype(&STACKKIT_PhoneForgetKey) phoneForget = nullptr;
    decltype(&STACKKIT_PhoneSetKey) phoneSetKey = nullptr;
    decltype(&STACKKIT_PhoneScoConnect) phoneSco = nullptr;
    decltype(&STACKKIT_PhoneScoDisconnect) phoneScoDrop = nullptr;
};

Functions f;
// Guards the pairing requests and the scripted phones; taken by the library's event thread and the command
// thread.
std::mutex requestsMutex;
std::map<std::string, QUENTA_Authenticate_t> requests;
// The links up, as their events tell: what quit ends.
std::map<std::string, bdAddr> links;
std::map<std::string, STACKKIT_Phone> phones;
// The reply to a word that is not an address.
constexpr const char* kUsage = "give an address AA:BB:CC:DD:EE:FF";

void answerRequest(const bdAddr& address, bool accept, const std::string& value, std::ostream& out)
{
    QUENTA_Authenticate_t reply{};
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        const auto found = requests.find(formatAddress(address));
        if (found == requests.end()) {
            out << (accept ? "accept" : "refuse") << ": no pairing request of " << formatAddress(address) << std::endl;
            return;
        }
        reply = found->second;
    }
    reply.accept = accept ? TRUE : FALSE;
    if (!value.empty()) {
        std::snprintf(reply.pinPass, sizeof reply.pinPass, "%s", value.c_str());
    }
    replyNamed(out, accept ? "accept" : "refuse", f.authenticate(&reply));
}

bool readKey(const std::string& digits, U8 (&linkKey)[16])
{
    if (digits.size() != 2 * sizeof linkKey ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return false;
    }
    for (size_t i = 0; i < sizeof linkKey; ++i) {
        linkKey[i] = static_cast<U8>(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
    }
    return true;
}

bool phoneCommand(std::istringstream& words, std::ostream& out)
{
    std::string action;
    words >> action;
    bdAddr address{};
    if (!readAddress(words, address, out, "phone " + action, kUsage)) {
        return true;
    }
    const std::string key = formatAddress(address);
    if (action == "add") {
        STACKKIT_Phone phone{};
        f.defaultPhone(&phone, address.addr);
        std::string name;
        std::getline(words >> std::ws, name);
        if (!name.empty()) {
            std::snprintf(phone.name, sizeof phone.name, "%s", name.c_str());
        }
        phones[key] = phone;
        f.addPhone(&phone);
    } else if (action == "set") {
        auto found = phones.find(key);
        if (found == phones.end()) {
            out << "phone set: add the phone first" << std::endl;
            return true;
        }
        std::string field;
        std::string value;
        words >> field >> value;
        STACKKIT_Phone& phone = found->second;
        const unsigned long number = std::strtoul(value.c_str(), nullptr, 0);
        if (field == "io") {
            phone.ioCapability = static_cast<U8>(number);
        } else if (field == "user") {
            phone.user = value == "refuse" ? STACKKIT_USER_REFUSE : value == "silent" ? STACKKIT_USER_SILENT
                                                                                       : STACKKIT_USER_ACCEPT;
        } else if (field == "pin") {
            phone.simplePairing = FALSE;
            std::snprintf(phone.pin, sizeof phone.pin, "%s", value.c_str());
        } else if (field == "passkey") {
            phone.passKey = static_cast<U32>(number);
        } else if (field == "delay") {
            phone.userDelayMs = static_cast<U32>(number);
        } else if (field == "refuse") {
            phone.connectAnswer = static_cast<U8>(number);
        } else if (field == "range") {
            phone.inRange = number != 0 ? TRUE : FALSE;
        } else {
            out << "phone set: io, user, pin, passkey, delay, refuse or range" << std::endl;
            return true;
        }
        f.addPhone(&phone);
    } else if (action == "connect") {
        f.phoneConnect(address.addr);
    } else if (action == "pair") {
        f.phonePair(address.addr);
    } else if (action == "drop") {
        unsigned reason = 0x13;
        words >> std::hex >> reason;
        f.phoneDrop(address.addr, static_cast<U8>(reason));
    } else if (action == "sniff") {
        unsigned interval = 0;
        words >> interval;
        f.phoneSniff(address.addr, static_cast<U16>(interval));
    } else if (action == "sco") {
        f.phoneSco(address.addr);
    } else if (action == "scodrop") {
        unsigned reason = 0x13;
        words >> std::hex >> reason;
        f.phoneScoDrop(address.addr, static_cast<U8>(reason));
    } else if (action == "answer") {
        std::string yes;
        words >> yes;
        f.phoneAnswer(address.addr, yes == "yes" ? TRUE : FALSE);
    } else if (action == "forget") {
        f.phoneForget(address.addr);
    } else if (action == "key") {
        // The key a phone kept from a pairing before the host's restart: 32 hex digits, its bytes
        // in the order of the core record.
        std::string digits;
        words >> digits;
        U8 linkKey[16]{};
        if (!readKey(digits, linkKey)) {
            out << "phone key: 32 hex digits" << std::endl;
            return true;
        }
        f.phoneSetKey(address.addr, linkKey);
    } else {
        out << "phone: add, set, connect, pair, drop, sniff, sco, scodrop, answer, forget or key" << std::endl;
        return true;
    }
    out << "phone " << action << ": done" << std::endl;
    return true;
}

} // namespace

const char* const kRemoteCommandHelp =
    "inquiry <seconds>, stop, pair <addr>, accept <addr> [pin or passkey], refuse <addr>, "
    "disconnect <addr>, delete <addr>, rssi <addr>, txpower <addr>, quality <addr>, "
    "security <option> <0|1>, phone add|set|connect|pair|drop|sniff|sco|scodrop|answer|forget|key <addr> ...";

bool bindRemote(void* library)
{
    return bindSymbolsOrReport(library, {{f.inquiryStart, "QUENTA_InquiryStart"},
                                         {f.inquiryStop, "QUENTA_InquiryStop"},
                                         {f.authenticate, "QUENTA_Authenticate"},
                                         {f.forceDisconnect, "QUENTA_ForceDisconnectAcl"},
                                         {f.deleteDevice, "QUENTA_DeleteDevice"},
                                         {f.rssi, "QUENTA_GetRSSI"},
                                         {f.txPower, "QUENTA_GetTxPower"},
                                         {f.linkQuality, "QUENTA_GetLinkQuality"},
                                         {f.securityEx, "QUENTA_SecurityEx"},
                                         {f.dataRelease, "QUENTA_DataRelease"},
                                         {f.dbRegister, "QJDB_Register"},
                                         {f.defaultPhone, "STACKKIT_DefaultPhone"},
                                         {f.addPhone, "STACKKIT_AddPhone"},
                                         {f.phoneConnect, "STACKKIT_PhoneConnect"},
                                         {f.phonePair, "STACKKIT_PhonePair"},
                                         {f.phoneDrop, "STACKKIT_PhoneDrop"},
                                         {f.phoneSniff, "STACKKIT_PhoneSniff"},
                                         {f.phoneAnswer, "STACKKIT_PhoneUserAnswer"},
                                         {f.phoneForget, "STACKKIT_PhoneForgetKey"},
                                         {f.phoneSetKey, "STACKKIT_PhoneSetKey"},
                                         {f.phoneSco, "STACKKIT_PhoneScoConnect"},
                                         {f.phoneScoDrop, "STACKKIT_PhoneScoDisconnect"}});
}

bool useDeviceStorage(const std::string& directory)
{
    if (!openDeviceStorage(directory)) {
        return false;
    }
    f.dbRegister(readRecord, writeRecord, enumerateRecords, FALSE);
    return true;
}

size_t endRemoteActivity()
{
    std::vector<QUENTA_Authenticate_t> waiting;
    std::vector<bdAddr> up;
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        for (const auto& request : requests) {
            waiting.push_back(request.second);
        }
        for (const auto& link : links) {
            up.push_back(link.second);
        }
    }
    f.inquiryStop();
    for (QUENTA_Authenticate_t& reply : waiting) {
        reply.accept = FALSE;
        f.authenticate(&reply);
    }
    for (bdAddr& address : up) {
        f.forceDisconnect(&address);
    }
    return up.size();
}

bool runRemoteCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    bdAddr address{};
    if (command == "inquiry") {
        unsigned seconds = 5;
        words >> seconds;
        QUENTA_InquiryExtSetting_t ext{};
        ext.stateEvents = TRUE;
        // Names are read after an inquiry that takes the first half of the time.
        const uint8_t total = static_cast<uint8_t>(seconds);
        const uint8_t inquiry = static_cast<uint8_t>(seconds > 4 ? (seconds + 1) / 2 : 2);
        replyNamed(out, command, f.inquiryStart(total, TRUE, 10, inquiry, FALSE, -10, 10, &ext));
    } else if (command == "stop") {
        replyNamed(out, command, f.inquiryStop());
    } else if (command == "pair") {
        if (readAddress(words, address, out, command, kUsage)) {
            QUENTA_Authenticate_t start{};
            start.device = address;
            start.method = QUENTA_PAIRING_START;
            start.accept = TRUE;
            replyNamed(out, command, f.authenticate(&start));
        }
    } else if (command == "accept" || command == "refuse") {
        if (readAddress(words, address, out, command, kUsage)) {
            std::string value;
            words >> value;
            answerRequest(address, command == "accept", value, out);
        }
    } else if (command == "disconnect") {
        if (readAddress(words, address, out, command, kUsage)) {
            replyNamed(out, command, f.forceDisconnect(&address));
        }
    } else if (command == "delete") {
        if (readAddress(words, address, out, command, kUsage)) {
            replyNamed(out, command, f.deleteDevice(&address));
        }
    } else if (command == "rssi" || command == "txpower" || command == "quality") {
        if (readAddress(words, address, out, command, kUsage)) {
            const auto query = command == "rssi" ? f.rssi : command == "txpower" ? f.txPower : f.linkQuality;
            replyNamed(out, command, query(&address));
        }
    } else if (command == "security") {
        unsigned option = 0;
        unsigned value = 0;
        words >> option >> value;
        const Boolean flag = value != 0 ? TRUE : FALSE;
        replyNamed(out, command, f.securityEx(option, &flag));
    } else if (command == "phone") {
        return phoneCommand(words, out);
    } else {
        return false;
    }
    return true;
}

void describeRemoteEvent(uint32_t event, void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_CONNECTED:
    case QUENTA_EVENT_LINK_KEY_INVALID: {
        const bdAddr& device = *static_cast<const bdAddr*>(param);
        if (event == QUENTA_EVENT_CONNECTED) {
            std::lock_guard<std::mutex> lock(requestsMutex);
            links[formatAddress(device)] = device;
        }
        line << " addr " << formatAddress(device);
        break;
    }
    case QUENTA_EVENT_AUDIO_CONNECTED:
    case QUENTA_EVENT_AUDIO_DISCONNECTED: {
        // An audio link of no service: the controller test mode's.
        bdAddr device{};
        std::memcpy(device.addr, static_cast<const QJCALL_ServiceDevice*>(param)->address, 6);
        line << " addr " << formatAddress(device);
        break;
    }
    case QUENTA_EVENT_DISCONNECTED: {
        const auto* record = static_cast<const QUENTA_Disconnected_t*>(param);
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            links.erase(formatAddress(record->addr));
        }
        char reason[8];
        std::snprintf(reason, sizeof reason, "0x%02x", record->reason);
        line << " addr " << formatAddress(record->addr) << " reason " << reason;
        break;
    }
    case QUENTA_EVENT_INQUIRY_STATE:
        line << " state " << *static_cast<const uint16_t*>(param);
        break;
    case QUENTA_EVENT_INQUIRY_ADDRESS: {
        const auto* record = static_cast<const QUENTA_InquiryAddress_t*>(param);
        line << " number " << record->number << " addr " << formatAddress(record->addr) << " rssi "
             << static_cast<int>(record->rssi);
        break;
    }
    case QUENTA_EVENT_INQUIRY_RESULT: {
        const auto* record = static_cast<const QUENTA_InquiryResult_t*>(param);
        line << " number " << record->number << " addr " << formatAddress(record->addr) << " name " << record->name;
        break;
    }
    case QUENTA_EVENT_INQUIRY_COMPLETE: {
        const auto* record = static_cast<const QUENTA_InquiryComplete_t*>(param);
        line << " status " << record->status << " found " << static_cast<unsigned>(record->numFound) << " named "
             << static_cast<unsigned>(record->numNames);
        break;
    }
    case QUENTA_EVENT_PAIRING_REQUEST: {
        auto* record = static_cast<QUENTA_PairingRequest_t*>(param);
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            requests[formatAddress(record->request.device)] = record->request;
        }
        line << " addr " << formatAddress(record->request.device) << " method " << record->request.method;
        // The value to compare or to type on the phone is shown, as a head unit's screen would.
        if (record->request.method >= QUENTA_PAIRING_NUMERIC_COMPARISON) {
            line << " value " << record->request.pinPass;
        }
        line << " name " << (record->name != nullptr ? record->name : "");
        f.dataRelease(record->name);
        break;
    }
    case QUENTA_EVENT_PAIRING_COMPLETE: {
        auto* record = static_cast<QUENTA_PairingComplete_t*>(param);
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            requests.erase(formatAddress(record->addr));
        }
        line << " addr " << formatAddress(record->addr) << " method " << record->method << " result " << record->result;
        if (record->name != nullptr) {
            line << " name " << record->name;
            f.dataRelease(record->name);
        }
        break;
    }
    case QUENTA_EVENT_RSSI:
    case QUENTA_EVENT_TX_POWER:
    case QUENTA_EVENT_LINK_QUALITY: {
        const auto* record = static_cast<const QUENTA_LinkValue_t*>(param);
        const int value = event == QUENTA_EVENT_LINK_QUALITY ? record->value : static_cast<int8_t>(record->value);
        line << " addr " << formatAddress(record->addr) << " value " << value;
        break;
    }
    case QUENTA_EVENT_ENCRYPTION_CHANGED: {
        const auto* record = static_cast<const QUENTA_EncryptionChanged_t*>(param);
        line << " addr " << formatAddress(record->addr) << " encrypted " << record->encrypted;
        break;
    }
    default:
        break;
    }
}

} // namespace quenta::host
