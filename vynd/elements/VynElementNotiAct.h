#pragma once

// The element of one action the user can take on a notification.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"

#include <string>

namespace vyn {

// One action that the user can take on a notification of the phone: its label and whether it
// opens the application. Nothing of it is writable.
class VynElementNotiAct : public kelp::BraxElement {
public:
    explicit VynElementNotiAct(kelp::BraxObject* parent);
    VynElementNotiAct(kelp::BraxObject* parent, std::string label, bool launchApp);

    // Writes the launch flag and the label's first 128 bytes into the action part of an invoke
    // record; the other bytes stay as the caller prepared them.
    void convertToJornData(stMLInvokeNotiAction& record) const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::string m_label;
    bool m_launchApp = false;
};

} // namespace vyn
