// projection-core [--socket NAME] serve [--kind carplay|androidauto] | projection-core [--socket NAME] COMMAND...
// The projection core stand-in. `serve` is the technology's core process for the daemon: it
// registers as its core client over D-Bus through libqlm (again whenever the daemon comes back),
// tells the daemon from the technology's IPC id that the process is up, and answers the daemon's
// requests as its control socket scripted; any other use sends one command line to that socket
// and prints the answer (commands: libqlm/projectioncore/README.md).

#include "QlmComProxyCoreEngine.h"
#include "common/ControlClientProgram.h"
#include "common/ControlLineSocket.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/Interface.h"
#include "libqlm/projectioncore/Core.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const zorv::ControlClientProgram kProgram{{"projection-core",
    "Plays a projection core (CarPlay or Android Auto) for the connection-manager daemon: registers as its core "
    "client, records the daemon's requests and answers them as its control socket scripted.",
    "[--socket NAME] serve [--kind carplay|androidauto] | [--socket NAME] COMMAND...",
    "  --kind KIND  with serve: carplay (client 201, IPC id 9; the default) or androidauto (client 202, IPC id 2)\n",
    "  PROJECTION_CORE_SOCKET  the name of the control socket (default projection-core)\n"
    "  JORN_NS                 the IPC namespace of the technology's IPC id\n"},
    "PROJECTION_CORE_SOCKET", "projection-core"};

// The core's reports through libqlm's facade, and the process's "up" packet through its IPC id.
class FacadeReports : public projectioncore::Reports {
public:
    void attach(QlmComProxyCoreEngine* facade, jorn::Interface* ipc)
    {
        mFacade = facade;
        mIpc = ipc;
    }

    bool connectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) override
    {
        return mFacade->responseConnectDone(result, deviceId, technology, "", "");
    }
    bool iap2ConnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) override
    {
        return mFacade->responseIAP2ConnectDone(result, deviceId, technology, true);
    }
    bool disconnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) override
    {
        return mFacade->sendDisconnectDone(result, deviceId, technology);
    }
    bool iap2DisconnectDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology) override
    {
        return mFacade->sendIAP2DisconnectDone(result, deviceId, technology);
    }
    bool capability(TECHNOLOGY_e technology, const std::string& deviceId, VOSK_RESULT_e result) override
    {
        return mFacade->sendCapability(technology, deviceId, result, "");
    }
    bool usbSerial(const std::string& deviceId, const std::string& serial) override
    {
        return mFacade->sendUsbSerial(deviceId, serial);
    }
    bool wifiMac(const std::string& deviceId, const std::string& address) override
    {
        return mFacade->sendWifiMACAddress(deviceId, address);
    }
    bool processReady() override
    {
        const std::int32_t id = qlm::PONTILO_HMI_READY;
        char packet[sizeof id];
        std::memcpy(packet, &id, sizeof id);
        return mIpc->send_pkt(IPC_PEER_QLM, sizeof packet, packet);
    }

private:
    QlmComProxyCoreEngine* mFacade = nullptr;
    jorn::Interface* mIpc = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    const zorv::ControlArguments arguments = zorv::readControlArguments(argc, argv, kProgram);
    int at = arguments.first;
    if (at >= argc || std::strcmp(argv[at], "serve") != 0) {
        return zorv::sendControlArguments(kProgram, arguments, argc, argv);
    }
    ++at;
    projectioncore::Kind kind = projectioncore::Kind::CarPlay;
    if (at + 1 < argc && std::strcmp(argv[at], "--kind") == 0) {
        if (!projectioncore::kindNamed(argv[at + 1], kind)) {
            zorv::refuseArguments(kProgram.help, argv[at + 1]);
        }
        at += 2;
    }
    if (at != argc) {
        zorv::refuseArguments(kProgram.help, argv[at]);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The signals that end the program are taken by sigwait below; the library's threads and
    // the IPC id's threads inherit the mask.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    const std::string& name = arguments.socket;
    const std::shared_ptr<jorn::Interface> ipc = jorn::Interface::open(projectioncore::ipcIdOf(kind));
    if (!ipc) {
        std::fprintf(stderr, "projection-core: cannot open IPC id %u\n", projectioncore::ipcIdOf(kind));
        return 1;
    }
    // The reports and the core outlive the facade, which lives until the process ends.
    static FacadeReports reports;
    static projectioncore::Core core(kind, reports);
    QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(
        projectioncore::coreClientOf(kind), kind == projectioncore::Kind::CarPlay ? "CarPlayCore" : "AndroidAutoCore",
        &core);
    reports.attach(facade, ipc.get());

    // What the daemon sends to the technology's IPC id is recorded, so that nothing waits unread.
    std::atomic<bool> stopping{false};
    std::thread reader([&] {
        frame::Message::Item item;
        while (ipc->received().take(item, stopping)) {
            core.packetReceived(item.type, item.bytes.data(), item.length);
        }
    });
    zorv::ControlLineSocket socket;
    const bool listening = socket.start(name, [](const std::string& line) { return core.command(line); });
    if (!listening) {
        std::fprintf(stderr, "projection-core: cannot listen on \"%s\"\n", name.c_str());
    }
    const bool watching = listening && facade->doInitialize();
    if (listening && !watching) {
        std::fprintf(stderr, "projection-core: cannot watch the daemon's bus name\n");
    }
    if (watching) {
        std::printf("projection-core ready: %s client %d socket %s\n", projectioncore::kindName(kind),
                    static_cast<int>(projectioncore::coreClientOf(kind)), name.c_str());
        int received = 0;
        sigwait(&endSignals, &received);
    }
    socket.stop();
    if (watching) {
        facade->doRelease();
    }
    stopping = true;
    ipc->received().interrupt();
    reader.join();
    return watching ? 0 : 1;
}
