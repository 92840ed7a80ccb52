#pragma once

// The element of one request to connect, disconnect or abort a phone's service.

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>

namespace vyn {

// One request of the user interface to connect, disconnect or abort one service of one phone,
// and the connection manager's answer to it. The connection resource's lock guards it.
class VynPhoneElementConnection : public kelp::BraxElement {
public:
    static constexpr uint8_t kNotSet = 0xFF;

    static const std::string KEY_DEVICE;
    static const std::string KEY_ERROR_REASON;
    static const std::string KEY_ERROR_MESSAGE;
    static const std::string KEY_SERVICE_TYPE;
    static const std::string KEY_DEVICE_TO_REPLACE;
    static const std::string KEY_TYPE;

    static const WordTable<uint8_t> m_pairServiceType;
    static const WordTable<uint8_t> m_pairErrCode;
    static const WordTable<uint8_t> m_pairType;

    // What the user interface writes; kept apart so that a refused write can be undone whole.
    struct Request {
        kelp::BraxElementRef device;
        kelp::BraxElementRef deviceToReplace;
        uint8_t serviceType = kNotSet;
        uint8_t type = kNotSet;
        std::string name;
    };

    explicit VynPhoneElementConnection(kelp::BraxObject* parent);

    Request request() const;
    void restore(const Request& request);

    // Fills a zeroed record; false, with a log line, when the device reference does not lead to
    // a device element or a unique id does not fit its field.
    bool convertToJornData(qlm::QlmBraxConnection& record) const;
    void convertFromJornData(const qlm::QlmBraxConnection& record);
    // Forgets the connection manager's answer: the element holds a request not answered yet.
    void clearAnswer();
    // Answers the request as failed (errorGeneral) on the connection manager's behalf, which
    // cannot answer it; `why` says what happened.
    void answerAsFailed(const std::string& why);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    kelp::BraxElementRef m_device;
    uint8_t m_errorReason = kNotSet;
    std::string m_errorMessage;
    uint8_t m_serviceType = kNotSet;
    kelp::BraxElementRef m_deviceToReplace;
    uint8_t m_type = kNotSet;
};

} // namespace vyn
