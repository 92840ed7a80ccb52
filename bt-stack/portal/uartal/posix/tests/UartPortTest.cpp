// The POSIX serial port on a real pseudo-terminal pair, and the UART functions over a bound table.

#include <quenta/qjuart.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

// A pseudo-terminal pair: the port opens the device side, the test plays the controller on the
// other.
class PtyPair {
public:
    // Each step counts only if the one before it worked. After a failure device_ stays empty, and
    // SetUp checks for that. O_NOCTTY keeps the pair from becoming the test process's controlling
    // terminal.
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            // ptsname may return a pointer to static storage that a later call overwrites, so the
            // name is copied into the string here.
            device_ = ptsname(master_);
        }
    }
    ~PtyPair()
    {
        // The descriptor is negative when the pair could not be opened or closeMaster has already
        // closed it.
        if (master_ >= 0) {
            close(master_);
        }
    }
    const std::string& device() const { return device_; }
    int master() const { return master_; }
    // The controller's end goes, as when a USB serial adapter is pulled: the device hangs up.
    void closeMaster()
    {
        close(master_);
        // Marks the end as closed, so the destructor does not close the same number again after
        // the system may have given it to another file.
        master_ = -1;
    }

    // The line speed the device side is set to, read through a descriptor of the test's own.
    speed_t deviceSpeed() const
    {
        // The line settings belong to the terminal, not to a descriptor, so this second descriptor
        // sees the speed that the port set through its own.
        const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios attributes{};
        tcgetattr(fd, &attributes);
        close(fd);
        return cfgetospeed(&attributes);
    }

private:
    int master_ = -1;
    std::string device_;
};

// The counters are atomic because the port's threads raise events while the test thread polls the
// counts.
std::atomic<int> dataEvents{0};
std::atomic<int> writeEvents{0};
std::atomic<int> shutdownEvents{0};
std::atomic<int> lineLostEvents{0};
// A plain pointer is enough: the hang-up test sets it before Init and clears it after Shutdown, so
// no handler runs while it changes.
const QJUART_Operations_t* readingPort = nullptr;

void onPortEvent(uint8_t event)
{
    switch (event) {
    case QJUART_EVENT_DATA_AVAILABLE:
        ++dataEvents;
        break;
    case QJUART_EVENT_WRITE_DONE:
        ++writeEvents;
        break;
    case QJUART_EVENT_SHUTDOWN:
        ++shutdownEvents;
        break;
    case QJUART_EVENT_LINE_LOST:
        ++lineLostEvents;
        break;
    default:
        break;
    }
}

// Plays the transport, which reads at once when told to.
void onPortEventReading(uint8_t event)
{
    // The notice is counted before the read, so dataEvents counts notices and not bytes or
    // successful reads.
    onPortEvent(event);
    if (event == QJUART_EVENT_DATA_AVAILABLE && readingPort != nullptr) {
        uint8_t buffer[64];
        readingPort->Read(buffer, sizeof buffer);
    }
}

class UartPort : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // A failed ASSERT in SetUp makes the test framework skip the test body, while TearDown
        // still runs.
        ASSERT_FALSE(pty_.device().empty());
        // The counters outlive a single test. Without the reset, a count left by an earlier test
        // would end a wait for at least one event at once.
        dataEvents = 0;
        writeEvents = 0;
        shutdownEvents = 0;
        lineLostEvents = 0;
    }
    void TearDown() override
    {
        // Closes the port even when an assertion ended the test early; a device left open would
        // make the next test's open return null. It runs before pty_ is destroyed, so the port
        // lets go of the device first.
        QJUART_Close();
        RuntimeFixture::TearDown();
    }

    const QJUART_Operations_t* open()
    {
        // The configuration borrows the name from pty_, which lives as long as the fixture.
        QJUART_Config_t config{pty_.device().c_str(), "", 0};
        return QJUART_Open(&config);
    }

    PtyPair pty_;
};

TEST_F(UartPort, OneDeviceAtATime)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(logged("UART Opened device " + pty_.device()));
    EXPECT_EQ(open(), nullptr) << "a device is open already";
    QJUART_Close();
    EXPECT_TRUE(logged("Closed device (fd "));
    EXPECT_NE(open(), nullptr);
}

TEST_F(UartPort, FailedOpensLeaveThePortClosed)
{
    QJUART_Config_t missing{"/nonexistent/tty", "", 0};
    EXPECT_EQ(QJUART_Open(&missing), nullptr);
    EXPECT_TRUE(logged("Failed to open /nonexistent/tty: No such file or directory"));
    // /dev/null opens without trouble but has no terminal attributes, so this reaches a later
    // failure than the missing path does.
    QJUART_Config_t notATerminal{"/dev/null", "", 0};
    EXPECT_EQ(QJUART_Open(&notATerminal), nullptr) << "no terminal attributes";
    // A good open after two failed ones shows that neither left the port marked as open.
    EXPECT_NE(open(), nullptr);
}

TEST_F(UartPort, SpeedsAreTermiosRates)
{
    const QJUART_Operations_t* ops = open();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->SetSpeed(3000000), 0u);
    // termios names a rate by a constant that need not equal the number, so the comparison uses
    // B3000000 and not 3000000.
    EXPECT_EQ(pty_.deviceSpeed(), static_cast<speed_t>(B3000000));
    EXPECT_EQ(ops->SetSpeed(3000000), 0u) << "unchanged";
    EXPECT_EQ(ops->SetSpeed(115200), 0u);
    EXPECT_EQ(pty_.deviceSpeed(), static_cast<speed_t>(B115200));
    EXPECT_EQ(ops->SetSpeed(300), 5u);
    EXPECT_TRUE(logged("Baudrate not supported by termios/termbits"));
    EXPECT_EQ(ops->GetDefaultSpeed(), 0u);
    QJUART_Close();
    // The table is still called after the close, so its functions must cope with having no device
    // and answer with an error code.
    EXPECT_EQ(ops->SetSpeed(115200), 5u) << "no device open";
}

TEST_F(UartPort, ThreadsTellWhenToReadAndWhenTheWriteWentOut)
{
    const QJUART_Operations_t* ops = open();
    ASSERT_NE(ops, nullptr);
    ASSERT_EQ(ops->Init(onPortEvent), 0u);
    EXPECT_EQ(ops->Init(onPortEvent), 4u) << "initialised already";

    const uint8_t event[] = {0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00};
    // A terminal in its default line mode holds input until a line end and acts on control
    // characters, so these bytes arrive whole only if the port has switched the device to raw
    // input.
    ASSERT_EQ(write(pty_.master(), event, sizeof event), static_cast<ssize_t>(sizeof event));
    ASSERT_TRUE(waitFor([] { return dataEvents.load() >= 1; }));
    uint8_t got[16] = {};
    uint16_t total = 0;
    ASSERT_TRUE(waitFor([&] {
        // One read may return part of the data, so each goes behind what is already there: 3 bytes
        // and then 4 make the 7 expected. A read that finds nothing adds 0 and the wait goes on.
        total = static_cast<uint16_t>(total + ops->Read(got + total, static_cast<uint16_t>(sizeof got - total)));
        return total >= sizeof event;
    }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), total), std::string(reinterpret_cast<const char*>(event), sizeof event));

    const uint8_t command[] = {0x01, 0x03, 0x0C, 0x00};
    EXPECT_EQ(ops->Write(command, sizeof command), sizeof command);
    // Waiting for the write event first means the bytes have gone out before the blocking read on
    // the master.
    ASSERT_TRUE(waitFor([] { return writeEvents.load() >= 1; }));
    uint8_t onWire[8] = {};
    EXPECT_EQ(read(pty_.master(), onWire, sizeof onWire), static_cast<ssize_t>(sizeof command));
    EXPECT_EQ(onWire[0], 0x01);
    EXPECT_EQ(onWire[1], 0x03);

    EXPECT_EQ(ops->Shutdown(), 0u);
    // No wait is needed here: the shutdown event must have been delivered by the time Shutdown
    // returns.
    EXPECT_EQ(shutdownEvents.load(), 1);
    EXPECT_TRUE(logged("UART wait threads ended."));
    EXPECT_EQ(ops->Shutdown(), 2u);
    EXPECT_TRUE(logged("UART already down"));
    // The port can be started again.
    ASSERT_EQ(ops->Init(onPortEvent), 0u);
    EXPECT_EQ(ops->Shutdown(), 0u);
}

// The controller's end of the line closes: the device stays readable for ever and every read
// finds its end. The port says so once and watches the device no more, so nothing spins.
TEST_F(UartPort, AHungUpLineIsReportedOnceAndWatchedNoMore)
{
    const QJUART_Operations_t* ops = open();
    ASSERT_NE(ops, nullptr);
    readingPort = ops;
    ASSERT_EQ(ops->Init(onPortEventReading), 0u);
    pty_.closeMaster();
    ASSERT_TRUE(waitFor([] { return lineLostEvents.load() == 1; }));
    EXPECT_TRUE(logged("The device hung up: the line is lost"));
    // Taken before Shutdown and compared after it, so a notice that came in between would show as
    // a difference.
    const int notices = dataEvents.load();
    EXPECT_EQ(ops->Shutdown(), 0u);
    readingPort = nullptr;
    EXPECT_EQ(lineLostEvents.load(), 1);
    EXPECT_EQ(dataEvents.load(), notices) << "the hung-up device is no longer watched";
    EXPECT_LE(notices, 2) << "one notice finds the end";
    // A new start watches the line again.
    ASSERT_EQ(ops->Init(onPortEvent), 0u);
    EXPECT_EQ(ops->Shutdown(), 0u);
}

// A port table that records what the UART functions pass and answers as scripted.
struct Scripted {
    // The table's functions take no context argument, so the fakes share their answers and records
    // through this one object.
    uint32_t initResult = 0;
    uint32_t shutdownResult = 0;
    uint32_t lastSpeed = 0;
    uint32_t defaultSpeed = 0;
} scripted;

uint32_t scriptedInit(QJUART_EventHandler_t)
{
    return scripted.initResult;
}
uint32_t scriptedShutdown()
{
    return scripted.shutdownResult;
}
uint16_t scriptedRead(uint8_t*, uint16_t length)
{
    // Returning the requested length lets the test see that both the argument and the result pass
    // through unchanged.
    return length;
}
uint16_t scriptedWrite(const uint8_t*, uint16_t length)
{
    return length;
}
uint32_t scriptedSetSpeed(uint32_t bitsPerSecond)
{
    scripted.lastSpeed = bitsPerSecond;
    return 0;
}
uint32_t scriptedGetDefaultSpeed()
{
    return scripted.defaultSpeed;
}

TEST(UartApi, ResultsAndSpeedCodesAreTranslated)
{
    const QJUART_Operations_t table = {scriptedInit,  scriptedShutdown, scriptedRead,
                                       scriptedWrite, scriptedSetSpeed, scriptedGetDefaultSpeed};
    QJUARTAL_UartPreInit(&table);
    QJUARTAL_UartPreInit(nullptr); // changes nothing
    struct Result {
        uint32_t port;
        uint32_t init;
        uint32_t shutdown;
    };
    // Each row gives the port's result and what UART_Init and UART_Shutdown must make of it: 3
    // becomes 2 from the one and 19 from the other, and 7 becomes 1 from both.
    for (const Result& r : {Result{0, 0, 0}, Result{3, 2, 19}, Result{7, 1, 1}}) {
        scripted.initResult = r.port;
        scripted.shutdownResult = r.port;
        EXPECT_EQ(UART_Init(nullptr), r.init) << r.port;
        EXPECT_EQ(UART_Shutdown(), r.shutdown) << r.port;
    }
    struct Speed {
        uint32_t code;
        uint32_t bitsPerSecond;
    };
    // Most rows are codes from the kit's table. 14400 and 3000000 are not in it and must reach the
    // port as they are.
    const Speed speeds[] = {{9, 9600},         {960, 9600},       {384, 38400},  {57, 57600},   {1152, 115200},
                            {11520, 115200},   {23040, 230400},   {460, 460800}, {9216, 921600}, {2000, 2000000},
                            {40000, 4000000},  {19, 19200},       {1920, 19200},    {14400, 14400}, {3000000, 3000000}};
    for (const Speed& s : speeds) {
        EXPECT_EQ(UART_SetSpeed(s.code), 0u);
        EXPECT_EQ(scripted.lastSpeed, s.bitsPerSecond) << s.code;
    }
    scripted.defaultSpeed = 3000000;
    // The default speed comes back in thousands: 3000000 becomes 3000.
    EXPECT_EQ(UART_GetDefaultSpeed(), 3000u);
    uint8_t buffer[4];
    EXPECT_EQ(UART_Read(buffer, 4), 4);
    EXPECT_EQ(UART_Write(buffer, 3), 3);
}

} // namespace
} // namespace quenta::test
