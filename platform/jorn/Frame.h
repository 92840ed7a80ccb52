#pragma once

#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"
#include "platform/jorn/QueueInfo.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The frame library of the IPC platform, as the programs and libraries of this system use it:
//
//   #include "platform/jorn/Frame.h"   (library target `jorn`)
//
// * An endpoint: a frame made with its own IPC id opens that id (jorn::Interface::open) and,
//   once run, calls event_handler(sender id, length, packet) on its thread for every packet
//   sent to the id, one at a time, in arrival order. Packets that arrive before run() wait.
//   When the id cannot be opened (it is open elsewhere), getInterface() is null, the frame
//   sends and receives nothing and run() refuses to start. Code that sends through a frame's
//   interface itself reads getInterface().get() and sends nothing while it is null.
//
//     class Endpoint : public frame::Frame {
//     public:
//         Endpoint() : frame::Frame(12, pushList, nullptr) {}
//         void event_handler(unsigned long source, unsigned int length, char* data) override;
//     };
//
// * A frame on a queue: made with another frame's interface, a blocking mode and an input
//   queue (frame::Message). It sends its packets through that interface, so they leave from
//   that frame's IPC id; it receives no packets itself, only what is pushed to its input queue:
//
//     std::vector<frame::QueueInfo> pushList{frame::QueueInfo("TARQ", tarqQueue)};
//     Worker worker(endpoint.getInterface(), frame::BLOCKING, usbQueue, pushList);
//     worker.run();
//     ...  anyone: usbQueue->push(12, length, bytes);  or  endpoint.push("USB", 12, length, bytes);
//     worker.join();
//
// Blocking modes (frame::BLOCK):
// * BLOCKING (1): event_handler(event type, length, data) once per queued item, in push order;
//   the thread sleeps while the queue is empty.
// * NONBLOCKING (0): event_handler is called again and again. With an item it gets the item
//   as above; without one it gets (0, 0, nullptr). A call without an item comes no sooner
//   than kIdlePace after the previous one returned, so a handler that returns at once never
//   spins a core; an item pushed meanwhile is handed over at once.
//
// The frame's thread is called "jorn_frame" until its handler names it otherwise.
//
// For every item, data is non-null (also for an empty packet) and followed by one zero byte
// that length does not count. The bytes belong to the library and are valid during the call.
//
// join() asks the thread to stop after the call in progress and waits for it; items that have
// not been handled stay queued for a later run(). Called from the frame's own thread (its
// handler), join() only asks the thread to stop after that call; a later run() from another
// thread waits for it to end and starts a new one. A subclass must be joined before it is
// destroyed: ~Frame stops the thread too, but then the subclass is already gone.
//
// push, send and send_pkt copy the data at once; the caller may reuse its buffer. Sends are
// thread-safe and never block (see jorn::Interface). The process manager of the platform's
// own frame library is not part of this stand-in: every frame is made with nullptr.
namespace frame {

enum BLOCK {
    NONBLOCKING = 0,
    BLOCKING = 1,
};

// Supervision of the platform's own frame library; never made here, always passed as nullptr.
class ProcessMgr;

// Least time between the return of a NONBLOCKING frame's call without an item and the next
// such call.
constexpr std::chrono::milliseconds kIdlePace{10};

class Frame {
public:
    // An endpoint that opens IPC id `id` (mode BLOCKING over the packets sent to the id).
    explicit Frame(unsigned short id, ProcessMgr* processMgr = nullptr);
    Frame(unsigned short id, const std::vector<QueueInfo>& pushQueues, ProcessMgr* processMgr = nullptr);
    // A frame that reads `input` in the given mode and sends through `interface`.
    Frame(std::shared_ptr<jorn::Interface>& interface, const BLOCK& block, Message* input,
          const std::vector<QueueInfo>& pushQueues = {}, ProcessMgr* processMgr = nullptr);
    virtual ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Called on the frame's thread: see the modes above. `source` is the sender's IPC id for
    // a packet and the pusher's event type for a queued item.
    virtual void event_handler(unsigned long source, unsigned int length, char* data) = 0;

    // Starts the frame's thread. False, with a log line, when it runs already or a BLOCKING
    // frame has nothing to read.
    bool run();
    // Stops the frame's thread after the call in progress and waits for it.
    void join();

    // Copies length bytes into the queue of the push list called queueName, as one item of
    // eventType. False, with a log line, when the push list has no such queue.
    bool push(const char* queueName, unsigned long eventType, unsigned int length, const char* data);

    // One packet to one IPC id, or to every id of the list, from this frame's interface.
    // False when the frame has no interface or a send fails (see jorn::Interface::send_pkt).
    bool send(unsigned short id, unsigned int length, const char* data);
    bool send(std::vector<unsigned short>* ids, unsigned int length, const char* data);

    // The interface this frame sends through (and, for an endpoint, receives on); null when
    // the endpoint's id could not be opened. Frames on queues are made with it.
    std::shared_ptr<jorn::Interface>& getInterface() { return mInterface; }

private:
    void loop();
    void requestStop();

    std::shared_ptr<jorn::Interface> mInterface;
    const BLOCK mBlock;
    Message* mInput;
    Message mIdle;  // what a NONBLOCKING frame without an input queue waits on
    const std::vector<QueueInfo> mPushQueues;

    std::mutex mThreadMutex;  // run and join
    std::thread mThread;
    std::atomic<bool> mStop{false};
};

} // namespace frame
