// The guidance client: tells the session's phone whether the head unit guides along a route.

#include "vynd/client/VynGuidanceClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/client/PhoneBridges.h"
#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcService.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

namespace vyn::client {

const std::string VynGuidanceClient::S_GUIDANCE_SERVICE_DRIVINGCONTEXT_PATH = "/guidance/drivingContexts/";
const std::string VynGuidanceClient::QUERY_FIELDS = "?$fields=";
const std::string VynGuidanceClient::S_GUIDANCE_ACTIVE_ROUTE_PROPERTY_NAME = "activeRoute";

namespace {

const FailureTexts kGuidanceStartFailure{"[VYN][Client] Guidance [BraxClientException] : %s",
                                 "[VYN][Client] Guidance [Poco Exception] : %s",
                                 "[VYN][Client] Guidance [exception] : %s ", kClientUnknownFailure};
const FailureTexts kGuidanceFailure{"[VYN][Client][VynGuidanceClient][BraxException] : %s", nullptr,
                            "[VYN][Client][VynGuidanceClient][Exception] : %s",
                            kClientUnknownFailure};

GuidancePeers guidanceProcessPeers()
{
    GuidancePeers peers;
    peers.currentTechnology = [] { return core::sessionTechnology(); };
    peers.sendGuidanceState = [](eTechnology technology, const stGuidanceMsg& message) {
        if (CIpcService* bridge = phoneBridgeOf(technology)) {
            bridge->sendGuidanceState(message);
        }
    };
    return peers;
}

} // namespace

VynGuidanceClient& VynGuidanceClient::getInstance()
{
    static VynGuidanceClient instance(guidanceProcessPeers());
    return instance;
}

VynGuidanceClient::VynGuidanceClient(GuidancePeers peers) : mPeers(std::move(peers)) {}

VynGuidanceClient::~VynGuidanceClient()
{
    unsubscribeGuidance();
    stopConnections();
}

void VynGuidanceClient::start()
{
    VYN_LOG(kLogVerbose, "[VYN][Client] Start initializing guidance client");
    startBraxClient(LOCAL_HOST, GUIDANCE_PORT_NUM);
    startWsClientInstance(GUIDANCE_PORT_NUM, LOCAL_HOST);
    try {
        const bool subscribed = subscribe(
            S_GUIDANCE_SERVICE_DRIVINGCONTEXT_PATH,
            new kelp::WsClientMessageCallback<VynGuidanceClient>(this, &VynGuidanceClient::onDataResource,
                                                                 &VynGuidanceClient::onSuccess,
                                                                 &VynGuidanceClient::onFail));
        VYN_LOG(kLogVerbose, "[VYN][Client] Guidance resource isSubscribed = %d", subscribed ? 1 : 0);
    } catch (...) {
        logCaughtFailure(kGuidanceStartFailure);
    }
}

void VynGuidanceClient::onDataResource(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (body.isNull()) {
            throw Poco::NullPointerException("driving contexts without a JSON object");
        }
        const Poco::JSON::Array::Ptr contexts = body->getArray(FIELD_DATA);
        if (contexts.isNull() || contexts->size() == 0) {
            VYN_LOG(kLogVerbose, "[VYN][Client] drivingContexts element list is empty");
            return;
        }
        // Only the first driving context is followed.
        const Poco::JSON::Object::Ptr first = contexts->getObject(0);
        if (first.isNull() || !first->has(FIELD_URI)) {
            return;
        }
        const std::string uri = textOf(first->get(FIELD_URI));
        VYN_LOG(kLogInfo, "[VYN][Client][Guidance] Receive FIELD_URI is %s", uri.c_str());
        subscribeContext(uri);
    } catch (...) {
        logCaughtFailure(kGuidanceFailure);
    }
}

void VynGuidanceClient::subscribeContext(const std::string& uri)
{
    if (uri.empty() || !subscribedContext().empty()) {
        return;
    }
    const bool subscribed =
        subscribe(uri, new kelp::WsClientMessageCallback<VynGuidanceClient>(
                           this, &VynGuidanceClient::onData, &VynGuidanceClient::onSuccess, &VynGuidanceClient::onFail));
    if (!subscribed) {
        VYN_LOG(kLogError, "[VYN][Client][VynGuidanceClient][Error] Can not subscribe to %s", uri.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mMutex);
        m_contextUri = uri;
    }
    VYN_LOG(kLogVerbose, "[VYN][Client][VynGuidanceClient] Subscribed to %s", uri.c_str());
}

void VynGuidanceClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (body.isNull()) {
            throw Poco::NullPointerException("driving context without a JSON object");
        }
        const Poco::JSON::Object::Ptr context = body->getObject(FIELD_DATA);
        if (context.isNull()) {
            throw Poco::NullPointerException("driving context without data");
        }
        const bool next = context->has(S_GUIDANCE_ACTIVE_ROUTE_PROPERTY_NAME) &&
                          !context->get(S_GUIDANCE_ACTIVE_ROUTE_PROPERTY_NAME).isEmpty();
        bool changed = false;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            VYN_LOG(kLogInfo, "[VYN][Client][Guidance] nextStatus is %d, m_nativeGuidance is %d", next ? 1 : 0,
                    m_nativeGuidance ? 1 : 0);
            changed = next != m_nativeGuidance;
            m_nativeGuidance = next;
        }
        if (changed) {
            send(mPeers.currentTechnology ? mPeers.currentTechnology() : technologyNone, next);
        }
    } catch (...) {
        logCaughtFailure(kGuidanceFailure);
    }
}

void VynGuidanceClient::updateGuidanceState(eTechnology technology)
{
    if (technology == technologyNone) {
        return;
    }
    bool guiding = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        guiding = !m_contextUri.empty() && m_nativeGuidance;
    }
    send(technology, guiding);
}

void VynGuidanceClient::stopNativeGuidance()
{
    std::string uri;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!m_nativeGuidance || m_contextUri.empty()) {
            return;
        }
        uri = m_contextUri;
    }
    try {
        // Only the context's route goes; the next data message tells whether it went.
        sendDelete(uri + QUERY_FIELDS + S_GUIDANCE_ACTIVE_ROUTE_PROPERTY_NAME);
    } catch (...) {
        logCaughtFailure(kGuidanceFailure);
    }
}

void VynGuidanceClient::unsubscribeGuidance()
{
    const std::string uri = subscribedContext();
    if (uri.empty()) {
        return;
    }
    if (!unsubscribe(uri)) {
        VYN_LOG(kLogError, "[VYN][Client][VynGuidanceClient][Error] Can not unsubscribe to %s", uri.c_str());
        return;
    }
    VYN_LOG(kLogVerbose, "[VYN][Client][VynGuidanceClient] unSubscribed to %s", uri.c_str());
    std::lock_guard<std::mutex> guard(mMutex);
    m_contextUri.clear();
}

bool VynGuidanceClient::nativeGuidance() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return m_nativeGuidance;
}

std::string VynGuidanceClient::subscribedContext() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return m_contextUri;
}

void VynGuidanceClient::send(eTechnology technology, bool guiding)
{
    stGuidanceMsg message{};
    message.guidanceStatus = guiding ? 1 : 0;
    message.guidanceType = 0;
    if (mPeers.sendGuidanceState) {
        mPeers.sendGuidanceState(technology, message);
    }
}

} // namespace vyn::client
