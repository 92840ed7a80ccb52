#pragma once

// The element of the connection manager's phone search.

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

// The connection manager's phone search: its state, the iterations left and the connection
// manager's error. The user interface starts, stops or suspends the search by writing it; the
// connection manager's reports set what holds. The discoveries resource's lock guards it.
class VynPhoneElementDiscovery : public kelp::BraxElement {
public:
    static constexpr uint8_t kNotSet = 255;
    static constexpr int32_t kIterationsNotSet = -1;
    static constexpr int32_t kMaxIterations = 255;
    static constexpr uint8_t kStateInactive = 1;
    static constexpr uint8_t kConfigActive = 1;
    static constexpr uint8_t kConfigInactive = 2;

    static const std::string KEY_ERROR_REASON;
    static const std::string KEY_INFINITE_ITERATIONS;
    static const std::string KEY_REMAINING_ITERATIONS;
    static const std::string KEY_STATE;
    static const std::string KEY_STATE_CONFIGURATION;

    static const WordTable<uint8_t> ERROR_REASON_STRINGS;
    static const WordTable<uint8_t> STATE_STRINGS;
    static const WordTable<uint8_t> STATE_CONFIG_STRINGS;

    explicit VynPhoneElementDiscovery(kelp::BraxObject* parent);

    void convertFromJornData(const qlm::QlmBraxDiscovery& record);
    // Writes the attributes into a zeroed record.
    void convertToJornData(qlm::QlmBraxDiscovery& record) const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // A refused body leaves the element as it was.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    uint8_t m_errorReason = kNotSet;
    bool m_infiniteIterations = true;
    int32_t m_remainingIterations = kIterationsNotSet;
    uint8_t m_state = kNotSet;
    std::vector<uint8_t> m_stateConfiguration;
};

} // namespace vyn
