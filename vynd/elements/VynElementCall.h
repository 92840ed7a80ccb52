#pragma once

// The element of one call of the projected phone.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/phone/WordTable.h"

#include <string>
#include <vector>

namespace vyn {

// One call of the projected phone as its last report gave it: the other party's number and
// name, the call's state and type, the operations the phone offers and the phone instance that
// carries it. The element's id is the phone's call id, lower-cased. Nothing of it is writable.
class VynElementCall : public kelp::BraxElement {
public:
    static const WordTable<eCallStatusParam> CALL_STATUS_STRINGS;
    static const WordTable<CallType> CALL_TYPE_STRINGS;
    static const WordTable<eCallOptionsType> CALL_OPTION_STRINGS;

    explicit VynElementCall(kelp::BraxObject* parent);

    // Overwrites the element with a report, its id included.
    void convertDataFromJorn(const stCalls& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::string m_activePhoneNumber;
    kelp::BraxElementRef m_callCarryingInstance;
    eCallStatusParam m_callState = static_cast<eCallStatusParam>(-1);
    CallType m_callType = static_cast<CallType>(-1);
    std::vector<eCallOptionsType> m_callOptions;
    std::string m_contactName;
};

} // namespace vyn
