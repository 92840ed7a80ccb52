// quenta-host's phonebook commands. "pim" lines drive the phonebook service through its QJPIM_
// operations; "pbap" lines play the phone's phonebook server through the stack-kit stand-in,
// when the loaded library carries it (its STACKKIT_Pbap names).

#include "bt-stack/host/PhonebookCommands.h"

#include "bt-stack/host/remote_commands.h"

#include <stackkit/pbap_control.h>
#include <stackkit/phones.h>

#include <quenta/qjpimgr.h>
#include <quenta/quenta.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace quenta::host {
namespace {

struct PhonebookFunctions {
    decltype(&QJPIM_GetDefaultServiceSettings) defaults = nullptr;
    decltype(&QJPIM_ServiceCreate) create = nullptr;
    decltype(&QJPIM_ServiceDelete) remove = nullptr;
    decltype(&QJPIM_ServiceConnect) connect = nullptr;
    decltype(&QJPIM_ServiceDisconnect) disconnect = nullptr;
    decltype(&QJPIM_Refresh) refresh = nullptr;
    decltype(&QJPIM_RefreshAbort) abort = nullptr;
    decltype(&QJPIM_DataRelease) release = nullptr;
    // The scripted phone; none when the library runs on another stack kit.
    decltype(&STACKKIT_PbapDefaultPhone) pbapDefault = nullptr;
    decltype(&STACKKIT_PbapServe) pbapServe = nullptr;
    decltype(&STACKKIT_PbapSetObject) pbapObject = nullptr;
    decltype(&STACKKIT_DefaultPhone) phoneDefault = nullptr;
    decltype(&STACKKIT_AddPhone) phoneAdd = nullptr;
    decltype(&STACKKIT_PhoneConnect) phoneConnect = nullptr;
};

PhonebookFunctions pim;
// Where the data of the phonebook events go, when a file was named.
std::mutex fileMutex;
std::ofstream dataFile;

template <typename Function>
bool bindPhonebookSymbol(void* library, Function& function, const char* name, std::string* missing)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && missing != nullptr && missing->empty()) {
        *missing = name;
    }
    return function != nullptr;
}

QUENTA_ServiceId phonebookOf(std::istringstream& words)
{
    unsigned id = 0;
    words >> id;
    return QUENTA_ServiceId{static_cast<uint8_t>(id), QUENTA_SERVICE_PIM};
}

bool runPim(std::istringstream& words, std::ostream& out)
{
    std::string op;
    words >> op;
    if (op == "create") {
        QJPIM_ServiceSettings settings{};
        pim.defaults(&settings);
        QUENTA_ServiceId id{};
        out << "pim create: " << pim.create(&settings, &id, 0) << " id " << static_cast<unsigned>(id.id) << std::endl;
    } else if (op == "connect") {
        const QUENTA_ServiceId id = phonebookOf(words);
        std::string word;
        words >> word;
        bdAddr address{};
        if (!parseDeviceAddress(word, address)) {
            out << "pim connect: address as 11:22:33:44:55:66" << std::endl;
            return true;
        }
        out << "pim connect: " << pim.connect(id, address.addr) << std::endl;
    } else if (op == "disconnect") {
        out << "pim disconnect: " << pim.disconnect(phonebookOf(words)) << std::endl;
    } else if (op == "delete") {
        out << "pim delete: " << pim.remove(phonebookOf(words)) << std::endl;
    } else if (op == "refresh") {
        const QUENTA_ServiceId id = phonebookOf(words);
        QJPIM_RefreshParams params{};
        words >> params.storage;
        params.maxListCount = 0xFFFF;
        out << "pim refresh: " << pim.refresh(id, &params) << std::endl;
    } else if (op == "abort") {
        out << "pim abort: " << pim.abort(phonebookOf(words)) << std::endl;
    } else if (op == "file") {
        std::string path;
        std::getline(words >> std::ws, path);
        std::lock_guard<std::mutex> lock(fileMutex);
        dataFile.close();
        dataFile.open(path, std::ios::binary | std::ios::trunc);
        out << "pim file: " << (dataFile.is_open() ? "ok" : "cannot write") << std::endl;
    } else {
        out << phonebookCommandsHelp() << std::endl;
    }
    return true;
}

bool runPbap(std::istringstream& words, std::ostream& out)
{
    if (pim.pbapServe == nullptr) {
        out << "pbap: the library has no scripted phone" << std::endl;
        return true;
    }
    std::string op;
    std::string word;
    words >> op >> word;
    bdAddr address{};
    if (!parseDeviceAddress(word, address)) {
        out << "pbap " << op << ": address as 11:22:33:44:55:66" << std::endl;
        return true;
    }
    if (op == "serve") {
        STACKKIT_PbapPhone pse{};
        pim.pbapDefault(&pse);
        unsigned chunk = pse.chunkSize;
        words >> chunk;
        pse.chunkSize = static_cast<U16>(chunk);
        pim.pbapServe(address.addr, &pse);
        // The phone with its link: the phonebook server answers over it.
        STACKKIT_Phone phone{};
        pim.phoneDefault(&phone, address.addr);
        pim.phoneAdd(&phone);
        pim.phoneConnect(address.addr);
        out << "pbap serve: ok" << std::endl;
    } else if (op == "object") {
        std::string path;
        std::string file;
        words >> path;
        std::getline(words >> std::ws, file);
        std::ifstream in(file, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            out << "pbap object: cannot read " << file << std::endl;
            return true;
        }
        pim.pbapObject(address.addr, path.c_str(), reinterpret_cast<const U8*>(data.data()),
                      static_cast<U32>(data.size()));
        out << "pbap object: " << data.size() << " bytes" << std::endl;
    } else {
        out << phonebookCommandsHelp() << std::endl;
    }
    return true;
}

} // namespace

bool bindPhonebookCommands(void* library, std::string* missing)
{
    const bool ok = bindPhonebookSymbol(library, pim.defaults, "QJPIM_GetDefaultServiceSettings", missing) &&
                    bindPhonebookSymbol(library, pim.create, "QJPIM_ServiceCreate", missing) &&
                    bindPhonebookSymbol(library, pim.remove, "QJPIM_ServiceDelete", missing) &&
                    bindPhonebookSymbol(library, pim.connect, "QJPIM_ServiceConnect", missing) &&
                    bindPhonebookSymbol(library, pim.disconnect, "QJPIM_ServiceDisconnect", missing) &&
                    bindPhonebookSymbol(library, pim.refresh, "QJPIM_Refresh", missing) &&
                    bindPhonebookSymbol(library, pim.abort, "QJPIM_RefreshAbort", missing) &&
                    bindPhonebookSymbol(library, pim.release, "QJPIM_DataRelease", missing);
    if (!ok) {
        return false;
    }
    // Only the stand-in has them.
    bindPhonebookSymbol(library, pim.pbapDefault, "STACKKIT_PbapDefaultPhone", nullptr);
    bindPhonebookSymbol(library, pim.pbapServe, "STACKKIT_PbapServe", nullptr);
    bindPhonebookSymbol(library, pim.pbapObject, "STACKKIT_PbapSetObject", nullptr);
    bindPhonebookSymbol(library, pim.phoneDefault, "STACKKIT_DefaultPhone", nullptr);
    bindPhonebookSymbol(library, pim.phoneAdd, "STACKKIT_AddPhone", nullptr);
    bindPhonebookSymbol(library, pim.phoneConnect, "STACKKIT_PhoneConnect", nullptr);
    if (pim.pbapDefault == nullptr || pim.pbapObject == nullptr || pim.phoneDefault == nullptr ||
        pim.phoneAdd == nullptr || pim.phoneConnect == nullptr) {
        pim.pbapServe = nullptr;
    }
    return true;
}

bool runPhonebookCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    if (command == "pim") {
        return runPim(words, out);
    }
    if (command == "pbap") {
        return runPbap(words, out);
    }
    return false;
}

void describePhonebookEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (param == nullptr) {
        return;
    }
    switch (event) {
    case QUENTA_EVENT_FUNCTION_COMPLETE:
        line << " status " << static_cast<const QJPIM_RequestResult*>(param)->status;
        break;
    case QUENTA_EVENT_SERVICE_DISCONNECTED:
        line << " status " << static_cast<const QJPIM_DisconnectInfo*>(param)->status;
        break;
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* data = static_cast<const QJPIM_ServiceData*>(param);
        line << " kind " << data->dataKind << " length " << data->length << " size " << data->phonebookSize;
        if (data->buffer != nullptr) {
            {
                std::lock_guard<std::mutex> lock(fileMutex);
                if (dataFile.is_open()) {
                    dataFile.write(static_cast<const char*>(data->buffer), data->length);
                    dataFile.flush();
                }
            }
            pim.release(data->id, data->buffer);
        }
        break;
    }
    default:
        break;
    }
}

const char* phonebookCommandsHelp()
{
    return "pim create | connect <id> <address> | refresh <id> <storage> | abort <id> | disconnect <id> | "
           "delete <id> | file <path>; pbap serve <address> [chunk bytes] | object <address> <path> <file>";
}

} // namespace quenta::host
