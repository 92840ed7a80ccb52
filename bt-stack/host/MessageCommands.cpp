// quenta-host's message commands. "msg" lines drive the message service through its QJMSG_
// operations; "mapphone" lines play the phone's MAS instances and MNS client through the stack-kit
// stand-in, when the loaded library carries it (its STACKKIT_Map names).

#include "bt-stack/host/MessageCommands.h"
#include "bt-stack/host/CommandTable.h"

#include <stackkit/map_control.h>

#include <quenta/qjmessmgr.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace quenta::host
{
// Named, as the host is compiled in one unit with the call commands' helpers.
namespace msgcmd
{

struct MessageFunctions {
    decltype(&QJMSG_GetDefaultServiceSettings) defaults = nullptr;
    decltype(&QJMSG_ServiceCreate) create = nullptr;
    decltype(&QJMSG_ServiceDelete) remove = nullptr;
    decltype(&QJMSG_ServiceConnect) connect = nullptr;
    decltype(&QJMSG_ServiceDisconnect) disconnect = nullptr;
    decltype(&QJMSG_MessageGetFolders) folders = nullptr;
    decltype(&QJMSG_MessageSetFolder) setFolder = nullptr;
    decltype(&QJMSG_GetList) list = nullptr;
    decltype(&QJMSG_Get) get = nullptr;
    decltype(&QJMSG_DataRelease) release = nullptr;
    // The scripted phone; none when the library runs on another stack kit.
    decltype(&STACKKIT_MapAddInstance) addInstance = nullptr;
    decltype(&STACKKIT_MapSetObject) setObject = nullptr;
    decltype(&STACKKIT_MapSetChunkSize) chunkSize = nullptr;
    decltype(&STACKKIT_MapSendReport) sendReport = nullptr;
};

MessageFunctions fn;

// Where the data of each channel's request goes: channel and function id to a file.
std::mutex filesMutex;
std::map<std::pair<uint8_t, uint32_t>, std::string> files;

QUENTA_ServiceId idOf(std::istringstream& words)
{
    return QUENTA_ServiceId{static_cast<uint8_t>(readNumber(words)), QUENTA_SERVICE_MESSAGE};
}

uint8_t instanceOf(std::istringstream& words)
{
    return static_cast<uint8_t>(readNumber(words));
}

// The request's data goes to `file`, which starts empty.
void writeTo(QUENTA_ServiceId id, uint32_t fid, const std::string& file)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    std::lock_guard<std::mutex> lock(filesMutex);
    files[{id.id, fid}] = file;
}

std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool runMsg(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "create") {
        QJMSG_ServiceSettings settings{};
        fn.defaults(&settings);
        QUENTA_ServiceId id{255, 0};
        const QJSTATUS_t result = fn.create(&settings, &id, 0);
        out << "msg create: " << result << " id " << static_cast<unsigned>(id.id) << std::endl;
    } else if (op == "delete") {
        reply(out, "msg delete", fn.remove(idOf(words)));
    } else if (op == "connect") {
        const QUENTA_ServiceId id = idOf(words);
        bdAddr remote{};
        if (readAddress(words, remote, out, "msg connect")) {
            reply(out, "msg connect", fn.connect(id, remote.addr));
        }
    } else if (op == "disconnect") {
        reply(out, "msg disconnect", fn.disconnect(idOf(words)));
    } else if (op == "folders") {
        const QUENTA_ServiceId id = idOf(words);
        const uint8_t instance = instanceOf(words);
        std::string file;
        words >> file;
        writeTo(id, QJMSG_FID_GET_FOLDERS, file);
        reply(out, "msg folders", fn.folders(id, instance));
    } else if (op == "setfolder") {
        const QUENTA_ServiceId id = idOf(words);
        const uint8_t instance = instanceOf(words);
        std::string path;
        words >> path;
        reply(out, "msg setfolder", fn.setFolder(id, instance, path.c_str(), 0));
    } else if (op == "list") {
        const QUENTA_ServiceId id = idOf(words);
        const uint8_t instance = instanceOf(words);
        std::string folder;
        std::string file;
        unsigned count = 1024;
        words >> folder >> file >> count;
        writeTo(id, QJMSG_FID_GET_LIST, file);
        reply(out, "msg list",
               fn.list(id, instance, folder.c_str(), static_cast<uint16_t>(count), 0, nullptr, nullptr));
    } else if (op == "get") {
        const QUENTA_ServiceId id = idOf(words);
        const uint8_t instance = instanceOf(words);
        std::string handle;
        std::string file;
        words >> handle >> file;
        const uint64_t value[2] = {std::stoull(handle.empty() ? "0" : handle, nullptr, 16), 0};
        writeTo(id, QJMSG_FID_GET, file);
        reply(out, "msg get", fn.get(id, instance, value, 0));
    } else {
        out << messageCommandsHelp() << std::endl;
    }
    return true;
}

bool runPhone(std::istringstream& words, std::ostream& out)
{
    if (fn.addInstance == nullptr) {
        return replyNoScriptedPhone(out, "mapphone");
    }
    std::string op;
    std::string address;
    words >> op >> address;
    if (op == "chunk") {
        fn.chunkSize(static_cast<U16>(std::stoul(address.empty() ? "256" : address)));
        out << "mapphone chunk: ok" << std::endl;
        return true;
    }
    bdAddr phoneAddress{};
    if (!parseDeviceAddress(address, phoneAddress)) {
        out << messageCommandsHelp() << std::endl;
        return true;
    }
    const U8* phone = phoneAddress.addr;
    const unsigned instance = readNumber(words);
    if (op == "instance") {
        MapSdpRecord record{};
        unsigned types = 0x1F;
        unsigned long features = 0x7F;
        std::string name;
        words >> types >> features >> name;
        record.masInstanceId = static_cast<U8>(instance);
        std::snprintf(record.serviceName, sizeof record.serviceName, "%s", name.c_str());
        record.profileVersion = 0x0104;
        record.supportedMessageTypes = static_cast<U8>(types);
        record.supportedFeatures = static_cast<U32>(features);
        fn.addInstance(phone, &record);
        out << "mapphone instance: ok" << std::endl;
    } else if (op == "object") {
        std::string kind;
        std::string name;
        std::string file;
        words >> kind >> name >> file;
        const std::string data = fileContents(file);
        fn.setObject(phone, static_cast<U8>(instance), kind.empty() ? 'L' : kind[0], name.c_str(),
                     reinterpret_cast<const U8*>(data.data()), static_cast<U32>(data.size()));
        out << "mapphone object: " << data.size() << " bytes" << std::endl;
    } else if (op == "report") {
        std::string file;
        words >> file;
        const std::string data = fileContents(file);
        const bool sent = fn.sendReport(phone, static_cast<U8>(instance), reinterpret_cast<const U8*>(data.data()),
                                        static_cast<U32>(data.size()));
        out << "mapphone report: " << (sent ? "sent" : "no MNS connection") << std::endl;
    } else {
        out << messageCommandsHelp() << std::endl;
    }
    return true;
}

} // namespace msgcmd

bool bindMessageCommands(void* library, std::string* missing)
{
    using msgcmd::fn;
    const bool bound = bindSymbols(library,
                                   {{fn.defaults, "QJMSG_GetDefaultServiceSettings"},
                                    {fn.create, "QJMSG_ServiceCreate"},
                                    {fn.remove, "QJMSG_ServiceDelete"},
                                    {fn.connect, "QJMSG_ServiceConnect"},
                                    {fn.disconnect, "QJMSG_ServiceDisconnect"},
                                    {fn.folders, "QJMSG_MessageGetFolders"},
                                    {fn.setFolder, "QJMSG_MessageSetFolder"},
                                    {fn.list, "QJMSG_GetList"},
                                    {fn.get, "QJMSG_Get"},
                                    {fn.release, "QJMSG_DataRelease"}},
                                   missing);
    // The phone is there only on the stand-in; without it the message commands still work.
    bindAllOrNone(library, {{fn.addInstance, "STACKKIT_MapAddInstance"},
                            {fn.setObject, "STACKKIT_MapSetObject"},
                            {fn.chunkSize, "STACKKIT_MapSetChunkSize"},
                            {fn.sendReport, "STACKKIT_MapSendReport"}});
    return bound;
}

bool runMessageCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"msg", msgcmd::runMsg}, {"mapphone", msgcmd::runPhone}}, command, words, out);
}

void describeMessageEvent(uint32_t event, uint32_t fid, const void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_FUNCTION_COMPLETE: {
        const auto* result = static_cast<const QJMSG_RequestResult*>(param);
        line << " id " << static_cast<unsigned>(result->id.id) << " status " << result->status;
        break;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* info = static_cast<const QJMSG_DisconnectInfo*>(param);
        line << " id " << static_cast<unsigned>(info->id.id) << " status " << info->status;
        break;
    }
    case QUENTA_EVENT_SERVICE_UPDATED: {
        const auto* update = static_cast<const QJMSG_ServiceUpdate_t*>(param);
        line << " id " << static_cast<unsigned>(update->id.id) << " sms " << unsigned{update->smsInstances} << " mms "
             << unsigned{update->mmsInstances} << " email " << unsigned{update->emailInstances} << " im "
             << unsigned{update->imInstances} << " mask " << update->eventMask;
        break;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* data = static_cast<const QJMSG_MessData_t*>(param);
        line << " id " << static_cast<unsigned>(data->id.id) << " kind " << data->kind << " instance "
             << static_cast<unsigned>(data->instance) << " length " << data->length;
        if (data->pData == nullptr) {
            break;
        }
        std::string file;
        {
            std::lock_guard<std::mutex> lock(msgcmd::filesMutex);
            auto it = msgcmd::files.find({data->id.id, fid});
            if (it != msgcmd::files.end()) {
                file = it->second;
            }
        }
        if (!file.empty() && data->kind != QJMSG_DATA_OWNER_STATUS) {
            std::ofstream(file, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(data->pData), data->length);
        }
        msgcmd::fn.release(data->id, data->pData);
        break;
    }
    default:
        line << " id " << static_cast<unsigned>(static_cast<const QUENTA_ServiceId*>(param)->id);
        break;
    }
}

const char* messageCommandsHelp()
{
    return "msg create | delete <id> | connect <id> <address> | disconnect <id> "
           "| folders <id> <instance> <file> | "
           "setfolder <id> <instance> <path> | list <id> <instance> <folder> "
           "<file> [count] | "
           "get <id> <instance> <handle> <file>; "
           "mapphone instance <address> <id> [types] [features] [name] | object "
           "<address> <id> <L|F|M> <name> <file> | "
           "chunk <size> | report <address> <id> <file>";
}

} // namespace quenta::host
