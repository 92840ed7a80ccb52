#pragma once
// The IPC hub of one process: the six named queues and the endpoint frame on IPC id 12.

#include <atomic>
#include <memory>
#include <mutex>

namespace qlm {

class QlmKFrame;
class QlmMessage;

// Every user of the process shares the one hub:
//
//   qlm::Mesquite* hub = qlm::Mesquite::getInstance();
//   frame::Message* tarq = hub->getMessage()->get(qlm::QlmMessage::INDEX_TARQ);
//   MyFrame frame(hub->getKFrame()->getInterface(), frame::BLOCKING, tarq, pushList);
//
// The hub is created once, whichever thread asks first, and lives until process exit.
class Mesquite {
public:
    // The process's hub, created on the first call (by exactly one caller even when several
    // threads ask at once) and the same object afterwards.
    static Mesquite* getInstance();
    // The process's hub once created; null before. Readers that may run before the creation
    // use getInstance.
    static std::atomic<Mesquite*> mInstance;

    // Builds the queues and the endpoint frame and starts the frame's thread.
    Mesquite();
    virtual ~Mesquite();
    Mesquite(const Mesquite&) = delete;
    Mesquite& operator=(const Mesquite&) = delete;

    void CreateMsgAndKFrame();
    // Stops and destroys the endpoint frame, then the queues; does nothing the second time.
    void DestroyMsgAndKFrame();

    // Null before CreateMsgAndKFrame and after DestroyMsgAndKFrame.
    QlmMessage* getMessage() const { return mMessage.get(); }
    QlmKFrame* getKFrame() const { return mKFrame.get(); }

private:
    static std::once_flag mCreateOnce;

    std::unique_ptr<QlmMessage> mMessage;
    std::unique_ptr<QlmKFrame> mKFrame;
};

} // namespace qlm
