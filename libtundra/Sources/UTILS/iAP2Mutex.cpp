// The iAP2 mutex over a pthread mutex.

#include "libtundra/Sources/UTILS/iAP2Mutex.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

class iAP2Mutex::iAP2MutexImpl {
public:
    iAP2MutexImpl()
    {
        const int error = pthread_mutex_init(&mutex, nullptr);
        if (error != 0) {
            IAP2_LOGE("%s: pthread_mutex_init fail, %s", "iAP2MutexImpl", strerror(error));
            // A half-made mutex is never used.
            std::abort();
        }
    }
    virtual ~iAP2MutexImpl()
    {
        const int error = pthread_mutex_destroy(&mutex);
        if (error != 0) {
            IAP2_LOGE("%s: pthread_mutex_destroy fail, %s", "~iAP2MutexImpl", strerror(error));
        }
    }
    // The lock itself: what it guards is said where its iAP2Mutex is declared.
    pthread_mutex_t mutex;
};

iAP2Mutex::iAP2Mutex() : m_pimpl(new iAP2MutexImpl()) {}

iAP2Mutex::~iAP2Mutex()
{
    delete m_pimpl;
}

void iAP2Mutex::iAP2Lock()
{
    if (m_pimpl == nullptr) {
        IAP2_LOGE("%s: m_pimpl is NULL", "iAP2Lock");
        return;
    }
    const int error = pthread_mutex_lock(&m_pimpl->mutex);
    if (error != 0) {
        IAP2_LOGE("%s: pthread_mutex_lock fail, %s", "iAP2Lock", strerror(error));
    }
}

bool iAP2Mutex::trylock()
{
    if (m_pimpl == nullptr) {
        IAP2_LOGE("%s: m_pimpl is NULL", "trylock");
        return false;
    }
    return pthread_mutex_trylock(&m_pimpl->mutex) == 0;
}

void iAP2Mutex::unlock()
{
    if (m_pimpl == nullptr) {
        IAP2_LOGE("%s: m_pimpl is NULL", "unlock");
        return;
    }
    const int error = pthread_mutex_unlock(&m_pimpl->mutex);
    if (error != 0) {
        IAP2_LOGE("%s: pthread_mutex_unlock fail, %s", "unlock", strerror(error));
    }
}
