/*
 * Runs the library against a fake controller and keeps copies of the serial-port events and log
 * lines it reports. Events and log lines enter through two static callbacks, which find the single
 * instance through get() and append to two vectors under one mutex. The query methods lock that
 * mutex and return copies or counts, so a test can poll while the library is still reporting.
 * start() has to succeed before a test uses the library, forget() empties both vectors between
 * steps, and stop() undoes the start.
 */
#pragma once

// What the serial-port service's tests share: the library started once per test program against
// the fake controller, phones of the stack kit that link up and play RFCOMM ports, and the
// service's events recorded with copies of their records. The application answers the phones'
// authorization requests as the test sets it to.

#include <stackkit/kit_control.h>
#include <stackkit/phones.h>
#include <stackkit/rfcomm.h>
#include <stackkit/rfcomm_control.h>

#include <quenta/qjclock.h>
#include <quenta/qjmgr.h>
#include <quenta/qjspp.h>
#include <quenta/quenta.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/ControllerLine.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::test {

using zorv::test::waitFor;

// One event of the serial-port service, its record copied.
struct PortEvent {
    uint32_t event;
    uint32_t fid;
    // Empty when the event came with a null parameter.
    std::vector<uint8_t> record;

    template <typename Record>
    Record as() const
    {
        // Zeroed first, so a recorded block shorter than Record leaves the remaining fields at
        // zero: 4 bytes copied into a 12-byte type leave the last 8 zero.
        Record out{};
        std::memcpy(&out, record.data(), std::min(sizeof out, record.size()));
        return out;
    }
    uint8_t id() const { return record.empty() ? 255 : record[0]; }
};

class SerialPortLibrary {
public:
    static SerialPortLibrary& get()
    {
        static SerialPortLibrary library;
        return library;
    }

    // The log handler and the controller are in place before QUENTA_Init, so the lines of the
    // start itself are recorded too.
    void start()
    {
        QJCLOCK_UseManual(5000);
        STACKKIT_Reset();
        QUENTAUTILS_SetLogHandler(onLogLine);
        controller_ = std::make_unique<btcontroller::FakeController>();
        attachController(*controller_, dir_.file("quenta.hcd"));
        QUENTA_Settings settings{};
        QUENTA_GetDefaultSettings(&settings);
        ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings, nullptr, onEvent); }),
                  QJSTATUS_OK);
        // QJSTATUS_OK from QUENTA_Init is not yet the end of the start; the manager becomes active
        // later.
        ASSERT_TRUE(waitFor([] { return QJMGR_IsStateActive(); }));
    }

    void stop()
    {
        QUENTA_DeInit();
        controller_.reset();
        detachController();
        QUENTAUTILS_SetLogHandler(nullptr);
        STACKKIT_Reset();
        QJCLOCK_UseSystem();
    }

    // How the application answers an authorization request.
    enum class Authorization { Allow, Refuse, Ignore };
    void answerAuthorization(Authorization answer) { authorization_ = answer; }

    static void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
    {
        if (service != QUENTA_SERVICE_SERIAL_PORT) {
            return;
        }
        if (event == QUENTA_EVENT_AUTHORIZATION_REQUEST && get().authorization_ != Authorization::Ignore) {
            // Answered before mutex_ is taken, so an event raised from within this call can be
            // recorded without a deadlock.
            QUENTA_Authorize(static_cast<const QUENTA_IdsAddr_t*>(param),
                             get().authorization_ == Authorization::Allow ? TRUE : FALSE);
        }
        PortEvent e{event, fid, {}};
        const size_t size = recordSize(event);
        if (param != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(param);
            e.record.assign(bytes, bytes + size);
        }
        std::lock_guard<std::mutex> lock(get().mutex_);
        get().events_.push_back(e);
    }

    static void onLogLine(const char* text, uint32_t length, void*, uint32_t, uint32_t, uint32_t, const char*,
                          const char*, uint32_t)
    {
        // The text ends at the first NUL or after `length` bytes, whichever comes first.
        std::lock_guard<std::mutex> lock(get().mutex_);
        get().log_.emplace_back(text, strnlen(text, length));
    }

    std::vector<PortEvent> events(uint32_t event) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<PortEvent> found;
        for (const PortEvent& e : events_) {
            if (e.event == event) {
                found.push_back(e);
            }
        }
        return found;
    }

    size_t count(uint32_t event) const { return events(event).size(); }

    // Succeeds with more than n events as well; the mutex is taken for each poll, not for the
    // whole wait.
    bool waitCount(uint32_t event, size_t n) const
    {
        return waitFor([&] { return count(event) >= n; });
    }

    // Counts lines, not occurrences: a line that holds `part` twice adds one.
    size_t logCount(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const std::string& line : log_) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::string logText() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string& line : log_) {
            text += line;
        }
        return text;
    }

    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
        log_.clear();
    }

private:
    // The parameter is untyped, so the event code decides how many bytes are copied. An event with
    // a larger record needs its own case here, or just the bytes of a QUENTA_ServiceId are kept.
    static size_t recordSize(uint32_t event)
    {
        switch (event) {
        case QUENTA_EVENT_SERVICE_CREATED:
            return sizeof(QJSPP_Created);
        case QUENTA_EVENT_SERVICE_CONNECTED:
            return sizeof(QJSPP_Connected);
        case QUENTA_EVENT_SERVICE_DISCONNECTED:
            return sizeof(QJSPP_Disconnected);
        case QUENTA_EVENT_SERVICE_DATA:
            return sizeof(QJSPP_Data);
        case QUENTA_EVENT_SERVICE_DATA_SENT:
            return sizeof(QJSPP_DataSent);
        case QUENTA_EVENT_AUTHORIZATION_REQUEST:
            return sizeof(QUENTA_IdsAddr_t);
        default:
            return sizeof(QUENTA_ServiceId);
        }
    }

    SerialPortLibrary() = default;

    zorv::test::TempDir dir_;
    std::unique_ptr<btcontroller::FakeController> controller_;
    mutable std::mutex mutex_;
    std::vector<PortEvent> events_;
    std::vector<std::string> log_;
    // Atomic because the callback reads it outside mutex_. Neither start() nor forget() resets it,
    // so one test's choice lasts until the next answerAuthorization().
    std::atomic<Authorization> authorization_{Authorization::Allow};
};

} // namespace quenta::test
