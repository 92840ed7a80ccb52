// The controller's serial line on a POSIX terminal device: raw, with RTS/CTS flow control, and two
// threads that wait for the device to become readable or writable and tell the transport, which
// then reads and writes on its own thread. The threads stop when asked (a wake pipe beside the
// device), never cancelled.

#include <quenta/qjosal.h>
#include <quenta/qjuart.h>

#include "quenta/base/qjcheck.h"

#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace quenta::uart {
namespace {

constexpr uint32_t kReadNotifyWaitMs = 1000;
constexpr uint32_t kNotSupported = 5;
constexpr uint32_t kAlreadyInitialised = 4;
constexpr uint32_t kAlreadyDown = 2;

struct PortState {
    std::atomic<int> fd{-1};
    std::atomic<QJUART_EventHandler_t> handler{nullptr};
    std::atomic<bool> running{false};
    std::atomic<bool> written{false};
    // Set by the read that found the device's end (or EIO, its hang-up): select() calls a hung-up
    // device readable for ever, so the read task stops watching it.
    std::atomic<bool> hungUp{false};
    int wake[2] = {-1, -1};
    // A read or a write done by the transport, signalled to the thread that told it to.
    QJOSAL_CntSemaHandle_t readDone = nullptr;
    // Not a lock either: signalled when the transport has written what a writer handed it.
    QJOSAL_CntSemaHandle_t writeDone = nullptr;
    QJOSAL_TaskHandle_t readTaskHandle = nullptr;
    QJOSAL_TaskHandle_t writeTaskHandle = nullptr;
};

PortState uartPort;

#define UART_LOG(level, ...) QJLOG_Log((level), kModUart, __FILE__, __func__, __LINE__, __VA_ARGS__)

struct BaudRate {
    uint32_t bitsPerSecond;
    speed_t termios;
};

constexpr BaudRate kBaudRates[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

bool baud2termios(uint32_t bitsPerSecond, speed_t* out)
{
    for (const BaudRate& rate : kBaudRates) {
        if (rate.bitsPerSecond == bitsPerSecond) {
            *out = rate.termios;
            return true;
        }
    }
    return false;
}

void notify(uint8_t event)
{
    const QJUART_EventHandler_t handler = uartPort.handler.load();
    if (handler != nullptr) {
        handler(event);
    }
}

// Waits until the device is ready in the given direction. False when the thread is to end.
bool waitForDevice(bool forWrite)
{
    for (;;) {
        const int fd = uartPort.fd.load();
        if (!uartPort.running || fd < 0) {
            return false;
        }
        // The wake pipe is always watched for reading; the device in the asked direction.
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(uartPort.wake[0], &readable);
        const bool watched = forWrite || !uartPort.hungUp;
        if (watched) {
            FD_SET(fd, forWrite ? &writable : &readable);
        }
        const int top = (fd > uartPort.wake[0] ? fd : uartPort.wake[0]) + 1;
        const int ready = select(top, &readable, forWrite ? &writable : nullptr, nullptr, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EBADF) {
                UART_LOG(QJLOG_LEVEL_DEBUG, "UART closed (%s)", strerror(errno));
            } else {
                UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
            }
            return false;
        }
        if (FD_ISSET(uartPort.wake[0], &readable) || !uartPort.running) {
            return false;
        }
        if (watched && FD_ISSET(fd, forWrite ? &writable : &readable)) {
            return true;
        }
    }
}

void readTask(void* /*arg*/)
{
    while (waitForDevice(false)) {
        // A read that came before this notice must not end the wait for the read it asks for.
        while (QJOSAL_CntSemaWait(uartPort.readDone, 0)) {
        }
        // The shutdown's signal may have been the one drained: it stops the port before it
        // signals, so the stop is seen here, or its signal ends the wait below.
        if (!uartPort.running) {
            break;
        }
        notify(QJUART_EVENT_DATA_AVAILABLE);
        if (!QJOSAL_CntSemaWait(uartPort.readDone, kReadNotifyWaitMs) && uartPort.running) {
            UART_LOG(QJLOG_LEVEL_WARNING, "No read operation performed within %d s of notification.", 1);
        }
        if (uartPort.hungUp && uartPort.running) {
            UART_LOG(QJLOG_LEVEL_ERROR, "The device hung up: the line is lost");
            notify(QJUART_EVENT_LINE_LOST);
            // From here on only the shutdown ends the wait.
        }
    }
}

void writeTask(void* /*arg*/)
{
    while (waitForDevice(true)) {
        if (uartPort.written) {
            notify(QJUART_EVENT_WRITE_DONE);
        }
        QJOSAL_CntSemaWait(uartPort.writeDone, QJOSAL_INFINITE);
    }
}

uint32_t portInit(QJUART_EventHandler_t handler)
{
    if (uartPort.running) {
        return kAlreadyInitialised;
    }
    UART_LOG(QJLOG_LEVEL_DEBUG, "Creating UART read & write threads.");
    uartPort.written = false;
    uartPort.hungUp = false;
    if (pipe2(uartPort.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        return 1;
    }
    QJOSAL_CntSemaCreate(0, 1, &uartPort.readDone);
    QJOSAL_CntSemaCreate(0, 1, &uartPort.writeDone);
    uartPort.handler = handler;
    uartPort.running = true;
    QJOSAL_TaskInfo_t readInfo{QJOSAL_PRIO_CRITICAL, 0, "readTask", 0};
    QJOSAL_TaskInfo_t writeInfo{QJOSAL_PRIO_CRITICAL, 0, "writeTask", 0};
    QJOSAL_TaskCreate(readTask, nullptr, &readInfo, &uartPort.readTaskHandle);
    QJOSAL_TaskCreate(writeTask, nullptr, &writeInfo, &uartPort.writeTaskHandle);
    return 0;
}

uint32_t portShutdown()
{
    if (!uartPort.running) {
        UART_LOG(QJLOG_LEVEL_WARNING, "UART already down");
        return kAlreadyDown;
    }
    UART_LOG(QJLOG_LEVEL_DEBUG, "Canceling UART wait threads.");
    uartPort.running = false;
    const uint8_t wake = 1;
    (void)!write(uartPort.wake[1], &wake, 1);
    QJOSAL_CntSemaSignal(uartPort.readDone, 1);
    QJOSAL_CntSemaSignal(uartPort.writeDone, 1);
    for (QJOSAL_TaskHandle_t* task : {&uartPort.readTaskHandle, &uartPort.writeTaskHandle}) {
        if (*task != nullptr) {
            QJOSAL_TaskDelete(*task);
            *task = nullptr;
        }
    }
    QJOSAL_CntSemaDelete(uartPort.readDone);
    QJOSAL_CntSemaDelete(uartPort.writeDone);
    uartPort.readDone = nullptr;
    uartPort.writeDone = nullptr;
    close(uartPort.wake[0]);
    close(uartPort.wake[1]);
    uartPort.wake[0] = uartPort.wake[1] = -1;
    UART_LOG(QJLOG_LEVEL_DEBUG, "UART wait threads ended.");
    const QJUART_EventHandler_t old = uartPort.handler.exchange(nullptr);
    if (old != nullptr) {
        old(QJUART_EVENT_SHUTDOWN);
    }
    return 0;
}

uint16_t portRead(uint8_t* buffer, uint16_t length)
{
    ssize_t got = 0;
    do {
        got = read(uartPort.fd.load(), buffer, length);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != EAGAIN) {
        UART_LOG(QJLOG_LEVEL_ERROR, "Read of %u bytes failed: %d (%s)", length, errno, strerror(errno));
    }
    // A read asked for after select() called the device readable finds no byte only at its end
    // (the descriptor does not block: no data is EAGAIN). A terminal that hung up answers 0, or
    // EIO.
    if (length > 0 && (got == 0 || (got < 0 && errno == EIO))) {
        uartPort.hungUp = true;
    }
    if (uartPort.readDone != nullptr) {
        QJOSAL_CntSemaSignal(uartPort.readDone, 1);
    }
    return got > 0 ? static_cast<uint16_t>(got) : 0;
}

uint16_t portWrite(const uint8_t* buffer, uint16_t length)
{
    ssize_t put = 0;
    do {
        put = write(uartPort.fd.load(), buffer, length);
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        return 0;
    }
    if (put > 0) {
        uartPort.written = true;
        if (uartPort.writeDone != nullptr) {
            QJOSAL_CntSemaSignal(uartPort.writeDone, 1);
        }
    }
    return static_cast<uint16_t>(put);
}

uint32_t portSetSpeed(uint32_t bitsPerSecond)
{
    speed_t speed = 0;
    if (!baud2termios(bitsPerSecond, &speed)) {
        UART_LOG(QJLOG_LEVEL_WARNING, "Baudrate not supported by termios/termbits");
        return kNotSupported;
    }
    const int fd = uartPort.fd.load();
    if (fd < 0) {
        return kNotSupported;
    }
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        return kNotSupported;
    }
    if (cfgetispeed(&attributes) == speed && cfgetospeed(&attributes) == speed) {
        return 0;
    }
    if (cfsetispeed(&attributes, speed) != 0 || cfsetospeed(&attributes, speed) != 0 ||
        tcsetattr(fd, TCSANOW, &attributes) != 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        return kNotSupported;
    }
    return 0;
}

uint32_t portGetDefaultSpeed()
{
    return 0;
}

constexpr QJUART_Operations_t kPosixPort = {portInit, portShutdown, portRead, portWrite, portSetSpeed,
                                            portGetDefaultSpeed};

} // namespace
} // namespace quenta::uart

using namespace quenta;
using namespace quenta::uart;

extern "C" {

const QJUART_Operations_t* QJUART_Open(const QJUART_Config_t* config)
{
    if (uartPort.fd.load() >= 0 || config == nullptr || config->portName == nullptr) {
        return nullptr;
    }
    int fd = -1;
    do {
        fd = open(config->portName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "Failed to open %s: %s", config->portName, strerror(errno));
        return nullptr;
    }
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        close(fd);
        return nullptr;
    }
    cfmakeraw(&attributes);
    attributes.c_cflag |= CRTSCTS;
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        UART_LOG(QJLOG_LEVEL_ERROR, "%s", strerror(errno));
        close(fd);
        return nullptr;
    }
    // What the controller sent before this open belongs to no exchange of this start (the rest of
    // an earlier session's traffic): left in the line, it would be read as the answer to the
    // start's first command.
    tcflush(fd, TCIFLUSH);
    uartPort.fd = fd;
    UART_LOG(QJLOG_LEVEL_INFO, "UART Opened device %s (fd %d)", config->portName, fd);
    return &kPosixPort;
}

void QJUART_Close(void)
{
    const int fd = uartPort.fd.exchange(-1);
    if (fd >= 0) {
        close(fd);
        UART_LOG(QJLOG_LEVEL_INFO, "Closed device (fd %d)", fd);
    }
}

} // extern "C"
