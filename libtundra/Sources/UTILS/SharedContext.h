#pragma once

#include <pthread.h>

namespace IAP2 {

// Synchronisation objects that the iAP2 programs of one process share; the library gives them
// no meaning. Created on the first getInstance(), which programs call before starting threads.
class SharedContext {
public:
    static SharedContext* getInstance();
    ~SharedContext();
    SharedContext(const SharedContext&) = delete;
    SharedContext& operator=(const SharedContext&) = delete;

    pthread_cond_t mCond;
    pthread_mutex_t mMutex;
    unsigned char mFlag = 0;
    pthread_cond_t mCond2;
    pthread_mutex_t mMutex2;

private:
    SharedContext();
    static SharedContext* mInstance;
};

} // namespace IAP2
