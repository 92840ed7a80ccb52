#pragma once

// The element of one call command of the user interface.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

enum CallStTranErrorReason : int32_t {
    errorNoNetworkAccess = 0,
    errorNoNetworkReply = 1,
    errorStringTooLong = 2,
    errorUnspecified = 3,
};

enum eCallOperationType : int32_t {
    operationDial = 0,
    operationAccept = 1,
    operationToggleHold = 2,
    operationRespAndHold = 3,
    operationHangup = 4,
    operationMerge = 5,
    operationRingtoneMute = 6,
};

// One call command of the user interface (dial, accept, hold, hang up, merge, ...), turned into
// the record that the phone of the current session takes. A dial needs no call; every other
// operation names its calls and the phone instance that carries them.
class VynElementCallStateTrans : public kelp::BraxElement {
public:
    static const WordTable<CallStTranErrorReason> ERROR_REASON_STRINGS;
    static const WordTable<eCallOperationType> OPERATION_TYPE_STRINGS;

    explicit VynElementCallStateTrans(kelp::BraxObject* parent);
    VynElementCallStateTrans(kelp::BraxObject* parent, std::vector<kelp::BraxElementRef> call,
                             const kelp::BraxElementRef& callCarryingInstance, CallStTranErrorReason errorReason,
                             eCallOperationType operation, std::string phoneNumber);

    // The record of the command, zero-filled first; the end action stays 0.
    stCallStateRransitions convertToDataJorn() const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // A refused body changes nothing; a call id or a phone number that its record field cannot
    // hold is refused rather than cut.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::vector<kelp::BraxElementRef> m_call;
    kelp::BraxElementRef m_callCarryingInstance;
    CallStTranErrorReason m_errorReason = static_cast<CallStTranErrorReason>(-1);
    eCallOperationType m_operation = static_cast<eCallOperationType>(-1);
    std::string m_phoneNumber;
};

} // namespace vyn
