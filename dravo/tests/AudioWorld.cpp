#include "dravo/tests/AudioWorld.h"

#include "common/VynPackets.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace dravo::test {
namespace {

// A source whose audio status no rule acts on: a status "marker-<n>" pushed after the others,
// once logged, shows that the service has read every push before it.
const char* const kMarkerSource = "07944a49-863c-52db-8c01-0995e3b50003";

AudioWorld* makeWorld()
{
    auto* world = new AudioWorld();
    world->clock = std::make_shared<ManualClock>();
    setClock(world->clock);
    world->audio = std::make_unique<AudioManagementDouble>();
    ::setenv("BRAX_SERVICE_MAP", world->audio->serviceMapEntry().c_str(), 1);
    static zorv::test::TempDir folder;
    world->coverArtDir = folder.path() + "/tolvane/";
    ::setenv("DRAVO_COVERART_DIR", world->coverArtDir.c_str(), 1);
    if (!runServiceFrame()) {
        throw std::runtime_error("the service's endpoint does not run");
    }
    // The endpoint has the audio client made, whose connection thread pauses before each attempt.
    CIPChmi::GetInstance();
    HCBraxClientAudioManager* client = nullptr;
    if (!zorv::test::waitFor([&] { return (client = HCBraxClientAudioManager::GetInstance()) != nullptr; }) ||
        !zorv::test::waitFor([&] { return world->clock->waiters() == 1; })) {
        throw std::runtime_error("the audio client did not start");
    }
    world->clock->advance(std::chrono::milliseconds(100));
    if (!zorv::test::waitFor([&] { return client->isReady(); })) {
        throw std::runtime_error("the audio client did not subscribe");
    }
    // The engine listener is registered, as the projection service's speech controller does.
    jorn::test::Peer hmi{40};
    hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE}));
    // The engine's listener is registered at the first notice of the process; a later one keeps it.
    if (!EngineDouble::instance().waitForCalledOnce("hiCarEngineRegisterListener")) {
        throw std::runtime_error("the engine listener was not registered");
    }
    return world;
}

} // namespace

AudioWorld& audioWorld()
{
    // Never destroyed: the service's threads use the double and the clock until the process ends.
    static AudioWorld* world = makeWorld();
    return *world;
}

HCBraxClientAudioManager& audioClient()
{
    audioWorld();
    return *HCBraxClientAudioManager::GetInstance();
}

std::string connectionUuid(eHICAR_AUIDO_CONNECTION_ID id)
{
    return id == HC_AUDIO_CONNECTION_HANG_UP ? "646fda12-f747-5a7c-afc1-d917b971006f"
                                              : HCBraxClientAudioManager::connectionUuid(id);
}

void settleAudio()
{
    static std::atomic<int> markers{0};
    const std::string marker = "marker-" + std::to_string(++markers);
    plumex::LogCapture log;
    audioWorld().audio->setSourceStatus(kMarkerSource, marker);
    if (!zorv::test::waitFor([&] { return log.contains("audioStatus:" + marker); })) {
        throw std::runtime_error("the service did not take the marker status");
    }
}

void pushConnection(eHICAR_AUIDO_CONNECTION_ID id, const std::string& status)
{
    audioWorld().audio->setConnectionStatus(connectionUuid(id), status);
    settleAudio();
}

void pushSource(const std::string& sourceUuid, const std::string& audioStatus)
{
    audioWorld().audio->setSourceStatus(sourceUuid, audioStatus);
    settleAudio();
}

void resetConnections()
{
    for (int id = HC_AUDIO_CONNECTION_MEDIA; id <= HC_AUDIO_CONNECTION_USER_MUTE; ++id) {
        const auto connection = static_cast<eHICAR_AUIDO_CONNECTION_ID>(id);
        if (audioClient().getCHConnectedStatus(connection) != 0) {
            audioWorld().audio->setConnectionStatus(connectionUuid(connection), "stopped");
        }
    }
    settleAudio();
}

void fireEngine(const std::function<void(HiCar_CarListener*)>& notice)
{
    std::thread engineThread(notice, EngineDouble::instance().listener());
    engineThread.join();
}

} // namespace dravo::test
