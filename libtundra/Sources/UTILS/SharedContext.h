#pragma once

// Synchronisation objects shared by the iAP2 programs of one process.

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
    // Pairs with mCond and guards mFlag for the programs' threads that share them; the library
    // itself never takes it.
    pthread_mutex_t mMutex;
    unsigned char mFlag = 0;
    pthread_cond_t mCond2;
    // Pairs with mCond2 for the programs' threads that share it; the library never takes it.
    pthread_mutex_t mMutex2;

private:
    SharedContext();
    static SharedContext* mInstance;
};

} // namespace IAP2
