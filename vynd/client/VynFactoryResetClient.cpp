// The factory-reset client: registers vynd as resettable and answers the controller's resets.

#include "vynd/client/VynFactoryResetClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"

#include <Poco/Exception.h>

namespace vyn::client {

const std::string VynFactoryResetClient::SERVICE_NAME = "factoryresetcontroller";
const std::string VynFactoryResetClient::KEY_FRC_RES_PATH = "/factoryresetcontroller/resettables";
const std::string VynFactoryResetClient::SZ_FACTORYRESET_NAME = "pontilo";
const std::string VynFactoryResetClient::KEY_PCM_CATEGORY_NAME = "phoneConnectionManagement";
const std::string VynFactoryResetClient::KEY_STATE = "state";
const std::string VynFactoryResetClient::KEY_CATEGORY = "category";
const std::string VynFactoryResetClient::KEY_IS_FACTORY_DEFAULT = "isFactoryDefault";

namespace {

const FailureTexts kFactoryResetRegisterFailure{kClientBraxFailure,
                                    "[VYN][Client][Poco::NullPointerException] : %s",
                                    kClientFailureSpaced, kClientUnknownFailure};
const FailureTexts kFactoryResetFailure{kClientBraxFailure, nullptr, kClientFailureSpaced,
                            kClientUnknownFailure};
constexpr uint8_t kUnknownResetState = 255;

FactoryResetPeers factoryResetProcessPeers()
{
    FactoryResetPeers peers;
    peers.sendCollectFactoryReset = [] { CPontilo::getInstance()->sendCollectFactoryReset(); };
    peers.sendFactoryReset = [](qlm::E_FACTORYRESET_STATE_TAG state) { CPontilo::getInstance()->sendFactoryReset(state); };
    return peers;
}

Poco::JSON::Object resettableBody(bool isFactoryDefault)
{
    Poco::JSON::Object body;
    body.set(SBraxClientBase::FIELD_NAME, VynFactoryResetClient::SZ_FACTORYRESET_NAME);
    body.set(VynFactoryResetClient::KEY_CATEGORY, VynFactoryResetClient::KEY_PCM_CATEGORY_NAME);
    body.set(VynFactoryResetClient::KEY_IS_FACTORY_DEFAULT,
             isFactoryDefault ? SBraxClientBase::VALUE_TRUE : SBraxClientBase::VALUE_FALSE);
    return body;
}

} // namespace

VynFactoryResetClient& VynFactoryResetClient::getInstance()
{
    static VynFactoryResetClient instance(factoryResetProcessPeers());
    return instance;
}

VynFactoryResetClient::VynFactoryResetClient(FactoryResetPeers peers)
    : mPeers(std::move(peers)), m_lock(kelp::Util::TimedReadWriteLock::DEFAULT_TIME_MILLIS)
{
}

VynFactoryResetClient::~VynFactoryResetClient()
{
    stopConnections();
}

void VynFactoryResetClient::startFactoryReset()
{
    startBraxClient(SERVICE_NAME);
    startWsClientInstance(SERVICE_NAME);
    if (mPeers.sendCollectFactoryReset) {
        mPeers.sendCollectFactoryReset();
    }
}

void VynFactoryResetClient::handleCollectFactoryReset(const bool& isFactoryDefault)
{
    std::lock_guard<std::mutex> registering(mRegistrationMutex);
    {
        kelp::Util::ScopedWriteLock guard(m_lock);
        m_isFactoryDefault = isFactoryDefault;
    }
    if (resettableUri().empty()) {
        registerResettableObj(isFactoryDefault);
    } else {
        postStateToResettableObject(qlm::E_FACTORYRESET_STATE_IDLE, isFactoryDefault);
    }
}

void VynFactoryResetClient::registerResettableObj(const bool& isFactoryDefault)
{
    try {
        std::string location;
        const int32_t status = sendPost(KEY_FRC_RES_PATH, resettableBody(isFactoryDefault), location);
        if (status != 201 || location.empty()) {
            VYN_LOG(kLogInfo, " [VYN][Client][FactoryReset]  Register resettableObject failed: status=%d", status);
            return;
        }
        // Kept before the subscription: its first publication may ask for a reset, and the answer
        // to the daemon's progress goes to this element while the subscription is still starting.
        {
            kelp::Util::ScopedWriteLock guard(m_lock);
            m_resettableUri = location;
        }
        const bool subscribed =
            subscribe(location, new kelp::WsClientMessageCallback<VynFactoryResetClient>(
                                    this, &VynFactoryResetClient::onData, &VynFactoryResetClient::onSuccess,
                                    &VynFactoryResetClient::onFail));
        VYN_LOG(kLogInfo, " [VYN][Client][FactoryReset]  Create and subscrible new resettableObject: %s",
                subscribed ? "Successful" : "Failed");
    } catch (...) {
        logCaughtFailure(kFactoryResetRegisterFailure);
    }
}

void VynFactoryResetClient::postStateToResettableObject(const qlm::E_FACTORYRESET_STATE_TAG& state,
                                                        const bool& isFactoryDefault)
{
    try {
        const char* known = wordOf(m_state, state);
        const std::string word = known != nullptr ? known : "";
        Poco::JSON::Object body = resettableBody(isFactoryDefault);
        body.set(KEY_STATE, word);
        const std::string uri = resettableUri();
        if (uri.empty()) {
            VYN_LOG(kLogInfo, "[VYN][Client][FacotryReset] resettable path empty");
            return;
        }
        std::string location;
        const int32_t status = sendPost(uri, body, location);
        VYN_LOG(kLogInfo, "[VYN][Client][FactoryReset] Post state to Controller - %s, state = %s, default = %s, result = %s",
                uri.c_str(), word.c_str(), isFactoryDefault ? "true" : "false", status == 200 ? "successful" : "failed");
    } catch (...) {
        logCaughtFailure(kFactoryResetFailure);
    }
}

void VynFactoryResetClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        return;
    }
    try {
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (body.isNull()) {
            throw Poco::NullPointerException("resettable without a JSON object");
        }
        const Poco::JSON::Object::Ptr resettable = answerDataObject(body);
        if (resettable.isNull() || !resettable->has(KEY_STATE)) {
            return;
        }
        const std::string word = textOf(resettable->get(KEY_STATE));
        VYN_LOG(kLogInfo, "[VYN][Client][FactoryReset] The current state = %s", word.c_str());
        uint8_t state = kUnknownResetState;
        if (!valueOf(m_state, word, state) || state != qlm::E_FACTORYRESET_STATE_RESET_REQUEST) {
            return;
        }
        if (mPeers.sendFactoryReset) {
            mPeers.sendFactoryReset(qlm::E_FACTORYRESET_STATE_REQUESTED);
        }
        postStateToResettableObject(qlm::E_FACTORYRESET_STATE_REQUESTED, isFactoryDefault());
    } catch (...) {
        logCaughtFailure(kFactoryResetFailure);
    }
}

std::string VynFactoryResetClient::resettableUri() const
{
    kelp::Util::ScopedReadLock guard(m_lock);
    return m_resettableUri;
}

bool VynFactoryResetClient::isFactoryDefault() const
{
    kelp::Util::ScopedReadLock guard(m_lock);
    return m_isFactoryDefault;
}

} // namespace vyn::client
