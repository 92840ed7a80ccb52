// A notification action element: its JSON and its label's record.

#include "vynd/elements/VynElementNotiAct.h"

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/elements/ElementModel.h"

#include <algorithm>
#include <cstring>

namespace vyn {

VynElementNotiAct::VynElementNotiAct(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynElementNotiAct::VynElementNotiAct(kelp::BraxObject* parent, std::string label, bool launchApp)
    : kelp::BraxElement(parent), m_label(std::move(label)), m_launchApp(launchApp)
{
}

void VynElementNotiAct::convertToJornData(stMLInvokeNotiAction& record) const
{
    // The label field has no room for a terminator of a full label; the phone reads at most
    // the field.
    const std::size_t length = std::min(m_label.size(), sizeof(record.label));
    std::memset(record.label, 0, sizeof(record.label));
    std::memcpy(record.label, m_label.data(), length);
    record.launchApp = m_launchApp;
}

bool VynElementNotiAct::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match("label", m_label) &&
           matchBool(option, "launchApp", m_launchApp);
}

bool VynElementNotiAct::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_label) || textSearchBool(option, m_launchApp);
}

void VynElementNotiAct::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("label")) {
        object.set("label", m_label);
    }
    if (option.includeField("launchApp")) {
        object.set("launchApp", m_launchApp);
    }
}

kelp::BraxElement* VynElementNotiAct::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
