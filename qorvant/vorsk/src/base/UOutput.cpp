// The hub's queues and the process's IPC endpoint as the notifier's output.
#include "qorvant/vorsk/src/base/UOutput.h"

#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "qorvant/vorsk/src/base/ULog.h"

#include <algorithm>
#include <vector>

namespace qlm::usb {

namespace {

// The calling thread's holds and the queues whose readers it owes a wake.
struct HeldWakes {
    // Number of QueueWakesHeld objects alive on this thread; 0 means pushes wake at once.
    int depth = 0;
    // Each queue stands here once, in order of its first push. The pointers are not owned, so a
    // queue must outlive the hold.
    std::vector<frame::Message*> owed;
};
// One per thread, so no lock is needed and a hold cannot delay another thread's wakes.
thread_local HeldWakes tHeld;

} // namespace

QueueWakesHeld::QueueWakesHeld()
{
    ++tHeld.depth;
}

QueueWakesHeld::~QueueWakesHeld()
{
    // An inner hold only lowers the count; the outermost one pays the wakes.
    if (--tHeld.depth > 0) {
        return;
    }
    for (frame::Message* queue : tHeld.owed) {
        queue->wakeReader();
    }
    // Emptied so that the thread's next hold does not wake these queues again.
    tHeld.owed.clear();
}

bool QueueWakesHeld::Push(frame::Message& queue, unsigned long type, unsigned int length, const char* data)
{
    if (tHeld.depth == 0) {
        return queue.push(type, length, data);
    }
    // A failed push returns before the queue is noted, so it adds no wake.
    if (!queue.pushWithoutWake(type, length, data)) {
        return false;
    }
    if (std::find(tHeld.owed.begin(), tHeld.owed.end(), &queue) == tHeld.owed.end()) {
        tHeld.owed.push_back(&queue);
    }
    return true;
}

UJornOutput::UJornOutput(std::shared_ptr<jorn::Interface> interface, frame::Message* usb, frame::Message* tarq,
                         frame::Message* umonitor)
    : mInterface(std::move(interface)), mUsb(usb), mTarq(tarq), mUmonitor(umonitor)
{
    if (!mInterface) {
        ULOG(kLogFailure, "process is null");
    }
    if (mUsb == nullptr) {
        ULOG(kLogFailure, "usb_message is null");
    }
    if (mTarq == nullptr) {
        ULOG(kLogFailure, "tarq_message is null");
    }
    if (mUmonitor == nullptr) {
        ULOG(kLogFailure, "monitor_message is null");
    }
}

// A null hub, queue list or endpoint is passed on as null members, so an output is still returned
// and its constructor logs what is absent.
std::shared_ptr<UOutput> UJornOutput::OnProcessHub()
{
    Mesquite* hub = Mesquite::getInstance();
    QlmMessage* queues = hub != nullptr ? hub->getMessage() : nullptr;
    QlmKFrame* endpoint = hub != nullptr ? hub->getKFrame() : nullptr;
    std::shared_ptr<jorn::Interface> interface = endpoint != nullptr ? endpoint->getInterface() : nullptr;
    const auto queue = [queues](int index) { return queues != nullptr ? queues->get(index) : nullptr; };
    return std::make_shared<UJornOutput>(interface, queue(QlmMessage::INDEX_USB), queue(QlmMessage::INDEX_TARQ),
                                         queue(QlmMessage::INDEX_UMONITOR));
}

void UJornOutput::Push(Queue queue, unsigned long type, unsigned int length, const char* data)
{
    // Whatever is neither USB nor TARQ goes to UMONITOR, so a new Queue value needs its own case
    // here. A null target drops the message.
    frame::Message* target = queue == Queue::USB ? mUsb : queue == Queue::TARQ ? mTarq : mUmonitor;
    if (target != nullptr) {
        QueueWakesHeld::Push(*target, type, length, data);
    }
}

void UJornOutput::Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    if (mInterface) {
        mInterface->send_pkt(ids, count, length, data);
    }
}

} // namespace qlm::usb
