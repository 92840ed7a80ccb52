#pragma once
// The decision core with a WLAN handler.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/runtime/event/MessageNumbers.h"

namespace wlantest {

using handlertest::Completion;
using handlertest::ofMessage;

// The session state of a phone connected over the technology.
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;

inline DEVICE_WIFI wifi(const std::string& mac, const std::string& ip = "192.168.1.5")
{
    DEVICE_WIFI device;
    device.wLanMacAddr = mac;
    device.wLanIP = ip;
    device.uPnpDevName = "Phone";
    device.interfaceName = "wlan0";
    device.wLanMode = WIFI_MODE_5GHZ;
    return device;
}

// A known phone that has been on the head unit's WLAN before.
inline DEVICE knownWifiPhone(const std::string& deviceId, const std::string& mac,
                             std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    const std::string btMac = "0011223344" + std::string(2 - std::min<size_t>(2, deviceId.size()), '0') + deviceId;
    DEVICE device = tarq::harness::makeDevice(tarq::harness::DeviceSpec{deviceId, btMac, "", 0, std::move(states)});
    setAttributeText(device, ATTR_WLAN_MAC, mac);
    setAttributeText(device, ATTR_WLAN_INTERFACE_NAME, "wlan0");
    return device;
}

// The decision core with a WLAN handler: Wi-Fi reports are handed to the handler as
// "PolicyMgr" hands them (under the known-device-list lock), and what leaves for the other
// threads is recorded.
class WLanScenario {
public:
    template <typename Body>
    auto inEvent(Body body)
    {
        return mScenario.inEvent([&](QlmHandler&) { return body(); });
    }

    void notice(DEV_DETECT_e detect, const DEVICE_WIFI& device)
    {
        inEvent([&] {
            mWLan.onWifiNotice(device, detect);
            return 0;
        });
        mScenario.mHarness.drain();
    }

    void countryCodeChange(bool start)
    {
        inEvent([&] {
            mWLan.onWifiNoticeCountryCodeChange(start);
            return 0;
        });
        mScenario.mHarness.drain();
    }

    std::vector<tarq::harness::OutgoingEvent> sent(int message)
    {
        return ofMessage(mScenario.mHarness.outgoing().events(), message);
    }

    void forgetSent() { mScenario.mHarness.outgoing().take(); }

    bool discoveredWithMac(const std::string& mac, std::string& deviceId)
    {
        return inEvent([&] { return QlmDiscoverdDeviceList::getInstance()->findDeviceWithWLanMac(mac, deviceId); });
    }

    handlertest::HandlerScenario mScenario;
    QlmHandlerWLan mWLan;
    QlmHandlerList mList;
};

} // namespace wlantest
