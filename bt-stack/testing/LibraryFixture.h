#pragma once

// What the tests that run the library once per test program share: its start against the fake
// controller on the manual clock and its stop, and the log lines and the application's events it
// reported.

#include <stackkit/kit_control.h>

#include <quenta/qjclock.h>
#include <quenta/qjlog.h>
#include <quenta/qjmgr.h>
#include <quenta/quenta.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/ControllerLine.h"
#include "bt-stack/testing/KitLines.h"
#include "bt-stack/testing/LogOutcome.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::test {

using zorv::test::waitFor;

// The library of a test program, `Library` (which derives from this and is its one instance,
// Library::get()), recording the application's events as `Event`s. The events and the log are
// taken from the library's threads; `mutex_` guards them and whatever else the derived library
// records with them.
template <typename Library, typename Event>
class LibraryFixture {
public:
    btcontroller::FakeController& controller() { return *controller_; }

    // The parameters of the commands with `opcode` that reached the controller, oldest first.
    std::vector<Bytes> sent(uint16_t opcode) const { return sentParams(*controller_, opcode); }

    static void onLogLine(const char* text, uint32_t length, void*, uint32_t, uint32_t level, uint32_t, const char*,
                          const char*, uint32_t)
    {
        Library& library = Library::get();
        std::lock_guard<std::mutex> lock(library.mutex_);
        library.log_.emplace_back(text, strnlen(text, length));
        library.logLevels_.push_back(level);
    }

    // The function-complete events of `fid`, of those Library::events gives.
    std::vector<Event> results(uint32_t fid) const
    {
        std::vector<Event> found;
        for (const Event& e : static_cast<const Library*>(this)->events(QUENTA_EVENT_FUNCTION_COMPLETE)) {
            if (e.fid == fid) {
                found.push_back(e);
            }
        }
        return found;
    }

    bool logHas(const std::string& part) const { return logCount(part) > 0; }

    // A copy of the log lines since the last forget, for the log matchers.
    LogView logView() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return LogView{log_};
    }

    // Waits until every line logged so far has reached the log handler: lines go out in order,
    // so once a mark logged now has arrived, a line that is missing was never logged.
    bool logCaughtUp()
    {
        static std::atomic<int> marks{0};
        const std::string mark = "log caught up " + std::to_string(marks.fetch_add(1));
        QJLOG_Log(QJLOG_LEVEL_INFO, 0, __FILE__, __func__, __LINE__, "%s", mark.c_str());
        return waitFor([&] { return logHas(mark); });
    }

    // The level of the first line since the last forget that holds `part`, or 0 when none does.
    uint32_t logLevelOf(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < log_.size(); ++i) {
            if (log_[i].find(part) != std::string::npos) {
                return logLevels_[i];
            }
        }
        return 0;
    }

    size_t logCount(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const std::string& line : log_) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // The log lines since the last forget that hold `part` (all of them for an empty one), for a
    // failed test's report.
    std::string logText(const std::string& part = {}) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string& line : log_) {
            if (line.find(part) != std::string::npos) {
                text += line;
            }
        }
        return text;
    }

    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
        log_.clear();
        logLevels_.clear();
    }

protected:
    LibraryFixture() = default;

    // Starts the library with `onEvent` as the application's callback, its log recorded;
    // `resetProfiles` (when given) resets the kit's profile phones after the kit itself.
    void startLibrary(void (*onEvent)(uint32_t, uint32_t, uint32_t, void*), void (*resetProfiles)() = nullptr)
    {
        QJCLOCK_UseManual(5000);
        STACKKIT_Reset();
        if (resetProfiles != nullptr) {
            resetProfiles();
        }
        QUENTAUTILS_SetLogHandler(onLogLine);
        controller_ = std::make_unique<btcontroller::FakeController>();
        attachController(*controller_, dir_.file("quenta.hcd"));
        QUENTA_Settings settings{};
        QUENTA_GetDefaultSettings(&settings);
        ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings, nullptr, onEvent); }),
                  QJSTATUS_OK);
        // The start's own waits run on the clock too.
        ASSERT_TRUE(stepClockUntil([] { return QJMGR_IsStateActive(); }, 50000));
    }

    void stopLibrary(void (*resetProfiles)() = nullptr)
    {
        // The stop is refused while a deletion the case asked for is still under way, or for a
        // service a case left (its refusal names each one): the fixture deletes those, as an
        // application would, and the clock moves until the library takes the stop, so that the
        // next suite never starts beside a library still running.
        EXPECT_TRUE(stepClockUntil(
            [this] {
                if (QUENTA_DeInit() != QJSTATUS_NOT_ALLOWED) {
                    return true;
                }
                deleteServicesTheStopNamed();
                return false;
            },
            60000))
            << "the library refused its stop for a minute of its clock:\n"
            << logText("Can't QJMGR_Deinit");
        controller_.reset();
        detachController();
        QUENTAUTILS_SetLogHandler(nullptr);
        if (resetProfiles != nullptr) {
            resetProfiles();
        }
        STACKKIT_Reset();
        QJCLOCK_UseSystem();
    }

    // Deletes the services a refused stop named ("still has service: id = <id>, service = <kind>").
    void deleteServicesTheStopNamed()
    {
        static const std::string kNamed = "still has service: id = ";
        std::vector<QUENTA_ServiceId> named;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const std::string& line : log_) {
                const std::size_t at = line.find(kNamed);
                unsigned id = 0;
                unsigned service = 0;
                if (at != std::string::npos &&
                    std::sscanf(line.c_str() + at + kNamed.size(), "%u, service = %u", &id, &service) == 2) {
                    named.push_back(QUENTA_ServiceId{static_cast<uint8_t>(id), service});
                }
            }
        }
        for (const QUENTA_ServiceId& id : named) {
            QUENTA_ServiceDelete(id);
        }
    }

    void record(const Event& e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }

    // The recorded events that `match`, in order.
    template <typename Match>
    std::vector<Event> eventsWhere(Match match) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Event> found;
        for (const Event& e : events_) {
            if (match(e)) {
                found.push_back(e);
            }
        }
        return found;
    }

    // Guards events_; the library's event thread records, the case's thread reads.
    mutable std::mutex mutex_;
    std::vector<Event> events_;

private:
    zorv::test::TempDir dir_;
    std::unique_ptr<btcontroller::FakeController> controller_;
    std::vector<std::string> log_;
    std::vector<uint32_t> logLevels_; // the level of each line of log_
};

} // namespace quenta::test
