// The plain mutex over the POSIX one.

#include "selkra/src/utils/Lock.h"

Lock::Lock()
{
    pthread_mutex_init(&mMutex, nullptr);
}

Lock::~Lock()
{
    pthread_mutex_destroy(&mMutex);
}

int Lock::Acquire()
{
    return pthread_mutex_lock(&mMutex);
}

int Lock::Release()
{
    return pthread_mutex_unlock(&mMutex);
}

bool Lock::Try()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

int Lock::Init()
{
    return pthread_mutex_init(&mMutex, nullptr);
}
