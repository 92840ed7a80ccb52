#pragma once

// What the call service's and the SCO manager's tests share: the library started once per test
// program against the fake controller, on the manual clock, with the application's events and the
// log lines recorded.

#include <stackkit/ag_control.h>
#include <stackkit/hf.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjlog.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/LibraryFixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::test {

// One event of the application callback, with what its record says.
struct CallEvent {
    uint32_t event;
    uint32_t service;
    uint32_t fid;
    uint8_t id = 255;
    uint32_t status = 0;     // event 0; the reason of event 9
    uint32_t updateType = 0; // event 30
    uint32_t value = 0;
    uint32_t callState = 0;
    uint8_t numberOfCalls = 0;
    uint32_t dataType = 0; // event 31
    std::string data;
    uint16_t discReason = 0;
    uint8_t hciError = 0;
    uint64_t context = 0;
    bool createdPaddingZero = false;
};

class CallLibrary : public LibraryFixture<CallLibrary, CallEvent> {
public:
    static CallLibrary& get()
    {
        static CallLibrary library;
        return library;
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startLibrary(onEvent));
        // The library started the call module (and with it the SCO manager); each case starts
        // them itself, with the features it needs, and stops them again.
        ASSERT_EQ(QJCALL_DeInit(), QJSTATUS_OK);
    }

    void stop()
    {
        // The library's stop stops the module it started.
        QJCALL_Init(1023);
        stopLibrary();
    }

    // While data is held, the application callback waits at each call data event before it takes
    // it: the library's event queue stands still, as behind an application slow to take events.
    void holdData(bool hold)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = hold;
        released_.notify_all();
    }

    // Whether the callback waits at a held data event.
    bool dataWaiting() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return dataWaiting_;
    }

    // Where the events of the other services go, for the tests of those services. The library
    // lives across test suites and delivers events while a suite sets its own.
    using EventHandler = void (*)(uint32_t event, uint32_t service, uint32_t fid, void* param);
    static inline std::atomic<EventHandler> otherServices{nullptr};

    static void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
    {
        const EventHandler other = otherServices.load();
        if (service != QUENTA_SERVICE_CALL && other != nullptr) {
            other(event, service, fid, param);
        }
        if (event == QUENTA_EVENT_SERVICE_DATA && service == QUENTA_SERVICE_CALL) {
            std::unique_lock<std::mutex> lock(get().mutex_);
            get().dataWaiting_ = get().holding_;
            get().released_.wait(lock, [] { return !get().holding_; });
            get().dataWaiting_ = false;
        }
        CallEvent e{};
        e.event = event;
        e.service = service;
        e.fid = fid;
        if (param != nullptr && service == QUENTA_SERVICE_CALL) {
            decode(e, param);
        }
        get().record(e);
    }

    std::vector<CallEvent> events(uint32_t event) const
    {
        return eventsWhere([&](const CallEvent& e) { return e.event == event && e.service == QUENTA_SERVICE_CALL; });
    }

    // Events of the library itself, of no service (the event queue's loss report).
    std::vector<CallEvent> libraryEvents(uint32_t event) const
    {
        return eventsWhere([&](const CallEvent& e) { return e.event == event && e.service == 0; });
    }

    std::vector<CallEvent> updates(uint32_t type) const
    {
        std::vector<CallEvent> found;
        for (const CallEvent& e : events(QUENTA_EVENT_SERVICE_UPDATED)) {
            if (e.updateType == type) {
                found.push_back(e);
            }
        }
        return found;
    }

private:
    static void decode(CallEvent& e, void* param)
    {
        switch (e.event) {
        case QUENTA_EVENT_FUNCTION_COMPLETE: {
            const auto* r = static_cast<const QJCALL_RequestResult*>(param);
            e.id = r->id.id;
            e.status = r->status;
            break;
        }
        case QUENTA_EVENT_SERVICE_DISCONNECTED: {
            const auto* d = static_cast<const QJCALL_DisconnectInfo*>(param);
            e.id = d->id.id;
            e.status = d->reason;
            e.discReason = d->discReason;
            e.hciError = d->hciError;
            break;
        }
        case QUENTA_EVENT_SERVICE_UPDATED: {
            const auto* u = static_cast<const QUENTA_IdUpdate_t*>(param);
            e.id = u->id.id;
            e.updateType = u->updateType;
            e.value = u->value;
            e.callState = u->callState;
            e.numberOfCalls = u->numberOfCalls;
            break;
        }
        case QUENTA_EVENT_SERVICE_CREATED: {
            const auto* c = static_cast<const QJCALL_Created*>(param);
            e.id = static_cast<uint8_t>(c->id);
            e.context = c->context;
            e.createdPaddingZero = c->id < 256;
            break;
        }
        case QUENTA_EVENT_SERVICE_DATA: {
            const auto* d = static_cast<const QJCALL_ServiceData*>(param);
            e.id = d->id;
            e.dataType = d->dataType;
            const auto* bytes = static_cast<const char*>(d->buffer);
            e.data = d->dataType == 0 ? std::string(bytes) : std::string(*reinterpret_cast<char* const*>(bytes + 8));
            QJMGR_DataRelease(d->buffer);
            break;
        }
        default:
            e.id = static_cast<const QUENTA_ServiceId*>(param)->id;
            break;
        }
    }

    CallLibrary() = default;

    std::condition_variable released_;
    bool holding_ = false;
    bool dataWaiting_ = false;
};

// The AT lines the scripted phone received, in order.
inline std::vector<std::string> agLines()
{
    return kitLines(STACKKIT_AgReceived);
}

inline bool agGot(const std::string& line)
{
    for (const std::string& l : agLines()) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

// Moves the manual clock on in steps of `stepMs` until `done`, at most `limitMs`.
template <typename Done>
bool advanceUntil(Done done, uint32_t stepMs = 10, uint32_t limitMs = 60000)
{
    return stepClockUntil(done, limitMs, stepMs);
}

} // namespace quenta::test
