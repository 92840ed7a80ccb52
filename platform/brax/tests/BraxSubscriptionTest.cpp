/*
 * Subscribes to items over a WebSocket and checks which messages arrive, in which order and with
 * what content. A subscription normally brings a "success" answer, then the current state as
 * "data", then one "data" message per published change, and a "fail" when it is refused or ends.
 * Messages arrive on other threads, so the tests wait until the recorder holds a given count and
 * then address messages by index; a changed count shifts every index after it. Changes are made
 * directly on test.resource, which publishes them.
 */
#include "platform/brax/tests/TestServer.h"

#include "platform/brax/core/BraxException.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/WebSocket.h>

using namespace brax_test;

TEST(BraxSubscription, ASubscriberReceivesTheAnswerTheStateAndEveryPublishedChange)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    const std::string id = lamp->getId();
    Subscriber subscriber(test);
    ASSERT_TRUE(subscriber.subscribe(lamp->getURI()));

    // The count is asserted before any index is used, since a wait that ends without the messages
    // returns a shorter list.
    auto received = subscriber.recorder.waitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].handler, "success");
    EXPECT_EQ(received[0].type, kelp::WsClientMessage::TYPE_SUBSCRIBE);
    EXPECT_EQ(received[0].uri, lamp->getURI());
    EXPECT_EQ(received[1].handler, "data");
    EXPECT_EQ(dataOf(received[1])->getValue<std::string>("color"), "red");

    // Only this change can cause the third message, because the answer and the first state have
    // already been taken in.
    test.resource.recolor(id, "blue");
    received = subscriber.recorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].handler, "data");
    EXPECT_EQ(received[2].uri, lamp->getURI());
    EXPECT_EQ(dataOf(received[2])->getValue<std::string>("color"), "blue");
    EXPECT_EQ(dataOf(received[2])->getValue<std::string>("uri"), lamp->getURI());

    // The hooks ran on the library's publishing thread, not in the writer.
    const std::set<std::thread::id> threads = test.resource.publishThreads();
    // Both the first state and the change were published by one and the same thread, and the next
    // check shows that it is not the one that made the change.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(BraxSubscription, AListPublishedAsItIsKeepsAnElementDeletedRightAfter)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    test.resource.create("Desk", "oak");
    const std::string id = lamp->getId();
    Subscriber subscriber(test);
    // The filter leaves the oak desk out from the start, so the lamp is the only element the list
    // can hold.
    ASSERT_TRUE(subscriber.subscribe(kItems + "?color=red&$fields=color"));
    ASSERT_EQ(subscriber.recorder.waitFor(2).size(), 2u);

    // Two messages follow. The first carries the list as it was at the call, with the lamp still
    // in it, and the second carries the list after the removal.
    test.resource.publishListNowAndRemove(id);

    const auto received = subscriber.recorder.waitFor(4);
    ASSERT_EQ(received.size(), 4u);
    const Poco::JSON::Array::Ptr kept = received[2].body->getArray(kelp::WsClientMessage::FIELD_DATA);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->getObject(0)->getValue<std::string>("color"), "red");
    // The field selection applies to a list kept in this way as well.
    EXPECT_FALSE(kept->getObject(0)->has("size"));
    // After a change an empty list is sent, so the subscriber learns that the last match is gone.
    EXPECT_EQ(received[3].body->getArray(kelp::WsClientMessage::FIELD_DATA)->size(), 0u);
}

TEST(BraxSubscription, ASubscriberReceivesTheLastStateOfAnElementDeletedRightAfter)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    // Both strings are copied now, because the lamp pointer is dangling once the element has been
    // removed.
    const std::string uri = lamp->getURI();
    const std::string id = lamp->getId();
    Subscriber subscriber(test);
    ASSERT_TRUE(subscriber.subscribe(uri + "?$fields=color"));
    ASSERT_EQ(subscriber.recorder.waitFor(2).size(), 2u);

    // The element is changed, published and removed while the publication cannot run yet.
    test.resource.recolorAndRemove(id, "green");

    // The last state has to come before the 404. In the other order the subscription would be over
    // before the green lamp was delivered.
    const auto received = subscriber.recorder.waitFor(4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[2].handler, "data");
    const Poco::JSON::Object::Ptr last = dataOf(received[2]);
    EXPECT_EQ(last->getValue<std::string>("color"), "green");
    EXPECT_EQ(last->getValue<std::string>("uri"), uri);
    EXPECT_FALSE(last->has("size"));  // the subscription's field selection holds for the snapshot too
    EXPECT_EQ(received[3].handler, "fail");
    EXPECT_EQ(received[3].type, kelp::WsClientMessage::TYPE_ERROR);
    EXPECT_EQ(received[3].body->getValue<int>(kelp::WsClientMessage::FIELD_ERR_CODE), 404);

    // The removal ended the subscription.
    EXPECT_FALSE(subscriber.client->unsubscribe(uri));
}

TEST(BraxSubscription, AfterUnsubscribingNothingMoreArrives)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    const Item* chair = test.resource.create("Chair", "red");
    Subscriber subscriber(test);
    ASSERT_TRUE(subscriber.subscribe(lamp->getURI() + "?$fields=color"));
    ASSERT_TRUE(subscriber.subscribe(chair->getURI()));
    // Two messages for each of the two subscriptions. Waiting for all four keeps a late first
    // state from being counted as a change further down.
    ASSERT_EQ(subscriber.recorder.waitFor(4).size(), 4u);

    // The plain element URI ends the subscription made with a query.
    ASSERT_TRUE(subscriber.client->unsubscribe(lamp->getURI()));
    auto received = subscriber.recorder.waitFor(5);
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[4].handler, "success");
    EXPECT_EQ(received[4].type, kelp::WsClientMessage::TYPE_UNSUBSCRIBE);

    test.resource.recolor(lamp->getId(), "blue");
    test.resource.recolor(chair->getId(), "blue");  // a marker: it comes after anything for the lamp
    received = subscriber.recorder.waitFor(6);
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[5].uri, chair->getURI());
    // Reads the list once more without waiting. A message for the lamp would have been published
    // before the chair's and would have made it seven.
    EXPECT_EQ(subscriber.recorder.received().size(), 6u);

    // The first call already ended the subscription, so a second one finds nothing and returns
    // false.
    EXPECT_FALSE(subscriber.client->unsubscribe(lamp->getURI()));
}

TEST(BraxSubscription, AListSubscriberReceivesTheListAfterEveryChange)
{
    TestServer test;
    const Item* marker = test.resource.create("Marker", "none");
    Subscriber subscriber(test);
    ASSERT_TRUE(subscriber.subscribe(kItems + "?color=red"));
    // Publications run in order: once the marker's first state is here, the list's first
    // delivery has run too, and an empty list is not sent then.
    ASSERT_TRUE(subscriber.subscribe(marker->getURI()));
    // Three messages and not four: an answer for each of the two subscriptions and the marker's
    // first state.
    auto received = subscriber.recorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].uri, marker->getURI());

    test.resource.create("Lamp", "red");
    // The blue chair does not pass the filter, but its creation still sends the list again. The
    // check does not depend on timing: whether the first publication runs before or after this
    // line, the filtered list holds only the lamp.
    test.resource.create("Chair", "blue");
    received = subscriber.recorder.waitFor(5);
    ASSERT_EQ(received.size(), 5u);
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(received[i].handler, "data");
        EXPECT_EQ(received[i].uri, kItems + "?color=red");
        const Poco::JSON::Array::Ptr list = received[i].body->getArray(kelp::WsClientMessage::FIELD_DATA);
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->getObject(0)->getValue<std::string>("name"), "Lamp");
    }
}

TEST(BraxSubscription, RefusedSubscriptionsAreAnsweredWithTheirErrorCode)
{
    TestServer test;
    test.resource.refuseListSubscriptions = true;
    Subscriber subscriber(test);
    // Returns true although the server will refuse. The return value does not tell whether the
    // server accepts; the refusal arrives later as a message.
    ASSERT_TRUE(subscriber.subscribe(kItems));
    ASSERT_TRUE(subscriber.subscribe("/shop/nothing/"));
    ASSERT_TRUE(subscriber.subscribe(kItems + "?$limit=1"));
    const auto received = subscriber.recorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    // In the order of the three calls: refused by the resource, no such resource, and a query
    // option that is not known.
    const int expected[] = {403, 404, 400};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].handler, "fail");
        EXPECT_EQ(received[i].type, kelp::WsClientMessage::TYPE_SUBSCRIBE);
        EXPECT_EQ(received[i].body->getValue<std::string>(kelp::WsClientMessage::FIELD_STATUS),
                  kelp::WsClientMessage::STATUS_ERR);
        EXPECT_EQ(received[i].body->getValue<int>(kelp::WsClientMessage::FIELD_ERR_CODE), expected[i]);
    }
    EXPECT_EQ(received[0].body->getValue<std::string>(kelp::WsClientMessage::FIELD_ERR_MSG), "403:HTTP_FORBIDDEN");
}

// One connection holds a bounded number of subscriptions: one of a new URI beyond is refused,
// one that replaces a subscription of the same URI is not, and a place freed is taken again.
TEST(BraxSubscription, SubscriptionsOfOneConnectionAreBounded)
{
    TestServer test({"-brax-server.maxSubscriptions=3"});
    Subscriber subscriber(test);
    // The first three fill the limit. "?color=d" would be a fourth URI and is refused, while the
    // second "?color=a" replaces the subscription it already has and needs no new place.
    const std::string uris[] = {"?color=a", "?color=b", "?color=c", "?color=d", "?color=a"};
    const char* handlers[] = {"success", "success", "success", "fail", "success"};
    for (std::size_t i = 0; i < std::size(uris); ++i) {
        SCOPED_TRACE(i);
        // Waiting for zero messages returns at once and gives the count so far. No items exist, so
        // no first list is sent, and the next message can only be the answer to the subscription
        // that follows.
        const std::size_t before = subscriber.recorder.waitFor(0).size();
        ASSERT_TRUE(subscriber.subscribe(kItems + uris[i]));
        const auto received = subscriber.recorder.waitFor(before + 1);
        ASSERT_GT(received.size(), before);
        EXPECT_EQ(received[before].handler, handlers[i]);
        if (std::string(handlers[i]) == "fail") {
            EXPECT_EQ(received[before].body->getValue<int>(kelp::WsClientMessage::FIELD_ERR_CODE), 429);
        }
    }
}

TEST(BraxSubscription, APeriodicSubscriptionIsDeliveredWithoutChanges)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    Subscriber subscriber(test);
    // The second argument asks for repeated delivery. Nothing is changed before the removal, so
    // the data messages after the first come from the repetition alone.
    ASSERT_TRUE(subscriber.subscribe(lamp->getURI(), 10));
    const auto received = subscriber.recorder.waitFor(5);
    ASSERT_GE(received.size(), 5u);  // deliveries go on while the test looks
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(received[i].handler, "data");
    }
    // Removing the element ends its periodic subscription.
    {
        // removeLocked expects the caller to hold the write lock. The block releases it before the
        // wait below.
        kelp::Util::ScopedWriteLock guard(test.resource.lock);
        test.resource.removeLocked(lamp->getId());
    }
    // Looks at the newest message and not at a fixed index, since the number of deliveries before
    // the removal is not known.
    ASSERT_TRUE(zorv::test::waitFor([&] { return subscriber.recorder.received().back().handler == "fail"; }));
}

TEST(BraxSubscription, SubscribersLearnThatTheConnectionWasLost)
{
    // Held by pointer so that the server can be destroyed in the middle of the test while the
    // subscriber lives on.
    auto test = std::make_unique<TestServer>();
    const Item* lamp = test->resource.create("Lamp", "red");
    Subscriber subscriber(*test);
    ASSERT_TRUE(subscriber.subscribe(lamp->getURI()));
    ASSERT_EQ(subscriber.recorder.waitFor(2).size(), 2u);

    test->server.stop(true);
    // A server that was stopped cannot be started again.
    EXPECT_THROW(test->server.start(), kelp::BraxException);
    const auto received = subscriber.recorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].handler, "fail");
    EXPECT_EQ(received[2].body->getValue<int>(kelp::WsClientMessage::FIELD_ERR_CODE), 503);
    test.reset();
    // With the server gone there is nothing to connect to, so subscribing throws instead of
    // returning false.
    EXPECT_THROW(subscriber.subscribe(kItems), kelp::WsClientException);
}

TEST(BraxSubscription, ASubscriptionWhoseConnectionEndsWhileItIsMadeIsReportedEndedToo)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red");
    auto subscriber = std::make_unique<Subscriber>(test);
    ASSERT_TRUE(subscriber->subscribe(lamp->getURI()));
    ASSERT_EQ(subscriber->recorder.waitFor(2).size(), 2u);

    // The resource has been told of the list subscription, which is not yet registered when the
    // connection ends.
    test.resource.holdSubscriptions();
    ASSERT_TRUE(subscriber->subscribe(kItems));
    // Waits until the hook is really being held. Ending the connection earlier could mean that the
    // resource never hears of the list subscription.
    ASSERT_TRUE(test.resource.waitForSubscriptions([&] { return test.resource.heldSubscriptions == 1; }));
    subscriber.reset();
    // The lamp's subscription was complete and ends first. Seeing it end proves that the server
    // has noticed the lost connection, and only then is the held one released.
    ASSERT_TRUE(test.resource.waitForSubscriptions([&] { return !test.resource.endedWithConnection.empty(); }));
    test.resource.releaseSubscriptions();

    // Each subscription the resource was told of ends once, with its connection.
    EXPECT_TRUE(test.resource.waitForSubscriptions([&] { return test.resource.endedWithConnection.size() == 2; }));
    // The vectors are filled by other threads, so the direct reads below need the mutex.
    std::lock_guard<std::mutex> guard(test.resource.subscriptionsMutex);
    // The order is fixed by the steps above: the lamp's ended while the list's was still held
    // back.
    EXPECT_EQ(test.resource.endedWithConnection, (std::vector<std::string>{lamp->getURI(), kItems}));
    // A lost connection is reported separately and never counts as an unsubscribe.
    EXPECT_TRUE(test.resource.unsubscribed.empty());
}

TEST(BraxSubscription, AnUnreadableMessageIsAnsweredAndAnOversizedOneClosesTheConnection)
{
    TestServer test({"-brax-server.maxMessageSize=512"});
    Poco::Net::HTTPClientSession session(test.server.getHost(), test.server.getPort());
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
    Poco::Net::HTTPResponse response;
    Poco::Net::WebSocket socket(session, request, response);
    // Ten seconds, so a missing answer fails the test with an exception instead of blocking it.
    socket.setReceiveTimeout(Poco::Timespan(10, 0));
    Poco::Buffer<char> frame(0);
    int flags = 0;

    // The first text is cut off. The second is valid JSON, but its type is not one that a client
    // may send. Both get an answer, and the connection stays open for the next message.
    for (const std::string unreadable : {"{\"type\": \"subscr", R"({"type":"publish","uri":"/shop/items/"})"}) {
        socket.sendFrame(unreadable.data(), static_cast<int>(unreadable.size()));
        // Receiving into a Poco buffer appends to what is there, so it is emptied before each
        // frame.
        frame.resize(0);
        socket.receiveFrame(frame, flags);
        const Poco::JSON::Object::Ptr error =
            kelp::detail::parseJSONObject(std::string(frame.begin(), frame.size()), "error");
        EXPECT_EQ(error->getValue<std::string>("type"), "error") << unreadable;
        // The URI stays empty even for the second text, which does carry one: the error belongs to
        // the message and not to a subscription.
        EXPECT_EQ(error->getValue<std::string>("uri"), "") << unreadable;
        EXPECT_EQ(error->getValue<int>("errCode"), 400) << unreadable;
    }

    const std::string big = R"({"type":"subscribe","uri":")" + std::string(2000, 'x') + R"("})";
    // With 2000 characters in the URI alone the message is well over the limit of 512. The answer
    // is a close frame, not an error message.
    socket.sendFrame(big.data(), static_cast<int>(big.size()));
    frame.resize(0);
    socket.receiveFrame(frame, flags);
    // The mask strips the final-fragment bit from the flags and leaves the kind of frame.
    ASSERT_EQ(flags & Poco::Net::WebSocket::FRAME_OP_BITMASK, Poco::Net::WebSocket::FRAME_OP_CLOSE);
    // A close frame may come without a status, and the next line reads two bytes.
    ASSERT_GE(frame.size(), 2u);
    // The status is sent with the high byte first: 0x03 and 0xF1 give 3 * 256 + 241 = 1009. The
    // casts matter because a signed char would turn 0xF1 into a negative number.
    const int status = (static_cast<unsigned char>(frame[0]) << 8) | static_cast<unsigned char>(frame[1]);
    EXPECT_EQ(status, Poco::Net::WebSocket::WS_PAYLOAD_TOO_BIG);
}

TEST(BraxSubscription, ConcurrentSubscribersAllReceiveEveryChange)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "c0");
    constexpr int kSubscribers = 6;
    constexpr int kChanges = 10;
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (int i = 0; i < kSubscribers; ++i) {
        subscribers.push_back(std::make_unique<Subscriber>(test));
        ASSERT_TRUE(subscribers.back()->subscribe(lamp->getURI()));
    }
    // Nothing is changed until every subscriber has its first state. A change made earlier could
    // already be part of that state, and the totals below would no longer be fixed.
    for (auto& subscriber : subscribers) {
        ASSERT_EQ(subscriber->recorder.waitFor(2).size(), 2u);
    }
    std::thread writer([&] {
        for (int change = 1; change <= kChanges; ++change) {
            test.resource.recolor(lamp->getId(), "c" + std::to_string(change));
        }
    });
    writer.join();
    for (auto& subscriber : subscribers) {
        const auto received = subscriber->recorder.waitFor(2 + kChanges);
        // Two messages from subscribing plus ten changes make twelve, so changes that follow
        // quickly on each other are not merged into one.
        ASSERT_EQ(received.size(), static_cast<std::size_t>(2 + kChanges));
        EXPECT_EQ(dataOf(received.back())->getValue<std::string>("color"), "c" + std::to_string(kChanges));
    }
}

// One publication is written once per subscribed URI and depth: subscribers of the same URI
// share it, subscribers with another field selection get their own.
TEST(BraxSubscription, SubscribersOfOnePublicationGetTheMessageOfTheirOwnQuery)
{
    TestServer test;
    const Item* lamp = test.resource.create("Lamp", "red", 3);
    struct Case {
        std::string uri;
        int depth;
        bool hasColor;
        bool hasSize;
    };
    // The first two share a URI and must receive the same content. The other two differ only in
    // the selected field, so a message given to the wrong group would show in hasColor or hasSize.
    const std::vector<Case> cases{{lamp->getURI(), 0, true, true},
                                  {lamp->getURI(), 0, true, true},
                                  {lamp->getURI() + "?$fields=size", 0, false, true},
                                  {lamp->getURI() + "?$fields=color", 0, true, false}};
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (const Case& c : cases) {
        subscribers.push_back(std::make_unique<Subscriber>(test));
        // The last argument is true here, which leaves out the first state. Only the answer
        // arrives, so the change is found at index 1.
        ASSERT_TRUE(subscribers.back()->client->subscribe(
            kelp::WsSubscribeCondition(c.uri, 0, c.depth, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, true),
            subscribers.back()->recorder.callback()));
        ASSERT_EQ(subscribers.back()->recorder.waitFor(1).size(), 1u);
    }
    test.resource.recolor(lamp->getId(), "blue");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto received = subscribers[i]->recorder.waitFor(2);
        ASSERT_EQ(received.size(), 2u) << i;
        // The message names the URI as it was subscribed, query included, and not the element's
        // plain URI.
        EXPECT_EQ(received[1].uri, cases[i].uri) << i;
        EXPECT_EQ(dataOf(received[1])->has("color"), cases[i].hasColor) << i;
        EXPECT_EQ(dataOf(received[1])->has("size"), cases[i].hasSize) << i;
    }
}

namespace {

// A subscription callback that holds its client's last reference and lets it go on the client's
// own thread, at the first message of a type, as an owner does that drops its client while a
// message is handled. It notes the thread it ran on.
class LastHolder : public kelp::AbsWsSubscribeMessageCallback {
public:
    LastHolder(Poco::SharedPtr<kelp::WsSubscribeClient> held, std::string letGoAt)
        : mClient(std::move(held)), mLetGoAt(std::move(letGoAt))
    {
    }

    void onMessage(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message) override
    {
        // Declared outside the locked block, so the client is destroyed at the end of the method,
        // when mMutex is free again and the waiting test has been notified.
        Poco::SharedPtr<kelp::WsSubscribeClient> last;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            // Once the client has been let go the pointer is null, and any later message is
            // ignored.
            if (mClient.isNull() || message.getType() != mLetGoAt) {
                return;
            }
            last.swap(mClient);
            // The kernel's thread id is needed, not the C++ one, because readerEnded looks it up
            // under /proc.
            mReaderThread = static_cast<pid_t>(syscall(SYS_gettid));
        }
        mChanged.notify_all();
    }  // the client ends here, on its own reader thread

    bool waitUntilLetGo()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The condition is checked before sleeping, so a notification that came before this call
        // is not missed. The result is false after ten seconds.
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mReaderThread != 0; });
    }

    // Whether the thread the client was let go on has ended.
    bool readerEnded()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // The kernel keeps one directory per running thread of the process, so the path disappears
        // when the thread ends. Meaningful only after waitUntilLetGo returned true, since the id
        // is 0 before that.
        return access(("/proc/self/task/" + std::to_string(mReaderThread)).c_str(), F_OK) != 0;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    Poco::SharedPtr<kelp::WsSubscribeClient> mClient;
    const std::string mLetGoAt;
    // Zero means that the client has not been let go yet; no thread has that id.
    pid_t mReaderThread = 0;
};

// A subscription without repetition that also delivers the first state, as its last argument is
// false.
kelp::WsSubscribeCondition subscription(const std::string& uri)
{
    return kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false);
}

} // namespace

// A client ended by a callback it runs touches nothing of itself after that callback: its reader
// ends there, whether the callback was given a message or the connection's loss.
TEST(BraxSubscription, AClientLetGoOfInItsOwnCallbackEndsItsReaderThere)
{
    for (const bool byLoss : {false, true}) {
        SCOPED_TRACE(byLoss ? "the connection's loss" : "a message");
        auto test = std::make_unique<TestServer>();
        const Item* lamp = test->resource.create("Lamp", "red");
        Poco::SharedPtr<kelp::WsSubscribeClient> client = kelp::WsSubscribeClientFactory::instance().get(test->option());
        // The plain pointer is for calling the holder's own methods, while the shared pointer
        // below owns it. That one stays in this scope, so the holder outlives the client it lets
        // go and can still be asked afterwards.
        auto* holder =
            new LastHolder(client, byLoss ? kelp::WsClientMessage::TYPE_ERROR : kelp::WsClientMessage::TYPE_SUBSCRIBE);
        const Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> holding(holder);
        // Another subscription of the client, told of the loss too.
        Recorder recorder;
        ASSERT_TRUE(client->subscribe(subscription(kItems), recorder.callback()));
        // The lamp makes the list non-empty, so an answer and a first list arrive. After that the
        // connection is known to work before the holder comes into play.
        ASSERT_EQ(recorder.waitFor(2).size(), 2u);
        ASSERT_TRUE(client->subscribe(subscription(lamp->getURI()), holding));
        // Gives up the test's own reference, so that the test itself does not keep the client
        // alive.
        client.reset();
        if (byLoss) {
            // Destroying the server breaks the connection, which reaches the holder as a message
            // of the error type. In the other round the answer to its own subscription is enough.
            test.reset();
        }

        ASSERT_TRUE(holder->waitUntilLetGo());
        // Asked repeatedly, because the thread still has to return from the callback and finish
        // after the holder has been notified.
        EXPECT_TRUE(zorv::test::waitFor([&] { return holder->readerEnded(); }));
    }
}
