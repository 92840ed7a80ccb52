#pragma once

// One engine event and the interfaces that receive events.

#include <cstdint>
#include <string>

namespace morvin {

// One engine event. The top byte of the id selects the sink (the event group). A posted event
// belongs to the event manager, which deletes it after it has been dispatched.
class CEvent {
public:
    CEvent() = default;
    CEvent(const CEvent&) = default;
    CEvent& operator=(const CEvent&) = default;
    CEvent(const unsigned& eventId, const unsigned& parameter, bool completion)
        : mEventId(eventId), mParameter(parameter), mCompletion(completion)
    {
    }
    virtual ~CEvent() = default;

    unsigned getEventId() const { return mEventId; }
    unsigned getParameter() const { return mParameter; }
    std::int32_t getValue() const { return mValue; }
    void setValue(std::int32_t value) { mValue = value; }
    const std::string& getPayload() const { return mPayload; }
    void setPayload(const std::string& payload) { mPayload = payload; }
    bool needsCompletion() const { return mCompletion; }

private:
    std::uint32_t mEventId = 0;
    std::uint32_t mParameter = 0;
    std::int32_t mValue = 0;
    std::string mPayload;
    bool mCompletion = false;
};

// The argument of a timer: the event id to post, then the delay in microseconds.
struct FWTimer_t {
    std::uint32_t eventId;
    std::uint32_t delayMicros;
};

// A consumer of the events of one group (the state machine).
class IEventSink {
public:
    virtual ~IEventSink() = default;
    virtual void notify_event(CEvent& event) = 0;
};

// Told, on the completion thread, that an event with the completion flag has been handled.
class IEventListenerIF {
public:
    virtual ~IEventListenerIF() = default;
    virtual void notify(unsigned eventId) = 0;
};

} // namespace morvin
