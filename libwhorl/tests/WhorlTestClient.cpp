// Test clients of the switch's socket and a switch run in the test's process.
#include "libwhorl/tests/WhorlTestClient.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace whorl::test {

std::vector<uint8_t> message(uint32_t cmd, int32_t appMode, int32_t devicePath, const std::string& body)
{
    iAp2IpcHeader header{};
    header.cmd = cmd;
    header.appPrivate.appMode = appMode;
    header.totalLength = static_cast<uint32_t>(kHeaderSize + body.size());
    header.devicePath = devicePath;
    std::vector<uint8_t> bytes(kHeaderSize + body.size());
    std::memcpy(bytes.data(), &header, kHeaderSize);
    std::memcpy(bytes.data() + kHeaderSize, body.data(), body.size());
    return bytes;
}

uint32_t cmdOf(const std::vector<uint8_t>& message)
{
    uint32_t cmd = 0;
    std::memcpy(&cmd, message.data(), sizeof(cmd));
    return cmd;
}

std::string bodyOf(const std::vector<uint8_t>& message)
{
    return std::string(message.begin() + kHeaderSize, message.end());
}

WhorlTestClient::WhorlTestClient(const std::string& socketPath, int receiveBuffer)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    zorv::test::waitFor([&] {
        mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) {
            setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        if (connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            return true;
        }
        ::close(mFd);
        mFd = -1;
        return false;
    });
}

WhorlTestClient::~WhorlTestClient()
{
    close();
}

void WhorlTestClient::close()
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

bool WhorlTestClient::sendBytes(const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool WhorlTestClient::send(uint32_t cmd, int32_t appMode, int32_t devicePath, const std::string& body)
{
    return sendBytes(message(cmd, appMode, devicePath, body));
}

bool WhorlTestClient::readExactly(uint8_t* into, std::size_t length, std::chrono::steady_clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd ready{mFd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        const ssize_t n = recv(mFd, into + got, length - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            mClosedByPeer = true;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WhorlTestClient::receiveBytes(uint8_t* into, std::size_t length, std::chrono::milliseconds limit)
{
    return readExactly(into, length, std::chrono::steady_clock::now() + limit);
}

std::optional<std::vector<uint8_t>> WhorlTestClient::receive(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<uint8_t> bytes(kHeaderSize);
    if (!readExactly(bytes.data(), kHeaderSize, deadline)) {
        return std::nullopt;
    }
    iAp2IpcHeader header{};
    std::memcpy(&header, bytes.data(), kHeaderSize);
    if (header.totalLength > kHeaderSize) {
        bytes.resize(header.totalLength);
        if (!readExactly(bytes.data() + kHeaderSize, header.totalLength - kHeaderSize, deadline)) {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<std::vector<std::vector<uint8_t>>> WhorlTestClient::receiveUntilBody(const std::string& body)
{
    std::vector<std::vector<uint8_t>> before;
    while (true) {
        auto next = receive();
        if (!next) {
            return std::nullopt;
        }
        if (bodyOf(*next) == body) {
            return before;
        }
        before.push_back(std::move(*next));
    }
}

bool WhorlTestClient::waitForClose()
{
    while (!mClosedByPeer) {
        if (!receive() && !mClosedByPeer) {
            return false;
        }
    }
    return true;
}

} // namespace whorl::test

namespace whorl::test {

namespace {

WhorlSettings settingsIn(const zorv::test::TempDir& dir, std::size_t maxMessageBytes, std::size_t maxPendingBytes,
                         std::size_t maxOutboxBytes, std::size_t maxClients,
                         std::shared_ptr<std::atomic<Millis::rep>> now)
{
    WhorlSettings settings;
    settings.socketPath = dir.file("iAp2Socket");
    settings.maxMessageBytes = maxMessageBytes;
    settings.maxPendingBytes = maxPendingBytes;
    settings.maxOutboxBytes = maxOutboxBytes;
    settings.maxClients = maxClients;
    settings.clock = [now] { return Millis(now->load()); };
    return settings;
}

} // namespace

SwitchUnderTest::SwitchUnderTest(std::size_t maxMessageBytes, std::size_t maxPendingBytes,
                                 std::size_t maxOutboxBytes, std::size_t maxClients)
    : mSettings(settingsIn(mDir, maxMessageBytes, maxPendingBytes, maxOutboxBytes, maxClients, mNow)),
      mWhorl(mSettings)
{
    mWhorl.start();
}

SwitchUnderTest::~SwitchUnderTest()
{
    mWhorl.stop();
}

std::unique_ptr<WhorlTestClient> SwitchUnderTest::connect(int receiveBuffer)
{
    return std::make_unique<WhorlTestClient>(mSettings.socketPath, receiveBuffer);
}

void SwitchUnderTest::registerAs(WhorlTestClient& client, uint32_t cmd, int32_t appMode, int32_t devicePath)
{
    const std::size_t before = log.count("Client Registered");
    client.send(cmd, appMode, devicePath);
    waitForLog("Client Registered", before + 1);
}

std::unique_ptr<WhorlTestClient> SwitchUnderTest::application(int32_t appMode)
{
    auto client = connect();
    registerAs(*client, kCmdRegisterApp, appMode, CP_NONE);
    return client;
}

std::unique_ptr<WhorlTestClient> SwitchUnderTest::device(int32_t devicePath)
{
    auto client = connect();
    registerAs(*client, kEvtRegisterDevice, AM_NONE, devicePath);
    return client;
}

void SwitchUnderTest::passTime(Millis duration)
{
    advance(duration);
    // The switch closes what the bounds close before it accepts in the same pass.
    const std::size_t before = log.count("added new client");
    WhorlTestClient witness(mSettings.socketPath);
    waitForLog("added new client", before + 1);
}

bool SwitchUnderTest::waitForLog(const std::string& text, std::size_t times)
{
    return zorv::test::waitFor([&] { return log.count(text) >= times; });
}

} // namespace whorl::test
