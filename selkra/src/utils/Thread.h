#pragma once

// The service's thread wrapper: a named POSIX thread that runs a subclass's work.

#include <pthread.h>

// Result codes of Thread's operations.
enum ThreadResult : int {
    THREAD_OK = 0,
    THREAD_CREATE_FAILED = 1,
    THREAD_DETACH_FAILED = 2,
    THREAD_JOIN_FAILED = 3,
    THREAD_CANCEL_FAILED = 4,
    THREAD_NOT_RUNNING = 5,
};

// A long-running object of the service: a subclass supplies run(), the body of its thread.
// Every operation is called by the owner of the object; the started thread never joins itself.
// "Running" means started and not yet joined: returning from run(), detach() and cancel() leave
// it set, so an owner joins at shutdown whenever isRunning() answers true.
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void run() = 0;

    // Starting a running thread only warns and answers THREAD_OK.
    int start(const char* name);
    int detach();
    int join();
    int cancel();
    bool isRunning() const;
    // The handle of this object's thread (not the caller's own).
    pthread_t self() const;

    class ThreadImpl {
    public:
        virtual ~ThreadImpl() = default;
        static void* srun(void* thread);

        pthread_t mThreadId{};
        bool mIsRunning = false;
    };

private:
    ThreadImpl* mImpl;
};
