// Takes the place of the communicator thread.
#include "tarq/harness/CommunicatorRecorder.h"

#include <list>
#include <memory>

#include "common/DeviceRecord.h"
#include "common/DeviceUsbInfo.h"
#include "common/MediumData.h"
#include "common/WifiCredentials.h"
#include "tarq/runtime/event/EventMedia.h"
#include "tarq/runtime/event/MessageGroup.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"

namespace tarq::harness {

namespace {

// The fields of the events the handlers send, read through the events' own accessors.
OutgoingEvent describe(QlmEvent* event)
{
    // Fields that the event's case below does not fill keep the defaults of OutgoingEvent (-1 or
    // empty), so a scenario can tell "not carried" from a real value such as notice 0. The locals
    // only receive accessor outputs that are not recorded.
    OutgoingEvent out;
    out.group = event->getMessageGroup();
    out.message = event->getMessage();
    std::string text1;
    std::string text2;
    int condition = 0;
    int reason = 0;
    int clientType = 0;
    bool flag = false;
    USB_INFO_s usbInfo;
    switch (out.message) {
    case QLM_COMM_MSG_NOTICE_TO_APP: {
        std::shared_ptr<std::list<DEVICE>> devices;
        event->getNoticeToApp(out.notice, out.deviceId, text1, devices, out.technology, flag);
        break;
    }
    case QLM_COMM_MSG_REQUEST_DONE_TO_APP:
        event->getAppRequestDone(out.request, out.result, out.deviceId, out.technology, text1);
        break;
    case QLM_COMM_MSG_ACTION_TO_CORE:
        event->getActionToCore(out.technology, out.request, out.deviceId, usbInfo, out.macAddress, condition, reason);
        break;
    case QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS:
        event->getActionToCoreWireless(out.technology, out.request, out.deviceId, text1, out.macAddress, condition,
                                       reason, clientType);
        break;
    case QLM_COMM_MSG_CHECK_CAPABILITY: {
        std::list<WIFI_CREDENTIALS_s> credentials;
        event->getCheckCapability(out.deviceId, text1, out.macAddress, credentials, out.technology);
        break;
    }
    case QLM_COMM_MSG_REQUEST_DONE_TO_CORE:
        event->getRequestDoneToCore(out.request, out.result, out.deviceId, clientType);
        break;
    case QLM_COMM_MSG_ACTION_TO_BT:
        event->getActionToBT(out.macAddress, out.technology, out.request, flag);
        break;
    case QLM_COMM_MSG_ACTION_TO_VORSK:
        event->getActionToVorsk(out.request, out.deviceId, usbInfo, flag, condition);
        break;
    case QLM_COMM_MSG_ACTION_TO_MEDIA:
        // This accessor is reached through the concrete event class, not through QlmEvent. If the
        // cast fails, the event is still recorded, with just its group and message.
        if (auto* media = dynamic_cast<EventActionToMedia*>(event)) {
            MEDIUM_DATA_s data;
            media->getActionToMedia(out.request, out.technology, data, out.deviceId);
        }
        break;
    case QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE:
        // Other groups may send the same message number. Their events are recorded with request
        // and result left at -1.
        if (out.group == MSG_GRP_MEDIUM) {
            event->getCheckFuncOpModeDone(out.request, out.result);
        }
        break;
    // A message without a case is still recorded by group and number, so scenarios can count it.
    default:
        break;
    }
    return out;
}

} // namespace

CommunicatorRecorder::CommunicatorRecorder()
{
    // The handler has to be registered before the thread starts, because the loop uses mHandler at
    // once.
    mHandler = new QlmEventHandler([this](QlmEvent* event) { return record(event); });
    QlmUtilEvent utilEvent;
    utilEvent.setEnvForEventTransfer(THREAD_COMMUNICATOR, mHandler);
    mThread = std::thread([this] {
        while (!mStop) {
            // A false return means there is an event to run. Otherwise the loop goes round and
            // looks at mStop again.
            if (!mHandler->waitForNextEvent()) {
                mHandler->run();
            }
        }
    });
}

CommunicatorRecorder::~CommunicatorRecorder()
{
    // The flag is set before the wakeup. In the other order the thread could wake, still see false
    // and go back to waiting, and join() would hang.
    mStop = true;
    mHandler->stop();
    mHandler->wakeup();
    // The loop uses this object's members, so it must have ended before they are destroyed.
    mThread.join();
    QlmUtilEvent utilEvent;
    utilEvent.clearEnvForEventTransfer(THREAD_COMMUNICATOR);
}

EVT_DONE_TYPE_e CommunicatorRecorder::record(QlmEvent* event)
{
    // Set until the event is fully dealt with, including the confirmation, so idle() stays false
    // while a list notice's gate is still to be released.
    mBusy = true;
    const OutgoingEvent out = describe(event);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(out);
    }
    const bool listNotice = out.group == MSG_GRP_APP && out.message == QLM_COMM_MSG_NOTICE_TO_APP &&
                            (out.notice == 0 || out.notice == 1);
    // Confirmed after the notice is stored and outside mMutex: whatever the policy side sends once
    // the gate opens is then recorded behind the notice.
    if (listNotice && mConfirmListNotices) {
        confirmListNotice();
    }
    mBusy = false;
    // The answer is OK for unknown messages too, so no event is run and recorded a second time.
    return EVT_DONE_OK;
}

std::vector<OutgoingEvent> CommunicatorRecorder::events() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
}

std::vector<OutgoingEvent> CommunicatorRecorder::take()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<OutgoingEvent> taken;
    // Swapping under one lock means an event recorded meanwhile lands either in this result or in
    // the next one, and is not lost between a copy and a clear.
    taken.swap(mEvents);
    return taken;
}

bool CommunicatorRecorder::idle() const
{
    // The reads are separate, not one snapshot, so a single true can fall in the middle of a
    // handover. ScenarioHarness::drain() therefore asks for several in a row.
    return !mBusy && mHandler->mEventQueue.empty() && mHandler->mEmergencyEventQueue.empty();
}

void CommunicatorRecorder::setConfirmListNotices(bool confirm)
{
    // Affects notices handled from now on. One recorded while this was off stays unconfirmed until
    // confirmListNotice() is called.
    mConfirmListNotices = confirm;
}

void CommunicatorRecorder::confirmListNotice()
{
    QlmUtil util;
    util.callbackOnListUpdateDone();
}

} // namespace tarq::harness
