#pragma once

#include "platform/someip/CallRecord.h"
#include "platform/someip/SomeIpLog.h"
#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"
#include "platform/someip/vehicle/VehicleEvents.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// A proxy activity of the vehicle-data library: it holds the proxy of one service (empty until
// the service has been found) and the sink its events go to. The base does nothing on start
// and stop; each service's activity overrides them.
template <typename Proxy>
class ProxyActivity {
public:
    using ProxyType = Proxy;

    explicit ProxyActivity(IVYNSomeipServiceCB* sink) : mSink(sink) {}
    virtual ~ProxyActivity() = default;
    ProxyActivity(const ProxyActivity&) = delete;
    ProxyActivity& operator=(const ProxyActivity&) = delete;

    virtual int stop() { return 0; }
    virtual int start() { return 0; }

    std::shared_ptr<Proxy> getProxy() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mProxy;
    }
    void setProxy(std::shared_ptr<Proxy> proxy)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mProxy = std::move(proxy);
    }
    IVYNSomeipServiceCB* getSink() const { return mSink; }

private:
    mutable std::mutex mMutex;  // the proxy
    std::shared_ptr<Proxy> mProxy;
    IVYNSomeipServiceCB* const mSink;
};

namespace someip::vehicle {

// The library's activities: start subscribes every event of the found service and hands each
// to the sink on the proxy's binding thread; stop ends the subscription. Without a proxy or a
// sink, start does nothing and answers -1.
template <typename Proxy>
class SubscribingActivity : public ProxyActivity<Proxy> {
public:
    SubscribingActivity(IVYNSomeipServiceCB* sink, const char* name) : ProxyActivity<Proxy>(sink), mName(name) {}

    int start() override
    {
        recordCall(mName + "::start()");
        const auto proxy = this->getProxy();
        IVYNSomeipServiceCB* sink = this->getSink();
        if (!proxy || sink == nullptr) {
            return -1;
        }
        proxy->SubscribeEvents([sink](std::uint16_t eventId, std::string_view payload) {
            if (!deliver(Proxy::kServiceId, eventId, payload, *sink)) {
                SOMEIP_LOG(plumex::kTraceWarning, "event 0x%04x of service %s dropped: not of its layout\n", eventId,
                           serviceName(Proxy::kServiceId));
            }
        });
        return 0;
    }

    int stop() override
    {
        recordCall(mName + "::stop()");
        if (const auto proxy = this->getProxy()) {
            proxy->UnsubscribeEvents();
        }
        return 0;
    }

private:
    const std::string mName;
};

} // namespace someip::vehicle
