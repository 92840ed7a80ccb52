// Checks the host program from outside: a peer's wireless-availability packet over IPC becomes a
// notification of the notification manager that goes once the user dismisses it; packets that
// carry none are dropped with a line; a host without a manager or without its hub id.
#include "libcindral/tests/NotificationManager.h"
#include "libcindral/tools/WirelessInput.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

using cindral_test::NotificationManager;
using zorv::test::ChildProcess;
using zorv::test::waitFor;

// The head unit's Wi-Fi service, which would know the country's regulation.
constexpr unsigned short kReporter = 51;
constexpr unsigned short kInput = 1061;

// The packet of a report: the message id, then the internal message's bytes after its header.
std::string packet(uint32_t id, const std::string& name, int32_t textIdHmi)
{
    qlm::NotificationMsg message{};
    message.dismissable = 1;
    message.iconRefId = 5;
    message.textIdHmi = textIdHmi;
    std::memcpy(message.name, name.data(), std::min(name.size(), sizeof(message.name)));
    std::memcpy(message.headline, "not sent", 8);
    std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
    bytes.append(reinterpret_cast<const char*>(&message) + sizeof(message.header), cindral_host::kWirelessPayloadSize);
    return bytes;
}

// The adaptor starts its notification client on a thread of its own once its frame runs; a
// report that comes before is given up ("Client not set"), so the cases report after it.
constexpr const char* kClientStarted = "Start Qlm Client";

std::vector<std::string> hostSettings(std::vector<std::string> settings)
{
    settings.push_back("PLUMEX_LOG_LEVEL=verbose");
    return settings;
}

TEST(Host, AReportedWirelessChangeIsNotifiedUntilTheUserDismissesItAndOtherPacketsAreDropped)
{
    NotificationManager manager;
    ChildProcess host(CINDRAL_HOST, {}, hostSettings({}));
    ASSERT_TRUE(
        host.waitForLine("cindral-host ready: the hub on IPC id 12, wireless availability taken on IPC id 1061"));
    EXPECT_EQ(host.countLines("is reachable"), 1u);
    ASSERT_TRUE(host.waitForLine(kClientStarted));
    jorn::test::Peer wifi(kReporter);
    ASSERT_TRUE(wifi.isOpen());

    struct Refused {
        std::string bytes;
        std::string line;
    };
    const std::string carplayBack = packet(qlm::MSGID_NOTI_CP_WIRELESS_ON, "CarPlay", 75);
    const Refused refused[] = {
        {"", "0 bytes, holds no message id"},
        {carplayBack.substr(0, 3), "3 bytes, holds no message id"},
        {carplayBack.substr(0, 40), "40 bytes, message id 64 needs 56 bytes"},
        {packet(60, "other", 75), "56 bytes, message id 60 is no wireless availability (61 to 66)"},
        {packet(67, "other", 75), "56 bytes, message id 67 is no wireless availability (61 to 66)"},
    };
    for (const Refused& r : refused) {
        ASSERT_TRUE(wifi.send(kInput, r.bytes));
    }
    // A later sender may append fields; the record is read as far as it goes.
    ASSERT_TRUE(wifi.send(kInput, carplayBack + "more"));

    ASSERT_TRUE(waitFor([&] { return manager.resource.posted().size() == 1; }));
    const Poco::JSON::Object::Ptr body = manager.resource.posted().front();
    EXPECT_EQ(body->getValue<std::string>("name"), "CarPlay");
    EXPECT_EQ(body->getValue<int>("textIdHmi"), 75);
    EXPECT_EQ(body->getValue<int>("iconRefID"), 5);
    EXPECT_TRUE(body->getValue<bool>("dismissable"));
    EXPECT_FALSE(body->getValue<bool>("dismissed"));
    EXPECT_EQ(body->getValue<std::string>("headline"), "");
    EXPECT_TRUE(host.waitForLine("CPWL Enabled"));
    for (const Refused& r : refused) {
        EXPECT_EQ(host.countLines("wireless availability from IPC id 51 dropped: " + r.line), 1u) << r.line;
    }

    // The user dismisses it: the adaptor stops watching it and removes it.
    ASSERT_TRUE(host.waitForLine("Subscribed to"));
    const std::vector<std::string> shown = manager.resource.ids();
    ASSERT_EQ(shown.size(), 1u);
    manager.resource.setDismissed(shown.front(), true);
    ASSERT_TRUE(waitFor([&] { return manager.resource.deleted().size() == 1; }));
    EXPECT_EQ(manager.resource.deleted().front(), shown.front());
    EXPECT_TRUE(manager.resource.ids().empty());

    host.sendSignal(SIGTERM);
    const auto status = host.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(host.waitForLine("cindral-host: stopped by signal 15"));
}

TEST(Host, WithoutANotificationManagerItStartsSaysSoOnceAndKeepsServingAndASecondHostEndsAtOnce)
{
    const std::string nobody = std::to_string(zorv::test::freeLoopbackPort());
    ChildProcess host(CINDRAL_HOST, {},
                      hostSettings({"CINDRAL_NOTIFICATION_HOST=::1", "CINDRAL_NOTIFICATION_PORT=" + nobody}));
    ASSERT_TRUE(host.waitForLine("cindral-host ready: "));
    EXPECT_EQ(host.countLines("the notification manager at [::1]:" + nobody + " is not reachable"), 1u);
    ASSERT_TRUE(host.waitForLine(kClientStarted));

    jorn::test::Peer wifi(kReporter);
    ASSERT_TRUE(wifi.send(kInput, packet(qlm::MSGID_NOTI_AA_WIRELESS_OFF, "Android Auto", 76)));
    EXPECT_TRUE(host.waitForLine("AAWL Disabled"));
    EXPECT_TRUE(host.waitForLine("BraxClientException"));
    EXPECT_TRUE(host.running());

    // The hub's id of this id space is taken: the second host says so and ends before it is ready.
    ChildProcess second(CINDRAL_HOST, {}, hostSettings({}));
    const auto status = second.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(second.countLines("cindral-host ends: the hub's IPC id 12 is held by another process of JORN_NS="), 1u);
    EXPECT_EQ(second.countLines("cindral-host ready"), 0u);
    EXPECT_TRUE(host.running());
}

} // namespace
