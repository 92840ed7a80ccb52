#pragma once

// Batches a resource's publications while it changes many of its elements in one go.

#include <mutex>
#include <string>
#include <vector>

// Mix-in for a resource that changes many of its elements in one go: between startUpdate and
// the matching endUpdate its changes are collected, and the outermost endUpdate publishes them
// as one batch (the whole resource first, then the single elements in the order reported,
// repeats kept). Outside an update every change is published at once.
//
// The manager thread opens and closes the batches, while a server thread that answers a write
// of the user interface may report a change at the same time: the tracker's state is guarded,
// and the publications themselves run outside that guard, so that a resource may take its own
// lock in them.
class BraxPublishTracker {
public:
    virtual ~BraxPublishTracker() = default;

    virtual void startUpdate();
    // An endUpdate without an open update does nothing.
    virtual void endUpdate();
    // The whole resource changed.
    virtual void addPublish();
    virtual void addPublish(const std::string& uri);
    virtual void addPublish(const std::vector<std::string>& uris);

    virtual void publishResource() = 0;
    virtual void publishElementList(const std::vector<std::string>& uris) = 0;

protected:
    // Inside publishElementList: the batch that publishes these elements published the whole
    // resource just before, so that its list's subscribers need not be given the list again.
    bool resourcePublishedWithThem() const;

private:
    // Guards the batch state below: taken by the manager thread's updates and by the server threads
    // that report a change; never held across a publication.
    std::mutex mMutex;
    int mDepth = 0;
    bool mWholeResource = false;
    std::vector<std::string> mPending;
};
