// qlm-lists [--states] [--wait SECONDS] [--log LEVEL]
// The daemon's known and discovered lists as an application client sees them: it registers
// through libqlm's application facade, which hands it both lists once the daemon took the
// registration, prints them and ends. Each phone is one line, "known<TAB><id><TAB><name>" or
// "discovered<TAB><id><TAB><name>" (the daemon's device id and its record's device name, which
// may be empty), then "end". With --states each line ends in two more fields: the record's
// Bluetooth address (empty when it has none) and its session-state byte of every technology in
// hexadecimal, two digits each in the order of TECHNOLOGY_e: what the client sees of each
// service (connected, 0x08, among them). Exit status 0; 1 when no daemon took the registration within the
// wait (default 10), or when a list the daemon publishes is not where the settings say: then
// each missing list is named with the setting that places it. Standard error carries only
// those lines: the library's own are written only when --log (or PLUMEX_LOG_LEVEL) asks for
// them. The library is stopped before the program ends, its loop thread with it.

#include "QlmComProxyApp.h"
#include "common/DeviceText.h"
#include "common/ProgramOptions.h"
#include "tarq/runtime/config/QlmConfig.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Without --log, only the library's fatal lines, should it ever write one.
constexpr const char kOnlyFatalLines[] = "fatal";

const zorv::ProgramHelp kHelp{"qlm-lists",
    "Prints the daemon's known and discovered lists as an application client of libqlm sees them, and ends.",
    "[--help] [--version] [--states] [--wait SECONDS] [--log LEVEL]",
    "  --states        two more fields per phone: its Bluetooth address and its session-state byte of every\n"
    "                  technology, in hexadecimal\n"
    "  --wait SECONDS  longest wait for a daemon to take the registration (default 10)\n"
    "  --log LEVEL     also write the client library's log lines of LEVEL and above on standard error\n"
    "                  (fatal, error, warning, info, debug, verbose, all or a number, as PLUMEX_LOG_LEVEL);\n"
    "                  without it only its fatal ones, unless PLUMEX_LOG_LEVEL is set\n",
    "  DBUS_SYSTEM_BUS_ADDRESS           the bus the daemon serves on (default: the system bus)\n"
    "  TARQ_DATA_DIR                     the daemon's data folder, where its known list is (default /data/zorv/qlm/)\n"
    "  TARQ_DISCOVERED_DEVICES_SHM       the daemon's discovered list (default /qlm.discovered_devices)\n"
    "  TARQ_DISCOVERED_DEVICES_META_SHM  its count block (default /qlm.discovered_devices_meta)\n"
    "  PLUMEX_LOG_LEVEL                  the library's lines to write when --log is not given (default fatal)\n"
    "  (a second terminal of scripts/run takes them all with `. var/env`)\n"};

// The objects of the daemon's lists that are not where the settings put them, each with the
// setting that names it: the library cannot register without them, whatever the daemon does. Any
// other failure to open one (a right the user lacks) is left to the library's own lines.
std::vector<std::string> missingLists()
{
    struct stat status {};
    std::vector<std::string> found;
    if (::stat(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), &status) != 0 && errno == ENOENT) {
        found.push_back("the known list " + QlmConfig::mKNOWN_DEVICES_PATH + " (TARQ_DATA_DIR)");
    }
    const std::pair<const std::string*, const char*> objects[] = {
        {&QlmConfig::mDISCOVERED_DEVICES_SHM, "the discovered list %s (TARQ_DISCOVERED_DEVICES_SHM)"},
        {&QlmConfig::mDISCOVERED_DEVICES_META_SHM, "the discovered list's count %s (TARQ_DISCOVERED_DEVICES_META_SHM)"},
    };
    for (const auto& object : objects) {
        const int fd = ::shm_open(object.first->c_str(), O_RDONLY, 0);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno == ENOENT) {
            std::string text = object.second;
            text.replace(text.find("%s"), 2, *object.first);
            found.push_back(text);
        }
    }
    return found;
}

class Lists : public QlmCallBackApp {
public:
    explicit Lists(bool states) : mStates(states) {}

    void onRcvUpdateKnownDevices(std::list<DEVICE>& devices, int) override { keep("known", devices); }
    void onRcvUpdateDiscoveredDevices(std::list<DEVICE>& devices, int) override { keep("discovered", devices); }
    // The facade hands both lists over before it reports the daemon ready.
    void onRcvTARQReady(bool ready) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReady = mReady || ready;
        mChanged.notify_all();
    }

    bool waitReady(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [this] { return mReady; });
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    void keep(const char* list, const std::list<DEVICE>& devices)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mReady) {
            return;  // a later notice: the lists as registered are printed
        }
        for (const DEVICE& device : devices) {
            std::string line = std::string(list) + "\t" + readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]) + "\t" +
                               readBoundedText(device.mAttribute[ATTR_DEVICE_NAME]);
            if (mStates) {
                line += "\t" + readBoundedText(device.mAttribute[ATTR_BT_MAC]) + "\t";
                for (const uint8_t state : device.mSessionState) {
                    char digits[3];
                    std::snprintf(digits, sizeof digits, "%02x", state);
                    line += digits;
                }
            }
            mLines.push_back(line);
        }
    }

    const bool mStates;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReady = false;
    std::vector<std::string> mLines;
};

} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kHelp);
    long wait = 10;
    bool states = false;
    const char* logLevel = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--states") == 0) {
            states = true;
        } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            logLevel = argv[++i];
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            char* end = nullptr;
            wait = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || wait < 1 || wait > 600) {
                zorv::refuseArguments(kHelp, argv[i]);
            }
        } else {
            zorv::refuseArguments(kHelp, argv[i]);
        }
    }
    // The trace library reads its level once, at the first line: set before the library starts.
    if (logLevel != nullptr) {
        ::setenv("PLUMEX_LOG_LEVEL", logLevel, 1);
    } else {
        ::setenv("PLUMEX_LOG_LEVEL", kOnlyFatalLines, 0);
    }
    // Made once and kept to the process's end, as the facade keeps the pointer.
    static Lists* const lists = new Lists(states);
    QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "qlm-lists", lists);
    if (!app->doInitialize() || !lists->waitReady(std::chrono::seconds(wait))) {
        const std::vector<std::string> absent = missingLists();
        for (const std::string& list : absent) {
            std::fprintf(stderr, "qlm-lists: %s is missing\n", list.c_str());
        }
        if (absent.empty()) {
            std::fprintf(stderr, "qlm-lists: no daemon took the registration within %ld s\n", wait);
        } else {
            std::fprintf(stderr,
                         "qlm-lists: no daemon runs with these settings, or they are not the daemon's "
                         "(in a second terminal of scripts/run: . var/env)\n");
        }
        app->doRelease();
        return 1;
    }
    for (const std::string& line : lists->lines()) {
        std::printf("%s\n", line.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
    // Released as the library asks before an exit; the exit then ends the facade, which
    // stops its loop thread after the notice it may be handling, instead of cutting it off in
    // the middle of a read of the lists.
    app->doRelease();
    return 0;
}
