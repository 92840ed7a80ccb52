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
