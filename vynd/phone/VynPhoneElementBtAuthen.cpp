// A pairing element: its JSON and the user's answer to the Bluetooth application.

#include "vynd/phone/VynPhoneElementBtAuthen.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"

#include <algorithm>
#include <cstring>

namespace vyn {

namespace {

const char* const kErrorPairingTimeout = "errorPairingTimeout";
const char* const kErrorPairingWrongPasskey = "errorPairingWrongPasskey";
const char* const kWordAccept = "accept";
const char* const kWordReject = "reject";

} // namespace

const std::string VynPhoneElementBtAuthen::KEY_AUTHENTICATION_STATE = "authenticationState";
const std::string VynPhoneElementBtAuthen::KEY_DEVICE = "device";
const std::string VynPhoneElementBtAuthen::KEY_ERROR_REASON = "errorReason";
const std::string VynPhoneElementBtAuthen::KEY_PASSKEY = "passkey";
const std::string VynPhoneElementBtAuthen::KEY_PASSKEY_STATE = "passkeyState";

VynPhoneElementBtAuthen::VynPhoneElementBtAuthen(kelp::BraxObject* parent, int32_t passKeyState,
                                                 const std::string& passKey, int32_t secondValue,
                                                 const std::string& address, const std::string& name)
    : kelp::BraxElement(parent),
      m_passKey(passKey),
      m_passKeyState(passKeyState),
      m_secondValue(secondValue),
      m_authenticationState(kPending),
      m_btAddress(address.substr(0, BT_ADDRESS_LENGTH))
{
    setName(name);
    VYN_LOG(kLogInfo, "Authentication pass key: %s, length = %lu", maskedPassKey(m_passKey).c_str(),
            static_cast<unsigned long>(m_passKey.size()));
}

std::string VynPhoneElementBtAuthen::maskedPassKey(const std::string& passKey)
{
    return std::string(passKey.size(), '*');
}

std::string VynPhoneElementBtAuthen::getPassKeyState() const
{
    switch (m_passKeyState) {
    case NOPASSKEY:
    case ERRORKEY:
    case WRONGKEY:
    case TIMEOUT:
        return "noPasskeyRequired";
    case WAITFORKEY:
        return "waitingForPasskey";
    case DISPLAYKEY:
        return "displayPasskey";
    case SHOWONLY:
        return "sspShowOnly";
    case SHOWANDCONFIRM:
        return "sspShowAndConfirm";
    case SSPJUST:
        return "sspJustWorks";
    default:
        return {};
    }
}

std::string VynPhoneElementBtAuthen::getAuthenticationState() const
{
    // A rejection shows as one whatever the pairing step: the user's answer is never shown as
    // its opposite.
    if (m_authenticationState == kRejected) {
        return kWordReject;
    }
    if (m_passKeyState == DISPLAYKEY || m_passKeyState == SHOWANDCONFIRM) {
        return kWordAccept;
    }
    return {};
}

std::string VynPhoneElementBtAuthen::getErrorCode() const
{
    if (getAuthenticationState() == kWordReject) {
        return kErrorPairingWrongPasskey;
    }
    if (m_authenticationState == kPending && getPassKeyState() == "noPasskeyRequired") {
        return kErrorPairingTimeout;
    }
    return {};
}

bool VynPhoneElementBtAuthen::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option);
}

bool VynPhoneElementBtAuthen::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_passKey);
}

void VynPhoneElementBtAuthen::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                     int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const bool answered = m_authenticationState == kRejected || m_authenticationState == kAccepted;
    if (option.includeField(KEY_AUTHENTICATION_STATE) && answered && m_passKeyState != ERRORKEY) {
        object.set(KEY_AUTHENTICATION_STATE, getAuthenticationState());
    }
    if (option.includeField(KEY_DEVICE) && !m_device.getURI().empty()) {
        Poco::JSON::Object::Ptr nested = new Poco::JSON::Object();
        m_device.refToJSON(*nested, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        if (nested->size() > 0) {
            object.set(KEY_DEVICE, nested);
        }
    }
    if (option.includeField(KEY_ERROR_REASON)) {
        if (m_passKeyState == ERRORKEY || m_passKeyState == TIMEOUT) {
            object.set(KEY_ERROR_REASON, kErrorPairingTimeout);
        } else if (m_passKeyState == WRONGKEY) {
            object.set(KEY_ERROR_REASON, kErrorPairingWrongPasskey);
        } else if (getAuthenticationState() == kWordReject) {
            object.set(KEY_ERROR_REASON, getErrorCode());
        }
    }
    if (option.includeField(KEY_PASSKEY)) {
        object.set(KEY_PASSKEY, m_passKey);
    }
    if (option.includeField(KEY_PASSKEY_STATE)) {
        object.set(KEY_PASSKEY_STATE, getPassKeyState());
    }
}

kelp::BraxElement* VynPhoneElementBtAuthen::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    if (!body->has(KEY_AUTHENTICATION_STATE)) {
        VYN_LOG(kLogError, "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 0!!!");
        throw kelp::BraxBadRequestException();
    }
    const Poco::Dynamic::Var answer = body->get(KEY_AUTHENTICATION_STATE);
    if (answer.isEmpty() || !answer.isString()) {
        VYN_LOG(kLogError, "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 1!!!");
        throw kelp::BraxBadRequestException();
    }
    const std::string word = answer.extract<std::string>();
    if (word != kWordAccept && word != kWordReject) {
        VYN_LOG(kLogError, "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 2!!!");
        throw kelp::BraxBadRequestException();
    }
    std::string passKey = m_passKey;
    if (body->has(KEY_PASSKEY)) {
        const Poco::Dynamic::Var value = body->get(KEY_PASSKEY);
        if (value.isEmpty() || !value.isString()) {
            VYN_LOG(kLogError, "fromJSON BraxBadRequest KEY_PASSKEY !!!");
            throw kelp::BraxBadRequestException();
        }
        passKey = value.extract<std::string>();
    }
    kelp::BraxElement::fromJSON(body);
    m_authenticationState = word == kWordAccept ? kAccepted : kRejected;
    m_passKey = passKey;

    vynbtapp::authentication_ record{};
    record.mPassKeyState = m_passKeyState;
    record.mAuthenticationState = m_authenticationState;
    std::memcpy(record.mPassKey, m_passKey.data(), std::min(m_passKey.size(), kAnswerPassKeyLength));
    CPontilo::getInstance()->sendResponseAuthen(record);
    return this;
}

} // namespace vyn
