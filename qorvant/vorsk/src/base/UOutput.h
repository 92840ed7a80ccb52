#pragma once
// Where the notifier's messages and packets go: the in-process queues of the IPC hub and the
// process's IPC endpoint. The service only pushes and sends through this interface; the
// process that hosts the service connects it to its hub.

#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"

#include <memory>

namespace qlm::usb {

class UOutput {
public:
    enum class Queue { USB, TARQ, UMONITOR };

    virtual ~UOutput() = default;
    // Copies one internal message of event type `type` into the queue.
    virtual void Push(Queue queue, unsigned long type, unsigned int length, const char* data) = 0;
    // Sends one packet, the same bytes to each of `count` IPC ids.
    virtual void Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data) = 0;
};

// While one lives on a thread, the queues' readers are woken for what that thread pushes only
// when it ends: each message is queued at once and in order, but its reader sleeps on until
// then. The uevent thread holds one over each burst: a device's uevent tells the USB frame of
// the device first and diagnosis hears of it only at the last interface, and the frame's
// thread, woken by that first push, took the processor from the burst's handling before
// diagnosis was told (a woken thread may run at once on its waker's processor). What the
// thread sends to other processes still goes at once. Holds on one thread may nest; other
// threads' pushes wake their readers as always.
class QueueWakesHeld {
public:
    QueueWakesHeld();
    ~QueueWakesHeld();
    QueueWakesHeld(const QueueWakesHeld&) = delete;
    QueueWakesHeld& operator=(const QueueWakesHeld&) = delete;

    // For an output: pushes `data` to `queue`, its reader's wake held back while the calling
    // thread holds wakes.
    static bool Push(frame::Message& queue, unsigned long type, unsigned int length, const char* data);
};

// The output over the platform's queues and an open IPC id.
class UJornOutput : public UOutput {
public:
    UJornOutput(std::shared_ptr<jorn::Interface> interface, frame::Message* usb, frame::Message* tarq,
                frame::Message* umonitor);
    // The output over the process's IPC hub (created when the process has none yet): its
    // queues "USB", "TARQ", "UMONITOR" and its endpoint on IPC id 12.
    static std::shared_ptr<UOutput> OnProcessHub();

    void Push(Queue queue, unsigned long type, unsigned int length, const char* data) override;
    void Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data) override;

private:
    std::shared_ptr<jorn::Interface> mInterface;
    frame::Message* mUsb;
    frame::Message* mTarq;
    frame::Message* mUmonitor;
};

} // namespace qlm::usb
