// The speech client: registers the phone assistant and follows the speech activation's grants.

#include "vynd/client/VynSpeechClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/client/PhoneBridges.h"
#include "vynd/common/Queue.h"
#include "vynd/common/QueueSubtypes.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/IpcService.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <optional>
#include <vector>

namespace vyn::client {

namespace speechAssistantsKey {
const std::string KEY_TYPE = "type";
const std::string KEY_IS_CLIENT_READY = "isClientReady";
const std::string KEY_AUTIDO_ZONE_HANDLING = "audioZoneHandling";
const std::string KEY_SPEECH_ASSISTANT_STATE = "speechAssistantState";
} // namespace speechAssistantsKey
namespace speechAssistantStateKey {
const std::string KEY_ACTIVATION_STATE = "activationState";
}
namespace speechEventsKey {
const std::string KEY_SPEECH_ASSISTANT = "speechAssistant";
}

const std::string VynSpeechClient::SPEECH_SERVICE_NAME = "/speechactivationcontroller";
const std::string VynSpeechClient::SPEECH_RES_SPEECHASSISTANTS_NAME = "speechAssistants";
const std::string VynSpeechClient::SPEECH_RES_SPEECHEVENT_NAME = "speechEvents";

namespace {

const char* const kSpeechStateQuery = "?$fields=activationState";
const char* const kSpeechActive = "active";
const char* const kSpeechNotActive = "notActive";

const FailureTexts kSpeechFailure{"[VYN][Client] SpeechClient [BraxClientException] : %s",
                            "[VYN][Client] SpeechClient [Poco Exception] : %s",
                            "[VYN][Client] SpeechClient [exception] : %s ", kClientUnknownFailure};
const FailureTexts kSpeechRequestFailure{"[VYN][Client] SpeechClient [BraxClientException] : %s",
                                   "[VYN][Client] SpeechClient [Poco Exception] : %s",
                                   "[VYN][Client] SpeechClient [exception] : %s",
                                   kClientUnknownFailure};
const FailureTexts kSpeechElementFailure{"[VYN][Client] SpeechClient [BraxClientException] : %s", nullptr,
                                   "[VYN][Client] SpeechClient [exception] : %s ",
                                   kClientUnknownFailure};

std::string wordOrEmpty(const char* word)
{
    return word != nullptr ? word : "";
}

// The reverse lookup of a type word; -1 when the table has no such word.
int32_t typeOf(const std::string& word)
{
    uint8_t value = 0;
    return valueOf(VynSpeechClient::m_pairsType, word, value) ? value : -1;
}

std::string assistantsPath()
{
    return VynSpeechClient::SPEECH_SERVICE_NAME + "/" + VynSpeechClient::SPEECH_RES_SPEECHASSISTANTS_NAME;
}

// The data object of an element message; null when there is none.
Poco::JSON::Object::Ptr elementData(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        throw Poco::NullPointerException("speech message without a JSON object");
    }
    return body->getObject(SBraxClientBase::FIELD_DATA);
}

// The objects of a list message, in order; none, after a log line, when it has no list. An
// entry that is no object throws: the rest of the message is not looked at.
std::optional<std::vector<Poco::JSON::Object::Ptr>> listObjects(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        throw Poco::NullPointerException("speech message without a JSON object");
    }
    const Poco::JSON::Array::Ptr list = body->getArray(SBraxClientBase::FIELD_DATA);
    if (list.isNull()) {
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient arrayElementsInSac = nulptr ");
        return std::nullopt;
    }
    std::vector<Poco::JSON::Object::Ptr> objects;
    for (std::size_t index = 0; index < list->size(); ++index) {
        const Poco::JSON::Object::Ptr object = list->getObject(static_cast<unsigned>(index));
        if (object.isNull()) {
            throw Poco::NullPointerException("speech list entry is not an object");
        }
        objects.push_back(object);
    }
    return objects;
}

// The "activationState" of an assistant's state message; none, after a log line, when the
// message has no data.
std::optional<std::string> activationOf(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr data = elementData(message);
    if (data.isNull()) {
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient json = nulptr ");
        return std::nullopt;
    }
    const std::string state = SBraxClientBase::textOf(data->get(speechAssistantStateKey::KEY_ACTIVATION_STATE));
    VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient activationState is %s", state.c_str());
    return state;
}

SpeechPeers speechProcessPeers()
{
    SpeechPeers peers;
    peers.isEnabled = [](eTechnology technology) {
        CIpcService* bridge = phoneBridgeOf(technology);
        return bridge != nullptr && bridge->mIsEnabled.load();
    };
    peers.sendSpeechControllerAvailable = [](eTechnology technology, bool available) {
        if (CIpcService* bridge = phoneBridgeOf(technology)) {
            bridge->sendSpeechControllerAvailable(available);
        }
    };
    peers.sendAsrGrantEvent = [](eTechnology technology, const stAsrGrantEvent& event) {
        if (CIpcService* bridge = phoneBridgeOf(technology)) {
            bridge->sendAsrGrantEvent(&event);
        }
    };
    peers.sendSpeechActiveSts = [](eTechnology technology, const stAsrGrantEvent& event) {
        if (CIpcService* bridge = phoneBridgeOf(technology)) {
            bridge->sendSpeechActiveSts(&event);
        }
    };
    peers.sendEKeyState = [](eTechnology technology, int32_t keyState) {
        if (CIpcService* bridge = phoneBridgeOf(technology)) {
            bridge->sendEKeyState(&keyState);
        }
    };
    peers.linkAssistantState = [](const std::string& stateUri) {
        QUEUE()->QueueAdd(0, kQueueProjectionServer, core::eSasObject, stateUri.c_str(),
                          static_cast<int32_t>(stateUri.size() + 1), technologyNone);
    };
    return peers;
}

} // namespace

VynSpeechClient& VynSpeechClient::getInstance()
{
    static VynSpeechClient instance(speechProcessPeers());
    return instance;
}

VynSpeechClient::VynSpeechClient(SpeechPeers peers)
    : mPeers(std::move(peers)), mWorker(std::make_unique<OrderedWorker>("vynSpeechClient"))
{
}

VynSpeechClient::~VynSpeechClient()
{
    mWorker.reset();
    stopConnections();
}

void VynSpeechClient::startBaseClient()
{
    startBraxClient(LOCAL_HOST, PORT_SPEECH);
    startWsClientInstance(PORT_SPEECH, LOCAL_HOST);
}

bool VynSpeechClient::subscribeWith(const std::string& uri, Handler handler)
{
    return subscribe(uri, new kelp::WsClientMessageCallback<VynSpeechClient>(this, handler, &VynSpeechClient::onSuccess,
                                                                             &VynSpeechClient::onFail));
}

void VynSpeechClient::subscribeSpeechAssistantsElement()
{
    try {
        const bool subscribed = subscribeWith(assistantsPath() + "/", &VynSpeechClient::onDataSpeechAssistantsResource);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient isSubscribedSasResource = %d", subscribed ? 1 : 0);
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

void VynSpeechClient::informSpeechControllerAvailable(bool available)
{
    std::lock_guard<std::mutex> guard(mMutex);
    m_controllerAnnounced = true;
    m_controllerAvailable = available;
    m_toldController.fill(false);
    tellControllerToEnabledBridges();
}

void VynSpeechClient::informNewlyEnabledTechnologies()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (m_controllerAnnounced) {
        tellControllerToEnabledBridges();
    }
}

void VynSpeechClient::informControllerWithDisplayRecord(eTechnology technology)
{
    // The HiCar service tells the daemon that it is ready only once it heard of the controller,
    // and it starts on a display record: a service that restarted hears of it with the next one
    // (it keeps one engine listener however often it hears).
    std::lock_guard<std::mutex> guard(mMutex);
    if (technology != huaweiHiCar || !m_controllerAnnounced || !mPeers.isEnabled || !mPeers.isEnabled(technology) ||
        !mPeers.sendSpeechControllerAvailable) {
        return;
    }
    m_toldController[technology] = true;
    mPeers.sendSpeechControllerAvailable(technology, m_controllerAvailable);
}

void VynSpeechClient::tellControllerToEnabledBridges()
{
    // MirrorLink is not told. The coding usually comes after the subscription: a bridge that was
    // not enabled then would never hear of the controller, and the HiCar service, which reports
    // itself ready to the daemon only after it did, would never take a session.
    for (eTechnology technology : {androidAuto, appleCarPlay, baiduCarlife, huaweiHiCar}) {
        if (!m_toldController[technology] && mPeers.isEnabled && mPeers.isEnabled(technology) &&
            mPeers.sendSpeechControllerAvailable) {
            m_toldController[technology] = true;
            mPeers.sendSpeechControllerAvailable(technology, m_controllerAvailable);
        }
    }
}

void VynSpeechClient::startSpeechClientInSession(eTechnology technology)
{
    mWorker->post("SpeechClient session start", [this, technology] { startSession(technology); });
}

void VynSpeechClient::stopSpeechClientInSession()
{
    mWorker->post("SpeechClient session stop", [this] { stopSession(); });
}

void VynSpeechClient::startSession(eTechnology technology)
{
    stopSession();
    {
        std::lock_guard<std::mutex> guard(mMutex);
        m_currentTechnology = technology;
        m_lastPermission = FIRST_TIME_CACHE;
    }
    creatAndSubscribleSpeechAssistantElement();
    subscribleSpeechEventElement();
}

void VynSpeechClient::stopSession()
{
    std::string stateUri;
    std::string assistantUri;
    std::string eventUri;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        stateUri.swap(m_speechAssistantStateUri);
        assistantUri.swap(m_speechAssistantUri);
        eventUri.swap(m_elementEventUri);
    }
    if (!stateUri.empty()) {
        unsubscribe(stateUri);
    }
    // The assistant goes whenever one was created, also when its state could not be followed.
    if (!assistantUri.empty()) {
        deleteControllerElement(assistantUri);
    }
    if (!eventUri.empty()) {
        unsubscribe(eventUri);
    }
}

void VynSpeechClient::creatAndSubscribleSpeechAssistantElement()
{
    try {
        eTechnology technology = technologyNone;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            technology = m_currentTechnology;
        }
        Poco::JSON::Object body;
        body.set(speechAssistantsKey::KEY_TYPE, wordOrEmpty(wordOf(m_pairsType, PONTILO)));
        body.set(speechAssistantsKey::KEY_IS_CLIENT_READY, VALUE_TRUE);
        body.set(FIELD_NAME, wordOrEmpty(wordOf(m_pairsTechnology, static_cast<uint8_t>(technology))));
        body.set(speechAssistantsKey::KEY_AUTIDO_ZONE_HANDLING, VALUE_FALSE);
        std::string location;
        const int32_t status = sendPost(assistantsPath(), body, location);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient POST %s status : %d", location.c_str(), status);
        {
            std::lock_guard<std::mutex> guard(mMutex);
            m_speechAssistantUri = location;
        }
        if (location.empty()) {
            VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient speechAssistantStateUrl = NULL");
            return;
        }
        const std::string stateUrl = getSpeechAssistanStateUrl(location);
        const std::string stateUri = stateUrl + kSpeechStateQuery;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            m_speechAssistantStateUri = stateUri;
        }
        subscribeWith(stateUri, &VynSpeechClient::onData);
        if (mPeers.linkAssistantState) {
            mPeers.linkAssistantState(stateUrl);
        }
    } catch (...) {
        logCaughtFailure(kSpeechElementFailure);
    }
}

std::string VynSpeechClient::getSpeechAssistanStateUrl(const std::string& elementUri)
{
    Poco::JSON::Object::Ptr response;
    if (sendGet(elementUri, response) != 200) {
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient Cannot get url of speechassistantstate  %s", elementUri.c_str());
        return "";
    }
    std::string url;
    const Poco::JSON::Object::Ptr assistant = dataObject(response);
    if (!assistant.isNull() && assistant->isObject(speechAssistantsKey::KEY_SPEECH_ASSISTANT_STATE)) {
        const Poco::JSON::Object::Ptr state = assistant->getObject(speechAssistantsKey::KEY_SPEECH_ASSISTANT_STATE);
        url = state->has(FIELD_URI) ? textOf(state->get(FIELD_URI)) : "";
    }
    VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient speechassistantstate url [%s]", url.c_str());
    return url;
}

void VynSpeechClient::subscribleSpeechEventElement()
{
    try {
        const std::string uri = SPEECH_SERVICE_NAME + "/" + SPEECH_RES_SPEECHEVENT_NAME + "/";
        {
            std::lock_guard<std::mutex> guard(mMutex);
            m_elementEventUri = uri;
        }
        subscribeWith(uri, &VynSpeechClient::onDataSpeechEventElement);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient m_elementEventUri = %s", uri.c_str());
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

void VynSpeechClient::deleteControllerElement(const std::string& uri)
{
    try {
        const int32_t status = sendDelete(uri);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient DELETE to %s, status = %d", uri.c_str(), status);
    } catch (...) {
        logCaughtFailure(kSpeechElementFailure);
    }
}

void VynSpeechClient::updateSpeechSttTechnologies(eTechnology technology)
{
    stAsrGrantEvent event{};
    {
        std::lock_guard<std::mutex> guard(mMutex);
        event.isActive = m_isActive;
        event.permission = 0;
        event.type = typeOf(m_speechType);
    }
    if (mPeers.sendSpeechActiveSts) {
        mPeers.sendSpeechActiveSts(technology, event);
    }
}

void VynSpeechClient::sendIsActiveToSas(bool isActive)
{
    mWorker->post("SpeechClient activation state", [this, isActive] {
        const char* value = isActive ? kSpeechActive : kSpeechNotActive;
        int32_t status = 0;
        std::string uri;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            uri = m_speechAssistantStateUri;
        }
        postActivation(uri, value, status);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient POST activationState = %s", value);
    });
}

void VynSpeechClient::sendRequestPermissionToSas()
{
    mWorker->post("SpeechClient permission request", [this] {
        int32_t status = 0;
        std::string uri;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            uri = m_speechAssistantStateUri;
        }
        postActivation(uri, kSpeechActive, status);
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient POST request permission to %s, status = %d", uri.c_str(), status);
    });
}

void VynSpeechClient::sendRequestStopToSas(bool)
{
    mWorker->post("SpeechClient stop request", [this] {
        int32_t status = 0;
        std::string type;
        std::string uri;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            type = m_activeAssistantType;
            uri = type == "native" ? m_locationOfNativelElement : type == "webapp" ? m_locationOfWaElement : "";
        }
        if (!uri.empty()) {
            postActivation(uri, kSpeechNotActive, status);
        }
        VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient POST activationState to %s, status = %d", type.c_str(), status);
    });
}

void VynSpeechClient::postActivation(const std::string& uri, const char* value, int32_t& status)
{
    try {
        Poco::JSON::Object body;
        body.set(speechAssistantStateKey::KEY_ACTIVATION_STATE, std::string(value));
        std::string location;
        status = sendPost(uri, body, location);
    } catch (...) {
        logCaughtFailure(kSpeechRequestFailure);
    }
}

void VynSpeechClient::onDataSpeechAssistantsResource(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const auto assistants = listObjects(message);
        if (!assistants) {
            return;
        }
        for (const Poco::JSON::Object::Ptr& assistant : *assistants) {
            const std::string type = textOf(assistant->get(speechAssistantsKey::KEY_TYPE));
            const bool native = type == wordOrEmpty(wordOf(m_pairsType, NATIVE));
            const bool webapp = type == wordOrEmpty(wordOf(m_pairsType, WEBAPP));
            if (!native && !webapp) {
                continue;
            }
            {
                // A location is learned once and never replaced.
                std::lock_guard<std::mutex> guard(mMutex);
                if (!(native ? m_locationOfNativelElement : m_locationOfWaElement).empty()) {
                    continue;
                }
            }
            const Poco::JSON::Object::Ptr state = assistant->getObject(speechAssistantsKey::KEY_SPEECH_ASSISTANT_STATE);
            if (state.isNull()) {
                throw Poco::NullPointerException("speech assistant without its state");
            }
            const std::string location = textOf(state->get(FIELD_URI)) + kSpeechStateQuery;
            {
                std::lock_guard<std::mutex> guard(mMutex);
                (native ? m_locationOfNativelElement : m_locationOfWaElement) = location;
            }
            VYN_LOG(kLogInfo,
                    native ? "[VYN][Client] SpeechClient set m_locationOfNativelElement ONLY 1 times = %s"
                           : "[VYN][Client] SpeechClient set m_locationOfWaElement ONLY 1 times = %s",
                    location.c_str());
            subscribeWith(location, native ? &VynSpeechClient::onDataSdsElement : &VynSpeechClient::onDataWaElement);
        }
        bool bothKnown = false;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            bothKnown = !m_locationOfNativelElement.empty() && !m_locationOfWaElement.empty();
        }
        if (bothKnown) {
            unsubscribe(assistantsPath() + "/");
        }
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

void VynSpeechClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const std::optional<std::string> activation = activationOf(message);
        if (!activation) {
            return;
        }
        const std::string& state = *activation;
        stAsrGrantEvent event{};
        event.isActive = false;
        event.type = 0;
        if (state == kSpeechActive) {
            event.permission = 2;
        } else if (state == kSpeechNotActive) {
            event.permission = 1;
        } else {
            return;
        }
        std::lock_guard<std::mutex> guard(mMutex);
        if (!isNecessaryToSendOnData(event)) {
            VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient duplicate with cache ");
            return;
        }
        if (mPeers.sendAsrGrantEvent) {
            mPeers.sendAsrGrantEvent(m_currentTechnology, event);
        }
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

bool VynSpeechClient::isNecessaryToSendOnData(const stAsrGrantEvent& event)
{
    if (event.permission == m_lastPermission) {
        return false;
    }
    m_lastPermission = event.permission;
    return true;
}

void VynSpeechClient::onDataSdsElement(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onHeadUnitAssistant(message, true);
}

void VynSpeechClient::onDataWaElement(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    onHeadUnitAssistant(message, false);
}

void VynSpeechClient::onHeadUnitAssistant(const kelp::WsClientMessage& message, bool native)
{
    try {
        const std::optional<std::string> activation = activationOf(message);
        if (!activation) {
            return;
        }
        const std::string& state = *activation;
        if (state != kSpeechActive && state != kSpeechNotActive) {
            return;
        }
        const bool active = state == kSpeechActive;
        std::lock_guard<std::mutex> guard(mMutex);
        m_activeAssistantType = active ? (native ? "native" : "webapp") : "";
        (native ? m_isSdsActive : m_isWaActive) = active;
        const bool headUnitActive = m_isSdsActive || m_isWaActive;
        if (headUnitActive == m_isActive) {
            return;
        }
        m_isActive = headUnitActive;
        m_speechType = wordOrEmpty(wordOf(m_pairsType, NATIVE));
        stAsrGrantEvent event{};
        event.isActive = m_isActive;
        event.permission = 0;
        event.type = typeOf(m_speechType);
        if (mPeers.sendSpeechActiveSts) {
            mPeers.sendSpeechActiveSts(m_currentTechnology, event);
        }
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

void VynSpeechClient::onDataSpeechEventElement(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        const auto events = listObjects(message);
        if (!events) {
            return;
        }
        for (const Poco::JSON::Object::Ptr& event : *events) {
            const Poco::JSON::Object::Ptr assistant = event->getObject(speechEventsKey::KEY_SPEECH_ASSISTANT);
            const std::string assistantUri = assistant.isNull() ? "" : textOf(assistant->get(FIELD_URI));
            std::lock_guard<std::mutex> guard(mMutex);
            if (assistantUri != m_speechAssistantUri) {
                continue;
            }
            const std::string name = textOf(event->get(FIELD_NAME));
            VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient speechEventsName is %s", name.c_str());
            int32_t keyState = 0;
            if (name == "PTT_BUTTON_PRESSED") {
                keyState = 0;
            } else if (name == "PTT_BUTTON_RELEASED") {
                keyState = 1;
            } else {
                continue;
            }
            if (keyState == m_lastKeyState) {
                VYN_LOG(kLogInfo, "[VYN][Client] SpeechClient eKeyState same with previous state");
                continue;
            }
            m_lastKeyState = keyState;
            if (mPeers.sendEKeyState) {
                mPeers.sendEKeyState(m_currentTechnology, keyState);
            }
        }
    } catch (...) {
        logCaughtFailure(kSpeechFailure);
    }
}

std::string VynSpeechClient::speechAssistantUri() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return m_speechAssistantUri;
}

} // namespace vyn::client
