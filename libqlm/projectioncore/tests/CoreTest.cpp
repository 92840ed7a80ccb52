// The projection core stand-in on its own: its control lines, its record of the daemon's requests
// and the answers it reports, with the reports caught by the test instead of the bus.
#include "libqlm/projectioncore/Core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using projectioncore::Core;
using projectioncore::Kind;

// Stands in for the bus: what the core reports becomes a line of text in call order, so a test can
// compare whole reports. Enum values are written as numbers, hence "connect-done 0 3 5" for result
// 0, device 3, technology 5.
class CaughtReports : public projectioncore::Reports {
public:
    bool connectDone(VOSK_RESULT_e result, const std::string& id, TECHNOLOGY_e technology) override
    {
        return take("connect-done " + std::to_string(result) + " " + id + " " + std::to_string(technology));
    }
    bool iap2ConnectDone(VOSK_RESULT_e result, const std::string& id, TECHNOLOGY_e technology) override
    {
        return take("iap2-connect-done " + std::to_string(result) + " " + id + " " + std::to_string(technology));
    }
    bool disconnectDone(VOSK_RESULT_e result, const std::string& id, TECHNOLOGY_e technology) override
    {
        return take("disconnect-done " + std::to_string(result) + " " + id + " " + std::to_string(technology));
    }
    bool iap2DisconnectDone(VOSK_RESULT_e result, const std::string& id, TECHNOLOGY_e technology) override
    {
        return take("iap2-disconnect-done " + std::to_string(result) + " " + id + " " + std::to_string(technology));
    }
    bool capability(TECHNOLOGY_e technology, const std::string& id, VOSK_RESULT_e result) override
    {
        // Keeps the parameter order of this report, technology first and result last, unlike the
        // connect and disconnect lines, which start with the result.
        return take("capability " + std::to_string(technology) + " " + id + " " + std::to_string(result));
    }
    bool usbSerial(const std::string& id, const std::string& serial) override
    {
        return take("usb-serial " + id + " " + serial);
    }
    bool wifiMac(const std::string& id, const std::string& address) override
    {
        return take("wifi-mac " + id + " " + address);
    }
    bool processReady() override { return take("process-ready"); }

    std::vector<std::string> sent;
    // What a report answers to the core. Setting it to false plays a daemon that cannot be
    // reached.
    bool reachable = true;

private:
    // Stores the line even while unreachable, so sent holds the attempts and not just the reports
    // that were accepted.
    bool take(const std::string& line)
    {
        sent.push_back(line);
        return reachable;
    }
};

// GoogleTest builds a new fixture for each test, so the script, record and sessions start from
// their defaults and nothing carries over between tests.
class CoreTest : public ::testing::Test {
protected:
    // The vendor, product, port, serial and node given here reappear in the record that the
    // requests command prints, so changing them breaks the text expected there.
    void connectWired(const std::string& id)
    {
        core.onRcvReqConnect(TECH_CARPLAY_WIRED, id, 0x05AC, 0x12A8, 1, "SERIAL1", "/dev/bus/usb/001/005", "",
                             CONNCOND_NONE);
    }
    void disconnectWired(const std::string& id)
    {
        core.onRcvReqDisconnect(TECH_CARPLAY_WIRED, id, 0x05AC, 0x12A8, 1, "SERIAL1", "", VOSK_DISCONN_REASON_NONE);
    }

    CaughtReports reports;
    // Declared after reports because the core keeps a reference to it: members are built in this
    // order and destroyed in reverse, so the reference stays valid for the core's whole life.
    Core core{Kind::CarPlay, reports};
};

TEST_F(CoreTest, ADaemonThatAppearsHearsTheProcessIsUpAndStatusShowsIt)
{
    EXPECT_EQ(core.command("status"), "ok carplay client 201 daemon down appearances 0 sessions 0");
    core.onRcvTARQReady(true);
    EXPECT_EQ(reports.sent, std::vector<std::string>{"process-ready"});
    EXPECT_EQ(core.command("status"), "ok carplay client 201 daemon up appearances 1 sessions 0");
}

TEST_F(CoreTest, ConnectIsRecordedAnsweredWithSuccessAndDisconnectEndsTheSession)
{
    core.onRcvTARQReady(true);
    connectWired("3");
    EXPECT_EQ(reports.sent.back(), "connect-done 0 3 5");
    EXPECT_EQ(core.command("status"), "ok carplay client 201 daemon up appearances 1 sessions 1 3:5");
    disconnectWired("3");
    EXPECT_EQ(reports.sent.back(), "disconnect-done 0 3 5");
    EXPECT_EQ(core.command("status"), "ok carplay client 201 daemon up appearances 1 sessions 0");
    // The count on the first line is followed by the requests, oldest first. Empty fields print as
    // "-": the connect has no MAC address and the disconnect no node.
    EXPECT_EQ(core.command("requests"),
              "ok 2\nconnect tech 5 device 3 usb 05ac:12a8 port 1 serial SERIAL1 node /dev/bus/usb/001/005 mac - cond 0\n"
              "disconnect tech 5 device 3 usb 05ac:12a8 port 1 serial SERIAL1 node - reason 0");
    // Forgetting clears the count along with the lines, so the next answer starts again from 0.
    EXPECT_EQ(core.command("forget"), "ok");
    EXPECT_EQ(core.command("requests"), "ok 0");
}

TEST_F(CoreTest, ScriptedAnswersAreSentAsScripted)
{
    struct Case {
        const char* script;
        const char* expected;  // the last report, after a wired connect of device 4
    };
    // The order matters: success comes last so that device 4 has a session when the disconnect
    // part below begins.
    const Case cases[] = {
        {"answer connect failure", "connect-done 100 4 5"},
        {"answer connect none", "process-ready"},
        {"answer connect success", "connect-done 0 4 5"},
    };
    for (const Case& c : cases) {
        // Seeding one line keeps back() valid when the core sends nothing; in the "none" case that
        // seed must still be the last entry.
        reports.sent = {"process-ready"};
        ASSERT_EQ(core.command(c.script), "ok") << c.script;
        connectWired("4");
        EXPECT_EQ(reports.sent.back(), c.expected) << c.script;
    }
    ASSERT_EQ(core.command("answer disconnect none"), "ok");
    reports.sent.clear();
    disconnectWired("4");
    EXPECT_TRUE(reports.sent.empty());
    // A disconnect left unanswered does not end the session, so device 4 still shows as up on
    // technology 5.
    EXPECT_NE(core.command("status").find("sessions 1 4:5"), std::string::npos) << core.command("status");
}

TEST_F(CoreTest, CapabilityChecksAreAnsweredOnceAsScripted)
{
    core.onRcvReqCheckCapability(TECH_ANDROIDAUTO_WIRED, "7", 0x18D1, 0x4EE2);
    // The first 7 is the technology and the second the device id; they merely happen to be equal
    // here.
    EXPECT_EQ(reports.sent.back(), "capability 7 7 " + std::to_string(VOSKRES_CAPA_ON));
    ASSERT_EQ(core.command("capability no"), "ok");
    WIFI_CREDENTIALS_s credentials{};
    core.onRcvReqCheckCapabilityWireless("8", TECH_ANDROIDAUTO_WIRELESS, "/path", "AABBCCDDEEFF", credentials);
    core.onRcvReqCheckCapabilityWirelessEx("8", TECH_ANDROIDAUTO_WIRELESS, "/path", "AABBCCDDEEFF", {credentials});
    // The wired check above gave one report, so the plain and the Ex wireless call together may
    // add just one: a check delivered through both callbacks must not be answered twice.
    ASSERT_EQ(reports.sent.size(), 2u);
    EXPECT_EQ(reports.sent.back(), "capability 6 8 " + std::to_string(VOSKRES_CAPA_OFF));
    ASSERT_EQ(core.command("capability none"), "ok");
    core.onRcvReqCheckCapability(TECH_ANDROIDAUTO_WIRED, "7", 0x18D1, 0x4EE2);
    EXPECT_EQ(reports.sent.size(), 2u);
}

TEST_F(CoreTest, APhoneThatEndsItsSessionIsReportedAndADaemonThatGoesEndsThemAll)
{
    connectWired("3");
    core.onRcvReqConnect(TECH_IAP2_WIRED, "3", 0x05AC, 0x12A8, 1, "S", "", "", CONNCOND_NONE);
    EXPECT_EQ(reports.sent.back(), "iap2-connect-done 0 3 23");
    EXPECT_EQ(core.command("disconnect 3"), "ok");
    // One command ends both sessions of the phone, with a report of the matching kind for each.
    // Technology 5 comes before 23, as in the ordered set of device and technology pairs that
    // holds the sessions.
    EXPECT_EQ(reports.sent[reports.sent.size() - 2], "disconnect-done 0 3 5");
    EXPECT_EQ(reports.sent.back(), "iap2-disconnect-done 0 3 23");
    EXPECT_EQ(core.command("disconnect 3"), "error no session on device 3");

    // The earlier sessions are gone by now, so a new one is needed for the daemon's departure to
    // end.
    connectWired("5");
    core.onRcvTARQReady(false);
    // Appearances stays 0 because this test never announced the daemon as ready; the connects were
    // accepted regardless.
    EXPECT_EQ(core.command("status"), "ok carplay client 201 daemon down appearances 0 sessions 0");
    EXPECT_NE(core.command("requests").find("ended device 5 tech 5 the daemon went"), std::string::npos);
}

TEST_F(CoreTest, MalformedLinesAreRefusedAndChangeNothing)
{
    // Covers blank lines, unknown words, missing or surplus arguments, ids that are not numbers,
    // and serials or addresses of the wrong form, such as five address groups, dashes for colons,
    // or a non-hex digit.
    const char* const lines[] = {"", "   ", "nonsense", "status now", "answer", "answer connect maybe",
                                 "answer reboot success", "capability perhaps", "disconnect", "disconnect 12a",
                                 "disconnect 1 2", "usb-serial 3", "usb-serial x SERIAL", "usb-serial 3 BAD-SERIAL",
                                 "usb-serial 3 SERIAL extra", "wifi-mac 3", "wifi-mac x 02:44:55:66:77:88",
                                 "wifi-mac 3 02:44:55:66:77", "wifi-mac 3 02-44-55-66-77-88", "wifi-mac 3 02:44:55:66:77:8g",
                                 "forget all"};
    for (const char* line : lines) {
        EXPECT_EQ(core.command(line).compare(0, 6, "error "), 0) << line;
    }
    // A refused line must be stopped before any report is attempted; since take stores failed
    // attempts too, an empty list proves it.
    EXPECT_TRUE(reports.sent.empty());
    EXPECT_EQ(core.command("usb-serial 3 SERIAL01"), "ok");
    EXPECT_EQ(reports.sent.back(), "usb-serial 3 SERIAL01");
    reports.reachable = false;
    EXPECT_EQ(core.command("usb-serial 3 SERIAL01"), "error the daemon is not reachable");
    EXPECT_EQ(core.command("wifi-mac 3 02:44:55:66:77:88"), "error the daemon is not reachable");
    reports.reachable = true;
    EXPECT_EQ(core.command("wifi-mac 3 02:44:55:66:77:88"), "ok");
    EXPECT_EQ(reports.sent.back(), "wifi-mac 3 02:44:55:66:77:88");
}

TEST_F(CoreTest, TheRecordKeepsItsNewestLinesAndCountsEveryOne)
{
    for (std::size_t i = 0; i < Core::kRecordLimit + 3; ++i) {
        core.onRcvInfoLinkLoss(std::to_string(i));
    }
    const std::string record = core.command("requests");
    EXPECT_EQ(record.compare(0, record.find('\n'), "ok " + std::to_string(Core::kRecordLimit + 3)), 0);
    // The trailing newline makes the match exact; without it "info 2" would also be found in "info
    // 20".
    EXPECT_EQ(record.find("link-loss info 2\n"), std::string::npos);
    EXPECT_NE(record.find("link-loss info 3\n"), std::string::npos);
    // The first four bytes are the message id, lowest byte first: 0x0C33 is 3123. The fifth byte
    // is payload, and the recorded length of 5 counts the id as well.
    const char packet[] = {0x33, 0x0C, 0x00, 0x00, 0x01};
    core.packetReceived(12, packet, sizeof packet);
    // Two bytes cannot hold a four-byte id, so this exercises the short-packet path.
    core.packetReceived(12, packet, 2);
    EXPECT_NE(core.command("requests").find("packet from 12 id 3123 length 5"), std::string::npos);
}

} // namespace
