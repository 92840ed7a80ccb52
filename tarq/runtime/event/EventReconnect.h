#pragma once
// Group 7: reconnect actions, their results and suspension.

#include <cstdint>
#include <string>

#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/ReconnectSuspension.h"
#include "tarq/util/QlmReconnectInfo.h"

class EventReconnect : public QlmEvent {
public:
    explicit EventReconnect(int message) : QlmEvent(MSG_GRP_RECONNECT, message) {}
};

// Built with 700 or 701; its builder may switch between the two with
// setMessage before posting.
class EventActionToReconnector : public EventReconnect {
public:
    explicit EventActionToReconnector(const QlmReconnectInfo& info,
                                      int message = REC_MSG_ACTION_TO_RECONNECTOR)
        : EventReconnect(message), mInfo(info) {}

    virtual void getReconnectInfo(QlmReconnectInfo& info) { info = mInfo; }

private:
    QlmReconnectInfo mInfo;
};

// The end report of a reconnect pass; the receiver reads the record after a
// cast.
class EventReconnectDoneFromReconnector : public EventReconnect {
public:
    explicit EventReconnectDoneFromReconnector(const QlmReconnectInfo& info)
        : EventReconnect(REC_MSG_RECONNECT_DONE), mInfo(info) {}

    const QlmReconnectInfo& getReconnectInfo() const { return mInfo; }

private:
    QlmReconnectInfo mInfo;
};

// ReconnectSuspension::Resume() asks for the resumption of a suspended reconnection.
class EventReconnectSuspend : public EventReconnect {
public:
    explicit EventReconnectSuspend(const ReconnectSuspension& suspension)
        : EventReconnect(REC_MSG_RECONNECT_SUSPEND), mSuspension(suspension)
    {
    }

    void getReconnectSuspend(bool& suspend, bool& hmiRequest) override {
        suspend = mSuspension.suspend;
        hmiRequest = mSuspension.hmiRequest;
    }

    const ReconnectSuspension& getSuspension() const { return mSuspension; }

private:
    ReconnectSuspension mSuspension;
};

class EventActionFromReconnector : public EventReconnect {
public:
    EventActionFromReconnector(int request, std::string deviceId, int technology, bool needToCheckSkipOnFirstRound,
                               uint32_t sequence = 0)
        : EventReconnect(REC_MSG_ACTION_FROM_RECONNECTOR),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology),
          mNeedToCheckSkipOnFirstRound(needToCheckSkipOnFirstRound),
          mSequence(sequence) {}

    // Numbers the reconnector's connect requests, so that an answer that comes after its
    // request has timed out is told apart from the answer to a later request.
    uint32_t getSequence() const { return mSequence; }

    void getActionFromReconnector(int& request, std::string& deviceId, int& technology,
                                  bool& needToCheckSkipOnFirstRound) override {
        request = mRequest;
        deviceId = mDeviceId;
        technology = mTechnology;
        needToCheckSkipOnFirstRound = mNeedToCheckSkipOnFirstRound;
    }

private:
    int mRequest;
    std::string mDeviceId;
    int mTechnology;
    bool mNeedToCheckSkipOnFirstRound;
    uint32_t mSequence;
};

class EventRequestDoneToReconnector : public EventReconnect {
public:
    EventRequestDoneToReconnector(int request, int result, std::string deviceId, int technology,
                                  uint32_t sequence = 0)
        : EventReconnect(REC_MSG_REQUEST_DONE_TO_RECONNECTOR),
          mRequest(request),
          mResult(result),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology),
          mSequence(sequence) {}

    // The sequence number of the connect request that this answers.
    uint32_t getSequence() const { return mSequence; }

    void getRequestDoneToReconnector(int& request, int& result, std::string& deviceId, int& technology) override {
        request = mRequest;
        result = mResult;
        deviceId = mDeviceId;
        technology = mTechnology;
    }

private:
    int mRequest;
    int mResult;
    std::string mDeviceId;
    int mTechnology;
    uint32_t mSequence;
};
