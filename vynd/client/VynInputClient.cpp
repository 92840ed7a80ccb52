// The input client: registers vynd's touch target and passes the head unit's keys to the phone.

#include "vynd/client/VynInputClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/hmi/HandlerHmi.h"

#include "vynd/common/Queue.h"
#include "vynd/common/QueueSubtypes.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace vyn::client {

const std::string VynInputClient::C_INPUT_TARGET_PATH = "/input/inputTargets";
const std::string VynInputClient::C_KEY_INPUTTYPESELECTOR = "inputTypeSelector";
const std::string VynInputClient::C_KEY_ADVANCED_STATE = "advancedState";
const std::string VynInputClient::C_KEY_INPUT_SUBSCRIBE_QUERY = "?$fields=advancedState";
namespace {

constexpr uint8_t kSkipForwardKey = 23;
constexpr uint8_t kSkipBackwardKey = 24;
constexpr uint8_t kTouchActionEnd = 2;
constexpr uint8_t kUnknownTouchAction = 255;
constexpr std::size_t kMaxTouches = 5;

// Reads up to five numbers of an array into `fields`; answers how many were stored.
std::size_t readIntegers(const Poco::JSON::Object::Ptr& data, const char* key, int32_t* fields)
{
    if (!data->isArray(key)) {
        return 0;
    }
    const Poco::JSON::Array::Ptr array = data->getArray(key);
    const std::size_t count = std::min<std::size_t>(array->size(), kMaxTouches);
    for (std::size_t index = 0; index < count; ++index) {
        fields[index] = array->get(static_cast<unsigned>(index)).convert<int32_t>();
    }
    return count;
}

// Logs the exception being handled; called inside a catch block only.
void logRequestFailure()
{
    logCaughtClientFailure({"[VYN][Client][VynInputClient][BraxClientException] : %s",
                            "[VYN][Client][VynInputClient][exception] : %s ",
                            "[VYN][Client][VynInputClient][exception] : %s ", kClientUnknownFailure});
}

} // namespace

VynInputClient& VynInputClient::getInstance()
{
    static VynInputClient instance(processSink());
    return instance;
}

InputSink VynInputClient::processSink()
{
    // Input goes to the current session's technology, which the projection server names.
    const auto bridge = [](eTechnology technology) -> CIpcService* {
        CIpcFrame* frame = CIpcFrame::instance();
        return frame != nullptr ? frame->getJornInstance(technology) : nullptr;
    };
    InputSink sink;
    sink.sendTouchPanelStates = [bridge](const stTouchPanelStates& states, eTechnology& technology) {
        technology = core::sessionTechnology();
        CIpcService* service = bridge(technology);
        if (service != nullptr) {
            service->sendTouchPanelStates(&states);
        }
        return service != nullptr;
    };
    sink.sendKeyEvent = [bridge](const stKeyEvent& event) {
        CIpcService* service = bridge(core::sessionTechnology());
        if (service != nullptr) {
            service->sendKeyEvent(event);
        }
        return service != nullptr;
    };
    return sink;
}

VynInputClient::VynInputClient(InputSink sink) : mSink(std::move(sink)) {}

VynInputClient::~VynInputClient()
{
    removeTargets();
    stopConnections();
}

void VynInputClient::removeTargets()
{
    std::lock_guard<std::mutex> guard(mMutex);
    try {
        if (!m_touchStateUri.empty()) {
            unsubscribe(m_touchStateUri);
            unsubscribe(m_skipFwStateUri);
            unsubscribe(m_skipBwStateUri);
        }
        for (const std::string* uri : {&m_touchTargetUri, &m_skipFwTargetUri, &m_skipBwTargetUri}) {
            if (!uri->empty()) {
                sendDelete(*uri);
            }
        }
    } catch (...) {
        logRequestFailure();
    }
}

void VynInputClient::startBaseClient()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (!holdsBraxClient()) {
        startBraxClient(LOCAL_HOST, INPUT_PORT_NUM);
    }
    if (holdsWsClient()) {
        // A new subscription client would drop the subscriptions of the running one.
        VYN_LOG(kLogVerbose, "[VYN][Client] input client already started");
        return;
    }
    startWsClientInstance(INPUT_PORT_NUM, LOCAL_HOST);
    m_statesSubscribed = false;
}

void VynInputClient::init()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (m_initialised) {
        // A repeated diagnosis coding: the service already holds vynd's targets.
        VYN_LOG(kLogVerbose, "[VYN][Client] input client already initialized");
        if (!m_statesSubscribed) {
            subscribeStates();
        }
        return;
    }
    VYN_LOG(kLogVerbose, "[VYN][Client] Start initializing input client");
    m_touchTargetUri = _createInputTargetElement("pontilo", TOUCH);
    if (!m_touchTargetUri.empty()) {
        m_touchStateUri = _extractVirtualElement(m_touchTargetUri);
        _subscribeElement(m_touchStateUri, &VynInputClient::onData);
    }
    m_skipFwTargetUri = _createInputTargetElement("pontiloSkipForward", KEY);
    if (!m_skipFwTargetUri.empty()) {
        m_skipFwStateUri = _extractVirtualElement(m_skipFwTargetUri);
        if (!m_skipFwStateUri.empty()) {
            m_skipFwStateUri += C_KEY_INPUT_SUBSCRIBE_QUERY;
        }
        _subscribeElement(m_skipFwStateUri, &VynInputClient::onSkipFwData);
    }
    m_skipBwTargetUri = _createInputTargetElement("pontiloSkipBackwards", KEY);
    if (!m_skipBwTargetUri.empty()) {
        m_skipBwStateUri = _extractVirtualElement(m_skipBwTargetUri);
        if (!m_skipBwStateUri.empty()) {
            m_skipBwStateUri += C_KEY_INPUT_SUBSCRIBE_QUERY;
        }
        _subscribeElement(m_skipBwStateUri, &VynInputClient::onSkipBwData);
    }
    m_initialised = !m_touchTargetUri.empty() || !m_skipFwTargetUri.empty() || !m_skipBwTargetUri.empty();
    m_statesSubscribed = holdsWsClient();
    postTouchTarget();
}

void VynInputClient::subscribeStates()
{
    VYN_LOG(kLogInfo, "[VYN][Client] input client subscribes its states again");
    const std::pair<const std::string*, Handler> states[] = {{&m_touchStateUri, &VynInputClient::onData},
                                                             {&m_skipFwStateUri, &VynInputClient::onSkipFwData},
                                                             {&m_skipBwStateUri, &VynInputClient::onSkipBwData}};
    for (const auto& [uri, handler] : states) {
        if (!uri->empty()) {
            _subscribeElement(*uri, handler);
        }
    }
    m_statesSubscribed = holdsWsClient();
}

std::string VynInputClient::touchTargetUri() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return m_touchTargetUri;
}

void VynInputClient::postTouchTarget()
{
    char payload[2 * kUriFieldSize] = {};
    if (m_touchTargetUri.size() < kUriFieldSize) {
        std::memcpy(payload, m_touchTargetUri.data(), m_touchTargetUri.size());
    } else {
        // A cut URI would name another element: the field stays empty.
        VYN_LOG(kLogError, "[VYN][Client][VynInputClient][Error] touch target URI too long: %zu characters",
                m_touchTargetUri.size());
    }
    const int32_t length = sizeof(payload);
    QUEUE()->QueueAdd(0, kQueueProjectionServer, core::eClientInputTechParams, payload, length, technologyNone);
}

std::string VynInputClient::_createInputTargetElement(const std::string& name, eTypeSelector selector)
{
    try {
        const char* word = wordOf(C_PAIR_SELECTOR_TYPE, selector);
        Poco::JSON::Object body;
        body.set(FIELD_NAME, name);
        body.set(C_KEY_INPUTTYPESELECTOR, std::string(word != nullptr ? word : ""));
        std::string uri;
        const int32_t status = sendPost(C_INPUT_TARGET_PATH, body, uri);
        if (!uri.empty() && (status == 200 || status == 201)) {
            VYN_LOG(kLogVerbose, "[VYN][Client][VynInputClient] new inputTargets status =%d ", status);
            return uri;
        }
        VYN_LOG(kLogVerbose, "[VYN][Client][VynInputClient][Error] Creating new inputTargets element failed: %d",
                status);
    } catch (...) {
        logRequestFailure();
    }
    return "";
}

std::string VynInputClient::_extractVirtualElement(const std::string& uri)
{
    if (uri.empty()) {
        return "";
    }
    try {
        Poco::JSON::Object::Ptr response;
        if (sendGet(uri, response) != 200) {
            return "";
        }
        const Poco::JSON::Object::Ptr object = answerDataObject(response);
        if (object.isNull()) {
            return "";
        }
        std::string stateUri;
        if (object->isObject("inputStateClass")) {
            const Poco::JSON::Object::Ptr stateClass = object->getObject("inputStateClass");
            if (stateClass->has(FIELD_URI)) {
                stateUri = textOf(stateClass->get(FIELD_URI));
            }
        }
        VYN_LOG(kLogInfo, "[VYN][Client][VynInputClient] Get inputStateClass: %s", stateUri.c_str());
        return stateUri;
    } catch (...) {
        logRequestFailure();
    }
    return "";
}

bool VynInputClient::_subscribeElement(const std::string& uri, Handler handler)
{
    if (uri.empty()) {
        VYN_LOG(kLogError, "[VYN][Client][VynInputClient][Error] subscribing to a empty uri");
        return false;
    }
    const bool subscribed = subscribe(uri, new kelp::WsClientMessageCallback<VynInputClient>(
                                               this, handler, &VynInputClient::onSuccess, &VynInputClient::onFail));
    if (!subscribed) {
        VYN_LOG(kLogError, "[VYN][Client][VynInputClient][Error] Can not subscribe to %s", uri.c_str());
    }
    return subscribed;
}

void VynInputClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr data = dataObject(message.getBody());
    if (data.isNull()) {
        VYN_LOG(kLogError, "[VYN][Client][VynInputClient]: input data is empty");
        return;
    }
    stTouchPanelStates states{};
    _parseTouchPanelStates(data, &states);
    eTechnology technology = technologyNone;
    // Without a projection session (the state the subscription delivers at every start) there
    // is nobody to send the touches to: a state, not a fault. A session whose technology has no
    // bridge loses them, which is one.
    if (!mSink.sendTouchPanelStates || !mSink.sendTouchPanelStates(states, technology)) {
        VYN_LOG(technology == technologyNone ? kLogInfo : kLogError,
                "[VYN][Client][VynInputClient]: can not get service by tech: %d",
                static_cast<int>(technology));
    }
}

void VynInputClient::onSkipFwData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onSkipData(message, kSkipForwardKey, "fw", m_lastSkipFwState);
}

void VynInputClient::onSkipBwData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onSkipData(message, kSkipBackwardKey, "bw", m_lastSkipBwState);
}

void VynInputClient::onSkipData(const kelp::WsClientMessage& message, uint8_t keycode, const char* direction,
                                int32_t& lastState)
{
    const Poco::JSON::Object::Ptr data = dataObject(message.getBody());
    if (data.isNull() || !data->has(C_KEY_ADVANCED_STATE) || data->get(C_KEY_ADVANCED_STATE).isEmpty()) {
        return;
    }
    const std::string word = textOf(data->get(C_KEY_ADVANCED_STATE));
    VYN_LOG(kLogInfo, "[VYN][Client][VynInputClient] skip %s key value: %s", direction, word.c_str());
    uint8_t state = 0;
    if (!valueOf(C_PAIR_SKIPKEY_STATE, word, state) || state == lastState) {
        return;
    }
    lastState = state;
    stKeyEvent event{};
    event.keycode = keycode;
    event.keyState = state;
    if (mSink.sendKeyEvent) {
        mSink.sendKeyEvent(event);
    }
}

void VynInputClient::_parseTouchPanelStates(const Poco::JSON::Object::Ptr& data, stTouchPanelStates* states)
{
    if (states == nullptr || data.isNull()) {
        return;
    }
    readIntegers(data, "touchesClientX", states->touchesClientX);
    readIntegers(data, "touchesClientY", states->touchesClientY);
    states->totalTouchIdsCount += static_cast<int32_t>(readIntegers(data, "touchIds", states->touchIds));
    if (data->has("totalTouchCount")) {
        states->totalTouchCount = data->get("totalTouchCount").convert<int32_t>();
    }
    if (data->has("totalFingerCount")) {
        states->totalFingerCount = data->get("totalFingerCount").convert<int32_t>();
    }
    if (data->isArray("touchActions")) {
        const Poco::JSON::Array::Ptr actions = data->getArray("touchActions");
        const std::size_t count = std::min<std::size_t>(actions->size(), kMaxTouches);
        for (std::size_t index = 0; index < count; ++index) {
            uint8_t action = kUnknownTouchAction;
            if (!valueOf(C_PAIR_TOUCH_ACTION, textOf(actions->get(static_cast<unsigned>(index))), action)) {
                action = kUnknownTouchAction;
            }
            states->touchActions[index] = action;
            // A touch that ends outside the screen ends at its edge.
            if (action == kTouchActionEnd) {
                states->touchesClientX[index] = std::max(states->touchesClientX[index], 0);
                states->touchesClientY[index] = std::max(states->touchesClientY[index], 0);
            }
        }
    }
}

} // namespace vyn::client
