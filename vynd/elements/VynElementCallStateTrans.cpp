// A call-command element: reads and checks a command's body and builds the phone's record.

#include "vynd/elements/VynElementCallStateTrans.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/TelephonyTypes.h"

#include <Poco/JSON/Array.h>

namespace vyn {

const WordTable<CallStTranErrorReason> VynElementCallStateTrans::ERROR_REASON_STRINGS{
    {errorNoNetworkAccess, "noNetworkAccess"},
    {errorNoNetworkReply, "noNetworkReply"},
    {errorUnspecified, "errorUnspecified"},
    {errorStringTooLong, "stringToLong"}};
const WordTable<eCallOperationType> VynElementCallStateTrans::OPERATION_TYPE_STRINGS{
    {operationDial, "dial"},         {operationAccept, "accept"}, {operationToggleHold, "toggleHold"},
    {operationRespAndHold, "respAndHold"}, {operationHangup, "hangup"}, {operationMerge, "merge"},
    {operationRingtoneMute, "ringtoneMute"}};

VynElementCallStateTrans::VynElementCallStateTrans(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynElementCallStateTrans::VynElementCallStateTrans(kelp::BraxObject* parent, std::vector<kelp::BraxElementRef> call,
                                                   const kelp::BraxElementRef& callCarryingInstance,
                                                   CallStTranErrorReason errorReason, eCallOperationType operation,
                                                   std::string phoneNumber)
    : kelp::BraxElement(parent),
      m_call(std::move(call)),
      m_callCarryingInstance(callCarryingInstance),
      m_errorReason(errorReason),
      m_operation(operation),
      m_phoneNumber(std::move(phoneNumber))
{
}

stCallStateRransitions VynElementCallStateTrans::convertToDataJorn() const
{
    stCallStateRransitions record{};
    record.errorReason = m_errorReason;
    record.operation = m_operation;
    VYN_LOG(kLogInfo, "[VYN][Server] operation: %s ", DataTypeToStatus(OPERATION_TYPE_STRINGS, m_operation).c_str());
    if (!m_call.empty()) {
        copyRecordText(record.callUUID, m_call.front().getId());
        VYN_LOG(kLogInfo, "[VYN][Server] callUUID: %s", record.callUUID);
    }
    if (!m_phoneNumber.empty()) {
        copyRecordText(record.phoneNumber, m_phoneNumber);
        VYN_LOG(kLogInfo, "[VYN][Server] errorReason: %d", record.errorReason);
    }
    return record;
}

bool VynElementCallStateTrans::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match("errorReason", DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason)) &&
           option.match("operation", DataTypeToStatus(OPERATION_TYPE_STRINGS, m_operation)) &&
           option.match("phoneNumber", m_phoneNumber);
}

bool VynElementCallStateTrans::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason)) ||
           option.textSearch(DataTypeToStatus(OPERATION_TYPE_STRINGS, m_operation)) ||
           option.textSearch(m_phoneNumber);
}

void VynElementCallStateTrans::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                      int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("call")) {
        setReferenceList(object, "call", m_call, depth);
    }
    if (option.includeField("callCarryingInstance")) {
        setReference(object, "callCarryingInstance", m_callCarryingInstance, depth);
    }
    setWord(object, option, "errorReason", DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason));
    setWord(object, option, "operation", DataTypeToStatus(OPERATION_TYPE_STRINGS, m_operation));
    if (option.includeField("phoneNumber")) {
        object.set("phoneNumber", m_phoneNumber);
    }
}

kelp::BraxElement* VynElementCallStateTrans::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    // Everything is read and checked first, so that a refused body changes nothing.
    // A command is carried out only with an operation the phone knows: a word of the table, no
    // number, no other case, not left out.
    const Poco::Dynamic::Var operationValue = body->get("operation");
    if (operationValue.isEmpty() || !operationValue.isString()) {
        throw kelp::BraxBadRequestException("operation must be one of the operation words");
    }
    const eCallOperationType operation = statusToDataType(OPERATION_TYPE_STRINGS, operationValue.extract<std::string>(),
                                                          static_cast<eCallOperationType>(-1));
    if (operation == static_cast<eCallOperationType>(-1)) {
        throw kelp::BraxBadRequestException("unknown operation \"" + operationValue.extract<std::string>() + "\"");
    }
    const bool dial = operation == operationDial;
    std::vector<kelp::BraxElementRef> calls = m_call;
    kelp::BraxElementRef carrier = m_callCarryingInstance;
    if (!dial) {
        if (!body->has("call") || !body->isArray("call")) {
            throw kelp::BraxBadRequestException();
        }
        const Poco::JSON::Array::Ptr entries = body->getArray("call");
        calls.clear();
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const Poco::Dynamic::Var entry = entries->get(i);
            if (entry.isEmpty() || !entry.isString()) {
                throw kelp::BraxBadRequestException();
            }
            const std::string uri = entry.extract<std::string>();
            if (uri.empty()) {
                continue;
            }
            kelp::BraxElementRef reference(uri);
            if (reference.getId().size() >= sizeof(stCallStateRransitions::callUUID)) {
                throw kelp::BraxBadRequestException("call id too long");
            }
            calls.push_back(reference);
        }
        if (calls.empty()) {
            throw kelp::BraxBadRequestException("operation names no call");
        }
        const std::string instance = strictString(*body, "callCarryingInstance");
        if (!instance.empty()) {
            carrier = kelp::BraxElementRef(instance);
        }
    }
    std::string number = m_phoneNumber;
    if (body->has("phoneNumber")) {
        const std::string text = strictString(*body, "phoneNumber");
        if (text.size() >= sizeof(stCallStateRransitions::phoneNumber)) {
            throw kelp::BraxBadRequestException("phone number too long");
        }
        if (!text.empty()) {
            number = text;
        }
    }
    kelp::BraxElement::fromJSON(body);
    m_operation = operation;
    m_call = std::move(calls);
    m_callCarryingInstance = carrier;
    m_phoneNumber = std::move(number);
    return this;
}

} // namespace vyn
