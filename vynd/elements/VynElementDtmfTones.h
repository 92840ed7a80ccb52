#pragma once

// The element of one DTMF tone that the user interface asks the phone to play.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <string>

namespace vyn {

// One DTMF tone that the user interface asks the phone of the current session to play into a
// call: the tone ("0" to "9", "*", "#") and the call.
class VynElementDtmfTones : public kelp::BraxElement {
public:
    static const WordTable<int> DTMF_NUMBER;

    explicit VynElementDtmfTones(kelp::BraxObject* parent);

    // Fills the tone and the call id of a record; an unknown tone gives -1.
    void convertToJornData(stRequestSendDTMFTones& record) const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // "tone" and "call" are required; a call id that the record cannot hold is refused. A
    // refused body changes nothing.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    kelp::BraxElementRef m_call;
    std::string m_tone;
};

} // namespace vyn
