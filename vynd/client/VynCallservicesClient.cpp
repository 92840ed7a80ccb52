// The call-services client: follows the car's call service and tells the connection manager.

#include "vynd/client/VynCallservicesClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/client/PhoneBridges.h"
#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/Pontilo.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>


namespace vyn::client {

const std::string VynCallservicesClient::KEY_SERVICETYPE = "serviceType";
const std::string VynCallservicesClient::VYN_OCU_RES_PATH = "/callservices/calls/";

namespace {

const FailureTexts kCallservicesSubscribeFailure{"[VYN][Client] Callservices [BraxClientException] : %s",
                                     "[VYN][Client] Callservices [Poco Exception] : %s",
                                     "[VYN][Client] Callservices [exception] : %s ",
                                     kClientUnknownFailure};
const FailureTexts kCallservicesResourceFailure{"[VYN][Client][eCall][BraxClientException] : %s", nullptr,
                                    "[VYN][Client][eCall][exception] : %s ", kClientUnknownFailure};
const FailureTexts kCallservicesDataFailure{"[VYN][Client][eCall] Cannot parse and send eCall data - error: %s", nullptr,
                                "[VYN][Client][eCall] Cannot parse and send eCall data - error: %s",
                                kClientUnknownFailure};

CallservicesPeers callservicesProcessPeers()
{
    CallservicesPeers peers;
    peers.currentTechnology = [] { return core::sessionTechnology(); };
    peers.sendCallStateTransitions = [](eTechnology technology, const stCallStateRransitions& transition) {
        if (technology == appleCarPlay) {
            CCarplay::getInstance()->sendCallStateTransitions(transition);
        } else if (technology == huaweiHiCar) {
            CHicar::getInstance()->sendCallStateTransitions(transition);
        }
    };
    peers.sendOcuCall = [](const qlm::QlmBraxCall& call) { CPontilo::getInstance()->sendOcuCall(call); };
    return peers;
}

} // namespace

VynCallservicesClient& VynCallservicesClient::getInstance()
{
    static VynCallservicesClient instance(callservicesProcessPeers());
    return instance;
}

VynCallservicesClient::VynCallservicesClient(CallservicesPeers peers) : mPeers(std::move(peers)) {}

VynCallservicesClient::~VynCallservicesClient()
{
    stopConnections();
}

void VynCallservicesClient::startBaseClient()
{
    startBraxClient(LOCAL_HOST, PORT_CALLSERVICES);
    startWsClientInstance(PORT_CALLSERVICES, LOCAL_HOST);
}

void VynCallservicesClient::subscribeServiceCallResource()
{
    try {
        const bool subscribed = subscribe(
            VYN_OCU_RES_PATH, new kelp::WsClientMessageCallback<VynCallservicesClient>(
                                  this, &VynCallservicesClient::onDataResource, &VynCallservicesClient::onSuccess,
                                  &VynCallservicesClient::onFail));
        VYN_LOG(kLogVerbose, "[VYN][Client] Callservices resource isSubscribed = %d", subscribed ? 1 : 0);
    } catch (...) {
        logCaughtFailure(kCallservicesSubscribeFailure);
    }
}

void VynCallservicesClient::onDataResource(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (body.isNull()) {
            throw Poco::NullPointerException("call list without a JSON object");
        }
        const Poco::JSON::Array::Ptr calls = body->getArray(FIELD_DATA);
        if (calls.isNull() || calls->size() == 0) {
            VYN_LOG(kLogVerbose, "[VYN][Client] Callservices element list is empty");
            return;
        }
        const Poco::JSON::Object::Ptr first = calls->getObject(0);
        if (first.isNull() || !first->has(FIELD_URI)) {
            VYN_LOG(kLogError, "[VYN][Client][eCall] eCall object null or no URI");
            const std::string subscribed = callUri();
            if (!subscribed.empty()) {
                VYN_LOG(kLogVerbose, "[VYN][Client] Callservices element is subscribed: %s", subscribed.c_str());
                unsubscribe(VYN_OCU_RES_PATH);
            }
            return;
        }
        const std::string uri = textOf(first->get(FIELD_URI));
        {
            std::lock_guard<std::mutex> guard(mMutex);
            m_callUri = uri;
        }
        if (uri.empty()) {
            VYN_LOG(kLogError, "[VYN][Client] eCall object has empty URI");
            return;
        }
        const bool subscribed =
            subscribe(uri, new kelp::WsClientMessageCallback<VynCallservicesClient>(
                               this, &VynCallservicesClient::onData, &VynCallservicesClient::onSuccess,
                               &VynCallservicesClient::onFail));
        if (!subscribed) {
            VYN_LOG(kLogError, "[VYN][Client][eCall] Cannot subscribe to %s", uri.c_str());
            std::lock_guard<std::mutex> guard(mMutex);
            m_callUri.clear();
            return;
        }
        VYN_LOG(kLogVerbose, "[VYN][Client] Callservices element is subscribed: %s", uri.c_str());
        unsubscribe(VYN_OCU_RES_PATH);
    } catch (...) {
        logCaughtFailure(kCallservicesResourceFailure);
    }
}

void VynCallservicesClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (body.isNull()) {
            throw Poco::NullPointerException("call without a JSON object");
        }
        if (!body->has(FIELD_DATA)) {
            VYN_LOG(kLogError, "No data object in response");
            return;
        }
        Poco::JSON::Object::Ptr call;
        if (body->isObject(FIELD_DATA)) {
            call = body->getObject(FIELD_DATA);
        } else if (body->isArray(FIELD_DATA)) {
            const Poco::JSON::Array::Ptr list = body->getArray(FIELD_DATA);
            if (list->size() == 0) {
                return;
            }
            call = list->getObject(0);
        } else {
            VYN_LOG(kLogError, "Format unknown");
            return;
        }
        if (call.isNull() || !call->has(KEY_SERVICETYPE)) {
            return;
        }
        const std::string word = textOf(call->get(KEY_SERVICETYPE));
        VYN_LOG(kLogInfo, "[VYN][Client][eCall] received service type: %s", word.c_str());
        uint8_t serviceType = kNoServiceType;
        // A word the table does not know is no service type: forwarding it would tell the
        // connection manager of a call service that does not exist.
        if (!valueOf(m_pairServiceType, word, serviceType)) {
            VYN_LOG(kLogError, "[VYN][Client][eCall] unknown service type %s is ignored", word.c_str());
            return;
        }
        forward(serviceType);
    } catch (...) {
        logCaughtFailure(kCallservicesDataFailure);
    }
}

void VynCallservicesClient::forward(uint8_t serviceType)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (serviceType == m_serviceType) {
            return;
        }
        m_serviceType = serviceType;
    }
    if (serviceType != 0) {
        stCallStateRransitions transition{};
        transition.errorReason = 0;  // "noNetworkAccess"
        transition.operation = 4;    // "hangup"
        transition.endAction = 1;    // all calls
        const eTechnology technology = mPeers.currentTechnology ? mPeers.currentTechnology() : technologyNone;
        if ((technology == appleCarPlay || technology == huaweiHiCar) && mPeers.sendCallStateTransitions) {
            mPeers.sendCallStateTransitions(technology, transition);
        }
    }
    qlm::QlmBraxCall call{};
    call.mServiceType = serviceType;
    if (mPeers.sendOcuCall) {
        mPeers.sendOcuCall(call);
    }
}

std::string VynCallservicesClient::callUri() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return m_callUri;
}

} // namespace vyn::client
