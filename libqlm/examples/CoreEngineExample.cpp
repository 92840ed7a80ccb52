// A minimal projection core engine on top of libqlm: it registers as the CarPlay core, answers
// the daemon's session requests at once with success, and reports a friendly name and a
// capability once the daemon is ready. Ctrl-C (SIGINT) or SIGTERM ends it.
//
// Build: part of the project's build (target qlm_core_example); outside it:
//   g++ CoreEngineExample.cpp $(pkg-config --cflags --libs libqlm) -o core_example
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "QlmComProxyCoreEngine.h"

namespace {

// Every callback runs on the library's main-loop thread; answering from there is fine, since
// reports go out without waiting for the daemon.
class ExampleCore : public QlmCallBackCoreEngine {
public:
    void attach(QlmComProxyCoreEngine* facade) { mFacade = facade; }

    void onRcvTARQReady(bool isReady) override
    {
        std::printf("daemon %s\n", isReady ? "ready, registered" : "gone");
        if (!isReady || mFacade == nullptr) {
            return;
        }
        std::string deviceId;
        if (mFacade->sendReqGetDeviceIdSync(CLIENT_CORE_CARPLAY, COREREQ_GET_DEVID, TECH_CARPLAY_WIRED, deviceId)) {
            std::printf("phone on wired CarPlay: '%s'\n", deviceId.c_str());
        }
    }

    void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned&,
                         const unsigned&, const unsigned& portNum, const std::string&, const std::string&,
                         const std::string&, const CONNECT_CONDITION_e&) override
    {
        std::printf("connect %s over USB port %u\n", deviceId.c_str(), portNum);
        mFacade->sendFriendlyName(deviceId, technology, "Example Phone");
        mFacade->responseConnectDone(VOSKRES_SUCCESS, deviceId, technology, "Example Phone", "");
    }

    void onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology, const std::string&,
                                 const std::string& macAddress, const CONNECT_CONDITION_e&) override
    {
        std::printf("connect %s over the air (%s)\n", deviceId.c_str(), macAddress.c_str());
        mFacade->responseConnectDone(VOSKRES_SUCCESS, deviceId, technology, "Example Phone", "");
    }

    void onRcvReqDisconnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned&,
                            const unsigned&, const unsigned&, const std::string&, const std::string&,
                            const VOSK_DISCONN_REASON_e&) override
    {
        std::printf("disconnect %s\n", deviceId.c_str());
        mFacade->sendDisconnectDone(VOSKRES_SUCCESS, deviceId, technology);
    }

    void onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId, const std::string&,
                                    const VOSK_DISCONN_REASON_e&) override
    {
        std::printf("disconnect %s (wireless)\n", deviceId.c_str());
        mFacade->sendDisconnectDone(VOSKRES_SUCCESS, deviceId, technology);
    }

    void onRcvReqCheckCapability(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned&,
                                 const unsigned&) override
    {
        mFacade->sendCapability(technology, deviceId, VOSKRES_CAPA_ON, "Example Phone");
    }

private:
    QlmComProxyCoreEngine* mFacade = nullptr;
};

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The signals that end the program are taken by sigwait below, never by a handler; the
    // library's threads inherit the mask.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    // The callback object must outlive the facade, which lives until the process ends.
    static ExampleCore core;
    QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(CLIENT_CORE_CARPLAY, "example_core", &core);
    core.attach(facade);
    if (!facade->doInitialize()) {
        std::fprintf(stderr, "cannot watch the daemon's bus name\n");
        return 1;
    }
    std::printf("waiting for the daemon; Ctrl-C ends\n");
    int received = 0;
    sigwait(&endSignals, &received);
    facade->doRelease();
    return 0;
}
