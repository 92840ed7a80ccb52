// Answers the phone's request for the head unit's Wi-Fi access point.
#include "libsolvay/thread/AccessoryWifiInformation.h"

#include "libsolvay/util/LogModules.h"

namespace wcp {

AccessoryWifiInformation::AccessoryWifiInformation(ICinemoIAP* engine, bool wireless_event, const std::string& ssid,
                                                   const std::string& passphrase, uint8_t security_type,
                                                   uint8_t channel)
    : mEngine(engine),
      mSsid(ssid),
      mPassphrase(passphrase),
      mSecurityType(security_type),
      mChannel(channel),
      mWirelessEvent(wireless_event)
{
    (void)mWirelessEvent;
    SPP_LOG("m_iap=%p", static_cast<void*>(engine));
}

void AccessoryWifiInformation::set_wifi_info(const std::string& ssid, const std::string& passphrase,
                                             uint8_t security_type, uint8_t channel)
{
    std::lock_guard<std::mutex> hold(mLock);
    mSsid = ssid;
    mPassphrase = passphrase;
    mSecurityType = security_type;
    mChannel = channel;
    SPP_LOG("ssid=%s,psk=%s,type_value=%d,channel=%d", mSsid.c_str(), solvay_masked(mPassphrase.c_str()),
            mSecurityType, mChannel);
}

CinemoError AccessoryWifiInformation::RequestAccessoryWiFiConfigurationInformation()
{
    std::lock_guard<std::mutex> hold(mLock);
    AccessoryWifiConfigRecord record{};
    record.ssid = mSsid.c_str();
    record.ssidPresent = 1;
    record.passphrase = mPassphrase.c_str();
    record.passphrasePresent = 1;
    record.securityType = mSecurityType;
    record.channelPresent = 1;
    record.channel = mChannel;
    if (mEngine == nullptr) {
        SPP_ERROR("m_iap is NULL, ssid=%s,psk=%s,type_value=%d,channel=%d", mSsid.c_str(),
                  solvay_masked(mPassphrase.c_str()), mSecurityType, mChannel);
        return 0;
    }
    if (mSecurityType == 0) {
        record.ssidPresent = 0;
        record.passphrasePresent = 0;
        record.channelPresent = 0;
        const CinemoError result = mEngine->AccessoryWiFiConfigurationInformation(record);
        SPP_ERROR("psk empty, ret=%d, ssid=%s,psk=%s,type_value=%d,channel=%d", result, mSsid.c_str(),
                  solvay_masked(mPassphrase.c_str()), mSecurityType, mChannel);
        return result;
    }
    const CinemoError result = mEngine->AccessoryWiFiConfigurationInformation(record);
    SPP_LOG("ret=%d, ssid=%s,psk=%s,type_value=%d,channel=%d", result, mSsid.c_str(),
            solvay_masked(mPassphrase.c_str()), mSecurityType, mChannel);
    return result;
}

CinemoError AccessoryWifiInformation::WiFiInformation(const CinemoIAPWiFiInfo&)
{
    SPP_LOG("%s", "");
    return 0;
}

} // namespace wcp
