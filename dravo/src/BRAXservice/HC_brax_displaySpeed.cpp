// The HiCar service's client of the head unit's display-speed service.
#include "dravo/src/BRAXservice/HC_brax_displaySpeed.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_diag.h"
#include "dravo/src/JORNservice/HC_sensor.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Stringifier.h>

#include <chrono>
#include <mutex>
#include <sstream>

namespace {

const BraxClientTags kDisplaySpeedTags{"[HC][DisplaySpeed]", "[HC][DisplaySpeed]", "[DisplaySpeed]",
                                       "[DisplaySpeed]",     "[HC][DisplaySpeed]", "m_ws_subscribe",
                                       "[HC][DisplaySpeed]", "[DisplaySpeed]"};

constexpr const char* kDisplaySpeedService = "/DisplaySpeed";
constexpr const char* kSpeedBlockingsPath = "/DisplaySpeed/speedBlockings/";
// Element subscriptions go only to paths of this service: the list names them, but a path
// elsewhere is not the client's to subscribe.
constexpr const char* kServicePath = "/DisplaySpeed/";
constexpr const char* kModerate = "driverDistractionPreventionModerate";

constexpr int kAttemptsInARow = 10;
// More blockings than the service has; beyond it a list names no new element the client follows.
constexpr std::size_t kMostElements = 32;
constexpr std::chrono::milliseconds kDisplaySpeedAttemptPause{1000};


std::string displaySpeedMessageText(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        return "";
    }
    std::ostringstream text;
    Poco::JSON::Stringifier::stringify(body, text);
    return text.str();
}

// A JSON number, a numeric text or a boolean as an int; false for anything else.
bool integerOf(const Poco::Dynamic::Var& value, int& out)
{
    try {
        out = value.isBoolean() ? (value.convert<bool>() ? 1 : 0) : value.convert<int>();
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

HCBraxClientDisplaySpeed* HCBraxClientDisplaySpeed::GetInstance()
{
    static auto* const instance = new BraxClientInstance<HCBraxClientDisplaySpeed>(
        [] { return HCBraxClientFrame::create<HCBraxClientDisplaySpeed>(kDisplaySpeedService, kDisplaySpeedTags); });
    return instance->get();
}

HCBraxClientDisplaySpeed::HCBraxClientDisplaySpeed(const std::string& host, unsigned short port)
    : HCBraxClientFrame(kDisplaySpeedTags, host, port)
{
    HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s]\n", "CreateThread");
    CreateThread("HC_BraxDisplaySpd", [this] { ConnectionThread(); });
}

HCBraxClientDisplaySpeed::~HCBraxClientDisplaySpeed()
{
    stop();
}

void HCBraxClientDisplaySpeed::findServiceCountReset()
{
    if (!mSubscribed) {
        mAttempts = 0;
    }
}

void HCBraxClientDisplaySpeed::ConnectionThread()
{
    mSubscribed = false;
    while (!mReady) {
        if (!pause(kDisplaySpeedAttemptPause)) {
            return;  // the client is being destroyed
        }
        // After ten failed attempts in a row the thread only waits for a reset.
        if (mAttempts >= kAttemptsInARow) {
            continue;
        }
        if (!mSubscribed && checkConnectPath(kSpeedBlockingsPath) == 0 && Init()) {
            mSubscribed = true;
            mReady = true;
            HC_LOG(plumex::kTraceInfo, "[DisplaySpeed] DataThread - source finish \n");
            continue;
        }
        HC_LOG(plumex::kTraceInfo, "[DisplaySpeed] ConnectionThread retry \n");
        ++mAttempts;
    }
    HC_LOG(plumex::kTraceInfo, "[DisplaySpeed] DataThread end\n");
}

bool HCBraxClientDisplaySpeed::Init()
{
    // A subscription that was never sent gets no answer and is tried again; one that was sent
    // counts whatever its answer, which the wait bounds.
    bool sent = false;
    guarded("[DisplaySpeed]", [&] {
        sent = subscribe(kSpeedBlockingsPath, this, &HCBraxClientDisplaySpeed::onData);
        if (sent) {
            waitForAnswer();
        }
    });
    return sent;
}

bool HCBraxClientDisplaySpeed::read(const Poco::JSON::Object::Ptr& object, Blocking& blocking)
{
    if (object.isNull()) {
        return false;
    }
    for (const char* attribute : {"name", "type", "threshold", "isActivated", "uri"}) {
        if (!object->has(attribute) || object->get(attribute).isEmpty()) {
            return false;
        }
    }
    blocking.name = object->get("name").toString();
    blocking.type = object->get("type").toString();
    blocking.thresholdText = object->get("threshold").toString();
    blocking.uri = object->get("uri").toString();
    return integerOf(object->get("isActivated"), blocking.isActivated) && integerOf(object->get("threshold"), blocking.threshold);
}

void HCBraxClientDisplaySpeed::onData(kelp::WsSubscribeClient& /*client*/, const kelp::WsClientMessage& message)
{
    HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s] rawData:%s \n", "onData", displaySpeedMessageText(message).c_str());
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s] type:%s \n", "onData", message.getType().c_str());
        return;
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull()) {
        return;
    }
    Blocking blocking;
    if (!body->isArray(kelp::WsClientMessage::FIELD_DATA)) {
        // One element instead of the list: read and logged, nothing subscribed.
        if (read(dataObject(message), blocking)) {
            HC_LOG(plumex::kTraceInfo, "[DisplaySpeed] name:%s type:%s, isActivated:%d, unit:%s, thredhold:%d \n",
                   blocking.name.c_str(), blocking.type.c_str(), blocking.isActivated, blocking.thresholdText.c_str(),
                   blocking.threshold);
        }
        return;
    }
    const Poco::JSON::Array::Ptr list = body->getArray(kelp::WsClientMessage::FIELD_DATA);
    if (list.isNull() || list->size() == 0) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s] is array type \n", "onData");
    for (std::size_t i = 0; i < list->size(); ++i) {
        // An element that cannot be read ends the message; the elements before it are subscribed.
        if (!read(list->getObject(static_cast<unsigned>(i)), blocking)) {
            return;
        }
        HC_LOG(plumex::kTraceInfo, "[DisplaySpeed] name:%s type:%s, isActivated:%d, unit:%s, thredhold:%d \n",
               blocking.name.c_str(), blocking.type.c_str(), blocking.isActivated, blocking.thresholdText.c_str(),
               blocking.threshold);
        if (blocking.uri.compare(0, std::string(kServicePath).size(), kServicePath) != 0) {
            HC_LOG(plumex::kTraceWarning, "[DisplaySpeed] %s is no path of the service; not subscribed\n",
                   blocking.uri.c_str());
            continue;
        }
        // Each element is subscribed once: the list comes again with every change of an
        // element, and subscribing anew each time would pile up subscriptions without end.
        {
            std::lock_guard<std::mutex> lock(mElementsMutex);
            if (mElementPaths.count(blocking.uri) != 0 || mElementPaths.size() >= kMostElements) {
                continue;
            }
        }
        // Nobody waits for these answers; they still pass through the answer handlers.
        bool sent = false;
        guarded("[DisplaySpeed]", [&] {
            sent = subscribe(blocking.uri, this,
                             blocking.name == kModerate ? &HCBraxClientDisplaySpeed::onData_moderateMode
                                                        : &HCBraxClientDisplaySpeed::onData_strictMode);
        });
        if (sent) {
            std::lock_guard<std::mutex> lock(mElementsMutex);
            mElementPaths.insert(blocking.uri);
        }
    }
}

bool HCBraxClientDisplaySpeed::element(const char* handler, const kelp::WsClientMessage& message, Blocking& blocking,
                                       const char* attributeLog)
{
    HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s] rawData:%s \n", handler, displaySpeedMessageText(message).c_str());
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        HC_LOG(plumex::kTraceInfo, "[DisplaySpeed][%s] type:%s \n", handler, message.getType().c_str());
        return false;
    }
    if (!read(dataObject(message), blocking)) {
        return false;
    }
    const int limitation = CIPCdiag::GetInstance()->getSpeedSelectionLimitation();
    HC_LOG(plumex::kTraceInfo, attributeLog, blocking.name.c_str(), blocking.type.c_str(), blocking.isActivated,
           blocking.thresholdText.c_str(), blocking.threshold, limitation);
    return true;
}

void HCBraxClientDisplaySpeed::onData_moderateMode(kelp::WsSubscribeClient& /*client*/,
                                                   const kelp::WsClientMessage& message)
{
    Blocking blocking;
    if (element("onData_moderateMode", message, blocking,
                "[DisplaySpeed] name:%s type:%s, isActivated:%d, unit:%s, thredhold:%d limitation:%d \n")) {
        CHCSensorService::GetInstance()->setDrivingMode(blocking.isActivated != 0);
    }
}

void HCBraxClientDisplaySpeed::onData_strictMode(kelp::WsSubscribeClient& /*client*/,
                                                 const kelp::WsClientMessage& message)
{
    // The strict blocking is only logged: the driving mode follows the moderate one.
    Blocking blocking;
    element("onData_strictMode", message, blocking,
            "[DisplaySpeed] name:%s type:%s, isActivated:%d, unit:%s, thredhold:%d limitation:%d\n");
}
