#pragma once
// Where kernel uevent datagrams come from: the kernel's uevent netlink socket, a Unix datagram
// socket where a test plays the kernel (setting VORSK_UEVENT_SOCKET), or what a test feeds in
// process. Receive waits up to timeoutMs (for ever when negative) for one datagram.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qlm::usb {

class UUeventSource {
public:
    enum class Result { Datagram, Timeout, Dropped, Error };

    virtual ~UUeventSource() = default;
    // 0 when the source is ready, -1 otherwise.
    virtual int Open() = 0;
    // Datagram: `length` bytes of one kernel datagram are in `buffer`. Dropped: something came
    // that was not a whole datagram from the kernel.
    virtual Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) = 0;
    // Ends a wait in Receive, and every later one at once (Timeout): the thread that reads the
    // source is being stopped. Any thread may call it.
    virtual void Interrupt() {}

    // The source of an event frame made without one: the kernel's socket, or the socket of
    // VORSK_UEVENT_SOCKET when that is set, unless a program that runs the whole service (a
    // test build of the daemon) installed a maker of its own before the service starts. An
    // empty maker restores the choice by the setting.
    using Maker = std::function<std::unique_ptr<UUeventSource>()>;
    static std::unique_ptr<UUeventSource> MakeDefault();
    static void SetDefaultMaker(Maker maker);
};

// A source that reads a socket: waits for it or for the interruption, and hands on only whole
// datagrams (one cut to the buffer's size is dropped).
class USocketSource : public UUeventSource {
public:
    USocketSource();
    ~USocketSource() override;
    void Interrupt() override;

protected:
    // Receives one datagram of `socket` and its sender's address.
    Result ReceiveFrom(int socket, char* buffer, std::size_t size, int timeoutMs, std::size_t& length, void* sender,
                       std::size_t senderSize);

private:
    int mWake = -1;  // an eventfd, readable once interrupted
    std::atomic<bool> mInterrupted{false};
};

// The kernel's uevent netlink socket (multicast group 1). Only datagrams whose sender is the
// kernel (port id 0) and that were not cut are handed on.
class UNetLinkSocket : public USocketSource {
public:
    ~UNetLinkSocket() override;
    int Open() override;
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override;

    static constexpr int kNetlinkSockBufferSize = 16 * 1024 * 1024;

private:
    int m_socket = -1;
};

// A Unix datagram socket that the service binds at a path (mode 0600, replacing what is
// there); whoever may write to it plays the kernel. Tests that run the whole service use it.
class UUnixUeventSocket : public USocketSource {
public:
    explicit UUnixUeventSocket(std::string path);
    ~UUnixUeventSocket() override;
    int Open() override;
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override;

private:
    const std::string mPath;
    int m_socket = -1;
};

} // namespace qlm::usb
