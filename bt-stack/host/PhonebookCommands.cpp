// quenta-host's phonebook commands. "pim" lines drive the phonebook service through its QJPIM_
// operations; "pbap" lines play the phone's phonebook server through the stack-kit stand-in,
// when the loaded library carries it (its STACKKIT_Pbap names).

#include "bt-stack/host/PhonebookCommands.h"

#include "bt-stack/host/CommandTable.h"

#include <stackkit/pbap_control.h>
#include <stackkit/phones.h>

#include <quenta/qjpimgr.h>
#include <quenta/quenta.h>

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
    decltype(&STACKKIT_PbapHoldAfter) pbapHoldAfter = nullptr;
    decltype(&STACKKIT_PbapRelease) pbapRelease = nullptr;
    decltype(&STACKKIT_DefaultPhone) phoneDefault = nullptr;
    decltype(&STACKKIT_AddPhone) phoneAdd = nullptr;
    decltype(&STACKKIT_PhoneConnect) phoneConnect = nullptr;
};

PhonebookFunctions pim;
// Where the data of the phonebook events go, when a file was named.
std::mutex fileMutex;
std::ofstream dataFile;

QUENTA_ServiceId phonebookOf(std::istringstream& words)
{
    return QUENTA_ServiceId{static_cast<uint8_t>(readNumber(words)), QUENTA_SERVICE_PIM};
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
        bdAddr address{};
        if (readAddress(words, address, out, "pim connect")) {
            reply(out, "pim connect", pim.connect(id, address.addr));
        }
    } else if (op == "disconnect") {
        reply(out, "pim disconnect", pim.disconnect(phonebookOf(words)));
    } else if (op == "delete") {
        reply(out, "pim delete", pim.remove(phonebookOf(words)));
    } else if (op == "refresh") {
        const QUENTA_ServiceId id = phonebookOf(words);
        QJPIM_RefreshParams params{};
        words >> params.storage;
        params.maxListCount = 0xFFFF;
        reply(out, "pim refresh", pim.refresh(id, &params));
    } else if (op == "abort") {
        reply(out, "pim abort", pim.abort(phonebookOf(words)));
    } else if (op == "file") {
        const std::string path = restOfLine(words);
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
        return replyNoScriptedPhone(out, "pbap");
    }
    std::string op;
    words >> op;
    bdAddr address{};
    if (!readAddress(words, address, out, "pbap " + op)) {
        return true;
    }
    if (op == "serve") {
        STACKKIT_PbapPhone pse{};
        pim.pbapDefault(&pse);
        pse.chunkSize = static_cast<U16>(readNumber(words, pse.chunkSize));
        pim.pbapServe(address.addr, &pse);
        // The phone with its link: the phonebook server answers over it.
        STACKKIT_Phone phone{};
        pim.phoneDefault(&phone, address.addr);
        pim.phoneAdd(&phone);
        pim.phoneConnect(address.addr);
        out << "pbap serve: ok" << std::endl;
    } else if (op == "hold") {
        // A phone slow between chunks: it sends that many more responses of its downloads (the
        // first of one counts) and holds the next back until "pbap release".
        pim.pbapHoldAfter(address.addr, static_cast<U32>(readNumber(words, 0)));
        out << "pbap hold: ok" << std::endl;
    } else if (op == "release") {
        out << "pbap release: " << (pim.pbapRelease(address.addr) != FALSE ? "sent" : "none held") << std::endl;
    } else if (op == "object") {
        std::string path;
        words >> path;
        const std::string file = restOfLine(words);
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
    if (!bindSymbols(library,
                     {{pim.defaults, "QJPIM_GetDefaultServiceSettings"},
                      {pim.create, "QJPIM_ServiceCreate"},
                      {pim.remove, "QJPIM_ServiceDelete"},
                      {pim.connect, "QJPIM_ServiceConnect"},
                      {pim.disconnect, "QJPIM_ServiceDisconnect"},
                      {pim.refresh, "QJPIM_Refresh"},
                      {pim.abort, "QJPIM_RefreshAbort"},
                      {pim.release, "QJPIM_DataRelease"}},
                     missing)) {
        return false;
    }
    // Only the stand-in has them.
    bindAllOrNone(library, {{pim.pbapDefault, "STACKKIT_PbapDefaultPhone"},
                            {pim.pbapServe, "STACKKIT_PbapServe"},
                            {pim.pbapObject, "STACKKIT_PbapSetObject"},
                            {pim.pbapHoldAfter, "STACKKIT_PbapHoldAfter"},
                            {pim.pbapRelease, "STACKKIT_PbapRelease"},
                            {pim.phoneDefault, "STACKKIT_DefaultPhone"},
                            {pim.phoneAdd, "STACKKIT_AddPhone"},
                            {pim.phoneConnect, "STACKKIT_PhoneConnect"}});
    return true;
}

bool runPhonebookCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"pim", runPim}, {"pbap", runPbap}}, command, words, out);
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
           "delete <id> | file <path>; pbap serve <address> [chunk bytes] | object <address> <path> <file> | "
           "hold <address> [responses first] | release <address>";
}

} // namespace quenta::host
