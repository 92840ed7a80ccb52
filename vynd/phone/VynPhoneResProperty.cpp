// The property collection: the Bluetooth notices and the user interface's writes.

#include "vynd/phone/VynPhoneResProperty.h"

#include "common/WireRecord.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"

namespace vyn {

namespace {

const char* const kOkta = "okta";

} // namespace

const std::map<uint8_t, std::string> VynPhoneResProperty::s_mapServicesName{
    {2, "carplayWired"},       {3, "carplayWireless"},     {4, "androidAutoWired"}, {5, "androidAutoWireless"},
    {6, "mirrorlinkWired"},    {7, "mirrorlinkWireless"},  {8, "baiduCarlifeWired"}, {9, "baiduCarlifeWireless"},
    {13, "hiCarWired"},        {14, "hiCarWireless"},
};

VynPhoneResProperty::VynPhoneResProperty() : ElementCollection("properties")
{
    auto* okta = new VynPhoneElementProperty(this, VynPhoneElementProperty::kStateOff,
                                             VynPhoneElementProperty::kModeNonDiscoverable);
    kelp::Util::ScopedWriteLock writing(mLock);
    addElement(okta);
}

VynPhoneElementProperty* VynPhoneResProperty::findByName(const std::string& name) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    for (const auto& [id, element] : mElements) {
        if (element != nullptr && element->getName() == name) {
            return element;
        }
    }
    return nullptr;
}

VynPhoneElementProperty* VynPhoneResProperty::okta_l() const
{
    for (const auto& [id, element] : mElements) {
        if (element != nullptr && element->getName() == kOkta) {
            return element;
        }
    }
    return nullptr;
}

void VynPhoneResProperty::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                          kelp::BraxResponse& response)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    auto* property = dynamic_cast<VynPhoneElementProperty*>(getElement(id));
    if (property == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    property->fromJSON(request.getBodyAsJSON().get());
    response.sendOk(property);
    VYN_LOG(kLogInfo, "publish with URI() %s", property->getURI().c_str());
    publishElement(property);
}

void VynPhoneResProperty::setState_l(int32_t code, bool publish)
{
    if (VynPhoneElementProperty* okta = okta_l()) {
        okta->m_bluetoothState = code;
        if (publish) {
            publishElement(okta);
        }
        return;
    }
    auto* element = new VynPhoneElementProperty(this, code, VynPhoneElementProperty::kModeNonDiscoverable);
    mElements[element->getId()] = element;
    if (publish) {
        publishList();
    }
}

void VynPhoneResProperty::handleBtState(const vynbtapp::StateBluetooth& state, const bool& publish)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    setState_l(VynPhoneElementProperty::stateOfReport(state.mBtState), publish);
}

void VynPhoneResProperty::handleBtStateOobPairingRequest(const vynbtapp::StateBluetooth&, const bool& publish)
{
    VYN_LOG(kLogInfo, "[VYN_BRAX] handleBtStateOobPairingRequest with passState %d",
            VynPhoneElementProperty::kStateExternalOobPairingRequest);
    kelp::Util::ScopedWriteLock writing(mLock);
    setState_l(VynPhoneElementProperty::kStateExternalOobPairingRequest, publish);
}

void VynPhoneResProperty::handleFriendlyName(const vynbtapp::FriendlyNameBluetooth_&)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    VynPhoneElementProperty* okta = okta_l();
    if (okta == nullptr) {
        okta = new VynPhoneElementProperty(this, -1, 255);
    }
    addElement(okta);
}

void VynPhoneResProperty::handleStateReponse(const vynbtapp::StateBluetooth& state)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementProperty* okta = okta_l()) {
        okta->m_bluetoothState = VynPhoneElementProperty::stateOfReport(state.mBtState);
        VYN_LOG(kLogInfo, "publish with URI() %s", okta->getURI().c_str());
        publishElement(okta);
    }
}

void VynPhoneResProperty::handleChangeVisibleReponse(const vynbtapp::DiscoveryModeBluetooth& mode)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementProperty* okta = okta_l()) {
        const int32_t access = mode.mAccessMode;
        okta->m_discoverableMode = access == 1 || access == 3 || access == 19
                                       ? VynPhoneElementProperty::kModeGeneralDiscoverable
                                       : VynPhoneElementProperty::kModeNonDiscoverable;
        publishElement(okta);
    }
}

void VynPhoneResProperty::handleStatePtt()
{
    kelp::Util::ScopedWriteLock writing(mLock);
    VynPhoneElementProperty* okta = okta_l();
    if (okta == nullptr) {
        return;
    }
    const int32_t state = okta->m_bluetoothState;
    if (state != VynPhoneElementProperty::kStateOn && state != VynPhoneElementProperty::kStateSwitchingOn &&
        state != VynPhoneElementProperty::kStateSwitchingOff) {
        okta->m_bluetoothState = VynPhoneElementProperty::kStateExternalSwitchOnRequested;
        publishElement(okta);
    }
    const bool switchedOn = okta->m_bluetoothState == VynPhoneElementProperty::kStateOn ||
                            okta->m_bluetoothState == VynPhoneElementProperty::kStateSwitchingOn;
    if (switchedOn && (okta->m_discoverableMode == 0 || okta->m_discoverableMode == 2)) {
        vynbtapp::DiscoveryModeBluetooth request{};
        request.mAccessMode = 1;
        CPontilo::getInstance()->sendRequestChangeVisible(request);
        okta->m_discoverableMode = VynPhoneElementProperty::kModeLimitedDiscoverable;
        publishElement(okta);
    }
}

void VynPhoneResProperty::handleFriendlyNameReponse(const vynbtapp::FriendlyNameBluetooth_& name)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementProperty* okta = okta_l()) {
        okta->m_friendlyName = wire::textOf(name.mFriendlyName);
    }
}

void VynPhoneResProperty::handleUpdateServiceType(const vynbtapp::btSupportedServices_& services)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    VynPhoneElementProperty* okta = okta_l();
    if (okta == nullptr) {
        return;
    }
    const uint8_t hfp = services.mHfp.byte();
    const uint8_t a2dp = services.mA2dp.byte();
    const uint8_t pbap = services.mPbap.byte();
    const uint8_t map = services.mMap.byte();
    const uint8_t spp = services.mSpp.byte();
    VYN_LOG(kLogInfo, "[VYN] supported BT type hfp: %d, a2dp: %d, pbap: %d, spp: %d, map: %d", hfp, a2dp, pbap, spp,
            map);
    okta->m_supportedBtServices.clear();
    const std::pair<uint8_t, const char*> words[] = {
        {hfp, "hfp"}, {a2dp, "a2dp"}, {pbap, "addressbook"}, {spp, "serialPort"}, {map, "messaging"}};
    for (const auto& [flag, word] : words) {
        if (flag == 1) {
            okta->m_supportedBtServices.emplace_back(word);
        }
    }
    if (!okta->m_supportedBtServices.empty()) {
        publishElement(okta);
    }
}

void VynPhoneResProperty::handleAutoReconnectStatus(const qlm::QlmBraxAutomaticReconnectStatus& status)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    VynPhoneElementProperty* okta = okta_l();
    if (okta == nullptr) {
        VYN_LOG(kLogError, "[VYN][%s] no property element found with name okta", "handleAutoReconnectStatus");
        return;
    }
    okta->m_autoReconnectStatus = status.mReconnectStatus;
    publishElement(okta);
}

void VynPhoneResProperty::handleQlmDiag(const qlm::QlmBraxDiag& diag)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    VynPhoneElementProperty* okta = okta_l();
    if (okta == nullptr) {
        VYN_LOG(kLogError, "[VYN][%s] no property element found with name okta", "handleQlmDiag");
        return;
    }
    VYN_LOG(kLogInfo, "[VYN] supported services num = %lu",
            static_cast<unsigned long>(okta->m_supportedServiceTypes.size()));
    // Each notice tells the whole set of enabled technologies: the list is made anew.
    std::vector<uint8_t>& types = okta->m_supportedServiceTypes;
    types.clear();
    const struct {
        uint8_t byte;
        uint8_t wired;
        uint8_t wireless;
    } technologies[] = {{diag.mAA, 4, 5}, {diag.mCP, 2, 3}, {diag.mCL, 8, 9}, {diag.mHC, 13, 14}};
    for (const auto& technology : technologies) {
        if (technology.byte == 1 || technology.byte == 2) {
            types.push_back(technology.wired);
        }
        if (technology.byte == 1) {
            types.push_back(technology.wireless);
        }
    }
    publishElement(okta);
    VYN_LOG(kLogInfo, "[VYN] supported services num = %lu", static_cast<unsigned long>(types.size()));
}

} // namespace vyn
