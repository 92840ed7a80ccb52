// Tests the session's state and the engine's log lines.

#include "selkra/src/core/CCarLifeCore.h"
#include "selkra/src/core/CCarLifeSession.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

stSessionInfo_t request(uint8_t deviceType, uint8_t connectionType, const char* ip = "")
{
    stSessionInfo_t info{};
    info.request = 1;
    info.usbBus = 1;
    info.usbDevice = 5;
    info.usbPort = 2;
    info.deviceType = deviceType;
    info.connectionType = connectionType;
    strncpy(info.ipAddress, ip, sizeof(info.ipAddress) - 1);
    return info;
}

TEST(CarLifeSessionState, EngineAddressForms)
{
    struct Case {
        stSessionInfo_t info;
        const char* address;
    };
    const Case cases[] = {
        {request(1, 1), "aoap://usb:///dev/bus/usb/001/005"},
        {request(2, 3), "iap://usb:///dev/bus/usb/001/005"},
        {request(0, 4, "192.168.43.20"), "ip://192.168.43.20"},
        {request(2, 4, "10.0.0.9"), "ip://10.0.0.9"},
        {request(0, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CCarLifeSession session;
        plumex::LogCapture log;
        session.setSessionInfo(&c.info);
        EXPECT_EQ(session.getMntPath(), c.address);
        EXPECT_EQ(log.contains("[CARLIFE] unknown device type: 0, connection type: 1"), c.address[0] == '\0');
    }
}

// A second request during a session replaces the request on the IPC thread while the session
// loop reads it for the engine's address: each read gets one whole request.
TEST(CarLifeSessionState, ARequestReplacedWhileTheLoopReadsItIsReadWhole)
{
    const stSessionInfo_t wired = request(CARLIFE_DEVICE_ANDROID, CARLIFE_CONN_AOAP);
    const stSessionInfo_t wireless = request(CARLIFE_DEVICE_UNKNOWN, CARLIFE_CONN_WIRELESS, "192.168.100.23");
    const std::string paths[] = {"aoap://usb:///dev/bus/usb/001/005", "ip://192.168.100.23"};
    const auto known = [&paths](const std::string& path) { return path == paths[0] || path == paths[1]; };
    CCarLifeSession session;
    session.setSessionInfo(&wired);
    constexpr int kRounds = 2000;
    int torn = 0;
    std::thread loop([&] {
        for (int round = 0; round < kRounds; ++round) {
            stSessionInfo_t info{};
            session.getSessionInfo(&info);
            const std::string recordPath(info.mntPath, strnlen(info.mntPath, sizeof(info.mntPath)));
            const bool whole = info.connectionType == CARLIFE_CONN_WIRELESS ? recordPath == paths[1]
                                                                             : recordPath == paths[0];
            if (!whole || !known(session.getMntPath())) {
                ++torn;
            }
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        session.setSessionInfo(round % 2 == 0 ? &wireless : &wired);
    }
    loop.join();
    EXPECT_EQ(torn, 0);
}

TEST(CarLifeSessionState, MediaTextsAreCutAndStatusesBounded)
{
    CCarLifeSession session;
    session.setMediaInfo(std::string(40, 't').c_str(), "artist", "album", 180000, "http://[::1]:49252/cdn/images/a.jpg");
    NATIVE_MEDIA media{};
    session.getMediaInfo(&media);
    EXPECT_EQ(std::string(media.title), std::string(29, 't'));
    EXPECT_TRUE(media.playing);
    EXPECT_TRUE(session.getStatus(MD_STATUS_MEDIA_INFO));
    plumex::LogCapture log;
    session.setStatus(static_cast<eMD_Status>(7), true);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] STATUS: type(7), status(1)"));
    EXPECT_FALSE(session.getStatus(static_cast<eMD_Status>(7)));
}

TEST(CarLifeSessionState, ResetKeepsTheRequestMediaAndPendingResume)
{
    CCarLifeSession session;
    const stSessionInfo_t info = request(1, 1);
    session.setSessionInfo(&info);
    session.mConnState = 2;
    session.mDeviceType = 1;
    session.mBtIdentifyStatus = 1;
    session.setStatus(MD_STATUS_VIDEO_ACTIVE, true);
    session.setStatus(MD_STATUS_RESUME_PENDING, true);
    session.resetCarLifeState();
    EXPECT_EQ(session.mConnState.load(), 0);
    EXPECT_EQ(session.mDeviceType.load(), 0);
    EXPECT_EQ(session.mBtIdentifyStatus.load(), 1);
    EXPECT_FALSE(session.getStatus(MD_STATUS_VIDEO_ACTIVE));
    EXPECT_TRUE(session.getStatus(MD_STATUS_RESUME_PENDING));
    EXPECT_EQ(session.getMntPath(), "aoap://usb:///dev/bus/usb/001/005");
}

TEST(CarLifeEngineLog, LevelsAndFormat)
{
    const std::pair<int, int> levels[] = {{-1, 32}, {0, 32}, {1, 128}, {2, 128}, {3, 160}, {4, 192}, {5, 224}, {7, 32}};
    for (const auto& [itemLevel, systemLevel] : levels) {
        SCOPED_TRACE(itemLevel);
        CinemoLogItem item{};
        item.level = itemLevel;
        item.text = "hello";
        plumex::LogCapture log;
        CCarLifeCore::SetLogCallback(nullptr, item);
        EXPECT_EQ(log.levelOf("[CARLIFE] [CinemoLog] "), systemLevel);
    }
    CinemoLogItem item{};
    item.level = -1;
    item.seconds = 2 * 86400 + 13 * 3600 + 4 * 60 + 5;
    item.nanoseconds = 678000000;
    item.zone = 3;
    item.thread = 42;
    item.module = "carlife";
    item.file = "engine.cpp";
    item.line = 77;
    item.text = "started";
    char buffer[1024] = {};
    CCarLifeCore::CinemoLogFormat(buffer, sizeof(buffer), item);
    EXPECT_STREQ(buffer, "[CinemoLog] V1 13:04:05.678 Z3 T0042 carlife engine.cpp:77  started\n");
    item.instance = "inst";
    item.level = 2;
    char small[20] = {};
    CCarLifeCore::CinemoLogFormat(small, sizeof(small), item);
    EXPECT_STREQ(small, "[CinemoLog] L2 13:0");
}

} // namespace
