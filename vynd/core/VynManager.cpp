// The process's manager: opens the IPC endpoint and runs the manager thread's event loop.

#include "vynd/core/VynManager.h"

#include "common/Settings.h"
#include "vynd/common/Queue.h"
#include "vynd/common/QueueSubtypes.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/jorn/IpcFrame.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>

namespace vyn::core {

VynManager& VynManager::getInstance()
{
    static VynManager manager;
    return manager;
}

VynManager::VynManager()
{
    // The endpoint and its bridges exist before any thread that could ask for them.
    CIpcFrame* frame = CIpcFrame::create(CIpcFrame::kOwnId);
    if (frame->getInterface() == nullptr) {
        throw std::runtime_error("IPC id 40 cannot be opened: another process holds it");
    }
    frame->createServiceModule();
    if (!frame->run()) {
        throw std::runtime_error("the IPC endpoint of id 40 does not run");
    }
    // The endpoint is open for the answers: the first record asks the peers for what this
    // service serves from.
    QUEUE()->QueueAdd(0, kQueuePhoneConnectionServer, eAskPeers, nullptr, 0);

    mThread = std::thread([this] {
        RunEvent();
        managerEnded();
    });
    mThread.detach();
}

VynManager::~VynManager() = default;

void VynManager::RunEvent()
{
    prctl(PR_SET_NAME, "vynManagerThread", 0, 0, 0);
    const unsigned long limit = recordLimit();
    unsigned long taken = 0;
    runEventLoop([&](QueueMsg& msg) { return (limit == 0 || taken++ < limit) && QUEUE()->QueueGet(0, msg); });
}

unsigned long VynManager::recordLimit()
{
    const std::string text = zorv::setting("VYND_MANAGER_RECORD_LIMIT", "0");
    char* end = nullptr;
    errno = 0;
    const unsigned long limit = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-') {
        VYN_LOG(kLogError, "[VYN][Manager] VYND_MANAGER_RECORD_LIMIT is not a number: %s", text.c_str());
        return 0;
    }
    return limit;
}

void VynManager::managerEnded()
{
    VYN_LOG(kLogError, "[VYN][Manager] manager thread ended: queued work is no longer handled");
    std::lock_guard<std::mutex> lock(mEndMutex);
    mManagerEnded = true;
    mEndChanged.notify_all();
}

bool VynManager::waitForManagerEnd(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mEndMutex);
    return mEndChanged.wait_for(lock, limit, [this] { return mManagerEnded; });
}

} // namespace vyn::core
