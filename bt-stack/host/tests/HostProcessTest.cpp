// quenta-host run as a program against the fake controller on a pty, driven through its standard
// input as a shell user drives it: the library's stop beside live services and the host's quit
// (with music and a call up too), and an audio request whose codec switch the controller refuses.

#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"
#include "btcontroller/FakeController.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zorv::test::ChildInput;
using zorv::test::ChildProcess;

constexpr uint16_t kOpCodecSwitch = 0xFC7E;
constexpr uint16_t kOpAcceptSco = 0x0429;

class HostProcess : public ::testing::Test {
protected:
    // Starts quenta-host on the controller's pty (the fixture's, or the device given) with its
    // files in the case's directory, and brings the library up.
    void startHost(const std::string& device = "")
    {
        launchHost(device);
        send("init");
        ASSERT_TRUE(host_->waitForLine("event 0 service 0 fid 0 status 0")) << "the library is up";
    }

    // Starts quenta-host without starting the library.
    void launchHost(const std::string& device = "")
    {
        const std::string patch = dir_.file("patch.hcd");
        std::ofstream(patch, std::ios::binary) << std::string("\x4c\xfc\x02\x00\x01", 5);
        host_ = std::make_unique<ChildProcess>(
            QUENTA_HOST_PROGRAM, std::vector<std::string>{},
            std::vector<std::string>{"QUENTA_LIBRARY=" QUENTA_LIBRARY_FILE,
                                     "QUENTA_UART_DEVICE=" + (device.empty() ? controller_.devicePath() : device),
                                     "QUENTA_PATCH_FILE=" + patch, "QUENTA_FILE_DIR=" + dir_.path() + "/",
                                     "QUENTA_STORAGE_DIR=" + dir_.file("devices"),
                                     "QUENTA_AUDIO_FILE=" + dir_.file("audio.raw")},
            ChildInput::FromTest);
    }

    void send(const std::string& line) { ASSERT_TRUE(host_->writeInput(line + "\n")); }

    // Sends the command and waits for a line of its outcome.
    void run(const std::string& line, const std::string& outcome)
    {
        send(line);
        ASSERT_TRUE(host_->waitForLine(outcome)) << line;
    }

    // Waits for one more line holding the text than `before` (the count before its cause): for an
    // outcome that comes again in every cycle of a test, whose earlier lines would answer at once.
    void awaitAnother(const std::string& text, size_t before)
    {
        ASSERT_TRUE(zorv::test::waitFor([&] { return host_->countLines(text) > before || !host_->running(); }))
            << text;
        ASSERT_GT(host_->countLines(text), before) << text;
    }

    // Sends the command and waits for a new line of its outcome.
    void runAgain(const std::string& line, const std::string& outcome)
    {
        const size_t before = host_->countLines(outcome);
        send(line);
        awaitAnother(outcome, before);
    }

    // A stereo tone of `frames` frames at 44.1 kHz as an SBC file in the case's directory, as
    // the phone streams it; its size in bytes.
    size_t writeTone(const std::string& path, size_t frames)
    {
        namespace libsbc = quenta::test::libsbc;
        size_t frameLength = 0;
        const libsbc::Bytes sbc = libsbc::encode(SBC_FREQ_44100, libsbc::tone(44100, frames, 440), 35, &frameLength);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(sbc.data()),
                                                    static_cast<std::streamsize>(sbc.size()));
        return sbc.size();
    }

    // The media service, and the phone's music stream open and sending the SBC file.
    void streamMusic(const std::string& phone, const std::string& sbc, size_t bytes)
    {
        run("media create", "event 28 service 4 ");
        run("mphone caps " + phone, "mphone caps");
        run("mphone open " + phone, "event 8 service 4 ");
        run("mphone start", "event 30 service 4 fid 65535 kind 2 value 10 ");
        run("mphone stream " + sbc, "mphone stream: " + std::to_string(bytes) + " bytes");
    }

    // The call service connected to the phone, which rings; the host answers and brings the
    // call's audio link up, wideband at the phone too.
    void callWithAudio(const std::string& phone)
    {
        run("call create", "event 28 service 1 ");
        run("call connect 0 " + phone, "event 8 service 1 ");
        run("gateway incoming 4930123 145", "state 8 calls 1");
        run("call answer 0", "event 0 service 1 fid 131 status 0");
        run("call audio 0", "event 11 service 1 ");
        run("gateway state", "gateway state: calls 1 audio 1 codec 2");
    }

    // The scripted phone at `address` serves a phone book of 400 entries and an inbox listing of
    // 200 messages in chunks of 100 bytes: downloads that are long under way when a test cuts them.
    void scriptDownloads(const std::string& address)
    {
        const std::string book = dir_.file("book.vcf");
        {
            std::ofstream out(book);
            for (int i = 0; i < 400; ++i) {
                out << "BEGIN:VCARD\nVERSION:2.1\nN:Name" << i << ";Given\nTEL:+4930" << i << "\nEND:VCARD\n";
            }
        }
        const std::string inbox = dir_.file("inbox.xml");
        {
            std::ofstream out(inbox);
            out << "<MAP-msg-listing version=\"1.0\">\n";
            for (int i = 0; i < 200; ++i) {
                out << "<msg handle=\"" << 1000 + i << "\" subject=\"Hello " << i << "\" type=\"SMS_GSM\"/>\n";
            }
            out << "</MAP-msg-listing>\n";
        }
        for (const std::string& line :
             {"mapphone instance " + address + " 0 6 127 SMS", std::string("mapphone chunk 100"),
              "mapphone object " + address + " 0 L telecom/msg/inbox " + inbox, "pbap serve " + address + " 100",
              "pbap object " + address + " telecom/pb.vcf " + book, "pim file " + dir_.file("received.vcf"),
              "phone add " + address}) {
            send(line);
        }
    }

    // Quits and expects the host to end of itself, with no sanitizer report (leaks included).
    void quitCleanly()
    {
        send("quit");
        endsCleanly();
    }

    void endsCleanly()
    {
        const auto status = host_->waitForExit();
        ASSERT_TRUE(status.has_value()) << "quit ends the host";
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }

    zorv::test::TempDir dir_;
    btcontroller::FakeController controller_;
    std::unique_ptr<ChildProcess> host_;
};

TEST_F(HostProcess, QuitDeletesTheServicesItCreatedAndTheLibraryStops)
{
    startHost();
    run("call create", "event 28 service 1 ");
    quitCleanly();
    EXPECT_EQ(host_->countLines("event 29 service 1 "), 1u) << "the call service is deleted first";
    EXPECT_EQ(host_->countLines("event 0 service 0 fid 1 status 0"), 1u) << "the stop's own event: it went through";
}

TEST_F(HostProcess, AStopBesideServicesOfEveryKindIsRefusedWithOneLinePerInstance)
{
    startHost();
    struct Kind {
        const char* create;
        unsigned service;
        const char* name;
    };
    const Kind kinds[] = {
        {"call create", 1, "QUENTA_SERVICE_CALL"},          {"media create", 4, "QUENTA_SERVICE_MEDIA_AUDIO"},
        {"pim create", 64, "QUENTA_SERVICE_PIM"},           {"msg create", 256, "QUENTA_SERVICE_MESSAGE"},
        {"create 1024", 1024, "QUENTA_SERVICE_SERIAL_PORT"},
    };
    for (const Kind& k : kinds) {
        run(k.create, "event 28 service " + std::to_string(k.service) + " ");
    }
    run("deinit", "deinit: QJSTATUS_NOT_ALLOWED");
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // The library's log task writes the refusal's lines after the refusal has been answered.
        const std::string line = "Can't QJMGR_Deinit, still has service: id = 0, service = " +
                                 std::to_string(k.service) + " (" + k.name + ")";
        EXPECT_TRUE(host_->waitForLine(line));
        EXPECT_EQ(host_->countLines(line), 1u);
    }
    EXPECT_EQ(host_->countLines("Deinit: "), 0u) << "nothing was taken down";
    // The library still serves: a service of the same kind can be created beside the first.
    run("call create", "call create: 0 id 1");

    quitCleanly();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_GE(host_->countLines("event 29 service " + std::to_string(k.service) + " "), 1u);
    }
    EXPECT_EQ(host_->countLines("event 29 service 1 "), 2u);
    EXPECT_EQ(host_->countLines("event 0 service 0 fid 1 status 0"), 1u) << "the stop went through";
}

// quit in every state a user of the host can leave the library in, some of whose links outlive
// any wait for them: a phone's link without a service (kept for a minute), a pairing that waits
// for the user, an inquiry. The stop needs them gone: quit ends them, and the library stops: in
// every state a phone, its pairing and each service can be in (created, connecting, connected,
// disconnecting), a call ringing or with its audio link, a download going on, a transport that
// failed or whose line hung up, one started anew after its failure, a start under way and a stop
// just asked for.
TEST_F(HostProcess, QuitEndsTheLibraryInEveryState)
{
    const std::string phone = "11:22:33:44:55:01";
    // Steps done at the controller rather than through the host.
    const std::string failTransport = "<the transport fails>"; // an unknown packet indicator
    const std::string hangUp = "<the controller's line hangs up>";
    // The controller holds its answer to a command of the start until quit waits for the start.
    const std::string holdStart = "<the controller holds its answer to the start's event mask>";
    constexpr uint16_t kOpSetEventMask = 0x0C01;
    // A step whose outcome is empty is followed by the next one at once.
    using Steps = std::vector<std::pair<std::string, std::string>>;
    const Steps phonebook = {{"pim create", "event 28 service 64 "}, {"pim connect 0 " + phone, "event 8 service 64 "}};
    const Steps messages = {{"msg create", "event 28 service 256 "}, {"msg connect 0 " + phone, "event 8 service 256 "}};
    const Steps call = {{"call create", "event 28 service 1 "}, {"call connect 0 " + phone, "event 8 service 1 "}};
    const Steps music = {{"media create", "event 28 service 4 "},
                         {"mphone caps " + phone, "mphone caps"},
                         {"mphone open " + phone, "event 8 service 4 "}};
    const Steps serialPort = {{"create 1024", "event 28 service 1024 "},
                              {"spp phone link " + phone, "event 6 "},
                              {"spp phone server " + phone + " 3", "spp phone server"},
                              {"spp connect 0 " + phone + " 3", "event 8 service 1024 "}};
    const Steps downloads = {{"pim refresh 0 0", "event 31 service 64 "},
                             {"msg list 0 0 inbox " + dir_.file("listing.xml"), "event 31 service 256 "}};
    const Steps failure = {{failTransport, "event 1 service 0 "},
                           {"", "event 9 service 64 "},
                           {"", "event 9 service 256 "}};
    const Steps restart = {{"service delete 64 0", "event 29 service 64 "},
                           {"service delete 256 0", "event 29 service 256 "},
                           {"deinit", "event 0 service 0 fid 1 status 0"},
                           {"init", "event 0 service 0 fid 0 status 0"}};
    const auto join = [](std::initializer_list<Steps> parts) {
        Steps all;
        for (const Steps& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const struct {
        const char* name;
        Steps steps;
        // Whether the library is up before the steps.
        bool started = true;
    } cases[] = {
        {"the library never started", {}, false},
        {"the library stopped",
         {{"disconnect " + phone, "event 7 "}, {"deinit", "event 0 service 0 fid 1 status 0"}}},
        {"the library's start under way", {{holdStart, ""}, {"init", "init: "}}, false},
        {"a stop asked for just before", {{"deinit", ""}}},
        {"a stop refused beside connected services",
         join({call, phonebook, {{"deinit", "deinit: QJSTATUS_NOT_ALLOWED"}}})},
        {"a phone's link without a service", {{"phone connect " + phone, "event 6 "}}},
        {"a pairing the phone asked for, waiting for the user",
         {{"phone connect " + phone, "event 6 "}, {"phone pair " + phone, "event 24 "}}},
        {"a pairing asked for here, waiting for the user", {{"pair " + phone, "event 24 "}}},
        {"a pairing by passkey asked for here, waiting for the user",
         {{"phone set " + phone + " io 2", "phone set"}, {"pair " + phone, "event 24 "}}},
        {"a pairing accepted here, waiting for the phone's user",
         {{"phone set " + phone + " user silent", "phone set"},
          {"pair " + phone, "event 24 "},
          {"accept " + phone, "accept: "}}},
        {"an inquiry", {{"inquiry 30", "inquiry: QJSTATUS_OK"}}},
        {"a service of every kind created",
         {{"call create", "event 28 service 1 "},
          {"media create", "event 28 service 4 "},
          {"pim create", "event 28 service 64 "},
          {"msg create", "event 28 service 256 "},
          {"create 1024", "event 28 service 1024 "}}},
        {"a serial port created", {{"create 1024", "event 28 service 1024 "}}},
        {"the call service connecting", {{"call create", "event 28 service 1 "}, {"call connect 0 " + phone, "call"}}},
        {"the media service connecting",
         {{"media create", "event 28 service 4 "}, {"media connect " + phone, "media connect"}}},
        {"the phonebook service connecting", {{"pim create", "event 28 service 64 "}, {"pim connect 0 " + phone, "pim"}}},
        {"the message service connecting", {{"msg create", "event 28 service 256 "}, {"msg connect 0 " + phone, "msg"}}},
        {"the call service connected", call},
        {"the media service connected", music},
        {"the phonebook service connected", phonebook},
        {"the message service connected", messages},
        {"a serial port connected", serialPort},
        {"the call service disconnecting", join({call, {{"call disconnect 0", "call disconnect"}}})},
        {"the media service disconnecting", join({music, {{"media disconnect", "media disconnect"}}})},
        {"the phonebook service disconnecting", join({phonebook, {{"pim disconnect 0", "pim disconnect"}}})},
        {"the message service disconnecting", join({messages, {{"msg disconnect 0", "msg disconnect"}}})},
        {"a serial port disconnecting", join({serialPort, {{"spp disconnect 0", "spp disconnect"}}})},
        {"a call ringing", join({call, {{"gateway incoming 4930123 145", "state 8 calls 1"}}})},
        {"a call's audio link without a call", join({call, {{"call audio 0", "event 11 service 1 "}}})},
        {"a phone's link after a short phonebook session",
         join({phonebook, {{"pim disconnect 0", "event 9 service 64 "}}})},
        {"a phonebook download and a message listing going on", join({phonebook, messages, downloads})},
        {"every service connected", join({call, music, phonebook, messages, serialPort})},
        {"the transport failed", {{failTransport, "event 1 service 0 "}}},
        {"the transport failed during the downloads", join({phonebook, messages, downloads, failure})},
        {"the controller's line hung up", {{hangUp, "event 1 service 0 "}}},
        {"the controller's line hung up beside every service",
         join({call, music, phonebook, messages,
               {{hangUp, "event 1 service 0 "},
                {"", "event 9 service 1 "},
                {"", "event 9 service 4 "},
                {"", "event 9 service 64 "},
                {"", "event 9 service 256 "}}})},
        {"the transport failed, the library's start anew under way",
         {{failTransport, "event 1 service 0 "},
          {"deinit", "event 0 service 0 fid 1 status 0"},
          {holdStart, ""},
          {"init", "init: "}}},
        {"the transport failed, the library started anew and its services connected again",
         join({phonebook, messages, failure, restart, phonebook, messages})},
        {"the transport failed, the library started anew and its downloads go on",
         join({phonebook, messages, downloads, failure, restart, phonebook, messages, downloads})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A controller of the case's own: a line that hung up stays so, answers held stay held.
        btcontroller::FakeController controller;
        if (c.started) {
            startHost(controller.devicePath());
        } else {
            launchHost(controller.devicePath());
        }
        scriptDownloads(phone);
        // A state not reached is reported, and quit is still checked in what was reached.
        const auto reach = [&] {
            for (const auto& step : c.steps) {
                if (step.first == failTransport) {
                    controller.send({0x07});
                } else if (step.first == hangUp) {
                    controller.hangUp();
                } else if (step.first == holdStart) {
                    controller.holdAnswers(kOpSetEventMask);
                } else if (!step.first.empty()) {
                    send(step.first);
                }
                if (!step.second.empty()) {
                    ASSERT_TRUE(host_->waitForLine(step.second)) << step.first;
                }
            }
        };
        reach();
        const auto quit = std::chrono::steady_clock::now();
        send("quit");
        if (std::any_of(c.steps.begin(), c.steps.end(), [&](const auto& step) { return step.first == holdStart; })) {
            EXPECT_TRUE(host_->waitForLine("quitting once the library's start has ended"));
            controller.releaseAnswers();
        }
        endsCleanly();
        std::printf("%s: quit took %lld ms\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - quit)
                                               .count()));
        EXPECT_EQ(host_->countLines("quit: "), 0u) << "nothing was refused";
        // Every start that came up is stopped once, the one under way at quit too.
        EXPECT_EQ(host_->countLines("event 0 service 0 fid 1 status 0"),
                  host_->countLines("event 0 service 0 fid 0 status 0"))
            << "the stop went through";
        if (::testing::Test::HasFailure()) {
            host_->printTail();
        }
        host_.reset();
    }
}

// The controller's line dies with a service of every kind connected: the failure is reported
// at once, and every service's link is reported gone with the transport, so that quit deletes
// them and the library stops.
TEST_F(HostProcess, ADeadLineEndsEveryConnectedService)
{
    const std::string phone = "66:55:44:33:22:11";
    startHost();
    const std::string book = dir_.file("book.vcf");
    std::ofstream(book) << "BEGIN:VCARD\nVERSION:2.1\nN:A;B\nEND:VCARD\n";
    for (const std::string& line :
         {"mapphone instance " + phone + " 0 6 127 SMS", "pbap serve " + phone + " 100",
          "pbap object " + phone + " telecom/pb.vcf " + book, "pim file " + dir_.file("received.vcf"),
          "phone add " + phone}) {
        send(line);
    }
    run("pim create", "event 28 service 64 ");
    run("msg create", "event 28 service 256 ");
    run("media create", "event 28 service 4 ");
    run("call create", "event 28 service 1 ");
    run("pim connect 0 " + phone, "event 8 service 64 ");
    run("msg connect 0 " + phone, "event 8 service 256 ");
    run("mphone caps " + phone, "mphone caps");
    run("mphone open " + phone, "event 8 service 4 ");
    run("call connect 0 " + phone, "event 8 service 1 ");
    controller_.hangUp();
    ASSERT_TRUE(host_->waitForLine("event 1 service 0 "));
    for (const char* service : {"1", "4", "64", "256"}) {
        SCOPED_TRACE(service);
        EXPECT_TRUE(host_->waitForLine(std::string("event 9 service ") + service + " "));
    }
    quitCleanly();
    EXPECT_EQ(host_->countLines("quit: "), 0u) << "nothing was refused";
}

// A phone that leaves range (its link lost to the supervision time-out, 0x08) or ends its link
// (0x13) takes every channel on the link with it, as a stack ends them, whatever runs on them: a
// call with its audio link, a phonebook download. Each of its services is reported gone, a call
// or audio request to it is refused, the services are deleted and the stop is accepted, and once
// the phone is back its services connect again after the next start.
TEST_F(HostProcess, APhoneThatLeavesRangeTakesEveryServiceWithItsLink)
{
    const std::string phone = "66:55:44:33:22:11";
    startHost();
    scriptDownloads(phone);
    const auto lastLine = [&](const std::string& text) {
        const std::vector<std::string> lines = host_->lines();
        const auto found = std::find_if(lines.rbegin(), lines.rend(),
                                        [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return found != lines.rend() ? *found : std::string();
    };
    const std::vector<std::pair<std::string, std::string>> call = {
        {"gateway incoming 4930123 145", "calls 1"},
        {"call answer 0", "event 0 service 1 fid 131 status 0"},
        {"call audio 0", "event 11 service 1 "}};
    const std::vector<std::pair<std::string, std::string>> download = {{"pim refresh 0 0", "event 31 service 64 "}};
    const struct {
        const char* name;
        const char* reason;
        std::vector<std::pair<std::string, std::string>> steps;
    } cases[] = {
        {"every service connected, the link timed out", "08", {}},
        {"every service connected, the phone ended the link", "13", {}},
        {"a call with its audio link, the link timed out", "08", call},
        {"a call with its audio link, the phone ended the link", "13", call},
        {"a phonebook download, the link timed out", "08", download},
        {"a phonebook download, the phone ended the link", "13", download},
    };
    const unsigned services[] = {1, 4, 64, 256};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            // The phone is back in range: its link first (at first the phonebook server's script opened it).
            runAgain("phone connect " + phone, "event 6 ");
        }
        first = false;
        for (const auto& [line, outcome] :
             std::vector<std::pair<std::string, std::string>>{{"pim create", "event 28 service 64 "},
                                                              {"msg create", "event 28 service 256 "},
                                                              {"media create", "event 28 service 4 "},
                                                              {"call create", "event 28 service 1 "},
                                                              {"pim connect 0 " + phone, "event 8 service 64 "},
                                                              {"msg connect 0 " + phone, "event 8 service 256 "},
                                                              {"mphone caps " + phone, "mphone caps"},
                                                              {"mphone open " + phone, "event 8 service 4 "},
                                                              {"call connect 0 " + phone, "event 8 service 1 "}}) {
            runAgain(line, outcome);
        }
        for (const auto& [line, outcome] : c.steps) {
            runAgain(line, outcome);
        }
        std::map<unsigned, size_t> gone;
        for (unsigned service : services) {
            gone[service] = host_->countLines("event 9 service " + std::to_string(service) + " ");
        }
        const size_t audioLinks = host_->countLines("event 11 service 1 ");
        send("phone drop " + phone + " " + c.reason);
        for (unsigned service : services) {
            SCOPED_TRACE(service);
            awaitAnother("event 9 service " + std::to_string(service) + " ", gone[service]);
            EXPECT_NE(lastLine("event 9 service " + std::to_string(service) + " ").find(" fid 65535 "),
                      std::string::npos)
                << "the phone's side ended it";
        }
        if (HasFatalFailure()) {
            return;
        }
        for (const char* refused : {"call audio 0", "call answer 0"}) {
            const std::string reply = std::string(refused).substr(0, std::string(refused).rfind(' ')) + ": ";
            runAgain(refused, reply);
            const std::string answer = lastLine(reply);
            EXPECT_NE(answer.substr(answer.find(reply) + reply.size()), "0") << refused << " to a phone without a link";
        }
        EXPECT_EQ(host_->countLines("event 11 service 1 "), audioLinks) << "no audio link to a phone without a link";
        if (!c.steps.empty() && c.steps.front().first.rfind("gateway", 0) == 0) {
            runAgain("gateway hangup 1", "gateway hangup: ");
        }
        for (const auto& [line, outcome] :
             std::vector<std::pair<std::string, std::string>>{{"pim delete 0", "event 29 service 64 "},
                                                              {"msg delete 0", "event 29 service 256 "},
                                                              {"media delete", "event 29 service 4 "},
                                                              {"call delete 0", "event 29 service 1 "}}) {
            runAgain(line, outcome);
        }
        runAgain("deinit", "deinit: ");
        EXPECT_NE(lastLine("deinit: ").find("deinit: QJSTATUS_OK"), std::string::npos);
        runAgain("init", "event 0 service 0 fid 0 status 0");
    }
    quitCleanly();
}

// The heap command's figures: the library's tracked heap and the process's own.
struct HeapFigures {
    unsigned long long blocks = 0;
    unsigned long long bytes = 0;
    unsigned long long process = 0;
    // The lines of the blocks' places of allocation ("heap site qjmgr.cpp:120 blocks 2 bytes 96").
    std::string sites;
};

// The blocks and bytes of each place of allocation of a heap reading, but the name search's: the
// phone's name is asked for at each connection of its link, and the failure comes before the
// name's answer or after it, which the search then keeps for a while.
using HeapSites = std::map<std::string, std::pair<unsigned long long, unsigned long long>>;

HeapSites sitesOf(const HeapFigures& figures)
{
    HeapSites sites;
    std::istringstream lines(figures.sites);
    std::string line;
    while (std::getline(lines, line)) {
        char where[128] = {};
        unsigned long long blocks = 0;
        unsigned long long bytes = 0;
        if (std::sscanf(line.c_str(), "heap site %127s blocks %llu bytes %llu", where, &blocks, &bytes) == 3 &&
            std::strncmp(where, "qjmgr_name.cpp:", 15) != 0) {
            sites[where] = {blocks, bytes};
        }
    }
    return sites;
}

// What every reading held: per place, the fewest blocks any of them held there. Work still on its
// way when one reading was taken (the manager's handling of the failure, on a loaded machine) is
// not in all of them.
HeapSites leastOf(const std::vector<HeapSites>& readings)
{
    HeapSites least = readings.empty() ? HeapSites{} : readings.front();
    for (const HeapSites& reading : readings) {
        for (auto it = least.begin(); it != least.end();) {
            const auto found = reading.find(it->first);
            if (found == reading.end()) {
                it = least.erase(it);
                continue;
            }
            it->second = std::min(it->second, found->second);
            ++it;
        }
    }
    return least;
}

std::string textOf(const HeapSites& sites)
{
    std::string text;
    for (const auto& [where, held] : sites) {
        text += where + " blocks " + std::to_string(held.first) + " bytes " + std::to_string(held.second) + "\n";
    }
    return text;
}

// Transport failures cut a phonebook download and a message listing again and again; after each
// the host deletes its services and starts the library anew. The blocks the failure left and the
// scripted phone's records of each session stayed, 4.1 MB and 69 kB per hundred failures. Every
// step waits for an outcome line of its own cycle: one that took any such line went on at once
// from the second cycle on, read the heap in the middle of commands still on their way (the
// message service's queued commands and their texts), and cut few downloads.
TEST_F(HostProcess, TransportFailuresDuringDownloadsLeaveTheHeapFlat)
{
    const std::string phone = "66:55:44:33:22:11";
    startHost();
    scriptDownloads(phone);
    const auto heap = [&] {
        const size_t answers = host_->countLines("heap: ");
        const size_t seen = host_->lines().size();
        send("heap sites");
        HeapFigures figures;
        EXPECT_TRUE(zorv::test::waitFor([&] { return host_->countLines("heap: ") > answers; }));
        const std::vector<std::string> lines = host_->lines();
        for (size_t i = seen; i < lines.size(); ++i) {
            const size_t at = lines[i].find("heap");
            if (at == std::string::npos) {
                continue;
            }
            if (lines[i].compare(at, 10, "heap site ") == 0) {
                figures.sites += lines[i].substr(at) + "\n";
            }
            std::sscanf(lines[i].c_str() + at, "heap: blocks %llu bytes %llu process %llu", &figures.blocks,
                        &figures.bytes, &figures.process);
        }
        return figures;
    };
    // Each step waits for its own outcome: the lines of the cycles before it are there already.
    const auto failDuringDownloads = [&] {
        for (const auto& [command, outcome] : std::vector<std::pair<std::string, std::string>>{
                 {"pim create", "event 28 service 64 "},
                 {"msg create", "event 28 service 256 "},
                 {"pim connect 0 " + phone, "event 8 service 64 "},
                 {"msg connect 0 " + phone, "event 8 service 256 "},
                 {"pim refresh 0 0", "event 31 service 64 "},
                 {"msg list 0 0 inbox " + dir_.file("listing.xml"), "event 31 service 256 "}}) {
            ASSERT_NO_FATAL_FAILURE(runAgain(command, outcome));
        }
        const std::vector<std::string> ends = {"event 1 service 0 ", "event 9 service 64 ", "event 9 service 256 "};
        std::vector<size_t> before;
        for (const std::string& end : ends) {
            before.push_back(host_->countLines(end));
        }
        controller_.send({0x07});
        for (size_t i = 0; i < ends.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(awaitAnother(ends[i], before[i]));
        }
        ASSERT_NO_FATAL_FAILURE(runAgain("service delete 64 0", "event 29 service 64 "));
        ASSERT_NO_FATAL_FAILURE(runAgain("service delete 256 0", "event 29 service 256 "));
    };
    const auto stop = [&] { ASSERT_NO_FATAL_FAILURE(runAgain("deinit", "event 0 service 0 fid 1 status 0")); };
    // The phone's link went with the transport: after the start the phone connects it again.
    const auto start = [&] {
        ASSERT_NO_FATAL_FAILURE(runAgain("init", "event 0 service 0 fid 0 status 0"));
        ASSERT_NO_FATAL_FAILURE(runAgain("phone connect " + phone, "event 6 "));
    };
    constexpr int kWarmUp = 20;
    constexpr int kCycles = 100;
    // The readings of the last cycles of the warm-up make the reference.
    constexpr int kReferenceReadings = 5;
    std::vector<HeapSites> readings;
    HeapSites reference;
    HeapFigures firstStopped;
    for (int cycle = 0; cycle <= kWarmUp + kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle > 0) {
            ASSERT_NO_FATAL_FAILURE(start());
        }
        ASSERT_NO_FATAL_FAILURE(failDuringDownloads());
        // The library is still up, its services gone: it holds nothing of the services, and the
        // same blocks after every failure. Each start lists its blocks anew, so a block a failure
        // left shows here, in the cycle that left it, and stays, while work still on its way ends.
        HeapFigures held;
        const auto settled = [&] {
            held = heap();
            if (held.sites.find("heap site qjmessmgr") != std::string::npos ||
                held.sites.find("heap site qjpimgr") != std::string::npos) {
                return false;
            }
            return cycle <= kWarmUp || sitesOf(held) == reference;
        };
        ASSERT_TRUE(zorv::test::waitFor(settled, zorv::test::kEventLimit, std::chrono::milliseconds(100)))
            << "the library's tracked heap after the failure:\n"
            << held.sites << "held after the failures before:\n"
            << textOf(reference);
        ASSERT_NO_FATAL_FAILURE(stop());
        if (cycle > kWarmUp - kReferenceReadings && cycle <= kWarmUp) {
            readings.push_back(sitesOf(held));
        }
        if (cycle == kWarmUp) {
            reference = leastOf(readings);
            firstStopped = heap();
        }
    }
    // Read with the library stopped: the process's heap holds nothing the library left, and the
    // stand-in's records of the phone, bounded, which still fill up over these cycles (the MAP
    // phone's latest requests: some 40 kB).
    const HeapFigures stopped = heap();
    unsigned long long blocks = 0;
    unsigned long long bytes = 0;
    for (const auto& site : reference) {
        blocks += site.second.first;
        bytes += site.second.second;
    }
    std::printf("after %d failures: the library's tracked heap %llu blocks, %llu bytes after each; the process's "
                "%llu -> %llu bytes\n",
                kCycles, blocks, bytes, firstStopped.process, stopped.process);
    constexpr unsigned long long kProcessSlack = 64 * 1024;
    EXPECT_LE(stopped.process, firstStopped.process + kProcessSlack) << "the process's heap";
    quitCleanly();
}

// A phonebook service created and the library stopped at once, before the service's creation
// was reported: the step of the service's worker still queued when the stop ended the worker left
// its block, which the sanitizer reported at the host's exit, in most of these rounds.
TEST_F(HostProcess, AStopRightAfterAServiceWasCreatedLeavesNoBlock)
{
    startHost();
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t created = host_->countLines("event 28 service 64 ");
        const size_t stops = host_->countLines("event 0 service 0 fid 1 status 0");
        const size_t answers = host_->countLines("deinit: ");
        const size_t refusals = host_->countLines("deinit: QJSTATUS_NOT_ALLOWED");
        send("pim create\ndeinit");
        ASSERT_NO_FATAL_FAILURE(awaitAnother("deinit: ", answers));
        // A stop that came after the creation's event waits for the service's deletion.
        if (host_->countLines("deinit: QJSTATUS_NOT_ALLOWED") > refusals) {
            ASSERT_NO_FATAL_FAILURE(awaitAnother("event 28 service 64 ", created));
            ASSERT_NO_FATAL_FAILURE(runAgain("service delete 64 0", "event 29 service 64 "));
            send("deinit");
        }
        ASSERT_NO_FATAL_FAILURE(awaitAnother("event 0 service 0 fid 1 status 0", stops));
        ASSERT_NO_FATAL_FAILURE(runAgain("init", "event 0 service 0 fid 0 status 0"));
    }
    quitCleanly();
}

// A serial port that "create 1024" made keeps the library from stopping until it is deleted;
// the generic service command deletes it as any service.
// A phonebook deletion asked right behind the connection, mostly before the module's worker has
// taken the connection up, and the disconnection behind that refusal, which meets the connection
// in each of its steps: each deletion is refused until the connection has ended and is then
// carried out, never lost. The deletion was accepted and lost with the failed connection it left,
// and a deletion behind a disconnection reported before the phone's transport went was refused
// yet carried out, the channel then brought back by the transport's end.
TEST_F(HostProcess, APhonebookDeletionAsItsConnectionStartsIsRefusedUntilTheConnectionEnds)
{
    const std::string phone = "66:55:44:33:22:11";
    startHost();
    const std::string book = dir_.file("book.vcf");
    std::ofstream(book) << "BEGIN:VCARD\nVERSION:2.1\nN:A;B\nEND:VCARD\n";
    send("pbap serve " + phone + " 100");
    send("pbap object " + phone + " telecom/pb.vcf " + book);
    run("pim create", "event 28 service 64 ");
    // The index of the first output line from `from` on that holds `text`.
    const auto lineFrom = [&](size_t from, const std::string& text) {
        std::optional<size_t> found;
        zorv::test::waitFor([&] {
            const std::vector<std::string> lines = host_->lines();
            for (size_t i = from; i < lines.size() && !found; ++i) {
                if (lines[i].find(text) != std::string::npos) {
                    found = i;
                }
            }
            return found.has_value();
        });
        return found;
    };
    const auto answerFrom = [&](size_t from, const std::string& what) {
        const std::optional<size_t> line = lineFrom(from, what + ": ");
        return line ? host_->lines()[*line].substr(host_->lines()[*line].find(what + ": ") + what.size() + 2) : "none";
    };
    for (int cycle = 0; cycle < 100; ++cycle) {
        const size_t start = host_->lines().size();
        send("pim connect 0 " + phone + "\npim delete 0");
        const std::string first = answerFrom(start, "pim delete");
        ASSERT_TRUE(first == "0" || first == "3") << "cycle " << cycle << ": " << first;
        if (first == "3") {
            const size_t refused = host_->lines().size();
            send("pim disconnect 0");
            const std::optional<size_t> ended = lineFrom(start, "event 9 service 64 ");
            ASSERT_TRUE(ended.has_value()) << "cycle " << cycle;
            ASSERT_TRUE(lineFrom(refused, "pim disconnect: ").has_value()) << "cycle " << cycle;
            const size_t asked = host_->lines().size();
            send("pim delete 0");
            ASSERT_EQ(answerFrom(asked, "pim delete"), "0") << "cycle " << cycle;
        }
        ASSERT_TRUE(lineFrom(start, "event 29 service 64 ").has_value()) << "cycle " << cycle << ": deleted";
        run("pim create", "pim create: 0");
        ASSERT_TRUE(lineFrom(start, "event 28 service 64 ").has_value()) << "cycle " << cycle;
    }
    quitCleanly();
    EXPECT_EQ(host_->countLines("event 29 service 64 "), 101u);
}

// The scripted phone slow between the chunks of a download, through the host's commands: after
// "pbap hold" it sends the first chunk and holds the next until "pbap release"; the download is
// then completed whole, and a release with nothing held says so.
TEST_F(HostProcess, APhonebookDownloadHeldAfterItsFirstChunkGoesOnAtTheRelease)
{
    const std::string phone = "66:55:44:33:22:11";
    startHost();
    const std::string book = dir_.file("book.vcf");
    {
        std::ofstream out(book);
        for (int i = 0; i < 20; ++i) {
            out << "BEGIN:VCARD\nVERSION:2.1\nN:Name" << i << ";Given\nEND:VCARD\n";
        }
    }
    const std::string received = dir_.file("received.vcf");
    send("pbap serve " + phone + " 100");
    send("pbap object " + phone + " telecom/pb.vcf " + book);
    run("pim file " + received, "pim file: ok");
    run("pim create", "event 28 service 64 ");
    run("pim connect 0 " + phone, "event 8 service 64 ");
    run("pbap hold " + phone + " 1", "pbap hold: ok");
    run("pim refresh 0 0", "event 31 service 64 ");
    // The second chunk is held: nothing completed before the release, which finds it.
    EXPECT_EQ(host_->countLines("event 0 service 64 fid 96 "), 0u);
    run("pbap release " + phone, "pbap release: ");
    EXPECT_EQ(host_->countLines("pbap release: sent"), 1u);
    ASSERT_TRUE(host_->waitForLine("event 0 service 64 fid 96 status 0"));
    // One data event per chunk of 100 bytes, and the end record.
    EXPECT_EQ(host_->countLines("event 31 service 64 "), (std::filesystem::file_size(book) + 99) / 100 + 1);
    run("pbap release " + phone, "pbap release: none held");
    quitCleanly();
    std::ifstream sent(book), got(received);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), std::string(std::istreambuf_iterator<char>(sent), {}));
}

TEST_F(HostProcess, AServiceOfAnyTypeIsDeletedByItsTypeAndId)
{
    startHost();
    run("create 1024", "event 28 service 1024 ");
    run("deinit", "deinit: QJSTATUS_NOT_ALLOWED");
    run("service delete 1024 0", "event 29 service 1024 ");
    run("deinit", "deinit: QJSTATUS_OK");
    run("service delete 1024 0", "service delete: ");
    quitCleanly();
}

// The entries of a /proc directory of the host (its threads, its open descriptors).
size_t entriesOf(const std::string& directory)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        (void)entry;
        ++count;
    }
    return count;
}

// An application that keeps its audio path up (the host's audio pump starts with the first media
// command and holds the worker of the library) while Bluetooth is switched off and on: every
// start comes up, and the host's threads and descriptors stay as they were after the first one.
// The manager's stop left its module with the worker the audio path held, and the thirteenth
// start ran out of modules and aborted.
TEST_F(HostProcess, StartsAndStopsBesideAnAudioPathHeldUpKeepTheHostAsItWas)
{
    constexpr size_t kCycles = 200;
    startHost();
    run("media create", "event 28 service 4 ");
    run("media delete", "event 29 service 4 ");
    const std::string proc = "/proc/" + std::to_string(host_->pid());
    size_t threads = 0;
    size_t descriptors = 0;
    for (size_t cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        send("deinit");
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return host_->countLines("event 0 service 0 fid 1 status 0") == cycle || !host_->running(); }));
        ASSERT_TRUE(host_->running());
        if (cycle == 1) {
            threads = entriesOf(proc + "/task");
            descriptors = entriesOf(proc + "/fd");
        } else {
            ASSERT_EQ(entriesOf(proc + "/task"), threads);
            ASSERT_EQ(entriesOf(proc + "/fd"), descriptors);
        }
        send("init");
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return host_->countLines("event 0 service 0 fid 0 status 0") == cycle + 1 || !host_->running(); }));
        ASSERT_TRUE(host_->running());
    }
    EXPECT_EQ(host_->countLines("Assert failed"), 0u);
    quitCleanly();
}

TEST_F(HostProcess, ARefusedCodecSwitchFailsTheAudioRequestAndTheNextOneRuns)
{
    btcontroller::Fault refused;
    refused.answer = btcontroller::Answer::Error;
    refused.status = 0x0C; // command disallowed
    controller_.setFault(kOpCodecSwitch, refused);
    startHost();
    run("call create", "event 28 service 1 ");
    run("call connect 0 66:55:44:33:22:11", "event 8 service 1 ");

    run("call audio 0", "event 0 service 1 fid 128 status 1");
    EXPECT_TRUE(host_->waitForLine("Codec change refused by the controller, staying with CVSD"));
    run("call audio 0", "Failed to change HWAL codec for CONNECTAUDIOLINK");
    ASSERT_TRUE(zorv::test::waitFor([&] { return host_->countLines("event 0 service 1 fid 128 status 1") == 2; }))
        << "the next request runs and fails alike";
    EXPECT_EQ(host_->countLines("event 11 "), 0u) << "no audio link";
    EXPECT_EQ(host_->countLines("fid 128 status 0"), 0u);
    const std::vector<btcontroller::HciCommand> sent = controller_.commands();
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const btcontroller::HciCommand& c) { return c.opcode == kOpAcceptSco; }))
        << "no link was accepted with settings of a codec the controller does not run";

    // Once the controller takes the switch, the same request brings the wideband link up.
    controller_.clearFaults();
    run("call audio 0", "event 11 service 1 ");
    EXPECT_EQ(host_->countLines("fid 128 status 0"), 1u);
}

} // namespace

namespace {

constexpr uint16_t kOpRejectSco = 0x042A;

// The controller test mode from outside: with any device allowed, the first phone that connects
// is the test device, its audio link comes up and goes as events 11 and 12, and a second phone's
// audio request goes to the controller refused with limited resources (0x0D).
TEST_F(HostProcess, TheTestModeAcceptsTheTestDevicesAudioLinkAndRefusesAnothers)
{
    startHost();
    run("phone add 11:22:33:44:55:0A", "phone add: done");
    run("phone add 11:22:33:44:55:0B", "phone add: done");
    run("test 0 00:00:00:00:00:00", "event 0 service 0 fid 230 status 0");
    run("phone connect 11:22:33:44:55:0A", "Device accepted as SCO test device - continue connecting SCO");
    run("phone connect 11:22:33:44:55:0B", "Incoming test device connection: 11:22:33:44:55:0B");

    run("phone sco 11:22:33:44:55:0B", "Other audio Connection, rejecting");
    ASSERT_TRUE(controller_.waitForCommand(kOpRejectSco, std::chrono::seconds(10), 1));
    std::vector<btcontroller::HciCommand> sent = controller_.commands();
    const auto reject = std::find_if(sent.begin(), sent.end(),
                                     [](const btcontroller::HciCommand& c) { return c.opcode == kOpRejectSco; });
    ASSERT_NE(reject, sent.end());
    EXPECT_EQ(reject->params, (std::vector<uint8_t>{0x0B, 0x55, 0x44, 0x33, 0x22, 0x11, 0x0D}));

    run("phone sco 11:22:33:44:55:0A", "event 11 service 0 fid 65535 addr 11:22:33:44:55:0A");
    ASSERT_TRUE(controller_.waitForCommand(kOpAcceptSco, std::chrono::seconds(10), 1));
    run("phone scodrop 11:22:33:44:55:0A", "event 12 service 0 fid 65535 addr 11:22:33:44:55:0A");
    EXPECT_EQ(host_->countLines("event 11 "), 1u) << "the refused phone has no audio link";
    quitCleanly();
}

} // namespace

namespace {

// The samples of the raw file that are not silence.
size_t soundIn(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t sound = 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
        sound += sample != 0 ? 1 : 0;
    }
    return sound;
}

// Music and a call on one phone as a shell plays them, each end of the scripted phone seen from
// outside: the phone's stream (what it sent) lands decoded in the host's audio file, not silent;
// the phone rings, the host answers and the call's audio link is up at the phone as well, and
// goes with the call.
TEST_F(HostProcess, MusicReachesTheAudioFileAndACallsAudioLinkIsUpAtThePhoneToo)
{
    constexpr uint32_t kRate = 44100;
    const std::string sbc = dir_.file("tone.sbc");
    const size_t bytes = writeTone(sbc, kRate / 4);
    startHost();
    const std::string phone = "11:22:33:44:55:0C";
    run("phone add " + phone + " Tune", "phone add: done");
    streamMusic(phone, sbc, bytes);
    // The manager finds the music on the phone's link by the phone's classic address, and holds
    // the link while it plays.
    EXPECT_TRUE(host_->waitForLine("Binding remote device to service: QUENTA_SERVICE_MEDIA_AUDIO, id: 0, device: " +
                                   phone + " 20"));
    // A quarter of a second of tone, decoded; the buffer's pre-fill silence comes before it.
    EXPECT_TRUE(zorv::test::waitFor([&] { return soundIn(dir_.file("audio.raw")) >= kRate / 4; }))
        << soundIn(dir_.file("audio.raw"));
    run("mphone state", "mphone state: signalling 1 stream ");
    EXPECT_EQ(host_->countLines(" packets 0 "), 0u) << "the phone tells the packets it sent";

    callWithAudio(phone);
    EXPECT_TRUE(host_->waitForLine("Binding remote device to service: QUENTA_SERVICE_CALL, id: 0, device: " + phone +
                                   " 20"));
    run("call hangup 0", "event 0 service 1 fid 136 status 0");
    run("call audio 0 off", "event 12 service 1 ");
    run("gateway state", "gateway state: calls 0 audio 0 codec 0");
    run("gateway lines", "gateway lines: end");
    // The gateway's lines stand alone (after the prompt, at most); the library's log lines may hold
    // the same letters ("CMEVENT_DATA_LINK_CON_CNF" as the call service's page brings the link up).
    const std::vector<std::string> lines = host_->lines();
    const auto gatewayGot = [&](const std::string& at) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l == at || l == "quenta> " + at; });
    };
    EXPECT_EQ(gatewayGot("ATA"), 1) << "the phone was answered once";
    EXPECT_EQ(gatewayGot("AT+CHUP"), 1) << "and hung up once";
    // The phone closes its stream and the head unit ends the call's link: nothing holds the stop.
    run("mphone close", "event 9 service 4 ");
    run("call disconnect 0", "event 9 service 1 ");
    quitCleanly();
}

} // namespace

namespace {

// What is up when quit comes: the phone's music stream (still sending, or done sending and left
// open) and a call whose audio link is up.
enum class Music { None, Playing, Stalled };

struct QuitCase {
    const char* name;
    Music music;
    bool call;
    // The transport to the controller fails before quit (an unknown packet indicator).
    bool transportDies = false;
};

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostQuit : public HostProcess, public ::testing::WithParamInterface<QuitCase> {};

// A host quits in any state of a phone's music and call: the services are disconnected and
// deleted, the audio pump's workers end with their streams, the library stops and the process
// ends of itself, cleanly, also once the transport to the controller has failed. The music
// stream's close came only with its service's deletion, which quit asked for only after the pump
// had stopped: the host waited for ever; a connected call refused its deletion and the library its
// stop, and the host left with both up.
TEST_P(HostQuit, QuitEndsTheHostAndReleasesWhatItHolds)
{
    const QuitCase& c = GetParam();
    constexpr uint32_t kRate = 44100;
    // Playing: far longer than the steps up to quit take; stalled: a quarter of a second, all of
    // which the phone has sent before quit, its stream left open.
    const std::string sbc = dir_.file("tone.sbc");
    const size_t bytes = writeTone(sbc, c.music == Music::Playing ? kRate * 60 : kRate / 4);
    startHost();
    const std::string phone = "11:22:33:44:55:0D";
    run("phone add " + phone + " Tune", "phone add: done");
    if (c.music != Music::None) {
        streamMusic(phone, sbc, bytes);
        ASSERT_TRUE(zorv::test::waitFor([&] { return soundIn(dir_.file("audio.raw")) >= kRate / 8; }))
            << soundIn(dir_.file("audio.raw"));
    }
    if (c.music == Music::Stalled) {
        // The phone tells its state at each ask; it has sent all once no frame waits any more.
        const auto sentAll = [&] {
            const size_t answers = host_->countLines("mphone state: ");
            send("mphone state");
            return zorv::test::waitFor([&] { return host_->countLines("mphone state: ") > answers; }) &&
                   host_->countLines(" queued 0") > 0;
        };
        ASSERT_TRUE(zorv::test::waitFor(sentAll, zorv::test::kEventLimit, std::chrono::milliseconds(50)));
    }
    if (c.call) {
        callWithAudio(phone);
    }
    if (c.transportDies) {
        controller_.send({0x07});
        ASSERT_TRUE(host_->waitForLine("BTEVENT_HCI_FATAL_ERROR"));
        // The stack reports the links of the dead transport gone, the call's audio link and the
        // music stream with them.
        EXPECT_TRUE(host_->waitForLine("event 12 service 1 "));
        EXPECT_TRUE(host_->waitForLine("event 9 service 1 "));
        if (c.music != Music::None) {
            EXPECT_TRUE(host_->waitForLine("event 9 service 4 "));
        }
    } else if (c.music == Music::Playing) {
        run("mphone state", "mphone state: signalling 1 stream 4 ");
        EXPECT_EQ(host_->countLines(" queued 0"), 0u) << "the phone is still sending";
    }

    quitCleanly();
    EXPECT_EQ(host_->countLines("quit: "), 0u) << "nothing was refused";
    EXPECT_EQ(host_->countLines("event 29 service 4 "), c.music != Music::None ? 1u : 0u) << "the media service went";
    EXPECT_EQ(host_->countLines("event 29 service 1 "), c.call ? 1u : 0u) << "the call service went";
    EXPECT_EQ(host_->countLines("event 0 service 0 fid 1 status 0"), 1u) << "the library stopped";
}

INSTANTIATE_TEST_SUITE_P(States, HostQuit,
                         ::testing::Values(QuitCase{"StreamPlaying", Music::Playing, false},
                                           QuitCase{"CallWithAudio", Music::None, true},
                                           QuitCase{"StreamPlayingAndCallWithAudio", Music::Playing, true},
                                           QuitCase{"StreamWhosePhoneStoppedSending", Music::Stalled, false},
                                           QuitCase{"CallWithAudioOnAFailedTransport", Music::None, true, true},
                                           QuitCase{"StreamPlayingAndCallOnAFailedTransport", Music::Playing, true, true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

} // namespace
