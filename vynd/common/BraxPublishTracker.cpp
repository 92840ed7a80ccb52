// Collects a resource's changes between the updates' start and end and publishes them as one batch.

#include "vynd/common/BraxPublishTracker.h"

namespace {

// The tracker whose batch end is publishing its elements after the whole resource, on this
// thread; a server thread's publication beside it is not part of that batch.
thread_local const BraxPublishTracker* tPublishedWhole = nullptr;

} // namespace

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
        tPublishedWhole = wholeResource ? this : nullptr;
        publishElementList(uris);
        tPublishedWhole = nullptr;
    }
}

bool BraxPublishTracker::resourcePublishedWithThem() const
{
    return tPublishedWhole == this;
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
