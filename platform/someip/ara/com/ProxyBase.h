#pragma once

#include "platform/someip/ara/com/Types.h"
#include "platform/someip/wire/UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace ara::com::internal {

// What every generated proxy shares: the handle of the instance it was made for and the
// subscription of the instance's events. The events arrive on a binding thread of the proxy's
// own, from the found endpoint only; each proxy has its own, so several proxies deliver at once.
class ProxyBase {
public:
    // The payload is a view into the binding's receive buffer, valid only during the call: a
    // handler that keeps it copies it.
    using EventHandler = std::function<void(std::uint16_t eventId, std::string_view payload)>;

    explicit ProxyBase(HandleType handle) : mHandle(handle) {}
    virtual ~ProxyBase();
    ProxyBase(const ProxyBase&) = delete;
    ProxyBase& operator=(const ProxyBase&) = delete;

    const HandleType& GetHandle() const { return mHandle; }

    // Subscribes the instance's events; the handler runs on the binding thread for each
    // notification. A repeated call subscribes again and keeps the first handler. Throws
    // ara::com::Exception when the binding cannot open its socket or thread.
    void SubscribeEvents(EventHandler handler);
    // Ends the subscription and the binding thread; nothing is delivered after it returns.
    void UnsubscribeEvents();

private:
    bool sendSubscription(std::uint16_t method);

    const HandleType mHandle;
    std::mutex mMutex;  // the socket and the thread
    std::optional<someip::wire::UdpSocket> mSocket;
    // Set before the socket's reading side is shut down, so that a binding thread busy with a
    // burst ends as well.
    std::atomic<bool> mStopping{false};
    std::thread mBinding;
};

} // namespace ara::com::internal
