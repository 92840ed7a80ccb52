#pragma once

#include "dravo/src/BRAXservice/HC_brax_audio.h"
#include "dravo/tests/ManualClock.h"
#include "dravo/tests/audio/AudioManagementDouble.h"

#include <functional>
#include <memory>
#include <string>

class HiCar_CarListener;

namespace dravo::test {

// What the audio tests of one program share, made once: the service's clock replaced by a
// manual one, the audio-management double named by BRAX_SERVICE_MAP, the album-art directory
// in a private folder, the service's endpoint running and the projection-service endpoint made,
// its audio client subscribed to the double.
struct AudioWorld {
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<AudioManagementDouble> audio;
    std::string coverArtDir;  // ends with "/"
};

AudioWorld& audioWorld();
HCBraxClientAudioManager& audioClient();

// The connection's uuid as the audio management names it (the hang-up connection included).
std::string connectionUuid(eHICAR_AUIDO_CONNECTION_ID id);

// Pushes a connection status from the double and waits until the service has handled it
// (and every message before it).
void pushConnection(eHICAR_AUIDO_CONNECTION_ID id, const std::string& status);
// Pushes a source's audio status and waits until the service has handled it.
void pushSource(const std::string& sourceUuid, const std::string& audioStatus);
// Waits until every status the double pushed so far has been handled by the service.
void settleAudio();
// Every connection back to "stopped", handled by the service.
void resetConnections();

// Calls the engine listener on a thread of its own, as an engine thread would, and returns
// once the call returned.
void fireEngine(const std::function<void(HiCar_CarListener*)>& notice);

} // namespace dravo::test
