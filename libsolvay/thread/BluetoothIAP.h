#pragma once
// One iAP2 session with a phone over Bluetooth: creates the engine, identifies the head unit
// and opens the session over the library's transport. It keeps the phone's wireless CarPlay
// support as last recorded.

#include "libsolvay/thread/AccessoryWifiInformation.h"
#include "libsolvay/thread/Iap2Work.h"
#include "libsolvay/thread/Sema_iAP.h"

#include <atomic>
#include <cstdint>
#include <string>

class EapAnnounce;

namespace wcp {

// The unknown wireless CarPlay support of a phone.
constexpr uint32_t kWcpSupportUnknown = 0xFFFF;

class BluetoothIAP {
public:
    BluetoothIAP(const char* url, bool wireless_event, const std::string& ssid, const std::string& passphrase,
                 uint8_t security_type, uint8_t channel, const st_iap2work_param* param);
    ~BluetoothIAP();
    BluetoothIAP(const BluetoothIAP&) = delete;
    BluetoothIAP& operator=(const BluetoothIAP&) = delete;

    ICinemoIAP* engine() const { return mEngine; }
    const std::string& url() const { return mUrl; }

    uint32_t GetWCPSupport() const { return mWcpSupport.load(); }
    void SetWCPSupport(uint32_t support) { mWcpSupport.store(support); }
    void SetWIFIValue(const std::string& ssid, const std::string& passphrase, uint8_t security_type, uint8_t channel);
    void RequestCarPlayWiressSupport();
    // The phone's name into a buffer of 512 bytes; unchanged when it cannot be read.
    void GetAppleDeviceName(char* name);

private:
    ICinemoIAP* mEngine;  // one counted reference
    std::string mUrl;
    AccessoryWifiInformation mWifi;
    IAP2::CSema_iAP* mSemaphore;
    std::atomic<uint32_t> mWcpSupport;
    EapAnnounce* mAnnounce;  // released with the session object
};

} // namespace wcp
