#pragma once

// Carries out the queued client tasks (queue type 4): what the connection manager's and the
// technologies' bridges received for the clients of the other head-unit services. Runs on the
// manager thread; work that may block on a REST request goes to a detached thread of its own.

#include "vynd/common/QueueSubtypes.h"
#include "common/VynPackets.h"
#include "vynd/common/QueueMsg.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vyn::client {

// What the handler asks of the clients; the process's handler reaches the real clients, a test
// gives its own.
struct ClientActions {
    // Starts the servers that a projection technology needs (idempotent); on the manager thread.
    std::function<void()> startServers;
    // Starts the display-management and input clients; runs on a detached thread.
    std::function<void()> startDisplayAndInput;
    std::function<void()> notifySignalDiag;
    // Tells the phone bridges the coding enabled that the head unit's speech controller exists.
    std::function<void()> informSpeechController;
    std::function<void(uint8_t service, uint8_t type)> applyPermission;
    std::function<void(uint8_t service, bool show)> displayLocationIcon;
    // These three run on a detached thread each, with their own copy of the record.
    std::function<void(bool isFactoryDefault)> collectFactoryReset;
    std::function<void(qlm::E_FACTORYRESET_STATE_TAG state, bool isFactoryDefault)> factoryResetState;
    std::function<void(const qlm::QlmBraxNotifications&)> wlanNotification;
};

class CHandlerClient {
public:
    // Made by start-up before the manager thread runs; installs the handler of queue type 4.
    static CHandlerClient& getInstance();

    explicit CHandlerClient(ClientActions actions);
    virtual ~CHandlerClient();
    CHandlerClient(const CHandlerClient&) = delete;
    CHandlerClient& operator=(const CHandlerClient&) = delete;

    void msgHandler(const vyn::core::eClientMsgType& type, const char* payload, const eTechnology& technology);
    void regCallbackFunction();

private:
    using Handler = void (CHandlerClient::*)(const char*);

    void CollectFactoryReset(const char* payload);
    void FactoryReset(const char* payload);
    void HandleDiag(const char* payload);
    void WlanNotification(const char* payload);
    void handleApplyPermission(const char* payload);
    void handleDisplayLocationIcon(const char* payload);

    static ClientActions processActions();

    ClientActions mActions;
    std::array<Handler, 6> mHandlers{};
    // Held by the thread that starts the display and input clients: coding messages in quick
    // succession start them one after the other, never twice at once.
    std::shared_ptr<std::mutex> mClientStartMutex = std::make_shared<std::mutex>();
};

} // namespace vyn::client
