#pragma once

// The element of a Bluetooth pairing that needs the user.

#include "common/VynBtAppPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"

#include <cstdint>
#include <string>

namespace vyn {

// A Bluetooth pairing that needs the user: the pairing step the Bluetooth application reported
// with its pass key, the phone, and the user's answer, which the element sends back to the
// Bluetooth application. The pass key is shown here in clear and nowhere else: the log only
// ever carries it masked. The authentications resource's lock guards the element.
class VynPhoneElementBtAuthen : public kelp::BraxElement {
public:
    // Pairing steps of the Bluetooth application.
    static constexpr int32_t NOPASSKEY = 0;
    static constexpr int32_t WAITFORKEY = 1;
    static constexpr int32_t DISPLAYKEY = 2;
    static constexpr int32_t ERRORKEY = 3;
    static constexpr int32_t WRONGKEY = 4;
    static constexpr int32_t TIMEOUT = 5;
    static constexpr int32_t SHOWONLY = 6;
    static constexpr int32_t SHOWANDCONFIRM = 7;
    static constexpr int32_t SSPJUST = 8;

    // The user's answer.
    static constexpr int32_t kRejected = 0;
    static constexpr int32_t kAccepted = 1;
    static constexpr int32_t kPending = 2;

    // The longest pass key that an answer carries.
    static constexpr std::size_t kAnswerPassKeyLength = 16;
    static constexpr std::size_t BT_ADDRESS_LENGTH = 18;

    static const std::string KEY_AUTHENTICATION_STATE;
    static const std::string KEY_DEVICE;
    static const std::string KEY_ERROR_REASON;
    static const std::string KEY_PASSKEY;
    static const std::string KEY_PASSKEY_STATE;

    VynPhoneElementBtAuthen(kelp::BraxObject* parent, int32_t passKeyState, const std::string& passKey,
                            int32_t secondValue, const std::string& address, const std::string& name);

    // What the log shows in place of a pass key.
    static std::string maskedPassKey(const std::string& passKey);

    std::string getPassKeyState() const;
    std::string getAuthenticationState() const;
    std::string getErrorCode() const;
    const std::string& getPassKey() const { return m_passKey; }

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Takes the user's answer and sends it to the Bluetooth application; a refused body changes
    // nothing and sends nothing.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    std::string m_passKey;
    int32_t m_passKeyState = -1;
    int32_t m_secondValue = -1;
    kelp::BraxElementRef m_device;
    int32_t m_authenticationState = -1;
    std::string m_btAddress;
};

} // namespace vyn
