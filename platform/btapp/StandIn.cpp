#include "platform/btapp/StandIn.h"

#include "common/Settings.h"
#include "platform/jorn/Interface.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <thread>

namespace btapp {
namespace {

int intSetting(const char* name, const char* fallback)
{
    return static_cast<int>(std::strtol(zorv::setting(name, fallback).c_str(), nullptr, 0));
}

std::string hex(const void* data, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

using MountHandler = void (*)(const void*, int);

// The plug-in's handler that a work timer's expiry feeds, found by name as the application does.
void deliver(usualwork_timer* timer)
{
    const auto handler =
        reinterpret_cast<MountHandler>(dlsym(RTLD_DEFAULT, "solvay_handle_conn_request_iap_mount"));
    if (handler != nullptr) {
        handler(timer->payload, timer->size);
    }
    delete[] timer->payload;
    delete timer;
}

} // namespace

StandIn& StandIn::instance()
{
    static StandIn* standIn = new StandIn();
    return *standIn;
}

StandIn::StandIn()
    : mCarplayState(intSetting("BTAPP_CARPLAY_STATE", "1")),
      mManufacturer(zorv::setting("BTAPP_IAP_MANUFACTURER", "Zorv")),
      mSppStatus(intSetting("BTAPP_SPP_STATUS", "0"))
{
}

void StandIn::record(const std::string& name, const std::string& args)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mCalls.push_back(Call{name, args});
    }
    mRecorded.notify_all();
}

std::vector<Call> StandIn::calls() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mCalls;
}

bool StandIn::waitForCall(const std::string& name, std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> hold(mMutex);
    return mRecorded.wait_for(hold, std::chrono::milliseconds(limitMs), [&] {
        std::size_t seen = 0;
        for (const Call& call : mCalls) {
            seen += call.name == name ? 1 : 0;
        }
        return seen >= count;
    });
}

void StandIn::reset()
{
    std::deque<usualwork_timer*> timers;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mCalls.clear();
        mCarplayState = intSetting("BTAPP_CARPLAY_STATE", "1");
        mManufacturer = zorv::setting("BTAPP_IAP_MANUFACTURER", "Zorv");
        mSppStatus = intSetting("BTAPP_SPP_STATUS", "0");
        timers.swap(mTimers);
        mSendLimits.clear();
        mActions.clear();
    }
    for (usualwork_timer* timer : timers) {
        delete[] timer->payload;
        delete timer;
    }
}

void StandIn::setCarplayState(int state)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mCarplayState = state;
}

int StandIn::carplayState() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mCarplayState;
}

void StandIn::setManufacturer(const std::string& text)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mManufacturer = text;
}

std::string StandIn::manufacturer() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mManufacturer;
}

void StandIn::onNextCall(const std::string& name, std::function<void()> action)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mActions[name] = std::move(action);
}

void StandIn::runActionOf(const std::string& name)
{
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        const auto found = mActions.find(name);
        if (found == mActions.end()) {
            return;
        }
        action = std::move(found->second);
        mActions.erase(found);
    }
    action();
}

void StandIn::setSppStatus(int status)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mSppStatus = status;
}

int StandIn::sppStatus() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mSppStatus;
}

void StandIn::scriptSends(const std::vector<int>& limits)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mSendLimits.assign(limits.begin(), limits.end());
}

bool StandIn::nextSendLimit(int* limit)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (mSendLimits.empty()) {
        return false;
    }
    *limit = mSendLimits.front();
    mSendLimits.pop_front();
    return true;
}

std::size_t StandIn::pendingTimers() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mTimers.size();
}

void StandIn::addTimer(usualwork_timer* timer)
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mTimers.push_back(timer);
    }
    mRecorded.notify_all();
}

void StandIn::waitForTimers() const
{
    std::unique_lock<std::mutex> hold(mMutex);
    mRecorded.wait(hold, [this] { return !mTimers.empty(); });
}

void StandIn::fireTimers()
{
    std::deque<usualwork_timer*> due;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        due.swap(mTimers);
    }
    for (usualwork_timer* timer : due) {
        deliver(timer);
    }
}

} // namespace btapp

using btapp::StandIn;

extern "C" {

int ipcsend_send_ipc(int dest, int len, const void* pkt)
{
    static std::mutex opening;
    static std::shared_ptr<jorn::Interface> endpoint;
    std::shared_ptr<jorn::Interface> sender;
    {
        std::lock_guard<std::mutex> hold(opening);
        if (!endpoint) {
            endpoint = jorn::Interface::open(static_cast<unsigned short>(btapp::intSetting("BTAPP_IPC_ID", "8")));
        }
        sender = endpoint;
    }
    StandIn::instance().runActionOf("ipcsend_send_ipc");
    StandIn::instance().record("ipcsend_send_ipc", std::to_string(dest) + " " + btapp::hex(pkt, len));
    if (!sender || len < 0) {
        return -1;
    }
    return sender->send_pkt(static_cast<unsigned short>(dest), static_cast<unsigned int>(len),
                            static_cast<const char*>(pkt))
               ? len
               : -1;
}

void Send_ipc_BT_Created_DDP(int id, bool created, const char* path)
{
    StandIn::instance().record("Send_ipc_BT_Created_DDP", std::to_string(id) + (created ? " 1 " : " 0 ") +
                                                              (path == nullptr ? "<null>" : path));
}

void connservice_get_remote_device_format(const void* dev, unsigned char out[6])
{
    StandIn::instance().record("connservice_get_remote_device_format", dev == nullptr ? "<null>" : btapp::hex(dev, 6));
    if (dev != nullptr) {
        std::memcpy(out, dev, 6);
    }
}

int connservice_get_service_connected_status(int service, int id)
{
    StandIn::instance().record("connservice_get_service_connected_status",
                               std::to_string(service) + " " + std::to_string(id));
    return StandIn::instance().sppStatus();
}

int btsett_get_carplay_state()
{
    return StandIn::instance().carplayState();
}

void btsett_get_manufacturer_for_iap(char* out)
{
    StandIn::instance().runActionOf("btsett_get_manufacturer_for_iap");
    const std::string text = StandIn::instance().manufacturer();
    std::snprintf(out, 64, "%s", text.c_str());
}

usualwork_timer* timer_alloc(int work, int size, int repeat)
{
    StandIn::instance().record("timer_alloc", std::to_string(work) + " " + std::to_string(size) + " " +
                                                  std::to_string(repeat));
    auto* timer = new usualwork_timer{};
    timer->work = work;
    timer->size = size;
    timer->repeat = repeat;
    timer->payload = new unsigned char[size > 0 ? size : 1]();
    return timer;
}

int usualwork_timer_add(usualwork_timer* timer, int count, int flags)
{
    StandIn::instance().record("usualwork_timer_add", std::to_string(count) + " " + std::to_string(flags) + " " +
                                                          btapp::hex(timer->payload, timer->size));
    timer->started = 1;
    StandIn::instance().addTimer(timer);
    return 0;
}

void thread_construct(thread_record* record, void* (*entry)(void*), void* argument, int detached)
{
    record->handle = pthread_t{};
    record->running = 0;
    record->detached = static_cast<unsigned char>(detached != 0);
    record->entry = entry;
    record->argument = argument;
    record->name[0] = '\0';
}

int thread_create(thread_record* record, const char* name)
{
    std::snprintf(record->name, sizeof(record->name), "%s", name == nullptr ? "" : name);
    StandIn::instance().record("thread_create", record->name);
    const int result = pthread_create(&record->handle, nullptr, record->entry, record->argument);
    if (result != 0) {
        return -result;
    }
    // The kernel keeps 15 bytes of a thread's name: a longer one is cut there on purpose.
    char shortName[16] = {};
    std::memcpy(shortName, record->name, strnlen(record->name, sizeof(shortName) - 1));
    pthread_setname_np(record->handle, shortName);
    if (record->detached != 0) {
        pthread_detach(record->handle);
    }
    return 0;
}

} // extern "C"
