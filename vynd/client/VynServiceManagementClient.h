#pragma once

// The client of the head unit's service registry: asks which of the services that vynd uses are
// present and starts the client of each the first time the registry reports it with an
// address. It is started once by the process start-up; every other client of another service
// is started from here, except the display and input clients (see CHandlerClient).

#include "vynd/client/SBraxClientBase.h"

#include <array>
#include <functional>
#include <string>

namespace vyn::client {

class VynServiceManagementClient : public SBraxClientBase {
public:
    static const std::string SERVICE_SPEECH_NAME;          // "speechactivationcontroller"
    static const std::string SERVICE_GUIDANCE_NAME;        // "guidance"
    static const std::string SERVICE_FACTORYRESET_NAME;    // "factoryresetcontroller"
    static const std::string SERVICE_NOTIFICATION_NAME;    // "notificationmanager"
    static const std::string SERVICE_CALLSERVICES_NAME;    // "callservices"
    static const std::string SERVICE_DATACOLLECTION_NAME;  // "osdatacollection"
    static const std::string SERVICE_PERMISSION_NAME;      // "PermissionManagement"
    static constexpr uint16_t REGISTRY_PORT = 80;

    // What starts one service's client; it runs on the thread that handles the registry answer.
    using Starter = std::function<void()>;

    static VynServiceManagementClient& getInstance();

    // The process's client starts the real clients; a test gives its own starters, in the
    // order of the registry names: speech, guidance, factory reset, notification, call
    // services, data collection, permission.
    VynServiceManagementClient();
    explicit VynServiceManagementClient(std::array<Starter, 7> starters);
    ~VynServiceManagementClient() override;

    // Connects to the registry on "::1" and subscribes the query of the seven services.
    void start();
    // The registry query, "/?name=" and the seven names.
    const std::string& query() const { return mQuery; }

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;

private:
    void handleEntries(const kelp::WsClientMessage& message);
    static std::array<Starter, 7> processStarters();

    std::array<Starter, 7> mStarters;
    // One per service, in the order of the starters; false until its client was started.
    std::array<bool, 7> mStarted{};
    std::string mQuery;
};

} // namespace vyn::client
