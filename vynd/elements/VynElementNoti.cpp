// A notification element: its JSON and the user's selection of one of its actions.

#include "vynd/elements/VynElementNoti.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/hmi/HandlerHmi.h"

namespace vyn {

VynElementNoti::VynElementNoti(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynElementNoti::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("body", m_body) &&
           matchInt(option, "notificationId", m_notificationId) && option.match("title", m_title);
}

bool VynElementNoti::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_body) ||
           textSearchInt(option, m_notificationId) || option.textSearch(m_title);
}

void VynElementNoti::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("actions")) {
        setReferenceList(object, "actions", m_actions, depth);
    }
    if (option.includeField("app")) {
        setReference(object, "app", m_app, depth);
    }
    if (option.includeField("body")) {
        object.set("body", m_body);
    }
    if (option.includeField("notificationId")) {
        object.set("notificationId", m_notificationId);
    }
    if (option.includeField("selectedActionID")) {
        setReference(object, "selectedActionID", m_selectedActionID, depth);
    }
    if (option.includeField("title")) {
        object.set("title", m_title);
    }
}

kelp::BraxElement* VynElementNoti::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    if (!body->has("selectedActionID")) {
        kelp::BraxElement::fromJSON(body);
        return this;
    }
    const std::string uri = strictString(*body, "selectedActionID");
    kelp::BraxElement::fromJSON(body);
    if (!uri.empty()) {
        m_selectedActionID = kelp::BraxElementRef(uri);
    }
    const std::string id = getId();
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiInvokeNotification, id.c_str(), technologyNone);
    return this;
}

} // namespace vyn
