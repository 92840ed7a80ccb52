// The Android Auto core engine as the USB road tests play it: it registers with the daemon over
// D-Bus through the client library and writes a line when the daemon takes it and one per
// connect request; SIGTERM ends it.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "QlmComProxyCoreEngine.h"

namespace {

class AndroidAutoCore : public QlmCallBackCoreEngine {
public:
    void onRcvTARQReady(bool isReady) override { std::printf("core ready %d\n", isReady ? 1 : 0); }
    void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned&,
                         const unsigned&, const unsigned&, const std::string&, const std::string&,
                         const std::string&, const CONNECT_CONDITION_e&) override
    {
        std::printf("core connect %d %s\n", static_cast<int>(technology), deviceId.c_str());
    }
};

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    static AndroidAutoCore core;
    QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(CLIENT_CORE_ANDROIDAUTO, "usb_roads_aa", &core);
    if (!facade->doInitialize()) {
        std::fprintf(stderr, "cannot watch the daemon's bus name\n");
        return 1;
    }
    int received = 0;
    sigwait(&endSignals, &received);
    facade->doRelease();
    return 0;
}
