// Synchronisation objects shared by the iAP2 programs of one process.

#include "libtundra/Sources/UTILS/SharedContext.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

namespace IAP2 {

SharedContext* SharedContext::mInstance = nullptr;

SharedContext* SharedContext::getInstance()
{
    if (mInstance == nullptr) {
        mInstance = new SharedContext();
    }
    return mInstance;
}

SharedContext::SharedContext()
{
    IAP2_LOGD("SharedContext()");
    pthread_cond_init(&mCond, nullptr);
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCond2, nullptr);
    pthread_mutex_init(&mMutex2, nullptr);
}

SharedContext::~SharedContext()
{
    IAP2_LOGD("~SharedContext()");
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
    pthread_cond_destroy(&mCond2);
    pthread_mutex_destroy(&mMutex2);
}

} // namespace IAP2
