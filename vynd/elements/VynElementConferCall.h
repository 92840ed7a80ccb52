#pragma once

// The element of the conference of the projected phone's merged calls.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/phone/WordTable.h"

#include <vector>

namespace vyn {

// The conference that merged calls of the projected phone form: its state, its calls and the
// phone instance that carries it. Its resource keeps it in step with the call reports; nothing
// of it is writable.
class VynElementConferCall : public kelp::BraxElement {
public:
    static const WordTable<eCallStatusParam> CONFER_STATUS_STRINGS;

    explicit VynElementConferCall(kelp::BraxObject* parent);

    void setConferenceState(const eCallStatusParam& state);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::vector<kelp::BraxElementRef> m_call;
    kelp::BraxElementRef m_conferenceCarryingInstance;
    eCallStatusParam m_conferenceState = static_cast<eCallStatusParam>(-1);
};

} // namespace vyn
