// The worker's lanes and the event queue, with lanes held by gates so that queues fill up.

#include <quenta/qjeventq.h>
#include <quenta/qjworker.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <future>
#include <mutex>
#include <thread>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// One event as the consumer received it. The parameter is turned into a string during the
// callback, so later checks do not depend on how long the library keeps its memory.
struct Received {
    uint32_t event;
    uint32_t service;
    uint32_t fid;
    std::string param; // the parameter bytes as the consumer saw them; "<null>" for none
};

// What handlers and the consumer saw, and a gate that holds the next one that meets it.
struct Journal {
    // Guards the records below; the worker's lanes record, the case's thread reads.
    std::mutex mutex;
    std::vector<Received> events;
    std::vector<uintptr_t> invokes;
    // The case keeps this promise to let the held lane go on; a lane left at the gate would stay
    // there.
    std::promise<void> release;
    std::shared_future<void> gate;
    // Arms the gate for one caller only: the first to arrive clears it and waits, later ones pass.
    std::atomic<bool> gateArmed{false};
    std::atomic<bool> atGate{false};
    std::atomic<bool> stopFromConsumer{false};
    // ~0u means that no stop has returned yet; the cases poll for any other value.
    std::atomic<uint32_t> stopResult{~0u};

    // A promise can be kept only once, so each case needs a new one with a new future. The fixture
    // calls this before QJWORKER_Init, so the case's lanes start with the new gate.
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
        invokes.clear();
        release = std::promise<void>();
        gate = release.get_future().share();
        gateArmed = false;
        atGate = false;
        stopFromConsumer = false;
        // The journal is the program's: a result left by an earlier case would end this case's
        // wait for its own stop at once, before its consumer stopped the queue.
        stopResult = ~0u;
    }
    // Called with the mutex free: a lane that waited here while holding it would block
    // eventCount() and invokeCount() in the case that is to release it.
    void holdAtGate()
    {
        if (gateArmed.exchange(false)) {
            // Set before the wait, so a case that sees it knows that the gate was met and that the
            // entry is already in the journal.
            atGate = true;
            gate.wait();
        }
    }
    // Takes the mutex, which is not recursive, so the cases call it in their waits and lock the
    // journal themselves only afterwards.
    size_t eventCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    size_t invokeCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return invokes.size();
    }
};

// Global because the consumer's signature has no context argument through which a case could pass
// its own journal.
Journal journal;

// Records first and waits second, so an event held at the gate is already counted. The parameter
// is read up to its terminator, which the sender must include in the length.
void consume(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    {
        std::lock_guard<std::mutex> lock(journal.mutex);
        journal.events.push_back(
            Received{event, service, fid, param != nullptr ? std::string(static_cast<char*>(param)) : "<null>"});
    }
    journal.holdAtGate();
    // The exchange makes the stop happen once; an event that arrives after it is only recorded.
    if (journal.stopFromConsumer.exchange(false)) {
        journal.stopResult = QJEVENTQ_DeInit();
    }
}

// The parameter is a number carried in the pointer and is never dereferenced; it identifies the
// invoke in the journal.
void handle(const QJWORKER_InvokeView_t* invoke)
{
    {
        std::lock_guard<std::mutex> lock(journal.mutex);
        journal.invokes.push_back(reinterpret_cast<uintptr_t>(invoke->param));
    }
    journal.holdAtGate();
}

class Worker : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        journal.reset();
        ASSERT_EQ(QJWORKER_Init(), QJSTATUS_OK);
    }
    // Takes things down in the reverse order of their start: the event queue delivers through the
    // worker, and the worker runs on the runtime. The queue's stop is also called for cases that
    // never started one.
    void TearDown() override
    {
        QJEVENTQ_DeInit();
        QJWORKER_DeInit();
        RuntimeFixture::TearDown();
    }

    // Holds the lane of `module` in its handler until the returned promise is kept.
    void holdLane(QJWORKER_ModuleHandle_t module)
    {
        // Armed before the invoke, or the handler could run past the gate before it is closed. The
        // marker 9999 becomes the first entry in the journal, and what the case queues afterwards
        // stays behind it until the release.
        journal.gateArmed = true;
        ASSERT_EQ(QJWORKER_InvokeFromModule(module, nullptr, reinterpret_cast<void*>(9999)), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return journal.atGate.load(); }));
    }
};

TEST_F(Worker, SeventeenModulesAndNoMore)
{
    std::vector<QJWORKER_ModuleHandle_t> modules;
    QJWORKER_ModuleHandle_t module = nullptr;
    // With the abort level lowered, the failed assertion of the registration past the limit is
    // logged instead of ending the process.
    QJLOG_SetAbortLevel(1);
    // Ends at the first refusal, which also sets the handle to null, so the last good handle is
    // found only in the vector.
    while (QJWORKER_RegisterModuleGeneric(&module, handle) == QJSTATUS_OK) {
        modules.push_back(module);
    }
    EXPECT_EQ(modules.size(), QJWORKER_MAX_MODULE_ELEMENTS);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(logged("Assert failed: ((qjworker.usedModuleIds < QJWORKER_MAX_MODULE_ELEMENTS ))"));
    // Giving back one place in the full table is enough for the next registration, here with a
    // fixed id, to succeed.
    EXPECT_EQ(QJWORKER_DeRegister(modules[3]), QJSTATUS_OK);
    EXPECT_EQ(QJWORKER_RegisterModule(7, &module, handle), QJSTATUS_OK);
    QJWORKER_ModuleHandle_t found = nullptr;
    EXPECT_EQ(QJWORKER_LookUpModule(7, &found), QJSTATUS_OK);
    EXPECT_EQ(found, module);
    EXPECT_EQ(QJWORKER_RegisterModuleGeneric(&module, nullptr), QJSTATUS_ERROR);
}

TEST_F(Worker, InvokesOfARemovedModuleAreNeverHandled)
{
    QJWORKER_ModuleHandle_t keeper = nullptr, removed = nullptr;
    ASSERT_EQ(QJWORKER_RegisterModuleGeneric(&keeper, handle), QJSTATUS_OK);
    ASSERT_EQ(QJWORKER_RegisterModuleGeneric(&removed, handle), QJSTATUS_OK);
    holdLane(keeper);
    QJWORKER_InvokeId_t id = nullptr;
    ASSERT_EQ(QJWORKER_InvokeFromModule(removed, &id, reinterpret_cast<void*>(1)), QJSTATUS_OK);
    EXPECT_NE(id, nullptr);
    QJWORKER_InvokeFromModule(keeper, &id, reinterpret_cast<void*>(2));
    QJWORKER_InvokeFromModule(keeper, &id, reinterpret_cast<void*>(3));
    // The id is the one the latest invoke wrote, so this cancels the invoke with parameter 3 and
    // leaves 2 queued.
    EXPECT_EQ(QJWORKER_CancelInvoke(keeper, id), QJSTATUS_OK);
    QJWORKER_InvokeFromModule(keeper, nullptr, reinterpret_cast<void*>(4));
    // Returns although the keeper's handler is still at the gate: a removal does not wait for
    // another module's handler.
    EXPECT_EQ(QJWORKER_DeRegister(removed), QJSTATUS_OK);
    EXPECT_EQ(QJWORKER_InvokeFromModule(removed, &id, reinterpret_cast<void*>(5)), QJSTATUS_ERROR);
    EXPECT_EQ(id, nullptr);
    journal.release.set_value();
    ASSERT_TRUE(waitFor([] { return journal.invokeCount() == 3; }));
    std::lock_guard<std::mutex> lock(journal.mutex);
    // 1 went with its module, 3 was cancelled and 5 was refused, which leaves the marker, 2 and 4.
    EXPECT_EQ(journal.invokes, (std::vector<uintptr_t>{9999, 2, 4}));
}

TEST_F(Worker, RemovalWaitsForTheModulesRunningHandler)
{
    QJWORKER_ModuleHandle_t module = nullptr;
    ASSERT_EQ(QJWORKER_RegisterModuleGeneric(&module, handle), QJSTATUS_OK);
    holdLane(module);
    std::atomic<bool> removed{false};
    // On a thread of its own, because the removal blocks until the handler returns, and the
    // handler returns only when this thread opens the gate.
    std::thread remover([&] {
        EXPECT_EQ(QJWORKER_DeRegister(module), QJSTATUS_OK);
        removed = true;
    });
    // The removal has taken the module out: a new invoke is refused while the handler still runs.
    ASSERT_TRUE(waitFor([&] { return QJWORKER_InvokeFromModule(module, nullptr, nullptr) == QJSTATUS_ERROR; }));
    EXPECT_FALSE(removed.load()) << "returned while its handler ran";
    journal.release.set_value();
    remover.join();
    EXPECT_TRUE(removed.load());
}

// Global because the handler needs the module's handle and is given only the invoke; it is set by
// the registration, before the first invoke.
QJWORKER_ModuleHandle_t selfRemoving = nullptr;
std::atomic<uint32_t> selfRemoval{~0u};

void removeOwnModule(const QJWORKER_InvokeView_t*)
{
    selfRemoval = QJWORKER_DeRegister(selfRemoving);
}

// The handler runs inside the call that a removal normally waits for, so waiting here would never
// end. The result leaves ~0u only when the removal has returned within the handler.
TEST_F(Worker, AHandlerRemovesItsOwnModuleWithoutWaitingForItself)
{
    selfRemoval = ~0u;
    ASSERT_EQ(QJWORKER_RegisterModuleGeneric(&selfRemoving, removeOwnModule), QJSTATUS_OK);
    ASSERT_EQ(QJWORKER_InvokeFromModule(selfRemoving, nullptr, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return selfRemoval.load() != ~0u; }));
    EXPECT_EQ(selfRemoval.load(), QJSTATUS_OK);
    EXPECT_EQ(QJWORKER_InvokeFromModule(selfRemoving, nullptr, nullptr), QJSTATUS_ERROR);
}

TEST_F(Worker, InvokesBeyondThePoolComeFromTheHeapAndAllRunInOrder)
{
    QJWORKER_ModuleHandle_t module = nullptr;
    ASSERT_EQ(QJWORKER_RegisterModuleGeneric(&module, handle), QJSTATUS_OK);
    holdLane(module);
    // Counting starts at 1 because entry 0 of the journal is the marker of holdLane(). Entry i
    // must then hold i, and the total is 171 + 1 = 172.
    for (uintptr_t i = 1; i <= 171; ++i) {
        ASSERT_EQ(QJWORKER_InvokeFromModule(module, nullptr, reinterpret_cast<void*>(i)), QJSTATUS_OK) << i;
    }
    journal.release.set_value();
    ASSERT_TRUE(waitFor([] { return journal.invokeCount() == 172; }));
    std::lock_guard<std::mutex> lock(journal.mutex);
    for (uintptr_t i = 1; i <= 171; ++i) {
        EXPECT_EQ(journal.invokes[i], i);
    }
}

class EventQueue : public Worker {
protected:
    void SetUp() override
    {
        Worker::SetUp();
        ASSERT_EQ(QJEVENTQ_Init(consume), QJSTATUS_OK);
    }
    // The length counts the terminator, so "held" is sent as 5 bytes and the consumer can read it
    // as a C string. The fixed 7 is the fid and the 4 is the service, as the checks expect them.
    static QJSTATUS_t send(uint32_t event, const char* text)
    {
        return QJWORKER_GenerateServiceEvent(event, 7, const_cast<char*>(text),
                                             static_cast<uint16_t>(text != nullptr ? strlen(text) + 1 : 0), 4);
    }
};

TEST_F(EventQueue, EventsBehindABlockedConsumerThenOneInternalError)
{
    journal.gateArmed = true;
    ASSERT_EQ(send(1000, "held"), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return journal.atGate.load(); }));
    // The held event has already left for the consumer, so these 159 wait behind it and number 160
    // finds no room.
    for (uint32_t i = 1; i <= 159; ++i) {
        ASSERT_EQ(send(i, std::to_string(i).c_str()), QJSTATUS_OK) << i;
    }
    EXPECT_EQ(send(160, "lost"), QJSTATUS_NO_MEMORY);
    EXPECT_TRUE(logged("Failed to send event 160 to application. Service 4, fid 7. Status 7"));
    journal.release.set_value();
    // The held event, the 159 queued ones and one internal error that the library adds itself in
    // place of the lost event.
    ASSERT_TRUE(waitFor([] { return journal.eventCount() == 161; }));
    std::lock_guard<std::mutex> lock(journal.mutex);
    for (uint32_t i = 1; i <= 159; ++i) {
        EXPECT_EQ(journal.events[i].event, i);
        EXPECT_EQ(journal.events[i].param, std::to_string(i));
        EXPECT_EQ(journal.events[i].service, 4u);
        EXPECT_EQ(journal.events[i].fid, 7u);
    }
    // The error comes last, after everything that was queued before the loss, and carries neither
    // a fid nor a parameter.
    EXPECT_EQ(journal.events[160].event, QUENTA_EVENT_INTERNAL_ERROR);
    EXPECT_EQ(journal.events[160].fid, QUENTA_FID_NONE);
    EXPECT_EQ(journal.events[160].param, "<null>");
}

// Senders on several threads while the lane delivers: a sender's event that meets a lane with
// events waiting queues no job of its own; each still arrives once, in its sender's order.
TEST_F(EventQueue, EventsOfSeveralSendersEachArriveOnceInTheirSendersOrder)
{
    constexpr uint32_t kSenders = 4;
    // 4 * 39 = 156, below the 159 that fit behind a blocked consumer, so no send may fail for want
    // of room.
    constexpr uint32_t kEach = 39; // all of them fit even if the lane stood still
    std::vector<std::thread> senders;
    for (uint32_t s = 0; s < kSenders; ++s) {
        senders.emplace_back([s] {
            for (uint32_t i = 0; i < kEach; ++i) {
                // The number carries its origin: 2038 is event 38 of sender 2, taken apart again
                // below by / 1000 and % 1000.
                EXPECT_EQ(send(s * 1000 + i, std::to_string(s * 1000 + i).c_str()), QJSTATUS_OK);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    ASSERT_TRUE(waitFor([] { return journal.eventCount() == kSenders * kEach; }));
    std::lock_guard<std::mutex> lock(journal.mutex);
    // The number expected next from each sender. Events of different senders may mix freely; a
    // lost, repeated or overtaken one breaks its own sender's count.
    std::vector<uint32_t> next(kSenders, 0);
    for (const auto& e : journal.events) {
        const uint32_t s = e.event / 1000;
        ASSERT_LT(s, kSenders);
        EXPECT_EQ(e.event % 1000, next[s]) << "sender " << s;
        EXPECT_EQ(e.param, std::to_string(e.event));
        // Goes on from the number that came, so one gap is reported once: if 5 is missing, 6 fails
        // against 5 and 7 then matches.
        next[s] = e.event % 1000 + 1;
    }
}

TEST_F(EventQueue, ParametersAreCopiedAndOversizedOnesAreLost)
{
    char text[] = "copied";
    journal.gateArmed = true;
    ASSERT_EQ(send(1, text), QJSTATUS_OK);
    text[0] = 'X';
    ASSERT_TRUE(waitFor([] { return journal.atGate.load(); }));
    // The pointer is valid here; the length of 0 alone makes the consumer receive null.
    EXPECT_EQ(QJWORKER_GenerateEvent(2, 3, text, 0), QJSTATUS_OK) << "length 0: no parameter";
    std::vector<char> big(EVENTQ_TOTAL_SHARED_EVENT_SIZE, 'b');
    big.back() = '\0';
    EXPECT_EQ(QJWORKER_GenerateEvent(3, 3, big.data(), 65000), QJSTATUS_NO_MEMORY);
    journal.release.set_value();
    // Events 1 and 2 and the internal error that stands for the oversized one.
    ASSERT_TRUE(waitFor([] { return journal.eventCount() == 3; }));
    std::lock_guard<std::mutex> lock(journal.mutex);
    EXPECT_EQ(journal.events[0].param, "copied");
    EXPECT_EQ(journal.events[1].param, "<null>");
    EXPECT_EQ(journal.events[2].event, QUENTA_EVENT_INTERNAL_ERROR);
}

TEST_F(EventQueue, SecondInitKeepsTheFirstConsumer)
{
    // The second call reports success but changes nothing; its consumer fails the case if it is
    // ever called.
    EXPECT_EQ(QJEVENTQ_Init([](uint32_t, uint32_t, uint32_t, void*) { ADD_FAILURE() << "second consumer"; }),
              QJSTATUS_OK);
    ASSERT_EQ(send(5, "x"), QJSTATUS_OK);
    EXPECT_TRUE(waitFor([] { return journal.eventCount() == 1; }));
}

// The stop waits for the event being consumed, which cannot finish until the stop itself returns,
// so it gives up after its retries, returns an error and leaves the queue running.
TEST_F(EventQueue, StopFromInsideTheConsumerGivesUpAfterElevenSeconds)
{
    journal.stopFromConsumer = true;
    const uint32_t before = QJOSAL_Time();
    ASSERT_EQ(send(5, "x"), QJSTATUS_OK);
    // The drain waits on the library's clock, a second per retry.
    ASSERT_TRUE(waitFor([] {
        // Each poll moves the manual clock by 100 ms, so the stop's eleven seconds take at least
        // 110 polls and little real time.
        QJCLOCK_Advance(100);
        return journal.stopResult.load() != ~0u;
    }));
    EXPECT_EQ(journal.stopResult.load(), QJSTATUS_ERROR);
    EXPECT_GE(QJOSAL_Time() - before, 11000u) << "eleven waits of a second on the manual clock";
    EXPECT_TRUE(logged("Eventqueue busy during deinit, queue size 0, retry count 11"));
    EXPECT_TRUE(logged("Max waiting time for deinit reached."));
    ASSERT_EQ(send(6, "y"), QJSTATUS_OK) << "the queue is still started";
    // The stop flag was cleared by the first event, so this one is only recorded, and TearDown()
    // can stop the queue from outside the consumer.
    EXPECT_TRUE(waitFor([] { return journal.eventCount() == 2; }));
}

} // namespace
} // namespace quenta::test
