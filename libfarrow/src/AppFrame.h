#pragma once
// The phone-manager adaptor's frame on queue "APP" (thread "qlm_app"). It owns the adaptor's
// four objects and hands each event to one of them by event type.

#include "platform/jorn/Frame.h"

#include <memory>
#include <vector>

namespace qlm {

class PhoneManagerInfo;
class PhoneManagerAction;
class PhoneManagerRequest;
class PhoneManagerResponse;

// Event types of queue "APP".
constexpr unsigned long kAppEventInternal = 12;    // internal messages 30 to 58
constexpr unsigned long kAppEventYvxRequest = 15;  // accepted and ignored
constexpr unsigned long kAppEventVynRequest = 40;  // raw packets of the projection service
// A permission pop-up's time-out (its 32-bit generation), pushed by the adaptor's own timer;
// no IPC id, so no peer's packet passes for it.
constexpr unsigned long kAppEventPopupTimeout = 0xF001;

class AppFrame : public frame::Frame {
public:
    AppFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* queue,
             const std::vector<frame::QueueInfo>& queues);
    ~AppFrame() override;

    void event_handler(unsigned long type, unsigned int length, char* data) override;

    void ListenerMsg(unsigned int length, char* data);
    void YVXRequestMsg(unsigned int length, char* data);
    void VYNRequestMsg(unsigned int length, char* data);
    void PopupTimeoutMsg(unsigned int length, const char* data);

    PhoneManagerInfo* getInfo() const { return mPhoneManagerInfo; }

private:
    PhoneManagerInfo* mPhoneManagerInfo;
    PhoneManagerAction* mPhoneManagerAction;
    PhoneManagerRequest* mPhoneManagerRequest;
    PhoneManagerResponse* mPhoneManagerResponse;
    bool mThreadNamed;
};

} // namespace qlm
