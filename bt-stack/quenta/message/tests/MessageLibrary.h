#pragma once

// What the message service's tests share: the library started once per test program against the
// fake controller, on the manual clock, the application's message events recorded (data blocks
// copied and released at once, or held for a test of the receive flow), and the scripted phones of
// the stack kit's MAP client.

#include <stackkit/map_control.h>

#include <quenta/qjmessmgr.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/LibraryFixture.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quenta::test
{

struct MsgEvent {
    uint32_t event;
    uint32_t fid;
    uint8_t id = 255;
    uint32_t status = 0;
    uint32_t kind = 0xFF;
    uint8_t instance = 0xFF;
    std::string data;
    QJMSG_ServiceUpdate_t update{};
    QJMSG_OwnerStatus_t owner{};
    std::string presenceText;
    uint64_t context = 0;
};

class MessageLibrary : public LibraryFixture<MessageLibrary, MsgEvent>
{
public:
    static MessageLibrary& get()
    {
        static MessageLibrary library;
        return library;
    }

    void start() { startLibrary(onEvent, STACKKIT_MapReset); }

    void stop() { stopLibrary(STACKKIT_MapReset); }

    static void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
    {
        if (service != QUENTA_SERVICE_MESSAGE || param == nullptr) {
            return;
        }
        MsgEvent e{};
        e.event = event;
        e.fid = fid;
        void* held = nullptr;
        switch (event) {
        case QUENTA_EVENT_FUNCTION_COMPLETE: {
            const auto* r = static_cast<const QJMSG_RequestResult*>(param);
            e.id = r->id.id;
            e.status = r->status;
            break;
        }
        case QUENTA_EVENT_SERVICE_DISCONNECTED: {
            const auto* d = static_cast<const QJMSG_DisconnectInfo*>(param);
            e.id = d->id.id;
            e.status = d->status;
            break;
        }
        case QUENTA_EVENT_SERVICE_UPDATED:
            e.update = *static_cast<const QJMSG_ServiceUpdate_t*>(param);
            e.id = e.update.id.id;
            break;
        case QUENTA_EVENT_SERVICE_CREATED: {
            const auto* c = static_cast<const QJMSG_Created*>(param);
            e.id = static_cast<uint8_t>(c->id);
            e.context = c->context;
            break;
        }
        case QUENTA_EVENT_SERVICE_DATA: {
            const auto* d = static_cast<const QJMSG_MessData_t*>(param);
            e.id = d->id.id;
            e.kind = d->kind;
            e.instance = d->instance;
            if (d->kind == QJMSG_DATA_OWNER_STATUS && d->pData != nullptr) {
                e.owner = *reinterpret_cast<const QJMSG_OwnerStatus_t*>(d->pData);
                e.presenceText = e.owner.presenceText;
            } else if (d->pData != nullptr) {
                e.data.assign(reinterpret_cast<const char*>(d->pData), d->length);
            }
            held = d->pData;
            break;
        }
        default:
            e.id = static_cast<const QUENTA_ServiceId*>(param)->id;
            break;
        }
        MessageLibrary& lib = get();
        std::lock_guard<std::mutex> lock(lib.mutex_);
        lib.events_.push_back(e);
        if (held != nullptr) {
            if (lib.hold_) {
                lib.held_.emplace_back(e.id, held);
            } else {
                QJMSG_DataRelease(QUENTA_ServiceId{e.id, QUENTA_SERVICE_MESSAGE}, held);
            }
        }
    }

    std::vector<MsgEvent> events(uint32_t event) const
    {
        return eventsWhere([&](const MsgEvent& e) { return e.event == event; });
    }

    // The data records of a channel, in order.
    std::vector<MsgEvent> data(uint8_t id) const
    {
        std::vector<MsgEvent> found;
        for (const MsgEvent& e : events(QUENTA_EVENT_SERVICE_DATA)) {
            if (e.id == id) {
                found.push_back(e);
            }
        }
        return found;
    }

    // While held, data blocks stay with the test until releaseHeld.
    void hold(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = on;
    }

    size_t heldCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }

    // Releases the oldest held block; answers the release's status.
    QJSTATUS_t releaseOne()
    {
        std::pair<uint8_t, void*> block;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_.empty()) {
                return QJSTATUS_NO_ACTION;
            }
            block = held_.front();
            held_.erase(held_.begin());
        }
        return QJMSG_DataRelease(QUENTA_ServiceId{block.first, QUENTA_SERVICE_MESSAGE}, block.second);
    }

private:
    MessageLibrary() = default;

    bool hold_ = false;
    std::vector<std::pair<uint8_t, void*>> held_;
};

// The requests the scripted phone at `address` received, in order, each at the index it came
// with: the ones the phone no longer keeps are empty.
inline std::vector<std::string> phoneRequests(const uint8_t* address)
{
    std::vector<std::string> requests(STACKKIT_MapRequestsDropped(address));
    const std::vector<std::string> kept =
        kitLines([address](char* text, U32 size) { return STACKKIT_MapRequests(address, text, size); });
    requests.insert(requests.end(), kept.begin(), kept.end());
    return requests;
}

// Moves the manual clock on in steps of `stepMs` until `done`, at most `limitMs`; each step once
// the library and the kit have done the work of the time before it.
template <typename Done>
bool advanceUntil(Done done, uint32_t stepMs = 10, uint32_t limitMs = 60000)
{
    return stepClockUntil(done, limitMs, stepMs);
}

} // namespace quenta::test
