// btapp-host: the head unit's Bluetooth application as far as its iAP2 plug-in sees it. It loads
// the plug-in (setting BTAPP_PLUGIN, default "libsolvay.so.1") with the dynamic loader, answers
// its calls through the application stand-in, and drives its interface from lines on standard
// input. It also plays the phone of each session through the media SDK stand-in. Every command
// answers one line: "ok", a result, or "error: ...". See platform/btapp/README.md.
#include "common/ProgramOptions.h"
#include "common/Settings.h"
#include "libsolvay/thread/SolvayApi.h"
#include "platform/btapp/StandIn.h"
#include "platform/mediasdk/iap/IapPhone.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void* gPlugin = nullptr;

template <typename Function>
Function pluginFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(gPlugin, name));
}

// The plug-in's function of that name, typed as the plug-in declares it.
#define PLUGIN(name) pluginFunction<decltype(&name)>(#name)

bool parseAddress(const std::string& text, unsigned char out[6])
{
    unsigned int bytes[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                    &bytes[5]) != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        out[i] = static_cast<unsigned char>(bytes[i]);
    }
    return true;
}

std::string phoneUrl(const std::string& id)
{
    return "iap://bluetooth" + id;
}

// The per-device parameters of a service: the accessory's name, model, versions and languages.
st_iap2work_param parameters(const std::string& hardwareVersion)
{
    st_iap2work_param p{};
    std::strcpy(p.accessoryName, "Zorv Head Unit");
    std::strcpy(p.modelIdentifier, "ZQ9");
    std::strcpy(p.firmwareVersion, "1.0.0");
    std::snprintf(p.hardwareVersion, sizeof(p.hardwareVersion), "%s", hardwareVersion.c_str());
    std::strcpy(p.serialNumber, "ZQ0000001");
    std::strcpy(p.currentLanguage, "en");
    std::strcpy(p.supportedLanguages, "en de fr");
    return p;
}

// Expires the started work timers after BTAPP_TIMER_MS, as the application's work queue does.
void runTimers()
{
    const long delayMs = std::strtol(zorv::setting("BTAPP_TIMER_MS", "1000").c_str(), nullptr, 10);
    for (;;) {
        btapp::StandIn::instance().waitForTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        btapp::StandIn::instance().fireTimers();
    }
}

std::string phoneCommand(std::istringstream& words)
{
    std::string id;
    std::string what;
    words >> id >> what;
    std::string value;
    std::getline(words >> std::ws, value);
    mediasdk::IapPhone& phone = mediasdk::IapPhone::instance();
    const std::string url = phoneUrl(id);
    if (what == "serial") {
        phone.setText(url, CINEMO_METANAME_VFS_IAP2_DTIN_USB_SERIAL_NUMBER, value);
    } else if (what == "mac") {
        phone.setText(url, CINEMO_METANAME_VFS_IAP2_DTIN_BLUETOOTH_MAC_ADDR, value);
    } else if (what == "name") {
        phone.setText(url, CINEMO_METANAME_VFS_NAME, value);
    } else if (what == "wcp") {
        phone.setInteger(url, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, std::atoi(value.c_str()));
    } else if (what == "wcp-fail") {
        phone.failInteger(url, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, std::atoi(value.c_str()));
    } else if (what == "wifi") {
        return "result " + std::to_string(phone.requestWifi(url));
    } else if (what == "wait-open") {
        return phone.waitForOpen(url) ? "ok" : "error: not open";
    } else {
        return "error: unknown phone command";
    }
    return "ok";
}

std::string run(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "construct") {
        PLUGIN(solvay_construct)();
    } else if (command == "add") {
        int id = 0;
        std::string socket;
        words >> id >> socket;
        return "result " +
               std::to_string(PLUGIN(solvay_add_service_id)(id, socket.c_str()));
    } else if (command == "remove") {
        int id = 0;
        words >> id;
        return "result " + std::to_string(PLUGIN(solvay_remove_service_id)(id));
    } else if (command == "uuid") {
        int id = 0;
        std::string text;
        words >> id >> text;
        unsigned char address[6];
        if (!parseAddress(text, address)) {
            return "error: bad address";
        }
        PLUGIN(solvay_set_uuid)(id, address);
    } else if (command == "inout") {
        int id = 0;
        unsigned int direction = 0;
        words >> id >> direction;
        PLUGIN(solvay_set_spp_connection_inout)(id, direction);
    } else if (command == "create") {
        int id = 0;
        std::string hardware = "A01";
        words >> id >> hardware;
        const st_iap2work_param p = parameters(hardware);
        return "result " + std::to_string(PLUGIN(solvay_create)(id, &p));
    } else if (command == "terminate") {
        int id = 0;
        words >> id;
        PLUGIN(solvay_terminate)(id);
    } else if (command == "wifi") {
        std::string ssid;
        std::string passphrase;
        unsigned int security = 0;
        unsigned int channel = 0;
        words >> ssid >> passphrase >> security >> channel;
        unsigned char record[120] = {};
        std::memcpy(record, ssid.data(), std::min<std::size_t>(ssid.size(), 32));
        std::memcpy(record + 33, passphrase.data(), std::min<std::size_t>(passphrase.size(), 66));
        std::memcpy(record + 100, &security, 4);
        std::memcpy(record + 104, &channel, 4);
        PLUGIN(solvay_handle_wifi_credential_information)(record,
                                                                                                 sizeof(record));
    } else if (command == "cpwl") {
        std::string text;
        words >> text;
        unsigned char device[6];
        if (!parseAddress(text, device)) {
            return "error: bad address";
        }
        PLUGIN(solvay_handle_cpwl_status)(device);
    } else if (command == "mount") {
        unsigned int id = 0;
        unsigned int mount = 0;
        words >> id >> mount;
        const unsigned char request[2] = {static_cast<unsigned char>(id), static_cast<unsigned char>(mount)};
        PLUGIN(solvay_handle_conn_request_iap_mount)(request, 2);
    } else if (command == "coding") {
        unsigned int media = 0;
        words >> std::hex >> media;
        const unsigned char record[3] = {0, static_cast<unsigned char>(media), 0};
        PLUGIN(solvay_handle_diagcoding_config_media_usb)(record, 3);
    } else if (command == "mounted") {
        return "result " + std::to_string(PLUGIN(solvay_get_iap2_mounted)() ? 1 : 0);
    } else if (command == "fire-timers") {
        btapp::StandIn::instance().fireTimers();
    } else if (command == "phone") {
        return phoneCommand(words);
    } else {
        return "error: unknown command";
    }
    return "ok";
}

const zorv::ProgramHelp kHelp{
    "btapp-host", "The head unit's Bluetooth application as its iAP2 plug-in sees it; commands on standard input.",
    "[--help] [--version]", "",
    "  BTAPP_PLUGIN        the plug-in loaded (default libsolvay.so.1)\n"
    "  BTAPP_IPC_ID        the IPC id the application stand-in sends from (default 8)\n"
    "  BTAPP_CARPLAY_STATE, BTAPP_IAP_MANUFACTURER, BTAPP_SPP_STATUS  the stand-in's answers (default 1, Zorv, 0)\n"
    "  BTAPP_TIMER_MS      after how long a started work timer expires (default 1000)\n"
    "  SOLVAY_WAIT_DIVISOR, SOLVAY_TESSAR_PROXY, SOLVAY_TESSAR_PROXY_USER, SOLVAY_DDP_PORT_BASE,\n"
    "  SOLVAY_LOG_STREAM_BYTES  the plug-in's settings\n"
    "  IAP_SEMAPHORE_KEY, IAP_SEMAPHORE_MODE  the iAP lock (default 213, 0660)\n"
    "  PLUMEX_LOG_FILE, PLUMEX_LOG_LEVEL, JORN_NS  the log and the IPC id space\n"};

} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    const std::string plugin = zorv::setting("BTAPP_PLUGIN", "libsolvay.so.1");
    gPlugin = dlopen(plugin.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (gPlugin == nullptr) {
        std::fprintf(stderr, "btapp-host: cannot load %s: %s\n", plugin.c_str(), dlerror());
        return 1;
    }
    std::thread(runTimers).detach();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "quit") {
            break;
        }
        std::cout << run(line) << std::endl;
    }
    std::cout << "bye" << std::endl;
    std::_Exit(0);
}
