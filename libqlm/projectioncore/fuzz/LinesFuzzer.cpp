// Lines from outside into the projection core stand-in (its control commands) and packets that
// reach its IPC id: whatever comes, it is answered or dropped, never a crash.
#include "libqlm/projectioncore/Core.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Reports that go nowhere, as while the daemon is not reachable.
class NoReports : public projectioncore::Reports {
public:
    bool connectDone(VOSK_RESULT_e, const std::string&, TECHNOLOGY_e) override { return false; }
    bool iap2ConnectDone(VOSK_RESULT_e, const std::string&, TECHNOLOGY_e) override { return false; }
    bool disconnectDone(VOSK_RESULT_e, const std::string&, TECHNOLOGY_e) override { return false; }
    bool iap2DisconnectDone(VOSK_RESULT_e, const std::string&, TECHNOLOGY_e) override { return false; }
    bool capability(TECHNOLOGY_e, const std::string&, VOSK_RESULT_e) override { return false; }
    bool usbSerial(const std::string&, const std::string&) override { return false; }
    bool wifiMac(const std::string&, const std::string&) override { return false; }
    bool processReady() override { return false; }
};

projectioncore::Core& core()
{
    static NoReports reports;
    static projectioncore::Core instance(projectioncore::Kind::CarPlay, reports);
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    core().command(line.substr(0, line.find('\n')));
    core().packetReceived(12, reinterpret_cast<const char*>(data), size);
    // A session to end, so that the phone's end of one is reached as well.
    core().onRcvReqConnect(TECH_CARPLAY_WIRED, "3", 0x05AC, 0x12A8, 1, "S", "", "", CONNCOND_NONE);
    return 0;
}
