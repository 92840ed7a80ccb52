#include "vynd/common/BraxPublishTracker.h"

void BraxPublishTracker::startUpdate()
{
    ++mDepth;
}

void BraxPublishTracker::endUpdate()
{
    if (mDepth == 0) {
        return;
    }
    if (--mDepth > 0) {
        return;
    }
    if (mWholeResource) {
        mWholeResource = false;
        publishResource();
    }
    if (!mPending.empty()) {
        std::vector<std::string> uris;
        uris.swap(mPending);
        publishElementList(uris);
    }
}

void BraxPublishTracker::addPublish()
{
    if (mDepth == 0) {
        publishResource();
    } else {
        mWholeResource = true;
    }
}

void BraxPublishTracker::addPublish(const std::string& uri)
{
    if (mDepth == 0) {
        publishElementList({uri});
    } else {
        mPending.push_back(uri);
    }
}

void BraxPublishTracker::addPublish(const std::vector<std::string>& uris)
{
    if (mDepth == 0) {
        publishElementList(uris);
    } else {
        mPending.insert(mPending.end(), uris.begin(), uris.end());
    }
}
