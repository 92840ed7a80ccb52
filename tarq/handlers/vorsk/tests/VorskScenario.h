#pragma once
// The decision core with a USB handler.

#include <memory>
#include <string>
#include <vector>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

namespace vorsktest {

using handlertest::Completion;
using handlertest::ofMessage;

// The USB ports the scenarios plug phones into.
constexpr unsigned kPort1 = 1;
constexpr unsigned kPort2 = 2;
// A technology with its session up, the one the phone had last.
constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED;

// One phone as the USB device service reports it.
inline USB_INFO_s usbInfo(const std::string& serial, unsigned port, uint32_t devType = 0)
{
    USB_INFO_s info;
    info.vid = 1452;
    info.pid = 4776;
    info.pnum = port;
    info.serial = serial;
    info.devType = devType;
    return info;
}

// The decision core with a USB handler: detector notices and results are handed to the
// handler as "PolicyMgr" hands them (under the known-device-list lock), and what leaves for
// the other threads is recorded.
class VorskScenario {
public:
    bool notice(DEV_DETECT_e detect, TECHNOLOGY_e technology, USB_INFO_s info)
    {
        const bool handled =
            mScenario.inEvent([&](QlmHandler&) { return mVorsk.onDetectorNotice(detect, technology, info); });
        mScenario.mHarness.drain();
        return handled;
    }

    void result(USB_SERVICE_REQUEST_e request, const std::string& deviceId, VOSK_RESULT_e result, USB_INFO_s info)
    {
        mScenario.inEvent([&](QlmHandler& handler) {
            // As the procedure does: the answer stops the wait of its request first.
            handler.stopUSBTimer(deviceId, request);
            mVorsk.onInformResult(request, deviceId, result, info);
            return 0;
        });
        mScenario.mHarness.drain();
    }

    template <typename Body>
    auto inEvent(Body body)
    {
        return mScenario.inEvent([&](QlmHandler&) { return body(); });
    }

    std::vector<tarq::harness::OutgoingEvent> sent(int message)
    {
        return ofMessage(mScenario.mHarness.outgoing().events(), message);
    }

    void forgetSent() { mScenario.mHarness.outgoing().take(); }

    // The user let CarPlay use location and microphone, so a CarPlay phone may be reconnected.
    void grantCarPlayPermissions()
    {
        QlmPermission* permission = QlmPermission::getInstance();
        permission->setLocationMasterSwitch(true);
        permission->setMicMasterSwitch(true);
        permission->setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, true);
        permission->setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_MIC, true);
    }

    // Notices of attached or removed media devices to the media client.
    size_t mediaNotices() { return sent(QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT).size(); }

    // The USB device service's scan is over, as it reports it: USB attaches are now reliable
    // enough to reconnect on.
    void scanFinished()
    {
        mScenario.mHarness.post(std::make_unique<EventNotifyFromVorsk>(DETECT_SCAN_FINISHED, TECH_MAX, USB_INFO_s()));
        mScenario.mHarness.drain();
    }

    uint8_t discoveredState(const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return inEvent([&] { return QlmDiscoverdDeviceList::getInstance()->getSessionState(deviceId, technology); });
    }

    bool discoveredHasSerial(const std::string& serial, std::string& deviceId)
    {
        return inEvent([&] {
            return QlmDiscoverdDeviceList::getInstance()->findDeviceWithUsbSerial(usbInfo(serial, 0), deviceId, true);
        });
    }

    bool portUnderReset(unsigned port)
    {
        return inEvent([&] { return QlmUtil().getPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(port))); });
    }

    std::vector<Completion> completions() { return mScenario.completions(); }

    handlertest::HandlerScenario mScenario;
    QlmHandlerVorsk mVorsk;
    QlmHandlerList mList;
};

} // namespace vorsktest
