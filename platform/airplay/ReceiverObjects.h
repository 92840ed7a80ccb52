#pragma once

#include "platform/airplay/AirPlayReceiver.h"
#include "platform/airplay/CFObject.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The objects behind the receiver handles, and the state that the library shares with the
// phone side (testing/Phone.h): the servers, the call record and the scripted statuses.

struct AirPlayReceiverServerObject final : CFObject {
    AirPlayReceiverServerObject();
    ~AirPlayReceiverServerObject() override;

    DispatchQueueRef queue;
    std::mutex mutex;
    AirPlayReceiverServerDelegate delegate{};
    bool started = false;
};

struct AirPlayReceiverSessionObject final : CFObject {
    AirPlayReceiverSessionObject(AirPlayReceiverServerRef server, int32_t transportType,
                                 const std::array<uint8_t, 6>& peerAddress);
    ~AirPlayReceiverSessionObject() override;

    AirPlayReceiverServerRef server; // retained
    DispatchQueueRef queue;
    std::mutex mutex;
    AirPlayReceiverSessionDelegate delegate{};
    CFMutableDictionaryRef properties;
    std::array<uint8_t, 6> peerAddress;
};

struct CarPlayControlClientObject final : CFObject {
    CarPlayControlClientObject(AirPlayReceiverServerRef server, CarPlayControlClientEventFunc eventFunc, void* context);
    ~CarPlayControlClientObject() override;

    AirPlayReceiverServerRef server; // retained
    CarPlayControlClientEventFunc eventFunc;
    void* context;
    bool started = false;
};

struct CarPlayController final : CFObject {
    CarPlayController(const std::string& name, const std::array<uint8_t, 6>& bluetoothAddress,
                      const std::string& interfaceName, const std::string& sourceVersion);

    std::mutex mutex;
    std::string name;
    std::array<uint8_t, 6> bluetoothAddress;
    std::string interfaceName;
    std::string sourceVersion;
    bool removed = false;
};

namespace airplay {

// What the library shares with the phone side; guarded by its own mutex.
struct ReceiverWorld {
    std::mutex mutex;
    std::vector<AirPlayReceiverServerObject*> servers;        // live, in creation order
    std::vector<CarPlayControlClientObject*> controlClients;  // live, in creation order
    std::vector<std::string> calls;
    std::map<std::string, OSStatus> statuses;
};

ReceiverWorld& world();
// Records a call ("Name(arguments)") and answers the status scripted for `name`.
OSStatus recordCall(const std::string& name, const std::string& arguments);
// Opens the control socket once per process when AIRPLAY_PHONE_SOCKET is set.
void startControlSocketFromEnvironment();

} // namespace airplay
