#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace qlm::usb {

// Where kernel uevent datagrams come from: the kernel's uevent netlink socket, or what a test
// feeds. Receive waits up to timeoutMs for one datagram.
class UUeventSource {
public:
    enum class Result { Datagram, Timeout, Dropped, Error };

    virtual ~UUeventSource() = default;
    // 0 when the source is ready, -1 otherwise.
    virtual int Open() = 0;
    // Datagram: `length` bytes of one kernel datagram are in `buffer`. Dropped: something came
    // that was not a whole datagram from the kernel.
    virtual Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) = 0;

    // The source of an event frame made without one: the kernel's socket, unless a program
    // that runs the whole service (a test build of the daemon) installed a maker of its own
    // before the service starts. An empty maker restores the kernel's socket.
    using Maker = std::function<std::unique_ptr<UUeventSource>()>;
    static std::unique_ptr<UUeventSource> MakeDefault();
    static void SetDefaultMaker(Maker maker);
};

// The kernel's uevent netlink socket (multicast group 1). Only datagrams whose sender is the
// kernel (port id 0) and that were not cut are handed on.
class UNetLinkSocket : public UUeventSource {
public:
    ~UNetLinkSocket() override;
    int Open() override;
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override;

    static constexpr int kNetlinkSockBufferSize = 16 * 1024 * 1024;

private:
    int m_socket = -1;
};

} // namespace qlm::usb
