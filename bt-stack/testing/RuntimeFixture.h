#pragma once

// What the runtime's tests share: the library started on the manual clock with its log captured,
// and helpers that wait for what another thread does.

#include <quenta/qjclock.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>

#include "bt-stack/testing/LogOutcome.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::test {

// One line that reached the log's output function.
struct LogLine {
    std::string text;
    uint32_t timeStamp;
    uint32_t level;
    uint32_t origin;
    std::string file;
    std::string function;
    uint32_t line;
};

// Collects what the log hands to its output function, from any thread.
class LogCapture {
public:
    static void output(const char* text, uint32_t length, void* context, uint32_t timeStamp, uint32_t level,
                       uint32_t origin, const char* file, const char* function, uint32_t line)
    {
        auto* self = static_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back(LogLine{std::string(text, strnlen(text, length)), timeStamp, level, origin,
                                       file != nullptr ? file : "", function != nullptr ? function : "", line});
    }

    std::vector<LogLine> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    // Texts of the lines that contain `part`.
    std::vector<std::string> matching(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const auto& line : lines()) {
            if (line.text.find(part) != std::string::npos) {
                found.push_back(line.text);
            }
        }
        return found;
    }

    // The texts of all lines, for the log matchers (zorv::test::Logged).
    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (const auto& line : lines()) {
            all.push_back(line.text);
        }
        return all;
    }

    bool waitForLine(const std::string& part) const
    {
        return zorv::test::waitFor([&] { return !matching(part).empty(); });
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    // Guards lines_; the log task records, the case's thread reads.
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// Starts the operating-system layer on the manual clock and the log with a capturing output;
// stops both at the end and puts the process-wide log settings back.
class RuntimeFixture : public ::testing::Test {
protected:
    static constexpr uint64_t kClockStartMs = 5000;

    void SetUp() override
    {
        QJLOG_SetOutputMask(QJLOG_OUTPUT_CONSOLE);
        QJCLOCK_UseManual(kClockStartMs);
        ASSERT_EQ(QJOSAL_Init(), QJSTATUS_OK);
        QJLOG_Init(&LogCapture::output, &log_);
    }

    void TearDown() override
    {
        QJLOG_DeInit();
        QJOSAL_DeInit();
        QJCLOCK_UseSystem();
        QJLOG_SetAbortLevel(2);
        QJLOG_SetLogLevel(7);
        QJLOG_SetStyleMask(29);
        QJLOG_SetOutputMask(3);
    }

    // Lets the log task write what is queued: waits until `part` reached the output.
    ::testing::AssertionResult logged(const std::string& part)
    {
        return logOutcome(log_.waitForLine(part), part, log_.texts());
    }

    LogCapture log_;
};

} // namespace quenta::test
