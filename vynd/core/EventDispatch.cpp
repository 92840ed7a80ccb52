// The queue types' handler table and the manager thread's loop that dispatches each record.

#include "vynd/core/EventDispatch.h"

#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"

#include <array>
#include <exception>
#include <mutex>

namespace vyn::core {
namespace {

struct HandlerTable {
    // Guards the handlers: set once by each server's set-up, read by the manager thread for
    // every record it dispatches.
    std::mutex mutex;
    std::array<QueueHandler, kQueueTypeCount> handlers;
};

HandlerTable& handlerTable()
{
    static HandlerTable table;
    return table;
}

struct ServerMaker {
    // Guards the maker: set by the projection server's set-up, read by the manager thread when a
    // client task starts the servers.
    std::mutex mutex;
    std::function<void()> make;
};

ServerMaker& serverMaker()
{
    static ServerMaker maker;
    return maker;
}

bool isQueueType(int32_t type)
{
    return type >= 0 && type < kQueueTypeCount;
}

} // namespace

bool setQueueHandler(int32_t type, QueueHandler handler)
{
    if (!isQueueType(type)) {
        VYN_LOG(kLogError, "[VYN][Manager] no queue type %d, handler refused", type);
        return false;
    }
    HandlerTable& table = handlerTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.handlers[static_cast<std::size_t>(type)] = std::move(handler);
    return true;
}

void setProjectionServerMaker(std::function<void()> make)
{
    ServerMaker& maker = serverMaker();
    std::lock_guard<std::mutex> lock(maker.mutex);
    maker.make = std::move(make);
}

void makeProjectionServer()
{
    std::function<void()> make;
    {
        ServerMaker& maker = serverMaker();
        std::lock_guard<std::mutex> lock(maker.mutex);
        make = maker.make;
    }
    if (make) {
        make();
    }
}

void dispatchQueueMsg(const QueueMsg& msg)
{
    if (msg.flag || !isQueueType(msg.type)) {
        return;
    }
    QueueHandler handler;
    {
        HandlerTable& table = handlerTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        handler = table.handlers[static_cast<std::size_t>(msg.type)];
    }
    if (!handler) {
        VYN_LOG(kLogError, "[VYN][Manager] no handler for queue type %d, subtype %d dropped", msg.type, msg.subtype);
        return;
    }
    try {
        const eTechnology technology = msg.technology;
        handler(msg.subtype, msg.data, technology);
    } catch (...) {
        logCaughtServerFailure("[VYN][Manager] Exception occurred - %s", "[VYN][Manager] Unknown exception occurred");
    }
}

void runEventLoop(const std::function<bool(QueueMsg&)>& take)
{
    // One record, reused: it holds a 4 KiB payload.
    QueueMsg msg;
    while (take(msg)) {
        dispatchQueueMsg(msg);
    }
}

} // namespace vyn::core
