/*
 * Exercises the library's core parts directly, without starting a server: query options, string
 * helpers, the timed lock, element references, JSON writing, the termination wait, log options and
 * connect options. Tests that need element URIs first add an ItemResource to a service named
 * "shop", which gives its elements URIs under /shop/items/. The lock tests use a second thread for
 * the competing side and join it before they end. The reference map is reached through static
 * calls, so elements are looked up there without naming their resource.
 */
#include "platform/brax/tests/ItemResource.h"

#include "platform/brax/brax.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <Poco/JSON/Stringifier.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <pthread.h>
#include <sstream>
#include <thread>

using kelp::BraxQueryOption;
using kelp::Util::StringUtil;

// One query carries both kinds of keys: those with a $ steer the output or the search, the others
// filter by attribute. Values are percent-decoded and field names trimmed, so "color,%20size"
// selects "color" and "size". A comma in a filter separates alternatives: color=red,blue accepts
// "blue" but not "green". The search ignores case, so "Re" is found in "dark RED".
TEST(BraxCore, QueryOptionsParseMatchSearchAndSelect)
{
    const BraxQueryOption option =
        BraxQueryOption::fromQuery("$fields=color,%20size&$search=Re&$sort=-name,id&color=red,blue&name=Lamp%20A");
    EXPECT_EQ(option.getFields(), (std::vector<std::string>{"color", "size"}));
    EXPECT_EQ(option.getSort(), "-name,id");
    EXPECT_TRUE(option.includeField("size"));
    EXPECT_FALSE(option.includeField("partner"));
    EXPECT_TRUE(option.match("color", "blue"));
    EXPECT_FALSE(option.match("color", "green"));
    EXPECT_TRUE(option.match("name", "Lamp A"));
    EXPECT_TRUE(option.match("size", "anything"));  // no filter for that attribute
    EXPECT_TRUE(option.textSearch("dark RED"));
    EXPECT_TRUE(option.textSearch("rE"));
    EXPECT_FALSE(option.textSearch("blue"));
    EXPECT_FALSE(option.textSearch("r"));  // shorter than the search text

    const BraxQueryOption& none = BraxQueryOption::NO_FILTER;
    EXPECT_TRUE(none.includeField("x") && none.match("x", "y") && none.textSearch("z"));
    EXPECT_TRUE(none.getSort().empty());

    // An unknown $ key is refused, not taken as a filter on an attribute of that name.
    EXPECT_THROW(BraxQueryOption::fromQuery("$limit=3"), kelp::BraxBadRequestException);
}

// Splitting keeps an empty part between two separators, so " a, b ,,c " gives four parts, the
// third empty, while an empty input gives none. Numbers are written without padding: 0.1 stays
// "0.1" and 100.0 becomes "100".
TEST(BraxCore, StringUtilSplitsTrimsAndWritesNumbers)
{
    std::vector<std::string> parts;
    StringUtil::split(" a, b ,,c ", ',', parts, true);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "", "c"}));
    parts.clear();
    StringUtil::split("a::b", "::", parts, false);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
    parts.clear();
    StringUtil::split("", ',', parts, true);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(StringUtil::toString(-42), "-42");
    EXPECT_EQ(StringUtil::toString(1.5), "1.5");
    EXPECT_EQ(StringUtil::toString(0.1), "0.1");
    EXPECT_EQ(StringUtil::toString(100.0), "100");
}

// Covers both conflicts: a writer against two readers, then a reader against a writer. Each
// competing attempt runs on its own thread and is joined while the first side still holds the
// lock, so it can end only by timing out.
TEST(BraxCore, TimedLockGivesUpWhileTheOtherSideHoldsIt)
{
    kelp::Util::TimedReadWriteLock lock(20);
    {
        kelp::Util::ScopedReadLock reader(lock);
        kelp::Util::ScopedReadLock secondReader(lock);  // readers share
        std::thread writer([&] { EXPECT_THROW({ kelp::Util::ScopedWriteLock attempt(lock); }, kelp::Util::LockTimeoutException); });
        writer.join();
    }
    kelp::Util::ScopedWriteLock writer(lock);
    std::thread reader([&] {
        try {
            kelp::Util::ScopedReadLock blocked(lock);
            ADD_FAILURE() << "read lock granted during a write";
        } catch (const kelp::Util::LockTimeoutException& e) {
            // Callers can pass this code on as an HTTP status; 503 is Service Unavailable.
            EXPECT_EQ(e.code(), 503);
        }
    });
    reader.join();
}

// An element written with its references may read its own resource again: held back behind a
// writer that waits for this very reader, the second read would wait out the time-out, and the
// writer's change would be lost with it.
TEST(BraxCore, AThreadHoldingAReadLockTakesItAgainWhileAWriterWaits)
{
    // The time-out is far longer than the 50 ms sleep below, so the writer is still waiting when
    // the second read is tried.
    kelp::Util::TimedReadWriteLock lock(2000);
    std::atomic<bool> written{false};
    std::thread writer;
    {
        kelp::Util::ScopedReadLock reader(lock);
        std::promise<void> writing;
        writer = std::thread([&] {
            writing.set_value();
            EXPECT_NO_THROW({
                kelp::Util::ScopedWriteLock change(lock);
                written = true;
            });
        });
        // Returns once the writer's thread runs, but that thread signals before it asks for the
        // lock; the sleep gives it time to get there.
        writing.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer now waits
        EXPECT_NO_THROW({ kelp::Util::ScopedReadLock again(lock); });
        EXPECT_FALSE(written.load()) << "the writer went in while a reader held the lock";
    }
    // Must come after the block: the writer gets the lock only when the reader is released, and
    // joining earlier would make it time out.
    writer.join();
    EXPECT_TRUE(written.load());
}

// Follows an element through the reference map, by id and by URI, including a change of id, then
// checks what local and remote references write.
TEST(BraxCore, ElementsAreFoundByIdAndReferencesByTheirUri)
{
    brax_test::ItemResource resource;
    kelp::WsService service("shop");
    service.addResource(&resource);
    brax_test::Item* lamp = resource.create("Lamp", "red");
    const std::string id = lamp->getId();
    EXPECT_EQ(id.size(), 36u);  // a UUID
    EXPECT_EQ(lamp->getURI(), "/shop/items/" + id);
    EXPECT_EQ(kelp::BraxElement::findFromRefMap(id), lamp);
    // By URI too, as references hold it; the URI must be the element's own.
    EXPECT_EQ(kelp::BraxElement::findFromRefMap(lamp->getURI()), lamp);
    // A trailing slash is tolerated, but the right id under another resource's path, or a list URI
    // without an id, finds nothing.
    EXPECT_EQ(kelp::BraxElement::findFromRefMap(lamp->getURI() + "/"), lamp);
    EXPECT_EQ(kelp::BraxElement::findFromRefMap("/shop/chairs/" + id), nullptr);
    EXPECT_EQ(kelp::BraxElement::findFromRefMap("/shop/items/"), nullptr);

    kelp::BraxElementRef ref(lamp->getURI());
    EXPECT_EQ(ref.getId(), id);
    EXPECT_EQ(ref, kelp::BraxElementRef(lamp->getURI()));
    EXPECT_NE(ref, kelp::BraxElementRef());
    Poco::JSON::Object written;
    ref.refToJSON(written, BraxQueryOption::NO_FILTER, 0);
    // The color comes from the element itself, so the reference was resolved through the map when
    // it was written.
    EXPECT_EQ(written.getValue<std::string>("color"), "red");

    // An id of its own moves the element in the reference map.
    lamp->setUUID("call-7");
    EXPECT_EQ(kelp::BraxElement::findFromRefMap("call-7"), lamp);
    EXPECT_EQ(kelp::BraxElement::findFromRefMap(id), nullptr);
    EXPECT_EQ(kelp::BraxElement::findFromRefMap("/shop/items/call-7"), lamp);
    {
        brax_test::Item temporary(&resource);
        const std::string temporaryId = temporary.getId();
        EXPECT_EQ(kelp::BraxElement::findFromRefMap(temporaryId), &temporary);
    }
    Poco::JSON::Object nothing;
    // The reference still holds the URI with the old id, which the map no longer knows since
    // setUUID, so it writes no keys and does not throw.
    ref.refToJSON(nothing, BraxQueryOption::NO_FILTER, 0);
    EXPECT_EQ(nothing.size(), 0u);

    kelp::BraxElementRemoteRef remote(49670, "::1", "");
    Poco::JSON::Object empty;
    // Without a URI a remote reference writes nothing, not even its port.
    remote.refToJSON(empty, BraxQueryOption::NO_FILTER, 0);
    EXPECT_EQ(empty.size(), 0u);
    remote.set("/speech/assistants/a1");
    Poco::JSON::Object remoteWritten;
    remote.refToJSON(remoteWritten, BraxQueryOption::NO_FILTER, 0);
    EXPECT_EQ(remoteWritten.getValue<std::string>("uri"), "/speech/assistants/a1");
    EXPECT_EQ(remoteWritten.getValue<int>("port"), 49670);
    // The id is the last segment of the URI set above.
    EXPECT_EQ(remote.getId(), "a1");
}

// Depth and field selection each limit what is written: depth -1 leaves only the base keys, and
// $fields=size at depth 0 leaves out the color.
TEST(BraxCore, WritingAnElementHonoursDepthAndFieldSelection)
{
    brax_test::ItemResource resource;
    kelp::WsService service("shop");
    service.addResource(&resource);
    brax_test::Item* lamp = resource.create("Lamp", "red", 2);

    Poco::JSON::Object baseOnly;
    lamp->toJSON(baseOnly, BraxQueryOption::NO_FILTER, -1);
    EXPECT_EQ(baseOnly.size(), 3u);  // uri, id, name
    Poco::JSON::Object selected;
    lamp->toJSON(selected, BraxQueryOption::fromQuery("$fields=size"), 0);
    EXPECT_TRUE(selected.has("size"));
    EXPECT_FALSE(selected.has("color"));

    // The base keys of a client's body: a name renames, id and uri are read only.
    Poco::JSON::Object body;
    body.set("id", "forged");
    // The qualified call runs the base class's fromJSON itself, whatever Item does in an override.
    lamp->kelp::BraxElement::fromJSON(&body);
    EXPECT_NE(lamp->getId(), "forged");

    // Without a depth an element is written at the server's default depth.
    const kelp::BraxElement& element = *lamp;
    Poco::JSON::Object atDefault;
    element.toJSON(atDefault, BraxQueryOption::NO_FILTER);
    Poco::JSON::Object atOne;
    lamp->toJSON(atOne, BraxQueryOption::NO_FILTER, kelp::BraxElement::DEFAULT_DEPTH);
    EXPECT_EQ(kelp::detail::toJSONText(atDefault), kelp::detail::toJSONText(atOne));
    // Guards the comparison above: two texts with only base keys would also be equal.
    EXPECT_TRUE(atDefault.has("color"));

    // The owner's settings stay with the element and off its JSON.
    lamp->set("retries", 3);
    // Setting a key again replaces its value, so the configuration holds one entry with 4.
    lamp->set("retries", 4);
    EXPECT_EQ(lamp->getBraxConfiguration().getValue<int>("retries"), 4);
    EXPECT_EQ(lamp->getBraxConfiguration().size(), 1u);
    Poco::JSON::Object after;
    element.toJSON(after, BraxQueryOption::NO_FILTER);
    EXPECT_FALSE(after.has("retries"));
}

// An object is written from itself, byte for byte as Poco writes it held in a value, whatever
// it holds; a text written before does not leak into the next.
TEST(BraxCore, AnObjectsTextIsThatOfTheObjectHeldInAValue)
{
    Poco::JSON::Object empty;
    Poco::JSON::Object scalars;
    // Mixes quotes, a backslash, a slash, control characters and UTF-8 of two and three bytes. The
    // space after \x01 is needed: c, a and f are hex digits and would otherwise be read as part of
    // that escape.
    scalars.set("text", "a \"quoted\" \\ back/slash\n\ttab \x01 caf\xc3\xa9 \xe2\x82\xac");
    scalars.set("int", -42);
    // Above 2147483647, so it would come out negative if it went through a signed 32-bit integer.
    scalars.set("unsigned", 4000000000u);
    scalars.set("real", 0.1);
    scalars.set("big", 1e300);
    scalars.set("yes", true);
    scalars.set("nothing", Poco::Dynamic::Var());
    scalars.set("", "empty key");
    Poco::JSON::Object nested;
    Poco::JSON::Array::Ptr list = new Poco::JSON::Array();
    list->add(1);
    list->add("two");
    Poco::JSON::Object::Ptr inner = new Poco::JSON::Object();
    inner->set("uri", "/shop/items/1");
    inner->set("list", Poco::JSON::Array::Ptr(new Poco::JSON::Array()));
    list->add(inner);
    nested.set("data", list);
    // The same inner object now hangs in two places, in the list and under "object", and must be
    // written in full in both.
    nested.set("object", inner);
    // A Poco object sorts its keys unless told to keep their order; "z" before "a" shows which of
    // the two was used.
    Poco::JSON::Object ordered(Poco::JSON_PRESERVE_KEY_ORDER);
    ordered.set("z", 1);
    ordered.set("a", 2);
    Poco::JSON::Object escaping;
    escaping.setEscapeUnicode(true);
    escaping.set("text", "caf\xc3\xa9");
    // The escaping flag belongs to each object. Here the inner one sets it and the outer one does
    // not, the reverse of having it only at the top.
    Poco::JSON::Object::Ptr escapingInside = new Poco::JSON::Object();
    escapingInside->setEscapeUnicode(true);
    escapingInside->set("text", "caf\xc3\xa9");
    nested.set("escaping", escapingInside);
    for (const Poco::JSON::Object* object : {&empty, &scalars, &nested, &ordered, &escaping}) {
        std::ostringstream poco;
        // Poco's own output is the reference, so the expected text need not be spelled out for
        // each object.
        Poco::JSON::Stringifier::condense(Poco::Dynamic::Var(*object), poco);
        const std::string expected = poco.str();
        EXPECT_EQ(kelp::detail::toJSONText(Poco::Dynamic::Var(*object)), expected);
        EXPECT_EQ(kelp::detail::toJSONText(*object), expected);
        EXPECT_EQ(kelp::detail::toJSONText(*object), expected) << "written a second time";
    }
    // Written after the larger objects, so text left over from them would show here.
    EXPECT_EQ(kelp::detail::toJSONText(empty), "{}");
    EXPECT_EQ(kelp::detail::toJSONText(ordered), R"({"z":1,"a":2})");
}

// The signal is blocked first, since SIGTERM would otherwise end the test program. It is sent to
// this very thread, and the join makes sure it is pending before the wait starts. A wait that
// missed it would hang, so reaching the end is the result.
TEST(BraxCore, TerminationRequestEndsTheWait)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // pending for this thread until it waits
    const pthread_t waiter = pthread_self();
    std::thread requester([waiter] { pthread_kill(waiter, SIGTERM); });
    requester.join();
    kelp::BraxServer::waitForTerminationRequest();
    SUCCEED();
}

// The quiet run has to come first: the capture keeps earlier lines, so a [BRAX] line from the
// verbose run would break the check that none was written.
TEST(BraxCore, LibraryOptionsSetTheLevelOfItsOwnLines)
{
    plumex::LogCapture capture;
    const char* quiet[] = {"prog", "-brax-log_level=ERROR"};
    brax_init(2, quiet);
    brax_done(0);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[BRAX]")));
    const char* verbose[] = {"prog", "-brax-log_level=DEBUG", "-unrelated"};
    // Set before brax_init so that the start line already carries channel 2048.
    brax_log_id(2048, 0);
    brax_init(3, verbose);
    EXPECT_THAT(capture, zorv::test::Logged("[BRAX][brax_init] service library started"));
    EXPECT_EQ(capture.lines().back().channel, 2048);
}

TEST(BraxCore, AConnectOptionTakesNewHostAndPortOnlyWhenUpdated)
{
    kelp::BraxClientConnectOption option;
    EXPECT_EQ(option.getHost(), kelp::BraxClientConnectOption::DEFAULT_HOST);
    EXPECT_EQ(option.getPort(), kelp::BraxClientConnectOption::DEFAULT_PORT);
    option.setHost("127.0.0.1");
    option.setPort(49550);
    EXPECT_EQ(option.getHost(), "::1");
    option.updateConfig();
    EXPECT_EQ(option.getHost(), "127.0.0.1");
    EXPECT_EQ(option.getPort(), 49550);
    option.setHost("");
    // An empty host is refused when applied, not when set, and the host in force stays as it was.
    EXPECT_THROW(option.updateConfig(), kelp::BraxClientException);
    EXPECT_EQ(option.getHost(), "127.0.0.1");
}
