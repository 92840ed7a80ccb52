#pragma once

// The element of one service of one phone.

#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <array>
#include <cstdint>
#include <string>

namespace vyn {

// One service of one phone (hands-free, audio, a projection technology, messaging, address
// book, serial port) with its connection state as the connection manager last reported it and
// a reference to its device. The services resource's lock guards every field.
class VynPhoneElementService : public kelp::BraxElement {
public:
    static const std::string KEY_CONNECTIONSTATE;
    static const std::string KEY_DEVICE;
    static const std::string KEY_LASTCONNECTED;
    static const std::string KEY_DATATRANSFERCONSENTSTATE;
    static const std::string KEY_TYPE;
    static const std::string KEY_AUDIOQUALITYINFODISPLAYED;
    static const std::string KEY_TEMPORARYNOTAVAILABLE;

    static const WordTable<uint8_t> CONNECTION_STATE_STRINGS;
    static const WordTable<uint8_t> TYPE_STRINGS;

    // Connection states (qlm::E_CONNECTIONSTATE_TAG).
    static constexpr uint8_t kConnecting = 0;
    static constexpr uint8_t kConnected = 1;
    static constexpr uint8_t kDisconnecting = 2;
    static constexpr uint8_t kDisconnected = 3;

    explicit VynPhoneElementService(kelp::BraxObject* parent);

    void setType(uint8_t type);
    // Takes the state bits of the element's type from the record; the history moves by one.
    void convertFromJornData(const qlm::QlmBraxDevice& record);
    eTechnology guessTechnology() const;
    uint8_t guessServiceType() const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // {"audioQualityInfoDisplayed": true} sets the flag once; {"dataTransferConsentState":
    // "accepted" | "rejected"} is stored and sent to the connection manager. Every key is
    // checked before any is applied.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    uint8_t m_connectionState = 0xFF;
    kelp::BraxElementRef m_device;
    bool m_lastConnected = false;
    bool m_dataTransferConsentState = false;
    uint8_t m_type = 0xFF;
    bool m_audioQualityInfoDisplayed = false;
    bool m_temporaryNotAvailable = true;
    // Entry 0 is the latest state, 1 to 3 the states before it.
    std::array<uint8_t, 4> m_history{kDisconnected, kDisconnected, kDisconnected, kDisconnected};
};

// The projection technology that a phone service type stands for (wired and wireless alike);
// none for the other service types.
eTechnology technologyOfServiceType(int serviceType);

} // namespace vyn
