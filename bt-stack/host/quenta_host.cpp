// quenta-host: a small host of the Bluetooth library for a shell. It loads libquenta with dlopen
// (the setting QUENTA_LIBRARY names the file, default "libquenta.so"), prints each event of the
// library as one line on standard output, sends the library's log to standard error, and reads
// commands from standard input: init, deinit, name <text>, visibility <mode>, play <SBC file>,
// heap [sites], quit, the call commands (call ..., and gateway ... for the stand-in's scripted
// audio gateway, CallCommands.h), the media commands (media ..., mphone ..., MediaCommands.h), and those of
// remote_commands.h and service_commands.h. Its audio side
// (AudioPump.h) plays the library's Bluetooth-to-hardware streams into an ALSA PCM; play sends an
// SBC file through an adaptation instance until the media service does. The library's device
// database is kept in files in the directory that the setting QUENTA_STORAGE_DIR names (default
// "quenta-devices" in the working directory).

#include "common/ProgramOptions.h"
#include "CommandTable.h"
#include "remote_commands.h"
#include "SerialPortCommands.h"
#include "service_commands.h"

#include <quenta/qjcallmgr.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjmessmgr.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjpimgr.h>
#include <quenta/qjspp.h>
#include <quenta/quenta.h>

#include "bt-stack/host/AudioPump.h"
#include "bt-stack/host/AuthorizationCommands.h"
#include "bt-stack/host/CallCommands.h"
#include "bt-stack/host/PhonebookCommands.h"
#include "bt-stack/host/ArtCommands.h"
#include "bt-stack/host/MediaCommands.h"
#include "bt-stack/host/MessageCommands.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Guards standard output, so lines of the event thread and the command thread do not mix.
std::mutex outputMutex;

// The service instances the library announced and has not yet deleted: what quit deletes
// before it stops the library, as an application must.
std::mutex servicesMutex;
std::condition_variable servicesChanged;
std::vector<QUENTA_ServiceId> liveServices;
// Counts the connected and disconnected events: a deletion refused while its service was
// connected or connecting is asked again after the next one.
unsigned serviceConnectionChanges = 0;

void trackService(uint32_t event, const void* param)
{
    if (event == QUENTA_EVENT_SERVICE_CONNECTED || event == QUENTA_EVENT_SERVICE_DISCONNECTED) {
        std::lock_guard<std::mutex> lock(servicesMutex);
        ++serviceConnectionChanges;
        servicesChanged.notify_all();
        return;
    }
    if ((event != QUENTA_EVENT_SERVICE_CREATED && event != QUENTA_EVENT_SERVICE_DELETED) || param == nullptr) {
        return;
    }
    const QUENTA_ServiceId id = *static_cast<const QUENTA_ServiceId*>(param);
    std::lock_guard<std::mutex> lock(servicesMutex);
    const auto same = [&id](const QUENTA_ServiceId& other) { return other.id == id.id && other.service == id.service; };
    liveServices.erase(std::remove_if(liveServices.begin(), liveServices.end(), same), liveServices.end());
    if (event == QUENTA_EVENT_SERVICE_CREATED) {
        liveServices.push_back(id);
    }
    servicesChanged.notify_all();
}

// Whether a start the library accepted has yet to report how it ended: the library refuses
// a stop until then, and ends the start itself, by its outcome, a transport failure (an
// unanswered command fails the transport after 10 s) or its 50 s time-out.
std::mutex startMutex;
std::condition_variable startEnded;
bool starting = false;

void trackStart(uint32_t event, uint32_t service, uint32_t fid)
{
    if (service == 0 && fid == QUENTA_FID_INIT &&
        (event == QUENTA_EVENT_FUNCTION_COMPLETE || event == QUENTA_EVENT_STACK_FAILURE)) {
        std::lock_guard<std::mutex> lock(startMutex);
        starting = false;
        startEnded.notify_all();
    }
}

// A start under way at quit is waited for, with a line that says so: its end comes by the
// library's own bounds.
void waitForTheStart()
{
    {
        std::lock_guard<std::mutex> lock(startMutex);
        if (!starting) {
            return;
        }
    }
    {
        std::lock_guard<std::mutex> output(outputMutex);
        std::cout << "quitting once the library's start has ended" << std::endl;
    }
    std::unique_lock<std::mutex> lock(startMutex);
    startEnded.wait_for(lock, std::chrono::seconds(60), [] { return !starting; });
}

struct Library {
    void* handle = nullptr;
    decltype(&QUENTA_GetDefaultSettings) getDefaultSettings = nullptr;
    decltype(&QUENTA_Init) init = nullptr;
    decltype(&QUENTA_DeInit) deInit = nullptr;
    decltype(&QUENTA_SetLocalName) setLocalName = nullptr;
    decltype(&QUENTA_DiscoverableConnectable) discoverableConnectable = nullptr;
    decltype(&QUENTAUTILS_SetLogHandler) setLogHandler = nullptr;
    decltype(&QJLOG_SetOutputMask) setOutputMask = nullptr;
    decltype(&QUENTA_ServiceDelete) serviceDelete = nullptr;
    // Each service's own disconnection, as its application ends it: the manager's generic one is
    // refused once the manager left its active state (after a transport failure, for one).
    decltype(&QJCALL_ServiceDisconnect) callDisconnect = nullptr;
    decltype(&QJMEDIA_ServiceDisconnect) mediaDisconnect = nullptr;
    decltype(&QJPIM_ServiceDisconnect) pimDisconnect = nullptr;
    decltype(&QJMSG_ServiceDisconnect) messageDisconnect = nullptr;
    decltype(&QJSPP_ServiceDisconnect) serialPortDisconnect = nullptr;
    decltype(&QJOSAL_ForEachMemoryLocation) forEachMemoryLocation = nullptr;
};

Library library;

bool load()
{
    const char* path = getenv("QUENTA_LIBRARY");
    // Its names global: the stack-kit stand-in's control library finds the kit's own functions
    // in it.
    library.handle = dlopen(path != nullptr ? path : "libquenta.so", RTLD_NOW | RTLD_GLOBAL);
    if (library.handle == nullptr) {
        std::cerr << "quenta-host: " << dlerror() << std::endl;
        return false;
    }
    return quenta::host::bindSymbolsOrReport(library.handle,
                                             {{library.getDefaultSettings, "QUENTA_GetDefaultSettings"},
                                              {library.init, "QUENTA_Init"},
                                              {library.deInit, "QUENTA_DeInit"},
                                              {library.setLocalName, "QUENTA_SetLocalName"},
                                              {library.discoverableConnectable, "QUENTA_DiscoverableConnectable"},
                                              {library.setLogHandler, "QUENTAUTILS_SetLogHandler"},
                                              {library.setOutputMask, "QJLOG_SetOutputMask"},
                                              {library.serviceDelete, "QUENTA_ServiceDelete"},
                                              {library.callDisconnect, "QJCALL_ServiceDisconnect"},
                                              {library.mediaDisconnect, "QJMEDIA_ServiceDisconnect"},
                                              {library.pimDisconnect, "QJPIM_ServiceDisconnect"},
                                              {library.messageDisconnect, "QJMSG_ServiceDisconnect"},
                                              {library.serialPortDisconnect, "QJSPP_ServiceDisconnect"},
                                              {library.forEachMemoryLocation, "QJOSAL_ForEachMemoryLocation"}}) &&
           quenta::host::bindStatusNames(library.handle);
}

// Under a sanitizer its allocator holds the process's heap, and it counts what is in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

size_t processHeapBytes()
{
    return __sanitizer_get_current_allocated_bytes != nullptr ? __sanitizer_get_current_allocated_bytes()
                                                              : mallinfo2().uordblks;
}

// The heap command's line: the library's tracked heap (the blocks it holds and their bytes) and
// the bytes in use on the process's own heap, the stand-in's records among them; with "sites",
// a line per place of allocation ("heap site qjmgr.cpp:120 blocks 2 bytes 96") before it.
void printHeap(bool sites)
{
    struct Totals {
        unsigned long blocks = 0;
        unsigned long long bytes = 0;
        std::map<std::string, std::pair<unsigned long, unsigned long long>> sites;
    } totals;
    library.forEachMemoryLocation(
        [](void* context, const QJOSAL_MemLocation_t* location) {
            auto* sum = static_cast<Totals*>(context);
            ++sum->blocks;
            sum->bytes += location->size;
            const char* file = location->file != nullptr ? location->file : "?";
            const char* base = std::strrchr(file, '/');
            auto& site = sum->sites[std::string(base != nullptr ? base + 1 : file) + ":" +
                                    std::to_string(location->line)];
            ++site.first;
            site.second += location->size;
        },
        &totals);
    std::lock_guard<std::mutex> lock(outputMutex);
    if (sites) {
        for (const auto& [where, site] : totals.sites) {
            std::cout << "heap site " << where << " blocks " << site.first << " bytes " << site.second << "\n";
        }
    }
    std::cout << "heap: blocks " << totals.blocks << " bytes " << totals.bytes << " process " << processHeapBytes()
              << std::endl;
}

void logLine(const char* text, uint32_t length, void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint32_t)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fwrite(text, 1, strnlen(text, length), stderr);
    std::fflush(stderr);
}

void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    trackService(event, param);
    trackStart(event, service, fid);
    std::ostringstream line;
    line << "event " << event << " service " << service << " fid " << fid;
    if (event == QUENTA_EVENT_FUNCTION_COMPLETE && param != nullptr && service != QUENTA_SERVICE_PIM) {
        line << " status " << static_cast<const QUENTA_FunctionComplete_t*>(param)->status;
    } else if (event == QUENTA_EVENT_LOCAL_NAME_CHANGED && param != nullptr) {
        const auto* changed = static_cast<const QUENTA_LocalNameChanged_t*>(param);
        line << " result " << changed->result << " name " << (changed->name != nullptr ? changed->name : "");
    } else if (event == QUENTA_EVENT_ACCESS_CHANGED && param != nullptr) {
        line << " mode " << static_cast<unsigned>(static_cast<const QUENTA_AccessChanged_t*>(param)->mode);
    } else if (event == QUENTA_EVENT_AUTHORIZATION_REQUEST && param != nullptr) {
        // Any service type may ask: the request is told the same for each.
        quenta::host::describeAuthorizationEvent(event, param, line);
    } else if (service == QUENTA_SERVICE_CALL) {
        quenta::host::describeCallEvent(event, param, line);
    } else if (service == QUENTA_SERVICE_MESSAGE) {
        quenta::host::describeMessageEvent(event, fid, param, line);
    } else if (service == QUENTA_SERVICE_SERIAL_PORT) {
        quenta::host::describeSerialPortEvent(event, param, line);
    } else if (service == QUENTA_SERVICE_PIM) {
        quenta::host::describePhonebookEvent(event, param, line);
    } else if (service == QUENTA_SERVICE_MEDIA_AUDIO) {
        // A cover-art result is saved before the media description gives every data block back.
        quenta::host::describeArtEvent(event, param, line);
        quenta::host::describeMediaEvent(event, param, line);
    } else if (!quenta::host::describeServiceEvent(event, param, line)) {
        quenta::host::describeRemoteEvent(event, param, line);
    }
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << line.str() << std::endl;
}

void answer(const char* command, QJSTATUS_t status)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    quenta::host::replyNamed(std::cout, command, status);
}

void replyForService(const char* what, const QUENTA_ServiceId& id, QJSTATUS_t status)
{
    std::lock_guard<std::mutex> output(outputMutex);
    quenta::host::replyNamed(std::cout, std::string("quit: ") + what + " service " + std::to_string(id.service) +
                                            " id " + std::to_string(id.id),
                             status);
}

QJSTATUS_t disconnectService(const QUENTA_ServiceId& id)
{
    switch (id.service) {
    case QUENTA_SERVICE_CALL:
        return library.callDisconnect(id.id);
    case QUENTA_SERVICE_MEDIA_AUDIO:
        return library.mediaDisconnect(id);
    case QUENTA_SERVICE_PIM:
        return library.pimDisconnect(id);
    case QUENTA_SERVICE_MESSAGE:
        return library.messageDisconnect(id);
    case QUENTA_SERVICE_SERIAL_PORT:
        return library.serialPortDisconnect(id);
    default:
        return QJSTATUS_NOT_SUPPORTED;
    }
}

// Deletes every live instance and waits for their deleted events (each module announces its
// deletion from its own thread); an instance announced meanwhile is deleted too. A module refuses
// to delete a connected instance (a call or a music stream still up) or one whose request is
// under way (its connection): that instance is disconnected through its own service, and its
// deletion asked again once a connection or disconnection was announced. An instance whose
// module refuses otherwise or never answers stays.
void deleteServices()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto same = [](const QUENTA_ServiceId& a, const QUENTA_ServiceId& b) {
        return a.id == b.id && a.service == b.service;
    };
    const auto among = [&same](const std::vector<QUENTA_ServiceId>& ids, const QUENTA_ServiceId& id) {
        return std::any_of(ids.begin(), ids.end(), [&](const QUENTA_ServiceId& a) { return same(a, id); });
    };
    std::vector<QUENTA_ServiceId> asked;
    std::vector<QUENTA_ServiceId> connected;
    std::unique_lock<std::mutex> lock(servicesMutex);
    unsigned changes = serviceConnectionChanges;
    while (!liveServices.empty()) {
        if (changes != serviceConnectionChanges) {
            changes = serviceConnectionChanges;
            connected.clear();
        }
        std::vector<QUENTA_ServiceId> fresh;
        for (const QUENTA_ServiceId& id : liveServices) {
            if (!among(asked, id) && !among(connected, id)) {
                fresh.push_back(id);
            }
        }
        if (fresh.empty()) {
            if (servicesChanged.wait_until(lock, deadline) == std::cv_status::timeout) {
                return;
            }
            continue;
        }
        lock.unlock();
        std::vector<QUENTA_ServiceId> refused;
        for (const QUENTA_ServiceId& id : fresh) {
            const QJSTATUS_t status = library.serviceDelete(id);
            if (status == QJSTATUS_BUSY || status == QJSTATUS_NOT_ALLOWED) {
                refused.push_back(id);
                // Busy: the service is already on its way down (its link is going with another
                // service's disconnection) or busy with a request; not allowed: a request of its
                // own is under way, its connection among them. It is disconnected, which also
                // ends a connection under way, and its deletion is asked again after the next
                // connection or disconnection, as for one disconnected here.
                // A disconnection that finds nothing to end (no connection, no action) meets a
                // service whose link is already going or whose connection is just coming up.
                const QJSTATUS_t disconnect = disconnectService(id);
                if (disconnect != QJSTATUS_OK && disconnect != QJSTATUS_BUSY && disconnect != QJSTATUS_NO_CONNECTION &&
                    disconnect != QJSTATUS_NO_ACTION) {
                    replyForService("disconnect", id, disconnect);
                }
            } else if (status != QJSTATUS_OK) {
                replyForService("delete", id, status);
            }
        }
        lock.lock();
        for (const QUENTA_ServiceId& id : fresh) {
            (among(refused, id) ? connected : asked).push_back(id);
        }
    }
}

void prompt()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << "quenta> " << std::flush;
}

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"quenta-host",
    "A host of the Bluetooth library for a shell: events on standard output, commands on standard input.",
    "[--help] [--version]", "",
    "  QUENTA_LIBRARY      the library file it loads (default libquenta.so)\n  QUENTA_STORAGE_DIR  folder of the device records (default quenta-devices)\n  QUENTA_FILE_DIR, QUENTA_UART_DEVICE, QUENTA_PATCH_FILE  the library: log folder, controller, patch\n  QUENTA_AUDIO_PCM, QUENTA_AUDIO_FILE, QUENTA_AUDIO_CAPTURE, QUENTA_AUDIO_PACE  the audio pump\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kProgramHelp);
    if (!load() || !quenta::host::bindRemote(library.handle) || !quenta::host::bindServices(library.handle)) {
        return 1;
    }
    library.setLogHandler(logLine);
    // The lines the library prints before its log runs go to its log file, not among the events.
    library.setOutputMask(QJLOG_OUTPUT_FILE);
    const char* storage = getenv("QUENTA_STORAGE_DIR");
    if (!quenta::host::useDeviceStorage(storage != nullptr ? storage : "quenta-devices")) {
        return 1;
    }
    QUENTA_Settings settings{};
    library.getDefaultSettings(&settings);
    settings.cod = 0x80000000;
    quenta::host::AudioLibrary audioLibrary;
    std::string missing;
    if (!quenta::host::bindAudioLibrary(library.handle, &audioLibrary, &missing)) {
        std::cerr << "quenta-host: " << missing << " not found" << std::endl;
        return 1;
    }
    if (!quenta::host::bindCallCommands(library.handle, &missing) ||
        !quenta::host::bindPhonebookCommands(library.handle, &missing) ||
        !quenta::host::bindMediaCommands(library.handle, &missing) ||
        !quenta::host::bindArtCommands(library.handle, &missing) ||
        !quenta::host::bindMessageCommands(library.handle, &missing)) {
        std::cerr << "quenta-host: " << missing << " not found" << std::endl;
        return 1;
    }
    auto audio = std::make_unique<quenta::host::AudioPump>(audioLibrary, quenta::host::AudioSettings::fromEnvironment());
    std::string line;
    prompt();
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "init") {
            bool before = false;
            {
                // Set before the call: the start's end may be announced before it returns.
                std::lock_guard<std::mutex> lock(startMutex);
                before = starting;
                starting = true;
            }
            const QJSTATUS_t status = library.init(&settings, nullptr, onEvent);
            if (status != QJSTATUS_OK) {
                std::lock_guard<std::mutex> lock(startMutex);
                starting = before;
            }
            answer("init", status);
        } else if (command == "deinit") {
            answer("deinit", library.deInit());
        } else if (command == "name") {
            answer("name", library.setLocalName(quenta::host::restOfLine(words).c_str()));
        } else if (command == "visibility") {
            const unsigned mode = quenta::host::readNumber(words, 3);
            answer("visibility", library.discoverableConnectable(1, static_cast<uint8_t>(mode), nullptr));
        } else if (command == "play") {
            const long frames = audio->playSbcFile(quenta::host::restOfLine(words));
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << "play: " << frames << " frames";
            for (const auto& output : audio->outputs()) {
                std::cout << " " << output;
            }
            std::cout << std::endl;
        } else if (command == "heap") {
            std::string detail;
            words >> detail;
            printHeap(detail == "sites");
        } else if (command == "quit") {
            break;
        } else if (command == "call" || command == "gateway" || command == "media" || command == "mphone") {
            if (command == "media") {
                // The media service's stream reaches the application's PCM buffers.
                audio->start();
            }
            std::ostringstream out;
            quenta::host::runCallCommand(command, words, out) || quenta::host::runMediaCommand(command, words, out);
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << out.str() << std::flush;
        } else if (std::ostringstream reply; quenta::host::runPhonebookCommand(command, words, reply) ||
                                                 quenta::host::runMessageCommand(command, words, reply) ||
                                                 quenta::host::runArtCommand(command, words, reply)) {
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << reply.str() << std::flush;
        } else if (std::ostringstream reply; quenta::host::runRemoteCommand(command, words, reply) ||
                                                 quenta::host::runServiceCommand(command, words, reply)) {
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << reply.str() << std::flush;
        } else if (!command.empty()) {
            std::lock_guard<std::mutex> lock(outputMutex);
            std::cout << "commands: init, deinit, name <text>, visibility <mode>, play <SBC file>, heap, quit, "
                      << quenta::host::kRemoteCommandHelp << ", " << quenta::host::kServiceCommandHelp << "; "
                      << quenta::host::callCommandsHelp() << "; " << quenta::host::phonebookCommandsHelp() << "; "
                      << quenta::host::mediaCommandsHelp() << "; " << quenta::host::messageCommandsHelp() << "; "
                      << quenta::host::artCommandsHelp() << std::endl;
        }
        prompt();
    }
    // The services go first: their streams close as they always do, with their close events,
    // before the audio pump stops (it ends whatever stream is still open itself).
    waitForTheStart();
    deleteServices();
    audio.reset();
    // A creation asked for just before quit is announced from its module's thread, maybe only
    // after the first round of deletions: a stop refused for a service is tried again once that
    // service is deleted too, for a bounded time. A stop is refused while a link is up, an inquiry
    // runs or a pairing waits for the user, whatever keeps them (a phone's link without a
    // service, a link kept for its idle time): those are ended, and ended again each second for
    // what came meanwhile (a phone that connects as the host quits).
    const auto start = std::chrono::steady_clock::now();
    const auto stopDeadline = start + std::chrono::seconds(10);
    auto nextEnding = start;
    QJSTATUS_t stopped = QJSTATUS_NOT_ALLOWED;
    for (bool first = true;; first = false) {
        if (!first) {
            deleteServices();
        }
        stopped = library.deInit();
        const auto now = std::chrono::steady_clock::now();
        if (stopped != QJSTATUS_NOT_ALLOWED || now >= stopDeadline) {
            break;
        }
        if (now >= nextEnding) {
            quenta::host::endRemoteActivity();
            nextEnding = now + std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A library that refuses to stop (links are up) keeps its threads: the process ends without
    // unloading it.
    if (stopped != QJSTATUS_OK && stopped != QJSTATUS_NO_ACTION) {
        answer("quit", stopped);
        std::cout.flush();
        _exit(0);
    }
    dlclose(library.handle);
    return 0;
}
