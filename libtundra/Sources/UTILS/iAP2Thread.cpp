// An abstract thread object over pthreads.

#include "libtundra/Sources/UTILS/iAP2Thread.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <mutex>
#include <string>

namespace {

const char* const kNoName = "iAP2.noname";

} // namespace

class iAP2Thread::iAP2ThreadImpl {
public:
    iAP2ThreadImpl() = default;
    virtual ~iAP2ThreadImpl()
    {
        handle = 0;
        setStop(true);
        joinable = false;
    }

    void setStop(bool value)
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopFlag = value;
    }

    const char* displayName() const { return name.empty() ? kNoName : name.c_str(); }

    static void* srun(void* argument)
    {
        auto* self = static_cast<iAP2Thread*>(argument);
        self->run();
        self->m_pimpl->setStop(true);
        return nullptr;
    }

    pthread_t handle = 0;
    bool running = false;
    std::string name;
    bool stopFlag = true;
    bool joinable = false;
    // Guards stopFlag: the thread's own body sets it as it ends, the owner's thread sets and
    // reads it; a leaf.
    std::mutex stateMutex;
};

iAP2Thread::iAP2Thread(const char* name) : m_pimpl(new iAP2ThreadImpl())
{
    setName(name);
}

iAP2Thread::~iAP2Thread()
{
    if (getStopVal()) {
        if (join() != kDone) {
            IAP2_LOGE("%s:%s:join() fail", m_pimpl->displayName(), "~iAP2Thread");
        }
    } else if (stop() != kDone) {
        IAP2_LOGE("%s:%s:stop() fail", m_pimpl->displayName(), "~iAP2Thread");
    }
    delete m_pimpl;
}

uint32_t iAP2Thread::start()
{
    if (m_pimpl->running) {
        IAP2_LOGE("%s:%s: reject, already running", m_pimpl->displayName(), "start");
        return kDone;
    }
    m_pimpl->setStop(false);
    const int error = pthread_create(&m_pimpl->handle, nullptr, &iAP2ThreadImpl::srun, this);
    if (error != 0) {
        m_pimpl->handle = 0;
        m_pimpl->setStop(true);
        IAP2_LOGE("%s:%s: pthread_create fail, %s", m_pimpl->displayName(), "start", strerror(error));
        return kCreateFailed;
    }
    setiAP2ThreadName(nullptr);
    m_pimpl->running = true;
    m_pimpl->joinable = true;
    return kDone;
}

uint32_t iAP2Thread::detach()
{
    if (!m_pimpl->running) {
        return kNotRunning;
    }
    const int error = pthread_detach(m_pimpl->handle);
    if (error != 0) {
        IAP2_LOGE("%s:%s: pthread_detach fail, %s", m_pimpl->displayName(), "detach", strerror(error));
        return kDetachFailed;
    }
    m_pimpl->joinable = false;
    return kDone;
}

uint32_t iAP2Thread::join()
{
    if (!m_pimpl->running) {
        return kNotRunning;
    }
    if (!m_pimpl->joinable) {
        IAP2_LOGW("%s: thread detached!!", "join");
        return kDone;
    }
    const int error = pthread_join(m_pimpl->handle, nullptr);
    if (error != 0) {
        IAP2_LOGE("%s:%s: pthread_join fail, %s", m_pimpl->displayName(), "join", strerror(error));
        return kJoinFailed;
    }
    m_pimpl->handle = 0;
    m_pimpl->running = false;
    m_pimpl->joinable = false;
    return kDone;
}

uint32_t iAP2Thread::cancel()
{
    if (!m_pimpl->running) {
        return kNotRunning;
    }
    const int error = pthread_cancel(m_pimpl->handle);
    if (error != 0) {
        IAP2_LOGE("%s: pthread_cancel fail, %s", "cancel", strerror(error));
        return kCancelFailed;
    }
    m_pimpl->handle = 0;
    m_pimpl->running = false;
    m_pimpl->joinable = false;
    return kDone;
}

uint32_t iAP2Thread::stop()
{
    m_pimpl->setStop(true);
    return m_pimpl->running ? join() : static_cast<uint32_t>(kNotRunning);
}

bool iAP2Thread::getStopVal()
{
    if (m_pimpl == nullptr) {
        IAP2_LOGE("m_pimpl is null");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_pimpl->stateMutex);
    return m_pimpl->stopFlag;
}

bool iAP2Thread::isRunning() const
{
    return m_pimpl->running;
}

void iAP2Thread::setName(const char* name)
{
    m_pimpl->name = name != nullptr ? name : kNoName;
}

void iAP2Thread::setiAP2ThreadName(const char* /*unused*/)
{
    // Not cut to the system's 15 characters: a longer name is refused and logged.
    const int error = pthread_setname_np(m_pimpl->handle, m_pimpl->displayName());
    if (error != 0) {
        IAP2_LOGE("%s:%s: pthread_setname_np fail, %s", m_pimpl->displayName(), "setiAP2ThreadName",
                  strerror(error));
    }
}

void iAP2Thread::setCurrentThreadPriority(int priority)
{
    int policy = 0;
    sched_param parameters{};
    int error = pthread_getschedparam(pthread_self(), &policy, &parameters);
    if (error != 0) {
        IAP2_LOGE("%s:%s: pthread_getschedparam fail, %s", m_pimpl->displayName(), "setCurrentThreadPriority",
                  strerror(error));
        return;
    }
    parameters.sched_priority = priority;
    error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    if (error != 0) {
        IAP2_LOGE("%s:%s: pthread_setschedparam fail, %s", m_pimpl->displayName(), "setCurrentThreadPriority",
                  strerror(error));
    }
}
