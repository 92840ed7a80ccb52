// The phone-manager adaptor's frame on queue "APP" (thread "qlm_app").
#include "libfarrow/src/AppFrame.h"

#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libfarrow/src/PhoneManagerRequest.h"
#include "libfarrow/src/PhoneManagerResponse.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/src/KLog.h"

#include <pthread.h>

#include <cstring>

namespace qlm {

// The action takes the info pointer, and the request and response handlers take both. Members are
// initialised in the order the class declares them, whatever the order of this list, so the
// declarations must keep info first and action second.
AppFrame::AppFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* queue,
                   const std::vector<frame::QueueInfo>& queues)
    : frame::Frame(interface, frame::BLOCKING, queue, queues, nullptr),
      mPhoneManagerInfo(new PhoneManagerInfo()),
      mPhoneManagerAction(new PhoneManagerAction(mPhoneManagerInfo)),
      mPhoneManagerRequest(new PhoneManagerRequest(mPhoneManagerInfo, mPhoneManagerAction,
                                                   [queue](uint32_t generation) {
                                                       // The time-out is not handled where it fires: it
                                                       // goes into the frame's own queue and comes back
                                                       // through event_handler to PopupTimeoutMsg, in turn
                                                       // with the other events. The queue is captured as a
                                                       // raw pointer and must outlive the request handler.
                                                       queue->push(kAppEventPopupTimeout, sizeof(generation),
                                                                   reinterpret_cast<const char*>(&generation));
                                                   })),
      mPhoneManagerResponse(new PhoneManagerResponse(mPhoneManagerInfo, mPhoneManagerAction)),
      mThreadNamed(false)
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
}

AppFrame::~AppFrame()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    // The request and response handlers hold pointers to the action and the info, and the action
    // holds one to the info, so the users are deleted before what they use.
    delete mPhoneManagerRequest;
    mPhoneManagerRequest = nullptr;
    delete mPhoneManagerResponse;
    mPhoneManagerResponse = nullptr;
    delete mPhoneManagerAction;
    mPhoneManagerAction = nullptr;
    delete mPhoneManagerInfo;
    mPhoneManagerInfo = nullptr;
}

void AppFrame::event_handler(unsigned long type, unsigned int length, char* data)
{
    // The name applies to the calling thread, so it is set at the first event rather than in the
    // constructor, which may run on another thread.
    if (!mThreadNamed) {
        pthread_setname_np(pthread_self(), "qlm_app");
        mThreadNamed = true;
    }
    // Covers every event type; PopupTimeoutMsg relies on it, having no null check of its own.
    if (data == nullptr) {
        KLOG_WARN("str is null");
        return;
    }
    switch (type) {
    case kAppEventInternal:
        ListenerMsg(length, data);
        break;
    case kAppEventYvxRequest:
        YVXRequestMsg(length, data);
        break;
    case kAppEventVynRequest:
        VYNRequestMsg(length, data);
        break;
    case kAppEventPopupTimeout:
        PopupTimeoutMsg(length, data);
        break;
    default:
        KLOG_WARN("unknown message src:%lx len:%d", type, length);
        break;
    }
}

void AppFrame::ListenerMsg(unsigned int length, char* data)
{
    auto* baseMsg = reinterpret_cast<BaseMsg*>(data);
    // Fewer than 8 bytes cannot hold the message header; a message of exactly 8 goes on to the
    // response handler.
    if (data == nullptr || length <= 7 || mPhoneManagerResponse == nullptr) {
        KLOG_ERROR("len:%d is invalid or no str(%p) or mPhoneManagerResponse(%p) or baseMsg(%p)", length,
                   static_cast<void*>(data), static_cast<void*>(mPhoneManagerResponse), static_cast<void*>(baseMsg));
        // A device-list message carries a pointer to an array this adaptor has to release. With no
        // response handler to take it, the array would leak if the message were just dropped.
        if (data != nullptr && length >= sizeof(DeviceListRefMsg)) {
            PhoneManagerResponse::ReleaseDeviceList(baseMsg);
        }
        return;
    }
    mPhoneManagerResponse->MsgHandle(baseMsg, length);
}

// These events are accepted and ignored, so they do not reach the warning for unknown types.
void AppFrame::YVXRequestMsg(unsigned int /*length*/, char* /*data*/)
{
}

void AppFrame::VYNRequestMsg(unsigned int length, char* data)
{
    auto* vynMsg = reinterpret_cast<stTARQ_VYNMsg*>(data);
    // A packet of 3 bytes is logged and dropped, one of 4 is passed on; the length goes along
    // because nothing beyond that minimum is checked here.
    if (data == nullptr || length <= 3 || mPhoneManagerRequest == nullptr) {
        KLOG_ERROR("len:%d is invalid or no str(%p) or mPhoneManagerRequest(%p) or vynMsg(%p)", length,
                   static_cast<void*>(data), static_cast<void*>(mPhoneManagerRequest), static_cast<void*>(vynMsg));
        return;
    }
    mPhoneManagerRequest->MsgHandle(vynMsg, length);
}

void AppFrame::PopupTimeoutMsg(unsigned int length, const char* data)
{
    uint32_t generation = 0;
    // The event must be exactly the 4 bytes the constructor's callback pushes; a shorter or longer
    // one is dropped.
    if (length != sizeof(generation) || mPhoneManagerRequest == nullptr) {
        KLOG_ERROR("len:%d is invalid or no mPhoneManagerRequest(%p) for a pop-up time-out", length,
                   static_cast<void*>(mPhoneManagerRequest));
        return;
    }
    // Copied rather than read through a cast pointer, since a char buffer need not be aligned for
    // a uint32_t.
    std::memcpy(&generation, data, sizeof(generation));
    mPhoneManagerRequest->PermissionPopupTimedOut(generation);
}

} // namespace qlm
