// The HiCar service's client of the head unit's HMI integration (day and night).
#include "dravo/src/BRAXservice/HC_brax_hmiIntegration.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_sensor.h"

#include <Poco/JSON/Array.h>

#include <mutex>

namespace {

const BraxClientTags kDayNightTags{"[HC][daynight]", "[HC][daynight]", "[HC][daynight]",  "[HC][daynight]",
                                   "[HC][daynight]", "m_ws_subscribe", "[HC][daynight]", "[HC][daynight]"};

constexpr const char* kHmiIntegrationService = "/hmiintegration";
constexpr const char* kDayNightPath = "/hmiintegration/dayNight/";

} // namespace

HCBraxClientHmiIntegration* HCBraxClientHmiIntegration::GetInstance()
{
    static auto* const instance = new BraxClientInstance<HCBraxClientHmiIntegration>(
        [] { return HCBraxClientFrame::create<HCBraxClientHmiIntegration>(kHmiIntegrationService, kDayNightTags); });
    return instance->get();
}

HCBraxClientHmiIntegration::HCBraxClientHmiIntegration(const std::string& host, unsigned short port)
    : HCBraxClientFrame(kDayNightTags, host, port)
{
    if (!mBraxClient.isNull() && !mWSsubscribe.isNull()) {
        // On the request thread: a service that takes the connection and never answers must
        // not hold whoever makes the client.
        queueRequest([this] { subscribe(); });
    }
}

HCBraxClientHmiIntegration::~HCBraxClientHmiIntegration()
{
    stop();
}

void HCBraxClientHmiIntegration::subscribe()
{
    // Nobody waits for the answer: the day/night data come whenever the service sends them.
    HCBraxClientFrame::subscribe(kDayNightPath, this, &HCBraxClientHmiIntegration::onData);
}

void HCBraxClientHmiIntegration::onData(kelp::WsSubscribeClient& /*client*/, const kelp::WsClientMessage& message)
{
    if (message.getType() != kelp::WsClientMessage::TYPE_DATA) {
        HC_LOG(plumex::kTraceInfo, "[HC][daynight] type:%s \n", message.getType().c_str());
        return;
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->isArray(kelp::WsClientMessage::FIELD_DATA)) {
        return;
    }
    const Poco::JSON::Array::Ptr modes = body->getArray(kelp::WsClientMessage::FIELD_DATA);
    if (modes.isNull() || modes->size() == 0) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[HC][daynight] is array type \n");
    for (std::size_t i = 0; i < modes->size(); ++i) {
        // An element that is no object or has no usable name ends the message: the modes before
        // it stay applied.
        const Poco::JSON::Object::Ptr mode = modes->getObject(static_cast<unsigned>(i));
        if (mode.isNull() || !mode->has("name") || mode->get("name").isEmpty()) {
            return;
        }
        const std::string name = mode->get("name").toString();
        HC_LOG(plumex::kTraceInfo, "[HC][daynight]name:%s \n", name.c_str());
        if (name == "daymode") {
            CHCSensorService::GetInstance()->setDayNight(true);
        } else if (name == "nightmode") {
            CHCSensorService::GetInstance()->setDayNight(false);
        }
    }
}
