// The phone-service client: reads the call list and tells whether a call of the phone is active.

#include "selkra/src/brax/CarLifeBRAXBtPhone.h"

#include "selkra/src/utils/Log.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <exception>
#include <stdexcept>

namespace {
constexpr const char* kBtPhoneLog = "selkra/src/brax/CarLifeBRAXBtPhone";
constexpr int kStatusOk = 200;
const char* const kCallsUri = "/phone/calls/";
const char* const kDtmfTonesUri = "/phone/dtmfTones/";

#define BTPHONE_LOG(...) CARLIFE_LOG(kBtPhoneLog, plumex::kTraceInfo, __VA_ARGS__)

// A call entry that is not an object counts as a call that is not active. Reading a missing or
// null "callState" throws, which ends the lookup.
bool isActiveCall(const Poco::JSON::Object::Ptr& call)
{
    const std::string state = call.isNull() ? "disconnected" : call->getValue<std::string>("callState");
    return state == "active";
}
} // namespace

CarLifeBRAXBtPhone* CarLifeBRAXBtPhone::s_btPhoneInstance = nullptr;

CarLifeBRAXBtPhone* CarLifeBRAXBtPhone::getInstance()
{
    if (s_btPhoneInstance == nullptr) {
        s_btPhoneInstance = new CarLifeBRAXBtPhone("phone");
    }
    return s_btPhoneInstance;
}

CarLifeBRAXBtPhone::CarLifeBRAXBtPhone(const std::string& serviceName)
{
    // The instance is made inside a session start: a phone service that cannot be found must
    // not end the process, it only leaves DTMF without a service.
    try {
        Poco::SharedPtr<kelp::BraxClient> resolved = kelp::BraxClientFactory::instance().get(
            serviceName, 0, kelp::BraxClientConnectOption::DEFAULT_HOST, false,
            kelp::BraxClientConnectOption::DEFAULT_USER);
        if (resolved.isNull()) {
            return;
        }
        if (mConnectOption.getHost() != resolved->getHost()) {
            mConnectOption.setHost(resolved->getHost());
            mConnectOption.updateConfig();
        }
        if (mConnectOption.getPort() != resolved->getPort()) {
            mConnectOption.setPort(resolved->getPort());
            mConnectOption.updateConfig();
        }
        mBraxClient = kelp::BraxClientFactory::instance().get(mConnectOption);
    } catch (const std::exception& error) {
        BTPHONE_LOG("[CARLIFE] [exception] : %s\n", error.what());
    }
}

// Out of line: the client's type is complete only here.
CarLifeBRAXBtPhone::~CarLifeBRAXBtPhone() = default;

bool CarLifeBRAXBtPhone::PostRequest(const std::string& uri, const Poco::JSON::Object& body)
{
    kelp::BraxClientPostRequest request(uri);
    request.setBody(body);
    kelp::BraxServerResponse response(request);
    BTPHONE_LOG("[CARLIFE] PostRequest: %s\n", uri.c_str());
    try {
        if (mBraxClient.isNull()) {
            throw Poco::NullPointerException();
        }
        mBraxClient->send(request, response);
        const int status = response.getStatus();
        if (status != kStatusOk) {
            BTPHONE_LOG("[CARLIFE] status : %d\n", status);
            return false;
        }
        BTPHONE_LOG("[CARLIFE] resp path: %s, status : %d, body: %s\n", uri.c_str(), status,
                    response.getBody().c_str());
        return true;
    } catch (const kelp::BraxClientException& error) {
        BTPHONE_LOG("[CARLIFE] [BraxClientException] : %s\n", error.what());
    } catch (const std::exception& error) {
        BTPHONE_LOG("[CARLIFE] [exception] : %s\n", error.what());
    }
    return false;
}

int CarLifeBRAXBtPhone::SendBraxGet(const std::string& uri, Poco::JSON::Object::Ptr& body)
{
    if (mBraxClient.isNull()) {
        throw std::invalid_argument("Client not set. Must startBraxClient first!");
    }
    kelp::BraxClientGetRequest request(uri);
    kelp::BraxServerResponse response(request);
    mBraxClient->send(request, response);
    body = response.getBodyAsJSON();
    return response.getStatus();
}

bool CarLifeBRAXBtPhone::GetPhoneInfo()
{
    try {
        Poco::JSON::Object::Ptr answer;
        if (SendBraxGet(kCallsUri, answer) != kStatusOk || answer.isNull() || !answer->has("data")) {
            return false;
        }
        Poco::JSON::Object::Ptr active;
        if (answer->isArray("data")) {
            const Poco::JSON::Array::Ptr calls = answer->getArray("data");
            for (std::size_t index = 0; index < calls->size() && active.isNull(); ++index) {
                const Poco::JSON::Object::Ptr call = calls->getObject(static_cast<unsigned>(index));
                if (isActiveCall(call)) {
                    active = call;
                }
            }
        } else if (answer->isObject("data")) {
            const Poco::JSON::Object::Ptr call = answer->getObject("data");
            if (isActiveCall(call)) {
                active = call;
            }
        } else {
            BTPHONE_LOG("[CARLIFE] Format unknown \n");
            return false;
        }
        if (active.isNull()) {
            return false;
        }
        mActiveCallUri = active->getValue<std::string>("uri");
        BTPHONE_LOG("[CARLIFE] Active Phone uri: %s", mActiveCallUri.c_str());
        return true;
    } catch (const kelp::BraxClientException& error) {
        BTPHONE_LOG("[CARLIFE] %s", error.what());
    } catch (const std::exception& error) {
        BTPHONE_LOG("[CARLIFE] %s ", error.what());
    } catch (...) {
        BTPHONE_LOG("[CARLIFE] Unknow excpetion occur!");
    }
    return false;
}

bool CarLifeBRAXBtPhone::SendDTMFCode(char tone)
{
    Poco::JSON::Object body;
    const std::string toneText(1, tone);
    if (!mActiveCallKnown) {
        mActiveCallKnown = GetPhoneInfo();
        if (!mActiveCallKnown) {
            return false;
        }
    }
    try {
        body.set("call", mActiveCallUri);
        body.set("tone", toneText);
        BTPHONE_LOG("[CARLIFE] call: %s, tone: %s", mActiveCallUri.c_str(), toneText.c_str());
        // A refused tone most likely went to a call that has ended: the next tone looks the
        // active call up again instead of repeating the same refusal.
        if (!PostRequest(kDtmfTonesUri, body)) {
            mActiveCallKnown = false;
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        BTPHONE_LOG("[CARLIFE] [exception] : %s \n", error.what());
    }
    return false;
}

void CarLifeBRAXBtPhone::forgetActiveCall()
{
    mActiveCallKnown = false;
}
