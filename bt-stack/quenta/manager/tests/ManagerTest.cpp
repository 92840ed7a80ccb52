// The library's start and stop through its API against the fake controller on a pty: the
// bring-up, the stack kit's HCI initialisation and the manager's state machine up to ACTIVE, the
// stop, the failures a start can end in, and the local device.

#include <stackkit/kit_control.h>

#include <quenta/qjclock.h>
#include <quenta/qjhwal.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjradio.h>
#include <quenta/qjmgr.h>
#include <quenta/quenta.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/ControllerLine.h"
#include "bt-stack/testing/LogOutcome.h"
#include "bt-stack/testing/ThreadNames.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

struct Event {
    uint32_t event;
    uint32_t service;
    uint32_t fid;
    std::thread::id thread;
    uint32_t status;
    uint32_t result;
    std::string name;
    uint8_t mode;
    bool hasRecord;
    QUENTA_OobData_t oob;
};

// Guards events and logLines; the library's event and log threads record, the case's thread reads.
std::mutex recordMutex;
std::vector<Event> events;
std::vector<std::string> logLines;
std::vector<uint32_t> logLevels; // the level of each of logLines

void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    Event e{event, service, fid, std::this_thread::get_id(), 0, 0, "", 0, param != nullptr, {}};
    if (event == QUENTA_EVENT_FUNCTION_COMPLETE && param != nullptr) {
        e.status = static_cast<const QUENTA_FunctionComplete_t*>(param)->status;
    } else if (event == QUENTA_EVENT_LOCAL_NAME_CHANGED && param != nullptr) {
        const auto* changed = static_cast<const QUENTA_LocalNameChanged_t*>(param);
        e.result = changed->result;
        e.name = changed->name != nullptr ? changed->name : "";
    } else if (event == QUENTA_EVENT_ACCESS_CHANGED && param != nullptr) {
        e.mode = static_cast<const QUENTA_AccessChanged_t*>(param)->mode;
    } else if (event == QUENTA_EVENT_OOB_DATA && param != nullptr) {
        e.oob = *static_cast<const QUENTA_OobData_t*>(param);
    }
    std::lock_guard<std::mutex> lock(recordMutex);
    events.push_back(e);
}

void onLogLine(const char* text, uint32_t length, void*, uint32_t, uint32_t level, uint32_t, const char*, const char*,
               uint32_t)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    logLines.emplace_back(text, strnlen(text, length));
    logLevels.push_back(level);
}

// The level of the first line that holds `part`, or 0 when none does.
uint32_t logLevelOf(const std::string& part)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    for (size_t i = 0; i < logLines.size(); ++i) {
        if (logLines[i].find(part) != std::string::npos) {
            return logLevels[i];
        }
    }
    return 0;
}

std::vector<Event> eventsOf(uint32_t event)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    std::vector<Event> found;
    for (const Event& e : events) {
        if (e.event == event) {
            found.push_back(e);
        }
    }
    return found;
}

LogView logView()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return LogView{logLines};
}

bool logHas(const std::string& part)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    for (const std::string& line : logLines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The last of the library's lines and of the controller's transcript, for a failed case's
// report: a start that hangs shows where it stands.
void printLastLines(const char* title, const std::vector<std::string>& lines, std::size_t count)
{
    std::printf("--- the last %zu of %zu %s ---\n", std::min(count, lines.size()), lines.size(), title);
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        std::printf("%s\n", lines[i].c_str());
    }
}

void forgetEvents()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    events.clear();
    logLines.clear();
    logLevels.clear();
}

std::multiset<std::string> libraryThreads()
{
    std::multiset<std::string> found;
    for (const std::string& name : threadNames()) {
        if (name.rfind("JobQ", 0) == 0 || name == "logTask" || name == "OSALTimer" || name == "readTask" ||
            name == "writeTask") {
            found.insert(name);
        }
    }
    return found;
}


class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        forgetEvents();
        QJCLOCK_UseManual(5000);
        STACKKIT_Reset();
        QUENTAUTILS_SetLogHandler(onLogLine);
        controller_ = std::make_unique<btcontroller::FakeController>();
        attachController(*controller_, dir_.file("quenta.hcd"));
        QUENTA_GetDefaultSettings(&settings_);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            printRecord();
        }
        QUENTA_DeInit();
        EXPECT_TRUE(waitFor([] { return libraryThreads().empty(); }));
        controller_.reset();
        detachController();
        QUENTAUTILS_SetLogHandler(nullptr);
        STACKKIT_Reset();
        QJCLOCK_UseSystem();
    }

    QJSTATUS_t start()
    {
        return runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, nullptr, onEvent); });
    }

    // Less than the start's own time limit, so that a start that does not end fails the case
    // without the time-out's teardown.
    static constexpr uint64_t kStartClockLimitMs = 10000;

    // The start-up event of the start that runs. The start's own waits run on the clock: the
    // kit's start may end before the other managers are up, and the manager then looks again a
    // moment later, so the clock moves on while the library has nothing else to do.
    bool startedUp(QJSTATUS_t status = QJSTATUS_OK)
    {
        return stepClockUntil([&] {
            for (const Event& e : eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE)) {
                if (e.fid == QUENTA_FID_INIT && e.status == status) {
                    return true;
                }
            }
            return false;
        }, kStartClockLimitMs);
    }

    void startToActive()
    {
        ASSERT_EQ(start(), QJSTATUS_OK);
        ASSERT_TRUE(startedUp());
        ASSERT_TRUE(QJMGR_IsStateActive());
    }

    std::vector<Bytes> sent(uint16_t opcode) const { return sentParams(*controller_, opcode); }

    void printRecord() const
    {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            lines = logLines;
        }
        printLastLines("library log lines", lines, 60);
        std::vector<std::string> packets;
        std::istringstream transcript(controller_->transcript());
        for (std::string packet; std::getline(transcript, packet);) {
            packets.push_back(packet);
        }
        printLastLines("controller transcript lines", packets, 20);
    }

    zorv::test::TempDir dir_;
    std::unique_ptr<btcontroller::FakeController> controller_;
    QUENTA_Settings settings_{};
};

TEST_F(Manager, StartsToActiveAndStopsWithItsEventOnTheCallersThread)
{
    startToActive();
    ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).empty(); }));
    const Event name = eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).at(0);
    EXPECT_EQ(name.fid, QUENTA_FID_NONE);
    EXPECT_EQ(name.result, 0u);
    EXPECT_EQ(name.name, "quenta_default");
    const QUENTA_LocalInfo_t* info = QUENTA_ReadLocalInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hciVersion, 9);
    EXPECT_EQ(info->manufacturer, 15);
    EXPECT_EQ(info->address.addr[0], 0x66);
    EXPECT_EQ(info->address.addr[6], 0x20);
    EXPECT_EQ(info->extendedFeaturePages, 1);
    EXPECT_EQ(info->customDataLength, 7);
    const std::multiset<std::string> running = libraryThreads();
    for (const char* thread : {"JobQ1", "JobQ2", "JobQ3", "JobQ4", "JobQ5", "logTask", "OSALTimer", "readTask", "writeTask"}) {
        EXPECT_EQ(running.count(thread), 1u) << thread;
    }

    EXPECT_EQ(QUENTA_Init(&settings_, nullptr, onEvent), QJSTATUS_NO_ACTION) << "already started";
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_OK);
    const std::vector<Event> completes = eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE);
    ASSERT_EQ(completes.size(), 2u) << "the stop's event came before QUENTA_DeInit returned";
    EXPECT_EQ(completes[1].fid, QUENTA_FID_DEINIT);
    EXPECT_EQ(completes[1].status, QJSTATUS_OK);
    EXPECT_EQ(completes[1].thread, std::this_thread::get_id());
    EXPECT_TRUE(waitFor([] { return libraryThreads().empty(); }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION);
}

// The kit's start asks the library's option interface, which parses nothing.
TEST_F(Manager, TheKitAsksTheOptionInterfaceAtItsStart)
{
    startToActive();
    EXPECT_EQ(STACKKIT_CallCount("options not parsed"), 1u);
    EXPECT_EQ(STACKKIT_CallCount("options parsed"), 0u);
}

// The optional buffers a start and a stop give back are no fault: no warning of a free of NULL.
TEST_F(Manager, AStartAndAStopWarnOfNoFreeOfNull)
{
    startToActive();
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 1; }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_OK);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Free of NULL pointer")));
}

TEST_F(Manager, TheSettingsAreCopiedWithTheirDefaultsAndApplied)
{
    struct Case {
        uint32_t cod;
        uint32_t ioCap;
        uint16_t lst;
        Bytes codOnWire;
        uint32_t ioCapApplied;
        uint16_t lstKept;
    };
    const Case cases[] = {
        {0x80000000, 7, 100, {0x08, 0x04, 0x24}, 3, 400},
        {0x5A020C, 2, 0, {0x0C, 0x02, 0x5A}, 2, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cod);
        forgetEvents();
        settings_.cod = c.cod;
        settings_.ioCap = c.ioCap;
        settings_.timeout.LST = c.lst;
        settings_.timeout.failed = 0;
        startToActive();
        EXPECT_EQ(sent(0x0C24).back(), c.codOnWire);
        EXPECT_EQ(STACKKIT_IoCapabilities(), c.ioCapApplied);
        const QUENTA_Settings* copy = nullptr;
        ASSERT_EQ(QJMGR_GetQuentaSettings(&copy), QJSTATUS_OK);
        EXPECT_EQ(copy->timeout.LST, c.lstKept);
        EXPECT_EQ(copy->timeout.failed, 30000u);
        EXPECT_NE(copy->localName, settings_.localName) << "a private copy";
        if (c.lst == 100) {
            EXPECT_TRUE(waitFor([] { return logHas("Link supervision is under the minimum of 0x0190"); }));
        }
        ASSERT_EQ(QUENTA_DeInit(), QJSTATUS_OK);
    }
}

TEST_F(Manager, StartsAndStopsThatAreRefused)
{
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QUENTA_Init(nullptr, nullptr, onEvent), QJSTATUS_INVALID_PARAMETER);
    settings_.mdHandling = TRUE;
    EXPECT_EQ(QUENTA_Init(&settings_, nullptr, onEvent), QJSTATUS_INVALID_PARAMETER);
    EXPECT_TRUE(libraryThreads().empty());
    settings_.mdHandling = FALSE;

    // The manager's own version read gets no answer: the start stays short of ACTIVE.
    btcontroller::Fault silent;
    silent.answer = btcontroller::Answer::Ignore;
    silent.skip = 1;
    controller_->setFault(0x1001, silent);
    ASSERT_EQ(start(), QJSTATUS_OK);
    ASSERT_TRUE(controller_->waitForCommand(0x1001, zorv::test::kEventLimit, 2));
    EXPECT_EQ(QUENTA_SetLocalName("early"), QJSTATUS_ERROR);
    EXPECT_TRUE(waitFor([] { return logHas("Function called when not QJMGR is active, return QJSTATUS_ERROR"); }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NOT_ALLOWED);
    EXPECT_TRUE(waitFor(
        [] { return logHas("DeInit is only allowed if qjmgr is in active state. Current state: QJMGR_STATE_INIT_LOCALINFO"); }));

    // The unanswered command fails the transport: the library reports the stack failure and can
    // be stopped, the controller being gone. The clock moves on only once the command's wait has
    // been set up: moved before, its timer was armed past the new time and never fired.
    ASSERT_TRUE(advanceClock(10000));
    ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_STACK_FAILURE).at(0).fid, QUENTA_FID_NONE);
    ASSERT_TRUE(waitFor([] { return logHas("DEINIT in incorrect state!"); }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_OK);
    EXPECT_TRUE(waitFor([] { return libraryThreads().empty(); }));
}

TEST_F(Manager, AStartThatTimesOutIsTakenDownAndTheNextStartWorks)
{
    // The kit's own reset, the third of the start, gets no answer: the transport's watchdog fails
    // it after 10 s, and the start reports that then, long before its own 50 s.
    controller_->ignoreResets(1, 2);
    ASSERT_EQ(start(), QJSTATUS_OK);
    ASSERT_TRUE(controller_->waitForCommand(0x0C03, zorv::test::kEventLimit, 3));
    const uint32_t sent = QJOSAL_Time();
    ASSERT_TRUE(stepClockUntil([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }, 12000));
    EXPECT_LE(QJOSAL_Time() - sent, 10500u) << "the watchdog's 10 s";
    EXPECT_TRUE(waitFor([] { return logHas("Transport failure during initialization"); }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_STACK_FAILURE).at(0).fid, QUENTA_FID_INIT);
    EXPECT_TRUE(eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE).empty());
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION) << "the failed start stopped the library itself";
    EXPECT_TRUE(waitFor([] { return libraryThreads().empty(); }));

    forgetEvents();
    startToActive();
}

TEST_F(Manager, ALineThatHangsUpDuringTheStartFailsItAtOnce)
{
    controller_->ignoreResets(1, 2);
    ASSERT_EQ(start(), QJSTATUS_OK);
    ASSERT_TRUE(controller_->waitForCommand(0x0C03, zorv::test::kEventLimit, 3));
    controller_->hangUp();
    ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_STACK_FAILURE).at(0).fid, QUENTA_FID_INIT);
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION) << "the failed start stopped the library itself";
    EXPECT_TRUE(waitFor([] { return libraryThreads().empty(); }));
}

// A failed start is taken down on a thread of its own; the stop asked for after it returns only
// once that thread has ended, so that the application may unload the library right after it. The
// transport may fail while the start's own call still sets the library up (the kit's first
// commands go out from within it): the take-down waits for that call to return.
TEST_F(Manager, AStopAfterAFailedStartReturnsOnceTheTakeDownThreadHasEnded)
{
    for (const bool whileStarting : {false, true}) {
        SCOPED_TRACE(whileStarting ? "the kit's reset answered with an unknown packet indicator"
                                   : "the line hung up after the kit's reset");
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(run);
            forgetEvents();
            controller_ = std::make_unique<btcontroller::FakeController>();
            attachController(*controller_, dir_.file("quenta.hcd"));
            if (whileStarting) {
                // The bring-up's two resets are answered; the kit's, its first command, is not.
                btcontroller::Fault badIndicator;
                badIndicator.answer = btcontroller::Answer::BadIndicator;
                badIndicator.skip = 2;
                badIndicator.times = 1;
                controller_->setFault(0x0C03, badIndicator);
            } else {
                controller_->ignoreResets(1, 2);
            }
            ASSERT_EQ(start(), QJSTATUS_OK);
            if (!whileStarting) {
                ASSERT_TRUE(controller_->waitForCommand(0x0C03, zorv::test::kEventLimit, 3));
                controller_->hangUp();
            }
            ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }));
            ASSERT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION);
            EXPECT_EQ(libraryThreads(), std::multiset<std::string>{}) << "a thread of the library outlived the stop";
        }
    }
}

TEST_F(Manager, AShortVersionAnswerFailsTheStartWithoutAnAssertion)
{
    btcontroller::Fault shortAnswer;
    shortAnswer.answer = btcontroller::Answer::ShortEvent;
    shortAnswer.skip = 1;
    shortAnswer.times = 1;
    controller_->setFault(0x1001, shortAnswer);
    ASSERT_EQ(start(), QJSTATUS_OK);
    // At the default abort level an assertion would have ended this process.
    ASSERT_TRUE(startedUp(QJSTATUS_ERROR));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NO_ACTION);

    forgetEvents();
    startToActive();
}

std::atomic<int> extendedLines{0};

void onExtendedLogLine(const char*, uint32_t, void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint32_t)
{
    ++extendedLines;
}

// A start that fails at once still leaves the line that names why: the log's end writes what
// was queued before it.
TEST_F(Manager, AStartThatFailsAtOnceLogsItsCause)
{
    struct Case {
        const char* patch;  // the patch file's contents; nullptr: no file
        const char* device; // nullptr: the controller's pty
        const char* line;
    };
    const std::string missing = dir_.file("no-such-device");
    for (const Case& c : {Case{nullptr, nullptr, "No patch file found"}, Case{"\x01", nullptr, "Bad patch file."},
                          Case{"\x4c\xfc\x02\x00\x01", missing.c_str(), "Failed to open"},
                          Case{"\x4c\xfc\x02\x00\x01", "", "Can't open UART-Transport"}}) {
        SCOPED_TRACE(c.line);
        forgetEvents();
        const std::string patch = dir_.file("case.hcd");
        std::remove(patch.c_str());
        if (c.patch != nullptr) {
            std::ofstream(patch, std::ios::binary) << c.patch;
        }
        setenv("QUENTA_PATCH_FILE", patch.c_str(), 1);
        setenv("QUENTA_UART_DEVICE", c.device != nullptr ? c.device : controller_->devicePath().c_str(), 1);
        if (start() == QJSTATUS_OK) {
            ASSERT_TRUE(startedUp(QJSTATUS_ERROR));
        }
        ASSERT_TRUE(waitFor([] { return libraryThreads().empty(); }));
        EXPECT_THAT(logView(), zorv::test::Logged(c.line));
    }
}

TEST_F(Manager, LinesGoToOneLogHandlerAtATime)
{
    startToActive();
    QUENTAUTILS_SetExtLogHandler(onExtendedLogLine);
    forgetEvents();
    extendedLines = 0;
    EXPECT_EQ(QUENTA_SetLocalName("ext"), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return extendedLines.load() > 0; }));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged(">> QUENTA_SetLocalName( localName = ext )"))) << "the handler set before is not called";
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 1; }));

    QUENTAUTILS_SetLogHandler(onLogLine);
    const int before = extendedLines.load();
    EXPECT_EQ(QUENTA_SetLocalName("plain"), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return logHas(">> QUENTA_SetLocalName( localName = plain )"); }));
    EXPECT_EQ(extendedLines.load(), before);
}

TEST_F(Manager, TheHciStartingAgainWhileActiveIsAStackFailure)
{
    startToActive();
    STACKKIT_ReportEvent(BTEVENT_HCI_INITIALIZED, 0);
    ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_STACK_FAILURE).at(0).fid, QUENTA_FID_NONE);
    EXPECT_TRUE(waitFor([] { return logHas("Unexpected BTEVENT_HCI_INITIALIZED, current state: QJMGR_STATE_ACTIVE"); }));
}

TEST_F(Manager, LocalNameChangesOneAtATime)
{
    startToActive();
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 1; }));
    const std::string longName(300, 'n');
    controller_->holdAnswers(0x0C13);
    ASSERT_EQ(QUENTA_SetLocalName(longName.c_str()), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_SetLocalName("second"), QJSTATUS_BUSY);
    ASSERT_TRUE(controller_->waitForCommand(0x0C13, zorv::test::kEventLimit, 2));
    EXPECT_EQ(QUENTA_SetLocalName("second"), QJSTATUS_BUSY) << "until the controller has the name";
    controller_->releaseAnswers();
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 2; }));
    const Event changed = eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).at(1);
    EXPECT_EQ(changed.fid, QUENTA_FID_SET_LOCAL_NAME);
    EXPECT_EQ(changed.name, std::string(248, 'n'));
    EXPECT_EQ(sent(0x0C13).back(), Bytes(248, 'n'));

    EXPECT_EQ(QUENTA_SetLocalName(""), QJSTATUS_OK);
    // The empty name is dropped on the worker, with no event; then nothing is pending any more.
    ASSERT_TRUE(waitFor([] { return QUENTA_SetLocalName("after") == QJSTATUS_OK; }));
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 3; }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).at(2).name, "after");
}

TEST_F(Manager, AccessibilityRequestsAreAppliedInOrder)
{
    startToActive();
    for (uint8_t mode : {uint8_t{3}, uint8_t{2}, uint8_t{0}}) {
        ASSERT_EQ(QUENTA_DiscoverableConnectable(1, mode, nullptr), QJSTATUS_OK);
    }
    // Each next request waits 30 ms on the library's clock.
    ASSERT_TRUE(waitFor([] {
        QJCLOCK_Advance(30);
        return eventsOf(QUENTA_EVENT_ACCESS_CHANGED).size() == 3;
    }));
    const std::vector<Event> changed = eventsOf(QUENTA_EVENT_ACCESS_CHANGED);
    EXPECT_EQ(changed[0].mode, 3);
    EXPECT_EQ(changed[1].mode, 2);
    EXPECT_EQ(changed[2].mode, 0);
    EXPECT_EQ(sent(0x0C1A), (std::vector<Bytes>{{0x03}, {0x02}, {0x00}}));

    // A name given with the request is set first; while it is pending the request is refused.
    controller_->holdAnswers(0x0C13);
    ASSERT_EQ(QUENTA_DiscoverableConnectable(1, 3, "visible"), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_DiscoverableConnectable(1, 3, "again"), QJSTATUS_BUSY);
    controller_->releaseAnswers();
    ASSERT_TRUE(waitFor([] {
        for (const Event& e : eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED)) {
            if (e.fid == QUENTA_FID_DISCOVERABLE_CONNECTABLE && e.name == "visible") {
                return true;
            }
        }
        return false;
    }));
}

Bytes sixteen(uint8_t first)
{
    Bytes out;
    for (uint8_t i = 0; i < 16; ++i) {
        out.push_back(static_cast<uint8_t>(first + i));
    }
    return out;
}

TEST_F(Manager, SecurityOptionsAndOutOfBandData)
{
    const Boolean on = TRUE;
    EXPECT_EQ(QJMGR_Security(2, &on), QJSTATUS_NOT_ALLOWED) << "before ACTIVE";
    startToActive();
    EXPECT_EQ(QJMGR_Security(2, &on), QJSTATUS_OK);
    EXPECT_TRUE(STACKKIT_SecureConnRequired());
    EXPECT_EQ(QJMGR_Security(4, &on), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJMGR_Security(0, nullptr), QJSTATUS_INVALID_PARAMETER);

    // The controller's values, P-192 and P-256 with secure connections.
    ASSERT_EQ(QJMGR_RequestOOBData(), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_OOB_DATA).size() == 1; }));
    Event read = eventsOf(QUENTA_EVENT_OOB_DATA).at(0);
    EXPECT_EQ(read.fid, QUENTA_FID_REQUEST_OOB_DATA);
    ASSERT_TRUE(read.hasRecord);
    EXPECT_TRUE(read.oob.p192Present);
    EXPECT_TRUE(read.oob.p256Present);
    EXPECT_EQ(Bytes(read.oob.hashC192, read.oob.hashC192 + 16), sixteen(0x10));
    EXPECT_EQ(Bytes(read.oob.randR256, read.oob.randR256 + 16), sixteen(0x40));

    // A controller that refuses the read: the event comes without a record.
    btcontroller::Fault refused;
    refused.answer = btcontroller::Answer::Error;
    refused.status = 0x0C;
    refused.times = 1;
    controller_->setFault(0x0C7D, refused);
    ASSERT_EQ(QJMGR_RequestOOBData(), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_OOB_DATA).size() == 2; }));
    EXPECT_FALSE(eventsOf(QUENTA_EVENT_OOB_DATA).at(1).hasRecord);

    // Without secure connections: the P-192 read, and P-256 values are refused.
    STACKKIT_SetSecurity(0, 16);
    EXPECT_EQ(QJMGR_Security(2, &on), QJSTATUS_NOT_SUPPORTED);
    ASSERT_EQ(QJMGR_RequestOOBData(), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_OOB_DATA).size() == 3; }));
    read = eventsOf(QUENTA_EVENT_OOB_DATA).at(2);
    EXPECT_TRUE(read.oob.p192Present);
    EXPECT_FALSE(read.oob.p256Present);
    EXPECT_EQ(sent(0x0C57).size(), 1u);

    const bdAddr remote{{1, 2, 3, 4, 5, 6, 0x20}};
    QUENTA_OobData_t values{};
    EXPECT_EQ(QJMGR_SubmitOOBData(&remote, &values, 0), QJSTATUS_INVALID_PARAMETER);
    EXPECT_TRUE(waitFor([] { return logHas("P-192 OOB data and P-256 OOB data are not available."); }));
    values.p256Present = TRUE;
    EXPECT_EQ(QJMGR_SubmitOOBData(&remote, &values, 0), QJSTATUS_NOT_SUPPORTED);
    values.p256Present = FALSE;
    values.p192Present = TRUE;
    values.hashC192[0] = 0xAB;
    EXPECT_EQ(QJMGR_SubmitOOBData(&remote, &values, 0), QJSTATUS_OK);
    BOOL extended = TRUE;
    OobData given{};
    ASSERT_TRUE(STACKKIT_OobReceived(&extended, &given));
    EXPECT_FALSE(extended);
    EXPECT_EQ(given.hashC192[0], 0xAB);
    STACKKIT_SetSecurity(1, 16);
    values.p256Present = TRUE;
    values.randR256[15] = 0xCD;
    EXPECT_EQ(QJMGR_SubmitOOBData(&remote, &values, 0), QJSTATUS_OK);
    ASSERT_TRUE(STACKKIT_OobReceived(&extended, &given));
    EXPECT_TRUE(extended);
    EXPECT_EQ(given.randR256[15], 0xCD);

    // An HCI command of the application's own goes to the controller.
    const uint8_t page[1] = {0};
    EXPECT_EQ(QJMGR_Send_HCIcommand_for_EXT(0x1004, 0x0E, 1, page), BT_STATUS_PENDING);
    ASSERT_TRUE(waitFor([&] { return sent(0x1004).size() == 2; }));
}

TEST_F(Manager, TheDeviceIdRecordIsPublishedOnlyWithAVendor)
{
    startToActive();
    EXPECT_FALSE(STACKKIT_DidRecord(nullptr)) << "vendor id 0xFFFF";
    ASSERT_EQ(QUENTA_DeInit(), QJSTATUS_OK);
    forgetEvents();

    settings_.vendorId = 0x1D6B;
    settings_.vendorIdSource = 2;
    settings_.description = "head unit";
    startToActive();
    DidRecord record{};
    ASSERT_TRUE(STACKKIT_DidRecord(&record));
    EXPECT_EQ(record.vendorId, 0x1D6B);
    EXPECT_EQ(record.vendorIdSource, 2);
    EXPECT_EQ(record.productId, 0x1234);
    EXPECT_EQ(record.version, 0x0350);
    EXPECT_EQ(record.languageBase, 0x656E);
    EXPECT_EQ(record.characterEncoding, 106);
    EXPECT_EQ(record.serviceDescriptionLen, 10);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.serviceDescription), "head unit");
    EXPECT_EQ(record.documentationUrlLen, 1) << "an empty text is its terminating zero";
}

} // namespace
} // namespace quenta::test

namespace quenta::test {
namespace {

struct CodecCompletion {
    uint32_t status;
    void* userParams;
};
std::vector<CodecCompletion> codecCompletions;

void onCodecChanged(uint32_t status, void* userParams)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    codecCompletions.push_back(CodecCompletion{status, userParams});
}

size_t codecCompletionCount()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return codecCompletions.size();
}

CodecCompletion lastCodecCompletion()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return codecCompletions.back();
}

TEST_F(Manager, ScoRoutingTheCodecSwitchAndTheA2dpHintReachTheController)
{
    startToActive();
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        codecCompletions.clear();
    }
    pcmSettings pcm{};
    pcm.pcmConfig[QJHWAL_PCM_TIME_SLOT_FLAG] = 1;
    pcm.scoTimeSlot = 2;
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    const QUENTA_ServiceId second{1, QUENTA_SERVICE_CALL};
    ASSERT_EQ(QJHWAL_InitScoCodecHandler(call, &pcm), 0u);
    EXPECT_EQ(sent(0xFC1C), (std::vector<Bytes>{{0x00, 0x02, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(sent(0xFC1E), (std::vector<Bytes>{{0x00, 0x00, 0x03, 0x00, 0x00}}));
    EXPECT_EQ(sent(0xFC6D), (std::vector<Bytes>{{0x01, 0x00, 0x00, 0x02}}));
    const size_t commands = controller_->commands().size();
    ASSERT_EQ(QJHWAL_InitScoCodecHandler(second, &pcm), 0u);
    EXPECT_EQ(controller_->commands().size(), commands) << "the controller is programmed once";
    QJHWAL_BeforeScoAudioAccepted(call);
    ASSERT_TRUE(waitFor([&] { return sent(0xFC22) == std::vector<Bytes>{{0x02}}; }));

    int tag = 0;
    ASSERT_EQ(QJHWAL_ScoCodecChanged(2, 0, onCodecChanged, &tag), 0u);
    EXPECT_EQ(QJHWAL_ScoCodecChanged(1, 0, onCodecChanged, nullptr), 1u) << "one change at a time";
    ASSERT_TRUE(waitFor([] { return codecCompletionCount() == 1; }));
    EXPECT_EQ(lastCodecCompletion().status, 0u);
    EXPECT_EQ(lastCodecCompletion().userParams, &tag);
    EXPECT_EQ(sent(0xFC7E), (std::vector<Bytes>{{0x01, 0x02, 0x00}}));
    EXPECT_EQ(sent(0xFC6D).back(), (Bytes{0x01, 0x00, 0x01, 0x02}));
    EXPECT_EQ(sent(0xFC1C).back(), (Bytes{0x00, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(STACKKIT_AudioVoiceSettings(), 0x0063);

    ASSERT_EQ(QJHWAL_ScoCodecChanged(1, 0, onCodecChanged, nullptr), 0u);
    ASSERT_TRUE(waitFor([] { return codecCompletionCount() == 2; }));
    EXPECT_EQ(lastCodecCompletion().status, 0u);
    EXPECT_EQ(sent(0xFC7E).back(), (Bytes{0x00, 0x02, 0x00}));
    EXPECT_EQ(sent(0xFC6D).back(), (Bytes{0x01, 0x00, 0x00, 0x02}));
    EXPECT_EQ(STACKKIT_AudioVoiceSettings(), 0x0060);

    // A switch whose command the controller refuses ends, with a non-zero status.
    btcontroller::Fault refused;
    refused.answer = btcontroller::Answer::CommandStatus;
    refused.status = 0x0C;
    refused.times = 1;
    controller_->setFault(0xFC7E, refused);
    ASSERT_EQ(QJHWAL_ScoCodecChanged(2, 0, onCodecChanged, nullptr), 0u);
    ASSERT_TRUE(waitFor([] { return codecCompletionCount() == 3; }));
    EXPECT_NE(lastCodecCompletion().status, 0u);

    sbcConfig sbc{};
    sbc.hint = 0;
    QJHWAL_A2dpOpened(&sbc);
    QJHWAL_A2dpAudioConnected(0x0040);
    ASSERT_TRUE(waitFor([&] { return sent(0xFD1A) == std::vector<Bytes>{{0x40, 0x00, 0x01, 0x01}}; }));

    QJHWAL_DeinitScoCodecHandler(call);
    ASSERT_EQ(QJHWAL_ScoCodecChanged(1, 0, onCodecChanged, nullptr), 0u) << "the other service keeps the switch";
    ASSERT_TRUE(waitFor([] { return codecCompletionCount() == 4; }));
    EXPECT_EQ(lastCodecCompletion().status, 0u);
    QJHWAL_DeinitScoCodecHandler(second);
    // Without a SCO service there is nothing to switch: the request ends at once.
    EXPECT_EQ(QJHWAL_ScoCodecChanged(2, 0, onCodecChanged, nullptr), 0u);
    EXPECT_EQ(codecCompletionCount(), 5u);
    EXPECT_NE(lastCodecCompletion().status, 0u);

    // A PCM command answered with Command Status fails the registration, which is tried anew next time.
    controller_->setFault(0xFC1C, refused);
    EXPECT_EQ(QJHWAL_InitScoCodecHandler(call, &pcm), 1u);
    EXPECT_TRUE(waitFor([] { return logHas("Failed to set SCO PCM initialization in Broadcom Bluetooth device."); }));
    EXPECT_EQ(QJHWAL_InitScoCodecHandler(call, &pcm), 0u);
    QJHWAL_DeinitScoCodecHandler(call);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
}

} // namespace
} // namespace quenta::test

namespace quenta::test {
namespace {

// The commands of the local device that the manager waits on, each answered short or failed: the
// operation ends failed with its event and a log line, and the next request of it is accepted
// and completes.
struct ShortAnswerCase {
    const char* name;
    uint16_t opcode;
    btcontroller::Answer answer;
    // Asks for the operation; answers what the API answered.
    QJSTATUS_t (*request)();
    uint32_t event;
    // Whether the n-th (from 0) event of the operation tells a failure.
    bool (*failed)(const Event&);
    const char* line;
};

QJSTATUS_t requestName()
{
    return QUENTA_SetLocalName("renamed");
}

QJSTATUS_t requestVisible()
{
    return QUENTA_DiscoverableConnectable(1, 3, nullptr);
}

QJSTATUS_t requestOob()
{
    return QJMGR_RequestOOBData();
}

bool nameFailed(const Event& e)
{
    return e.result == 1 && e.name != "renamed";
}

bool accessFailed(const Event& e)
{
    return e.mode != 3;
}

bool oobFailed(const Event& e)
{
    return !e.hasRecord;
}

class ShortAnswers : public Manager, public ::testing::WithParamInterface<ShortAnswerCase> {};

TEST_P(ShortAnswers, FailTheirOperationWithItsEventAndTheNextRequestIsAccepted)
{
    const ShortAnswerCase& c = GetParam();
    startToActive();
    ASSERT_TRUE(waitFor([] { return eventsOf(QUENTA_EVENT_LOCAL_NAME_CHANGED).size() == 1; }));
    forgetEvents();
    btcontroller::Fault fault;
    fault.answer = c.answer;
    fault.status = 0x0C;
    fault.times = 1;
    controller_->setFault(c.opcode, fault);
    ASSERT_EQ(c.request(), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return eventsOf(c.event).size() == 1; }));
    EXPECT_TRUE(c.failed(eventsOf(c.event).at(0)));
    EXPECT_TRUE(waitFor([&] { return logHas(c.line); }));

    // The operation is over: the next one is accepted and goes through.
    ASSERT_TRUE(waitFor([&] { return c.request() == QJSTATUS_OK; }));
    ASSERT_TRUE(stepClockUntil([&] { return eventsOf(c.event).size() == 2; }, 1000));
    EXPECT_FALSE(c.failed(eventsOf(c.event).at(1)));
}

// A length the controller lies about once ACTIVE (one that wraps 16 bits with the header, and one
// past the 1021 bytes the controller announced) fails the transport: a log line and a stack
// failure, no copy.
TEST_F(Manager, AnAclLengthPastItsLimitOnceActiveIsAStackFailure)
{
    for (const Bytes& header : {Bytes{0x02, 0x01, 0x20, 0xFC, 0xFF}, Bytes{0x02, 0x01, 0x20, 0x00, 0x10}}) {
        startToActive();
        forgetEvents();
        Bytes bytes = header;
        bytes.insert(bytes.end(), 8, 0x00);
        controller_->send(bytes);
        ASSERT_TRUE(waitFor([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }));
        EXPECT_TRUE(waitFor([] { return logHas("IND_ACL_DATA, length") && logHas("past the limit of 1021 bytes"); }));
        EXPECT_TRUE(waitFor([] { return logHas("BTEVENT_HCI_FATAL_ERROR, error code: transport error"); }));
        QUENTA_DeInit();
        ASSERT_TRUE(waitFor([] { return libraryThreads().empty(); }));
        forgetEvents();
    }
}

// Random H4 traffic from the controller once ACTIVE: packets of every indicator and unknown ones,
// random headers, lengths that lie both ways. The library stays alive through each run; a run that
// broke the transport reported it with its log line and a stack failure, and every stop ends.
TEST_F(Manager, RandomControllerBytesLeaveTheLibraryAliveAndReportingItsErrors)
{
    std::mt19937 random(78);
    size_t failures = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        startToActive();
        forgetEvents();
        Bytes bytes;
        while (bytes.size() < 3000) {
            const uint8_t indicators[] = {0x01, 0x02, 0x03, 0x04, 0x04, 0x04, static_cast<uint8_t>(random())};
            const uint8_t indicator = indicators[random() % sizeof indicators];
            bytes.push_back(indicator);
            const size_t header = indicator == 0x02 ? 4 : indicator == 0x04 ? 2 : 3;
            size_t told = 0;
            for (size_t i = 0; i < header; ++i) {
                bytes.push_back(static_cast<uint8_t>(random()));
            }
            if (indicator == 0x04) {
                told = bytes.back();
            } else if (indicator == 0x02) {
                // Mostly plausible lengths, some past any limit.
                told = random() % 4 == 0 ? 0xFFFF - random() % 4 : random() % 1100;
                bytes[bytes.size() - 2] = static_cast<uint8_t>(told);
                bytes[bytes.size() - 1] = static_cast<uint8_t>(told >> 8);
            } else {
                told = bytes.back();
            }
            // The payload sent is the told length, or a lie of a few bytes either way.
            const long lie = random() % 3 == 0 ? static_cast<long>(random() % 9) - 4 : 0;
            const size_t payload = static_cast<size_t>(std::max<long>(0, static_cast<long>(std::min<size_t>(told, 1100)) + lie));
            for (size_t i = 0; i < payload; ++i) {
                bytes.push_back(static_cast<uint8_t>(random()));
            }
        }
        controller_->send(bytes);
        // The library takes the bytes in; a broken transport tells it.
        stepClockUntil([] { return !eventsOf(QUENTA_EVENT_STACK_FAILURE).empty(); }, 2000);
        if (!eventsOf(QUENTA_EVENT_STACK_FAILURE).empty()) {
            ++failures;
            EXPECT_TRUE(waitFor([] { return logHas("when error") && logHas("BTEVENT_HCI_FATAL_ERROR"); }));
        }
        runAgainst<QJSTATUS_t>(*controller_, [] { return QUENTA_DeInit(); });
        ASSERT_TRUE(waitFor([] { return libraryThreads().empty(); }));
    }
    EXPECT_GT(failures, 0u) << "random traffic breaks the transport at times";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortAnswers,
    ::testing::Values(
        ShortAnswerCase{"NameAnsweredWithTheCommandCountOnly", 0x0C13, btcontroller::Answer::Bare, requestName,
                        QUENTA_EVENT_LOCAL_NAME_CHANGED, nameFailed, "Local name change failed, HCI status 0x1F"},
        ShortAnswerCase{"NameAnsweredWithoutStatus", 0x0C13, btcontroller::Answer::ShortEvent, requestName,
                        QUENTA_EVENT_LOCAL_NAME_CHANGED, nameFailed, "Local name change failed"},
        ShortAnswerCase{"NameRefused", 0x0C13, btcontroller::Answer::Error, requestName,
                        QUENTA_EVENT_LOCAL_NAME_CHANGED, nameFailed, "Local name change failed, HCI status 0x0C"},
        ShortAnswerCase{"NameAnsweredWithCommandStatusOnly", 0x0C13, btcontroller::Answer::CommandStatus, requestName,
                        QUENTA_EVENT_LOCAL_NAME_CHANGED, nameFailed, "Local name change failed"},
        ShortAnswerCase{"ScanEnableAnsweredWithTheCommandCountOnly", 0x0C1A, btcontroller::Answer::Bare,
                        requestVisible, QUENTA_EVENT_ACCESS_CHANGED, accessFailed, "Access change failed"},
        ShortAnswerCase{"ScanEnableRefused", 0x0C1A, btcontroller::Answer::Error, requestVisible,
                        QUENTA_EVENT_ACCESS_CHANGED, accessFailed, "Access change failed, HCI status 0x0C"},
        ShortAnswerCase{"OobDataAnsweredWithTheCommandCountOnly", 0x0C7D, btcontroller::Answer::Bare, requestOob,
                        QUENTA_EVENT_OOB_DATA, oobFailed, "Reading the local out-of-band data failed"},
        ShortAnswerCase{"OobDataCutShort", 0x0C7D, btcontroller::Answer::Truncated, requestOob,
                        QUENTA_EVENT_OOB_DATA, oobFailed, "Reading the local out-of-band data failed"}),
    [](const ::testing::TestParamInfo<ShortAnswerCase>& info) { return std::string(info.param.name); });

// The requests of the radio's codec switch, each by its own completion.
std::vector<std::pair<char, uint32_t>> radioCompletions;

void completeA(uint32_t status)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    radioCompletions.emplace_back('A', status);
}

void completeB(uint32_t status)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    radioCompletions.emplace_back('B', status);
}

std::vector<std::pair<char, uint32_t>> radioCompleted()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return radioCompletions;
}

// A request for the other codec while a switch runs (its first command held at the controller)
// turns the switch round once that command has ended: the controller gets the other codec's
// commands, the request that was replaced ends with 1 and the reversing one with 0, and links
// are set up for the codec that the controller runs. Both ways.
TEST_F(Manager, ARequestWhileTheCodecSwitchRunsTurnsItRound)
{
    startToActive();
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        radioCompletions.clear();
    }
    pcmSettings pcm{};
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    ASSERT_EQ(QJHWAL_InitScoCodecHandler(call, &pcm), 0u);
    struct Way {
        const char* name;
        uint8_t first;
        uint8_t reversed;
        Bytes enable;     // the reversal's Enable WBS
        Bytes i2s;        // its I2S interface parameters
        U16 voice;        // the voice setting of its links
    };
    const Way ways[] = {
        {"to wideband, turned back to narrowband", 2, 1, {0x00, 0x02, 0x00}, {0x01, 0x00, 0x00, 0x02}, 0x0060},
        {"to narrowband, turned back to wideband", 1, 2, {0x01, 0x02, 0x00}, {0x01, 0x00, 0x01, 0x02}, 0x0063},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // The codec the switch starts from (at once when the controller runs it already).
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            radioCompletions.clear();
            logLines.clear();
            logLevels.clear();
        }
        QJRADIO_ScoCodecChanged(w.reversed, 0, completeA);
        ASSERT_TRUE(waitFor([] { return radioCompleted().size() == 1; }));
        if (w.reversed == 1) {
            // The controller runs CVSD from its start: the usual first change of a call's
            // narrowband link, complete at once and no warning.
            EXPECT_EQ(radioCompleted(), (std::vector<std::pair<char, uint32_t>>{{'A', 0u}}));
            EXPECT_EQ(logLevelOf("wbs_sco_codec_changed_job called when wbs_state is 0"), QJLOG_LEVEL_DEBUG);
        }
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            radioCompletions.clear();
        }
        const size_t enables = sent(0xFC7E).size();
        controller_->holdAnswers(0xFC7E);
        QJRADIO_ScoCodecChanged(w.first, 0, completeA);
        ASSERT_TRUE(waitFor([&] { return sent(0xFC7E).size() == enables + 1; }));
        QJRADIO_ScoCodecChanged(w.reversed, 0, completeB);
        controller_->releaseAnswers();
        ASSERT_TRUE(waitFor([] { return radioCompleted().size() == 2; }));
        EXPECT_EQ(radioCompleted(), (std::vector<std::pair<char, uint32_t>>{{'A', 1u}, {'B', 0u}}));
        ASSERT_EQ(sent(0xFC7E).size(), enables + 2);
        EXPECT_EQ(sent(0xFC7E).back(), w.enable);
        EXPECT_EQ(sent(0xFC6D).back(), w.i2s);
        EXPECT_EQ(STACKKIT_AudioVoiceSettings(), w.voice);
    }
    QJHWAL_DeinitScoCodecHandler(call);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
}

} // namespace
} // namespace quenta::test
