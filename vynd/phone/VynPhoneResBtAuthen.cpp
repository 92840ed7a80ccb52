// The pairing collection: the Bluetooth application's steps and the user's answers.

#include "vynd/phone/VynPhoneResBtAuthen.h"

#include "vynd/common/VynLog.h"
#include "vynd/phone/VynPhoneResDevice.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vyn {

namespace {

// A text field of the Bluetooth application's record, to its first zero or its end.
std::string authenText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Sets a value that differs; tells whether it did.
template <typename T>
bool takeChanged(T& value, const T& recent)
{
    if (value == recent) {
        return false;
    }
    value = recent;
    return true;
}

} // namespace

VynPhoneResBtAuthen::VynPhoneResBtAuthen() : ElementCollection("bluetoothAuthentications") {}

void VynPhoneResBtAuthen::handlePhoneBtAuthen(const vynbtapp::authentication_& record)
{
    const std::string name = authenText(record.mDeviceName, sizeof(record.mDeviceName));
    const std::string passKey = authenText(record.mPassKey, sizeof(record.mPassKey));
    const std::string address = authenText(record.mBtAddress, sizeof(record.mBtAddress));
    // Read before this resource's lock is taken, so that no lock of the devices waits under it.
    const std::string deviceUri = VynPhoneResDevice::getInstance().getUriByBtAddress(address);

    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementBtAuthen* existing = findAuthenElementByAddress(address, passKey)) {
        // The same pairing once more: its step changes, and it waits for the user again.
        existing->m_device = kelp::BraxElementRef(deviceUri);
        bool changed = takeChanged(existing->m_passKeyState, record.mPassKeyState);
        changed = takeChanged(existing->m_secondValue, record.mInvalid) || changed;
        changed = takeChanged(existing->m_passKey, passKey) || changed;
        changed = takeChanged(existing->m_authenticationState, VynPhoneElementBtAuthen::kPending) || changed;
        if (existing->getName() != name) {
            existing->setName(name);
            changed = true;
        }
        if (changed) {
            publishElement(existing);
        }
        return;
    }
    // At most one pending pairing is shown.
    clear_l();
    try {
        auto element = std::make_unique<VynPhoneElementBtAuthen>(this, record.mPassKeyState, passKey, record.mInvalid,
                                                                 address, name);
        element->m_device = kelp::BraxElementRef(deviceUri);
        addElement(element.release());
    } catch (const std::bad_alloc& error) {
        VYN_LOG(kLogError, "[VYN] %s", error.what());
    }
}

VynPhoneElementBtAuthen* VynPhoneResBtAuthen::findAuthenElementByAddress(const std::string& address,
                                                                         const std::string& passKey) const
{
    if (address.empty() || passKey.empty()) {
        return nullptr;
    }
    for (const auto& [id, element] : mElements) {
        if (element->m_btAddress == address && element->m_passKey == passKey) {
            return element;
        }
    }
    return nullptr;
}

void VynPhoneResBtAuthen::clearElements()
{
    kelp::Util::ScopedWriteLock writing(mLock);
    clear_l();
}

void VynPhoneResBtAuthen::clear_l()
{
    for (auto& [id, element] : mElements) {
        delete element;
    }
    mElements.clear();
}

void VynPhoneResBtAuthen::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                          kelp::BraxResponse& response)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    auto* element = dynamic_cast<VynPhoneElementBtAuthen*>(getElement(id));
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    element->fromJSON(request.getBodyAsJSON().get());
    response.sendOk(element);
    publishElement(element);
}

} // namespace vyn
