#include "platform/jorn/Interface.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/jorn/tools/ToolText.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using jorn::test::Peer;
using zorv::test::ChildProcess;

std::optional<zorv::test::ExitStatus> runToEnd(const std::string& tool, const std::vector<std::string>& args,
                                               ChildProcess*& out, std::vector<std::unique_ptr<ChildProcess>>& keep)
{
    keep.push_back(std::make_unique<ChildProcess>(tool, args));
    out = keep.back().get();
    return out->waitForExit();
}

int exitCode(const std::optional<zorv::test::ExitStatus>& status)
{
    return status && status->exited ? status->code : -1;
}

} // namespace

TEST(JornTools, TwoProcessesExchangePacketsByIdInBothDirections)
{
    ChildProcess listener(JORN_LISTEN_TOOL, {"500"});
    ASSERT_TRUE(listener.waitForLine("listening on IPC id 500")) << listener.output();
    Peer peer(501);
    ASSERT_TRUE(peer.isOpen());

    // This process to the listener process.
    ASSERT_TRUE(peer.send(500, "hello"));
    ASSERT_TRUE(peer.send(500, std::string("\x00\xff\x10", 3)));
    ASSERT_TRUE(listener.waitForLine("501 00ff10")) << listener.output();
    // Another process to this one, and to the listener.
    ChildProcess toPeer(JORN_SEND_TOOL, {"--as", "502", "501", "0A0b"});
    EXPECT_EQ(exitCode(toPeer.waitForExit()), 0) << toPeer.output();
    ChildProcess toListener(JORN_SEND_TOOL, {"--as", "503", "500", ""});
    EXPECT_EQ(exitCode(toListener.waitForExit()), 0) << toListener.output();

    const auto packet = peer.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 502);
    EXPECT_EQ(packet->bytes, "\x0a\x0b");
    ASSERT_TRUE(listener.waitForLine("503 ")) << listener.output();

    listener.sendSignal(SIGTERM);
    EXPECT_EQ(exitCode(listener.waitForExit()), 0);
    std::vector<std::string> packetLines;
    for (const std::string& line : listener.lines()) {
        if (line.rfind("50", 0) == 0) {
            packetLines.push_back(line);
        }
    }
    EXPECT_EQ(packetLines, (std::vector<std::string>{"501 68656c6c6f", "501 00ff10", "503 "}));
}

TEST(JornTools, TheListenerPrintsAPacketOfTheLargestSizeWhole)
{
    ChildProcess listener(JORN_LISTEN_TOOL, {"510"});
    ASSERT_TRUE(listener.waitForLine("listening on IPC id 510")) << listener.output();
    Peer peer(511);
    std::string largest(jorn::kMaxPacketSize, '\0');
    for (std::size_t i = 0; i < largest.size(); ++i) {
        largest[i] = static_cast<char>(i % 251);
    }
    ASSERT_TRUE(peer.send(510, largest));
    const std::string expected = "511 " + jorn::tools::toHex(largest);
    ASSERT_TRUE(listener.waitForLine(expected));
    EXPECT_EQ(listener.countLines("511 "), 1u);
}

TEST(JornTools, AnIdThatIsOpenIsRefusedToBothTools)
{
    Peer owner(520);
    ASSERT_TRUE(owner.isOpen());
    std::vector<std::unique_ptr<ChildProcess>> children;
    ChildProcess* child = nullptr;

    EXPECT_EQ(exitCode(runToEnd(JORN_LISTEN_TOOL, {"520"}, child, children)), 1);
    EXPECT_TRUE(child->waitForLine("jorn-listen: IPC id 520 cannot be opened")) << child->output();
    EXPECT_EQ(exitCode(runToEnd(JORN_SEND_TOOL, {"--as", "520", "521", "00"}, child, children)), 1);
    EXPECT_TRUE(child->waitForLine("jorn-send: IPC id 520 cannot be opened")) << child->output();
}

TEST(JornTools, SendingToAPeerThatIsNotRunningFailsWithAClearMessage)
{
    std::vector<std::unique_ptr<ChildProcess>> children;
    ChildProcess* child = nullptr;
    EXPECT_EQ(exitCode(runToEnd(JORN_SEND_TOOL, {"--as", "530", "531", "00"}, child, children)), 1);
    EXPECT_TRUE(child->waitForLine("jorn-send: IPC id 531 is not open")) << child->output();
}

TEST(JornTools, MalformedArgumentsAreRefused)
{
    const std::vector<std::vector<std::string>> sendArguments = {
        {},
        {"540", "541", "00"},
        {"--from", "540", "541", "00"},
        {"--as", "540", "541", "0"},
        {"--as", "540", "541", "zz"},
        {"--as", "65536", "541", "00"},
        {"--as", "540", "-1", "00"},
        {"--as", "540", "541", "00", "extra"},
    };
    std::vector<std::unique_ptr<ChildProcess>> children;
    ChildProcess* child = nullptr;
    for (const auto& arguments : sendArguments) {
        EXPECT_EQ(exitCode(runToEnd(JORN_SEND_TOOL, arguments, child, children)), 2)
            << arguments.size() << " arguments: " << child->output();
    }
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"x"}, {"70000"}, {"1", "2"}}) {
        EXPECT_EQ(exitCode(runToEnd(JORN_LISTEN_TOOL, arguments, child, children)), 2) << child->output();
        EXPECT_TRUE(child->waitForLine("usage: jorn-listen ID"));
    }
}

TEST(JornTools, TheIdOfAKilledProcessIsNotRunningAndFreeAtOnce)
{
    ChildProcess listener(JORN_LISTEN_TOOL, {"550"});
    ASSERT_TRUE(listener.waitForLine("listening on IPC id 550")) << listener.output();
    Peer sender(551);
    ASSERT_TRUE(sender.send(550, "alive"));
    ASSERT_TRUE(listener.waitForLine("551 616c697665"));

    listener.sendSignal(SIGKILL);
    ASSERT_TRUE(listener.waitForExit().has_value());
    EXPECT_FALSE(sender.send(550, "gone"));
    // Nothing of the dead process keeps its id.
    Peer successor(550);
    EXPECT_TRUE(successor.isOpen());
    ASSERT_TRUE(sender.send(550, "again"));
    const auto packet = successor.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->bytes, "again");
}
