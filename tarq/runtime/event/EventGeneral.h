#pragma once
// The events of the general message group.

#include <memory>
#include <string>

#include "common/ClientId.h"
#include "common/ClientType.h"
#include "tarq/runtime/event/QlmEvent.h"

// Group 0: client registration, alive probes, bus-name re-registration and
// the start of the D-Bus main loop.

class EventRegisterMe : public QlmEvent {
public:
    EventRegisterMe(std::shared_ptr<ClientId> client, std::string name, CLIENT_TYPE_e type)
        : QlmEvent(MSG_GRP_GENERAL, 0), mClient(std::move(client)), mName(std::move(name)), mType(type) {}

    void getRegisterMe(std::shared_ptr<ClientId>& client, std::string& name, CLIENT_TYPE_e& type) override {
        client = mClient;
        name = mName;
        type = mType;
    }

private:
    std::shared_ptr<ClientId> mClient;
    std::string mName;
    CLIENT_TYPE_e mType;
};

class EventAliveThread : public QlmEvent {
public:
    EventAliveThread() : QlmEvent(MSG_GRP_GENERAL, 1) {}
};

class EventReRegisterDBusService : public QlmEvent {
public:
    EventReRegisterDBusService() : QlmEvent(MSG_GRP_GENERAL, 2) {}
};

class EventGMainLoopStart : public QlmEvent {
public:
    EventGMainLoopStart() : QlmEvent(MSG_GRP_GENERAL, 3) {}
};

// A client's unique bus name has left the bus: the communicator drops its registration.
class EventClientVanished : public QlmEvent {
public:
    explicit EventClientVanished(std::string senderId) : QlmEvent(MSG_GRP_GENERAL, 4), mSenderId(std::move(senderId)) {}

    const std::string& getSenderId() const { return mSenderId; }

private:
    std::string mSenderId;
};
