/*
 * Passes the service's messages on: Push puts one on one of three internal queues, Send gives a
 * packet to the process interface. A missing queue or interface is logged once at construction,
 * and what is meant for it is then dropped silently.
 */
#include "qorvant/vorsk/src/UOutput.h"

#include "qorvant/vorsk/src/ULog.h"

namespace qlm::usb {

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

void UJornOutput::Push(Queue queue, unsigned long type, unsigned int length, const char* data)
{
    // Each value other than USB and TARQ selects the monitor queue.
    frame::Message* target = queue == Queue::USB ? mUsb : queue == Queue::TARQ ? mTarq : mUmonitor;
    if (target != nullptr) {
        target->push(type, length, data);
    }
}

void UJornOutput::Send(const unsigned short* ids, unsigned int count, unsigned int length, const char* data)
{
    if (mInterface) {
        mInterface->send_pkt(ids, count, length, data);
    }
}

} // namespace qlm::usb
