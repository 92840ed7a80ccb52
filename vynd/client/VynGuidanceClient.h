#pragma once

// The client of the head unit's guidance service ("::1", port 49501): follows the first driving
// context and tells the phone of the current projection session whether the head unit is
// guiding along a route; when the phone starts its own route guidance, it ends the head unit's.

#include "vynd/client/SBraxClientBase.h"

#include "common/VynTechnologyPackets.h"

#include <functional>
#include <mutex>
#include <string>

namespace vyn::client {

// Where the guidance state goes: the technology of the current session, and the bridge of a
// technology (a technology without one sends nothing).
struct GuidancePeers {
    std::function<eTechnology()> currentTechnology;
    std::function<void(eTechnology, const stGuidanceMsg&)> sendGuidanceState;
};

class VynGuidanceClient : public SBraxClientBase {
public:
    static constexpr uint16_t GUIDANCE_PORT_NUM = 49501;
    static const std::string S_GUIDANCE_SERVICE_DRIVINGCONTEXT_PATH;  // "/guidance/drivingContexts/"
    static const std::string QUERY_FIELDS;                            // "?$fields="
    static const std::string S_GUIDANCE_ACTIVE_ROUTE_PROPERTY_NAME;   // "activeRoute"

    static VynGuidanceClient& getInstance();
    explicit VynGuidanceClient(GuidancePeers peers);
    ~VynGuidanceClient() override;

    // Connects and subscribes the driving contexts; once, when the registry lists the service.
    void start();
    // Sends the current state to a new session's phone; technology 5 (none) sends nothing.
    void updateGuidanceState(eTechnology technology);
    // The phone guides: the head unit's active route is deleted.
    void stopNativeGuidance();
    void unsubscribeGuidance();

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    void onDataResource(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    bool nativeGuidance() const;
    std::string subscribedContext() const;

private:
    void subscribeContext(const std::string& uri);
    void send(eTechnology technology, bool guiding);

    GuidancePeers mPeers;
    // The subscription thread writes both; the manager thread reads them.
    mutable std::mutex mMutex;
    bool m_nativeGuidance = false;
    std::string m_contextUri;
};

} // namespace vyn::client
