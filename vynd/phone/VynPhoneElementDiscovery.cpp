// The discovery element: the search's writes, checked whole, and the manager's reports.

#include "vynd/phone/VynPhoneElementDiscovery.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Array.h>

namespace vyn {

namespace {

std::string textOfBool(bool value)
{
    return value ? "true" : "false";
}

} // namespace

const std::string VynPhoneElementDiscovery::KEY_ERROR_REASON = "errorReason";
const std::string VynPhoneElementDiscovery::KEY_INFINITE_ITERATIONS = "infiniteIterations";
const std::string VynPhoneElementDiscovery::KEY_REMAINING_ITERATIONS = "remainingIterations";
const std::string VynPhoneElementDiscovery::KEY_STATE = "state";
const std::string VynPhoneElementDiscovery::KEY_STATE_CONFIGURATION = "stateConfiguration";

const WordTable<uint8_t> VynPhoneElementDiscovery::ERROR_REASON_STRINGS{
    {0, "errorGeneral"}, {1, "errorHardwareFailure"}, {2, "errorEmergencyCallActive"}};
const WordTable<uint8_t> VynPhoneElementDiscovery::STATE_STRINGS{{0, "active"}, {1, "inactive"}, {2, "suspended"}};
const WordTable<uint8_t> VynPhoneElementDiscovery::STATE_CONFIG_STRINGS{{kConfigActive, "active"},
                                                                        {kConfigInactive, "inactive"}};

VynPhoneElementDiscovery::VynPhoneElementDiscovery(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

void VynPhoneElementDiscovery::convertFromJornData(const qlm::QlmBraxDiscovery& record)
{
    m_errorReason = record.mErrorCode;
    m_remainingIterations = static_cast<int32_t>(record.mRemainingIterations);
    m_state = record.mState;
    m_infiniteIterations = (record.mInfiniteIterations & 0x01) != 0;
    m_stateConfiguration.clear();
    if (record.mStateConfig <= (kConfigActive | kConfigInactive)) {
        for (const uint8_t config : {kConfigActive, kConfigInactive}) {
            if ((record.mStateConfig & config) != 0) {
                m_stateConfiguration.push_back(config);
            }
        }
    }
}

void VynPhoneElementDiscovery::convertToJornData(qlm::QlmBraxDiscovery& record) const
{
    record.mErrorCode = m_errorReason;
    record.mRemainingIterations = static_cast<uint32_t>(m_remainingIterations);
    record.mState = m_state;
    uint8_t config = 0;
    for (const uint8_t entry : m_stateConfiguration) {
        if (entry == kConfigActive || entry == kConfigInactive) {
            config |= entry;
        }
    }
    record.mStateConfig = config;
    if (m_infiniteIterations) {
        record.mInfiniteIterations |= 0x01;
    }
}

bool VynPhoneElementDiscovery::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match(KEY_ERROR_REASON, DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason)) &&
           option.match(KEY_INFINITE_ITERATIONS, textOfBool(m_infiniteIterations)) &&
           option.match(KEY_REMAINING_ITERATIONS, std::to_string(m_remainingIterations)) &&
           option.match(KEY_STATE, DataTypeToStatus(STATE_STRINGS, m_state));
}

bool VynPhoneElementDiscovery::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason)) ||
           option.textSearch(textOfBool(m_infiniteIterations)) ||
           option.textSearch(std::to_string(m_remainingIterations)) ||
           option.textSearch(DataTypeToStatus(STATE_STRINGS, m_state));
}

void VynPhoneElementDiscovery::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                      int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const std::string error = DataTypeToStatus(ERROR_REASON_STRINGS, m_errorReason);
    if (option.includeField(KEY_ERROR_REASON) && !error.empty()) {
        object.set(KEY_ERROR_REASON, error);
    }
    if (option.includeField(KEY_INFINITE_ITERATIONS)) {
        object.set(KEY_INFINITE_ITERATIONS, m_infiniteIterations);
    }
    if (option.includeField(KEY_REMAINING_ITERATIONS) && m_remainingIterations != kIterationsNotSet) {
        object.set(KEY_REMAINING_ITERATIONS, m_remainingIterations);
    }
    const std::string state = DataTypeToStatus(STATE_STRINGS, m_state);
    if (option.includeField(KEY_STATE) && !state.empty()) {
        object.set(KEY_STATE, state);
    }
    if (option.includeField(KEY_STATE_CONFIGURATION) && !m_stateConfiguration.empty()) {
        Poco::JSON::Array::Ptr words = new Poco::JSON::Array();
        for (const uint8_t entry : m_stateConfiguration) {
            words->add(DataTypeToStatus(STATE_CONFIG_STRINGS, entry));
        }
        object.set(KEY_STATE_CONFIGURATION, words);
    }
}

kelp::BraxElement* VynPhoneElementDiscovery::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    // Every value is checked before any is taken: a request answered 400 changes nothing.
    bool infinite = m_infiniteIterations;
    int32_t remaining = m_remainingIterations;
    uint8_t state = m_state;
    if (body->has(KEY_INFINITE_ITERATIONS)) {
        const Poco::Dynamic::Var value = body->get(KEY_INFINITE_ITERATIONS);
        if (value.isEmpty() || value.type() != typeid(bool)) {
            throw kelp::BraxBadRequestException();
        }
        infinite = value.extract<bool>();
    }
    if (body->has(KEY_REMAINING_ITERATIONS)) {
        const Poco::Dynamic::Var value = body->get(KEY_REMAINING_ITERATIONS);
        if (value.isEmpty() || !value.isInteger() || value.type() == typeid(bool)) {
            throw kelp::BraxBadRequestException();
        }
        const long long number = value.convert<long long>();
        if (number < 0 || number > kMaxIterations) {
            throw kelp::BraxBadRequestException();
        }
        remaining = static_cast<int32_t>(number);
    }
    if (body->has(KEY_STATE)) {
        const Poco::Dynamic::Var value = body->get(KEY_STATE);
        if (value.isEmpty() || !value.isString() || !StatusToDataType(STATE_STRINGS, value.extract<std::string>(), state)) {
            throw kelp::BraxBadRequestException();
        }
    }
    kelp::BraxElement::fromJSON(body);
    m_infiniteIterations = infinite;
    m_remainingIterations = remaining;
    m_state = state;
    return this;
}

} // namespace vyn
