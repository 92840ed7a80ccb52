#pragma once

// The element of one notification of the projected phone.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"

#include <string>
#include <vector>

namespace vyn {

// One notification of the phone: title, body, identifier, the application that raised it, the
// actions the user can take and the one the user selected. Selecting an action asks the user
// interface handler to invoke it.
class VynElementNoti : public kelp::BraxElement {
public:
    explicit VynElementNoti(kelp::BraxObject* parent);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // "selectedActionID" (a URI; an empty one keeps the selection) is the one writable key; its
    // write invokes the selected action. A body without it changes nothing.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::vector<kelp::BraxElementRef> m_actions;
    kelp::BraxElementRef m_app;
    std::string m_body;
    int m_notificationId = -1;
    kelp::BraxElementRef m_selectedActionID;
    std::string m_title;
};

} // namespace vyn
