// Collects a resource's changes between the updates' start and end and publishes them as one batch.

#include "vynd/common/BraxPublishTracker.h"

void BraxPublishTracker::startUpdate()
{
    std::lock_guard<std::mutex> guard(mMutex);
    ++mDepth;
}

void BraxPublishTracker::endUpdate()
{
    bool wholeResource = false;
    std::vector<std::string> uris;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mDepth == 0 || --mDepth > 0) {
            return;
        }
        wholeResource = mWholeResource;
        mWholeResource = false;
        uris.swap(mPending);
    }
    if (wholeResource) {
        publishResource();
    }
    if (!uris.empty()) {
        publishElementList(uris);
    }
}

void BraxPublishTracker::addPublish()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mDepth > 0) {
            mWholeResource = true;
            return;
        }
    }
    publishResource();
}

void BraxPublishTracker::addPublish(const std::string& uri)
{
    addPublish(std::vector<std::string>{uri});
}

void BraxPublishTracker::addPublish(const std::vector<std::string>& uris)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mDepth > 0) {
            mPending.insert(mPending.end(), uris.begin(), uris.end());
            return;
        }
    }
    publishElementList(uris);
}
