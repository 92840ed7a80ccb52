// Tests the batching of a resource's publications between start and end of an update.

#include "vynd/common/BraxPublishTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes every publication as one text: "*" for the whole resource, the URIs joined by ","
// for an element list.
class RecordingResource : public BraxPublishTracker {
public:
    void publishResource() override { published.push_back("*"); }
    void publishElementList(const std::vector<std::string>& uris) override
    {
        // The comma goes in only once the text is non-empty, so the list a, b becomes "a,b" and a
        // single URI stays bare. One entry therefore stands for one call, which lets a case tell
        // one list of two from two lists of one.
        std::string text;
        for (const auto& uri : uris) {
            text += (text.empty() ? "" : ",") + uri;
        }
        published.push_back(text);
    }
    std::vector<std::string> published;
};

// One row of the table: the steps run on a new resource, and published is the exact sequence of
// calls expected from them, order and repeats included.
struct TrackerCase {
    const char* name;
    std::function<void(RecordingResource&)> steps;
    std::vector<std::string> published;
};

TEST(BraxPublishTrackerTest, PublishesAtOnceOrWhenTheOutermostUpdateCloses)
{
    const std::vector<TrackerCase> cases{
        {"element outside an update", [](RecordingResource& r) { r.addPublish(std::string("a")); }, {"a"}},
        {"resource outside an update", [](RecordingResource& r) { r.addPublish(); }, {"*"}},
        {"list outside an update",
         [](RecordingResource& r) { r.addPublish(std::vector<std::string>{"a", "b"}); },
         {"a,b"}},
        {"nested update publishes at the outermost end",
         [](RecordingResource& r) {
             r.startUpdate();
             r.startUpdate();
             r.addPublish(std::string("a"));
             r.endUpdate();
             // A marker written straight into the record, between the two ends. The expected "|",
             // "a" shows that the inner end published nothing and the outer one did.
             r.published.push_back("|");
             r.endUpdate();
         },
         {"|", "a"}},
        {"resource first, then elements with repeats",
         [](RecordingResource& r) {
             r.startUpdate();
             // The element is added before the resource, yet "*" is expected first. The elements
             // then go out as one list in the order they were added, with the second "a" kept:
             // "a,b,a".
             r.addPublish(std::string("a"));
             r.addPublish();
             r.addPublish(std::vector<std::string>{"b", "a"});
             r.endUpdate();
         },
         {"*", "a,b,a"}},
        {"empty update publishes nothing",
         [](RecordingResource& r) {
             r.startUpdate();
             r.endUpdate();
         },
         {}},
        {"end without an update does nothing and leaves the tracker idle",
         [](RecordingResource& r) {
             // An unmatched end must not leave the nesting count below zero or an update open: the
             // following addPublish is expected to publish at once.
             r.endUpdate();
             r.addPublish(std::string("a"));
         },
         {"a"}},
        {"second batch starts empty",
         [](RecordingResource& r) {
             // The first batch gives "*" and "a". The second is expected to give "b" alone, so
             // neither the resource mark nor the old element may survive the first end.
             r.startUpdate();
             r.addPublish();
             r.addPublish(std::string("a"));
             r.endUpdate();
             r.startUpdate();
             r.addPublish(std::string("b"));
             r.endUpdate();
         },
         {"*", "a", "b"}},
    };
    for (const auto& c : cases) {
        RecordingResource resource;
        // The resource is made anew for each row, so pending changes and nesting cannot pass from
        // one case to the next.
        c.steps(resource);
        EXPECT_EQ(resource.published, c.published) << c.name;
    }
}

TEST(BraxPublishTrackerTest, PendingChangesAreDroppedWithTheTracker)
{
    std::vector<std::string> published;
    {
        RecordingResource resource;
        resource.startUpdate();
        resource.addPublish(std::string("a"));
        // Copied out while the update is still open, because the resource no longer exists when
        // the check runs.
        published = resource.published;
    }
    EXPECT_TRUE(published.empty());
}

// Publications may come from a server thread while the manager thread runs batches: no change
// is lost or published twice, and each publication sees the tracker's state whole.
class CountingResource : public BraxPublishTracker {
public:
    void publishResource() override {}
    void publishElementList(const std::vector<std::string>& uris) override
    {
        // Publications can arrive on the writer's thread or on the test's own, so the count needs
        // a lock. It adds the URIs rather than the calls, as one list may carry changes from both
        // threads.
        std::lock_guard<std::mutex> guard(mutex);
        published += uris.size();
    }
    std::mutex mutex;
    std::size_t published = 0;
};

TEST(BraxPublishTrackerTest, ChangesFromAnotherThreadDuringBatchesAreEachPublishedOnce)
{
    constexpr int kChanges = 2000;
    CountingResource resource;
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        for (int i = 0; i < kChanges; ++i) {
            resource.addPublish(std::string("w"));
        }
        // Set after the last change, so the loop below keeps opening and closing batches for as
        // long as the writer is adding.
        writerDone = true;
    });
    int managerChanges = 0;
    while (!writerDone) {
        resource.startUpdate();
        resource.addPublish(std::string("m"));
        ++managerChanges;
        resource.endUpdate();
    }
    // The join comes before the count is read without its lock. By then each batch has been closed
    // too, so nothing is pending: with 150 batches the total must be 2000 + 150 = 2150. If the
    // writer ends before the first batch, the sum still holds with 0.
    writer.join();
    EXPECT_EQ(resource.published, static_cast<std::size_t>(kChanges + managerChanges));
}

} // namespace
