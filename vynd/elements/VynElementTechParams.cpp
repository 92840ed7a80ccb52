// A technology-parameters element: its JSON, its queries and its surface and touch targets.

#include "vynd/elements/VynElementTechParams.h"

#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/client/VynSpeechClient.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/VynElementKeyEvent.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcService.h"
#include "vynd/jorn/CarPlay.h"

#include <Poco/JSON/Array.h>

#include <algorithm>

namespace vyn {

const WordTable<ePhysicalTransport> VynElementTechParams::PHYSICAL_TRANSPORT_STRINGS{{transportWired, "wired"},
                                                                                     {transportWireless, "wireless"}};
const WordTable<eTechnology> VynElementTechParams::TECH_STRINGS{{androidAuto, "androidAuto"},
                                                                {appleCarPlay, "appleCarPlay"},
                                                                {mirrorlink, "mirrorlink"},
                                                                {baiduCarlife, "baiduCarlife"},
                                                                {huaweiHiCar, "huaweiHiCar"}};

namespace {

struct TechParamsInteger {
    const char* key;
    int VynElementTechParams::*member;
};

// The integers in the order of the element's queries.
const TechParamsInteger kQueryIntegers[] = {
    {"iconHeight", &VynElementTechParams::m_iconHeight},
    {"iconWidth", &VynElementTechParams::m_iconWidth},
    {"notificationsActionNameMaxLength", &VynElementTechParams::m_notificationsActionNameMaxLength},
    {"notificationsBodyMaxLength", &VynElementTechParams::m_notificationsBodyMaxLength},
    {"iconColourDepth", &VynElementTechParams::m_iconColourDepth},
    {"notificationsMaxNumberOfActions", &VynElementTechParams::m_notificationsMaxNumberOfActions},
    {"notificationsTitleMaxLength", &VynElementTechParams::m_notificationsTitleMaxLength},
};

// A null "availableKeys" leaves the keys as they are; any other word but a list is refused.
bool hasAvailableKeys(const Poco::JSON::Object& body)
{
    if (!body.has("availableKeys") || body.get("availableKeys").isEmpty()) {
        return false;
    }
    if (!body.isArray("availableKeys")) {
        throw kelp::BraxBadRequestException("availableKeys must be a list");
    }
    return true;
}

kelp::BraxElementRemoteRef defaultRemoteRef()
{
    return kelp::BraxElementRemoteRef(kelp::BraxClientConnectOption::DEFAULT_PORT,
                                      kelp::BraxClientConnectOption::DEFAULT_HOST,
                                      kelp::BraxClientConnectOption::DEFAULT_USER);
}

} // namespace

VynElementTechParams::VynElementTechParams(kelp::BraxObject* parent)
    : kelp::BraxElement(parent),
      m_renderingSurface(defaultRemoteRef()),
      m_touchInputTarget(defaultRemoteRef()),
      m_proximityInputTarget(defaultRemoteRef()),
      m_pttButtonInputTarget(defaultRemoteRef())
{
}

VynElementTechParams::~VynElementTechParams()
{
    VYN_LOG(kLogError, "[VYN][Server] deleting tech params. Not expected behavior!");
}

void VynElementTechParams::convertToJornData(stMlReqClientCapabilities& record) const
{
    const std::size_t keys = std::min(m_availableKeys.size(), kAvailableKeyCount);
    record.availableKeyCount = static_cast<uint8_t>(keys);
    for (std::size_t i = 0; i < keys; ++i) {
        const uint8_t key = keyCodeOf(m_availableKeys[i]);
        if (key != kNoKeyCode) {
            record.availableKeys[i] = key;
        } else {
            VYN_LOG(kLogVerbose, "[VYN][Server] ERROR: can not find keyEvent element");
        }
    }
    for (const uint8_t key : record.availableKeys) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Test Available key = %d", key);
    }
    record.notificationsEnabled = m_notificationsEnabled;
    record.iconWidth = m_iconWidth;
    record.iconHeight = m_iconHeight;
    record.iconColourDepth = m_iconColourDepth;
    record.notificationsMaxNumberOfActions = m_notificationsMaxNumberOfActions;
    record.notificationsActionNameMaxLength = m_notificationsActionNameMaxLength;
    record.notificationsTitleMaxLength = m_notificationsTitleMaxLength;
    record.notificationsBodyMaxLength = m_notificationsBodyMaxLength;
    const std::size_t resolutions =
        std::min(m_requestedResolutions.size(), static_cast<std::size_t>(kMaxRequestedResolutions));
    record.requestedResolutionCount = static_cast<uint8_t>(resolutions);
    for (std::size_t i = 0; i < resolutions; ++i) {
        if (!resolutionRecordOf(m_requestedResolutions[i], record.requestedResolutions[i])) {
            VYN_LOG(kLogVerbose, "[VYN][Server] ERROR: can not find keyEvent element");
        }
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] - iconHeight = %d iconWidth = %d notificationsActionNameMaxLength = %d",
            m_iconHeight, m_iconWidth, m_notificationsActionNameMaxLength);
}

bool VynElementTechParams::match(const kelp::BraxQueryOption& option) const
{
    if (!kelp::BraxObject::match(option)) {
        return false;
    }
    for (const TechParamsInteger& integer : kQueryIntegers) {
        if (!matchInt(option, integer.key, this->*integer.member)) {
            return false;
        }
    }
    return matchBool(option, "oemIconPresentCarPlay", m_oemIconPresentCarPlay) &&
           option.match("technology", DataTypeToStatus(TECH_STRINGS, m_technology)) &&
           matchBool(option, "notificationsEnabled", m_notificationsEnabled);
}

bool VynElementTechParams::textSearch(const kelp::BraxQueryOption& option) const
{
    if (kelp::BraxObject::textSearch(option)) {
        return true;
    }
    for (const TechParamsInteger& integer : kQueryIntegers) {
        if (textSearchInt(option, this->*integer.member)) {
            return true;
        }
    }
    return textSearchBool(option, m_oemIconPresentCarPlay) ||
           option.textSearch(DataTypeToStatus(TECH_STRINGS, m_technology)) ||
           textSearchBool(option, m_notificationsEnabled);
}

void VynElementTechParams::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto references = [&](const char* key, const std::vector<kelp::BraxElementRef>& refs) {
        if (option.includeField(key)) {
            setReferenceList(object, key, refs, depth);
        }
    };
    const auto integer = [&](const char* key, int value) {
        if (value != -1 && option.includeField(key)) {
            object.set(key, value);
        }
    };
    const auto flag = [&](const char* key, bool value) {
        if (option.includeField(key)) {
            object.set(key, value);
        }
    };
    const auto remote = [&](const char* key, const kelp::BraxElementRemoteRef& ref) {
        if (option.includeField(key)) {
            setReference(object, key, ref, depth);
        }
    };
    references("availableKeys", m_availableKeys);
    integer("iconHeight", m_iconHeight);
    integer("iconWidth", m_iconWidth);
    integer("notificationsActionNameMaxLength", m_notificationsActionNameMaxLength);
    integer("notificationsBodyMaxLength", m_notificationsBodyMaxLength);
    integer("iconColourDepth", m_iconColourDepth);
    integer("notificationsMaxNumberOfActions", m_notificationsMaxNumberOfActions);
    integer("notificationsTitleMaxLength", m_notificationsTitleMaxLength);
    flag("oemIconPresentCarPlay", m_oemIconPresentCarPlay);
    flag("notificationsEnabled", m_notificationsEnabled);
    if (option.includeField("physicalTransport")) {
        Poco::JSON::Array::Ptr words = new Poco::JSON::Array();
        for (const uint8_t transport : m_physicalTransport) {
            const std::string word =
                DataTypeToStatus(PHYSICAL_TRANSPORT_STRINGS, static_cast<ePhysicalTransport>(transport));
            if (!word.empty()) {
                words->add(word);
            }
        }
        if (words->size() > 0) {
            object.set("physicalTransport", words);
        }
    }
    references("requestedResolutions", m_requestedResolutions);
    setWord(object, option, "technology", DataTypeToStatus(TECH_STRINGS, m_technology));
    {
        const kelp::Util::ScopedWriteLock writing(m_lock);
        remote("renderingSurface", m_renderingSurface);
        remote("touchInputTarget", m_touchInputTarget);
    }
    remote("proximityInputTarget", m_proximityInputTarget);
    remote("pttButtonInputTarget", m_pttButtonInputTarget);
}

void VynElementTechParams::refuseUnknownReferences(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return;
    }
    // fromJSON refuses a "requestedResolutions" that is no list.
    if (body->has("requestedResolutions") && body->isArray("requestedResolutions")) {
        for (const kelp::BraxElementRef& reference : referencesOf(*body->getArray("requestedResolutions"))) {
            stResolution record{};
            if (!resolutionRecordOf(reference, record)) {
                VYN_LOG(kLogInfo, "[VYN][Server] requestedResolutions names no resolution: %s",
                        reference.getURI().c_str());
                throw kelp::BraxBadRequestException("requestedResolutions names no resolution: " + reference.getURI());
            }
        }
    }
    if (hasAvailableKeys(*body)) {
        for (const kelp::BraxElementRef& reference : referencesOf(*body->getArray("availableKeys"))) {
            if (keyCodeOf(reference) == kNoKeyCode) {
                VYN_LOG(kLogInfo, "[VYN][Server] availableKeys names no key event: %s", reference.getURI().c_str());
                throw kelp::BraxBadRequestException("availableKeys names no key event: " + reference.getURI());
            }
        }
    }
}

bool VynElementTechParams::tellDisplayRecord(eTechnology technology, const kelp::BraxElementRef& resolution)
{
    // The technologies that take key events take resolutions too.
    CIpcService* bridge = core::CHandlerHmi::keyEventBridge(technology, keyPressed);
    stResolution record{};
    if (bridge == nullptr || !resolutionRecordOf(resolution, record)) {
        return false;
    }
    client::VynSpeechClient::getInstance().informControllerWithDisplayRecord(technology);
    bridge->sendResolution(&record);
    return true;
}

kelp::BraxElement* VynElementTechParams::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    // Every refusal comes before the first change.
    const bool hasOemIcon = body->has("oemIconPresentCarPlay");
    const bool oemIcon = hasOemIcon && strictBool(*body, "oemIconPresentCarPlay");
    const bool hasResolutions = body->has("requestedResolutions");
    if (hasResolutions && !body->isArray("requestedResolutions")) {
        throw kelp::BraxBadRequestException();
    }
    const std::vector<kelp::BraxElementRef> resolutions =
        hasResolutions ? referencesOf(*body->getArray("requestedResolutions")) : std::vector<kelp::BraxElementRef>{};
    const bool hasKeys = hasAvailableKeys(*body);
    const std::vector<kelp::BraxElementRef> keys =
        hasKeys ? referencesOf(*body->getArray("availableKeys")) : std::vector<kelp::BraxElementRef>{};
    const TechParamsInteger writableIntegers[] = {
        {"iconHeight", &VynElementTechParams::m_iconHeight},
        {"iconWidth", &VynElementTechParams::m_iconWidth},
        {"notificationsActionNameMaxLength", &VynElementTechParams::m_notificationsActionNameMaxLength},
        {"iconColourDepth", &VynElementTechParams::m_iconColourDepth},
        {"notificationsMaxNumberOfActions", &VynElementTechParams::m_notificationsMaxNumberOfActions},
        {"notificationsTitleMaxLength", &VynElementTechParams::m_notificationsTitleMaxLength},
        {"notificationsBodyMaxLength", &VynElementTechParams::m_notificationsBodyMaxLength},
    };
    for (const TechParamsInteger& integer : writableIntegers) {
        if (body->has(integer.key)) {
            strictInt(*body, integer.key);
        }
    }
    const bool hasNotifications = body->has("notificationsEnabled");
    const bool notifications = hasNotifications && strictBool(*body, "notificationsEnabled");

    kelp::BraxElement::fromJSON(body);
    if (hasKeys) {
        m_availableKeys = keys;
    }
    if (hasOemIcon) {
        m_oemIconPresentCarPlay = oemIcon;
        CCarplay::getInstance()->sendOemIconPresent(oemIcon);
    }
    if (hasResolutions) {
        m_requestedResolutions = resolutions;
        if (!resolutions.empty()) {
            tellDisplayRecord(m_technology, resolutions.front());
        }
    }
    for (const TechParamsInteger& integer : writableIntegers) {
        if (body->has(integer.key)) {
            this->*integer.member = strictInt(*body, integer.key);
        }
    }
    if (hasNotifications) {
        m_notificationsEnabled = notifications;
    }
    return this;
}

} // namespace vyn
