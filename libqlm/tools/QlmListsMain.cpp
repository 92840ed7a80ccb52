// qlm-lists [--wait SECONDS]
// The daemon's known and discovered lists as an application client sees them: it registers
// through libqlm's application facade, which hands it both lists once the daemon took the
// registration, prints them and ends. Each phone is one line, "known<TAB><id><TAB><name>" or
// "discovered<TAB><id><TAB><name>" (the daemon's device id and its record's device name, which
// may be empty), then "end". Exit status 0; 1 when no daemon took the registration within the wait (default 10).

#include "QlmComProxyApp.h"
#include "common/DeviceText.h"
#include "common/ProgramOptions.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

const zorv::ProgramHelp kHelp{"qlm-lists",
    "Prints the daemon's known and discovered lists as an application client of libqlm sees them, and ends.",
    "[--help] [--version] [--wait SECONDS]", "  --wait SECONDS  longest wait for a daemon to take the registration (default 10)\n",
    "  DBUS_SYSTEM_BUS_ADDRESS  the bus the daemon serves on (default: the system bus)\n"};

class Lists : public QlmCallBackApp {
public:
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
            mLines.push_back(std::string(list) + "\t" + readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]) + "\t" +
                             readBoundedText(device.mAttribute[ATTR_DEVICE_NAME]));
        }
    }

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
    if (argc == 3 && std::strcmp(argv[1], "--wait") == 0) {
        char* end = nullptr;
        wait = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || wait < 1 || wait > 600) {
            zorv::refuseArguments(kHelp, argv[2]);
        }
    } else if (argc != 1) {
        zorv::refuseArguments(kHelp, argv[1]);
    }
    // Made once and kept to the process's end, as the facade keeps the pointer.
    static Lists* const lists = new Lists();
    QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "qlm-lists", lists);
    if (!app->doInitialize() || !lists->waitReady(std::chrono::seconds(wait))) {
        std::fprintf(stderr, "qlm-lists: no daemon took the registration within %ld s\n", wait);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (const std::string& line : lists->lines()) {
        std::printf("%s\n", line.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
    // The facade's loop thread is not stopped: the process ends with it.
    std::_Exit(0);
}
