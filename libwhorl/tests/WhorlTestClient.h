#pragma once
// Test clients of the switch's socket and a switch run in the test's process.

#include "libwhorl/Sources/iAp2IpcHeader.h"
#include "testsupport/WaitFor.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace whorl::test {

// A whole message: header fields and body.
std::vector<uint8_t> message(uint32_t cmd, int32_t appMode, int32_t devicePath, const std::string& body = "");
uint32_t cmdOf(const std::vector<uint8_t>& message);
std::string bodyOf(const std::vector<uint8_t>& message);

// A device endpoint or application on the switch's socket.
class WhorlTestClient {
public:
    // Connects, waiting until the server listens. A receive buffer size above 0 is set before
    // connecting.
    explicit WhorlTestClient(const std::string& socketPath, int receiveBuffer = 0);
    ~WhorlTestClient();
    WhorlTestClient(const WhorlTestClient&) = delete;
    WhorlTestClient& operator=(const WhorlTestClient&) = delete;

    bool connected() const { return mFd >= 0; }
    bool sendBytes(const std::vector<uint8_t>& bytes);
    bool send(uint32_t cmd, int32_t appMode, int32_t devicePath, const std::string& body = "");
    // The next whole message; empty when none comes within the limit or the server closed.
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds limit = zorv::test::kEventLimit);
    // The next `length` bytes of the stream, whatever messages they hold, read as they come;
    // false when they do not all come within the limit or the server closed.
    bool receiveBytes(uint8_t* into, std::size_t length, std::chrono::milliseconds limit = zorv::test::kEventLimit);
    // Messages before the first one whose body is the text.
    std::optional<std::vector<std::vector<uint8_t>>> receiveUntilBody(const std::string& body);
    // True once the server has closed the connection (what is still buffered is read away).
    bool waitForClose();
    void close();

private:
    bool readExactly(uint8_t* into, std::size_t length, std::chrono::steady_clock::time_point deadline);

    int mFd = -1;
    bool mClosedByPeer = false;
};

} // namespace whorl::test

#include "libwhorl/Sources/Whorl.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"

#include <atomic>
#include <memory>

namespace whorl::test {

// A switch in this process on a socket of its own temporary directory, with its log captured.
// Its clock moves only when the test advances it.
class SwitchUnderTest {
public:
    explicit SwitchUnderTest(std::size_t maxMessageBytes = WhorlSettings().maxMessageBytes,
                             std::size_t maxPendingBytes = WhorlSettings().maxPendingBytes,
                             std::size_t maxOutboxBytes = WhorlSettings().maxOutboxBytes,
                             std::size_t maxClients = WhorlSettings().maxClients);
    ~SwitchUnderTest();

    const std::string& socketPath() const { return mSettings.socketPath; }
    std::unique_ptr<WhorlTestClient> connect(int receiveBuffer = 0);
    // Each returns once the switch has registered the client.
    std::unique_ptr<WhorlTestClient> application(int32_t appMode);
    std::unique_ptr<WhorlTestClient> device(int32_t devicePath);
    void registerAs(WhorlTestClient& client, uint32_t cmd, int32_t appMode, int32_t devicePath);
    // Waits until the log holds the text this many times.
    bool waitForLog(const std::string& text, std::size_t times = 1);
    void stop() { mWhorl.stop(); }
    // Moves the switch's clock; the switch acts on it at its next pass.
    void advance(Millis duration) { mNow->fetch_add(duration.count()); }
    // Moves the clock and returns once the switch has made a pass that saw it: whatever the time
    // bounds close has been closed.
    void passTime(Millis duration);
    const WhorlSettings& settings() const { return mSettings; }

    plumex::LogCapture log;

private:
    zorv::test::TempDir mDir;
    std::shared_ptr<std::atomic<Millis::rep>> mNow = std::make_shared<std::atomic<Millis::rep>>(0);
    WhorlSettings mSettings;
    Whorl mWhorl;
};

} // namespace whorl::test
