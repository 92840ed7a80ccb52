// The service's thread wrapper over POSIX threads: start, name, join and detach.

#include "selkra/src/utils/Thread.h"

#include "selkra/src/utils/Log.h"

#include <cstring>

namespace {
constexpr const char* kThreadLog = "selkra/src/utils/Thread";
constexpr std::size_t kThreadNameSize = 128;
} // namespace

void* Thread::ThreadImpl::srun(void* thread)
{
    static_cast<Thread*>(thread)->run();
    return nullptr;
}

Thread::Thread() : mImpl(new ThreadImpl) {}

Thread::~Thread()
{
    delete mImpl;
}

int Thread::start(const char* name)
{
    if (mImpl->mIsRunning) {
        CARLIFE_LOG(kThreadLog, plumex::kTraceWarning, "[CARLIFE] reject, (%s) is already running", name);
        return THREAD_OK;
    }
    const int error = pthread_create(&mImpl->mThreadId, nullptr, &ThreadImpl::srun, this);
    if (error != 0) {
        CARLIFE_LOG(kThreadLog, plumex::kTraceFatal, "[CARLIFE] pthread_create fail, %s", strerror(error));
        return THREAD_CREATE_FAILED;
    }
    // A name the system refuses (more than 15 characters) leaves the inherited one.
    pthread_setname_np(mImpl->mThreadId, name);
    mImpl->mIsRunning = true;
    return THREAD_OK;
}

int Thread::join()
{
    char name[kThreadNameSize] = {};
    if (mImpl->mIsRunning) {
        pthread_getname_np(mImpl->mThreadId, name, sizeof(name));
    } else {
        CARLIFE_LOG(kThreadLog, plumex::kTraceWarning, "[CARLIFE] pthread_join fail thread(%s) is not running",
                    name);
        return THREAD_NOT_RUNNING;
    }
    const int error = pthread_join(mImpl->mThreadId, nullptr);
    if (error != 0) {
        CARLIFE_LOG(kThreadLog, plumex::kTraceError, "[CARLIFE] pthread_join(%s) fail, %s", name, strerror(error));
        return THREAD_JOIN_FAILED;
    }
    mImpl->mThreadId = pthread_t{};
    mImpl->mIsRunning = false;
    return THREAD_OK;
}

int Thread::detach()
{
    if (!mImpl->mIsRunning) {
        return THREAD_NOT_RUNNING;
    }
    const int error = pthread_detach(mImpl->mThreadId);
    if (error != 0) {
        CARLIFE_LOG(kThreadLog, plumex::kTraceError, "[CARLIFE] pthread_detach fail, %s", strerror(error));
        return THREAD_DETACH_FAILED;
    }
    return THREAD_OK;
}

int Thread::cancel()
{
    if (!mImpl->mIsRunning) {
        return THREAD_NOT_RUNNING;
    }
    const int error = pthread_cancel(mImpl->mThreadId);
    if (error != 0) {
        CARLIFE_LOG(kThreadLog, plumex::kTraceError, "[CARLIFE] pthread_cancel fail, %s", strerror(error));
        return THREAD_CANCEL_FAILED;
    }
    return THREAD_OK;
}

bool Thread::isRunning() const
{
    return mImpl->mIsRunning;
}

pthread_t Thread::self() const
{
    return mImpl->mThreadId;
}
