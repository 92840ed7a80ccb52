#pragma once

// The client of the head unit's factory-reset controller ("factoryresetcontroller", reached by
// its name): registers the connection manager's phone-connection data as a resettable of the
// category "phoneConnectionManagement", passes the controller's reset request to the
// connection manager and posts the connection manager's progress and result back.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/WordRows.h"

#include "common/VynPackets.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vyn::client {

// The connection manager's side of the reset.
struct FactoryResetPeers {
    std::function<void()> sendCollectFactoryReset;
    std::function<void(qlm::E_FACTORYRESET_STATE_TAG)> sendFactoryReset;
};

class VynFactoryResetClient : public SBraxClientBase {
public:
    static const std::string SERVICE_NAME;            // "factoryresetcontroller"
    static const std::string KEY_FRC_RES_PATH;        // "/factoryresetcontroller/resettables"
    static const std::string SZ_FACTORYRESET_NAME;    // "pontilo"
    static const std::string KEY_PCM_CATEGORY_NAME;   // "phoneConnectionManagement"
    static const std::string KEY_STATE;               // "state"
    static const std::string KEY_CATEGORY;            // "category"
    static const std::string KEY_IS_FACTORY_DEFAULT;  // "isFactoryDefault"
    static constexpr std::array<WordRow, 5> m_state{
        {{0, "idle"}, {1, "resetRequest"}, {2, "performing"}, {3, "ok"}, {4, "failed"}}};

    static VynFactoryResetClient& getInstance();
    explicit VynFactoryResetClient(FactoryResetPeers peers);
    ~VynFactoryResetClient() override;

    // Connects by the controller's name and asks the connection manager whether its data is in
    // the factory-default state.
    void startFactoryReset();
    // The connection manager's answer: registers the resettable, or reports "idle" to it.
    void handleCollectFactoryReset(const bool& isFactoryDefault);
    void registerResettableObj(const bool& isFactoryDefault);
    void postStateToResettableObject(const qlm::E_FACTORYRESET_STATE_TAG& state, const bool& isFactoryDefault);

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;

    std::string resettableUri() const;
    bool isFactoryDefault() const;

private:
    FactoryResetPeers mPeers;
    // Collect answers come on threads of their own: one at a time, so that two answers before
    // the first registration register one resettable, not two.
    std::mutex mRegistrationMutex;
    // Guards the two fields below; held for a copy, never across a request.
    mutable kelp::Util::TimedReadWriteLock m_lock;
    std::string m_resettableUri;
    bool m_isFactoryDefault = true;
};

} // namespace vyn::client
