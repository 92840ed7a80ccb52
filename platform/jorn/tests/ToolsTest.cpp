#include "platform/jorn/Interface.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/jorn/tools/ToolText.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

using jorn::test::Peer;
using zorv::test::ChildInput;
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

std::string largestPacket()
{
    std::string bytes(jorn::kMaxPacketSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// Hexadecimal as a file or a terminal would carry it: in lines of 64 digits.
std::string wrapped(const std::string& hex)
{
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 64) {
        text += hex.substr(i, 64) + (i % 128 == 0 ? "\n" : " \r\n");
    }
    return text;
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
    const std::string largest = largestPacket();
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
        {"--as", "540", "541", "--file"},
        {"--as", "540", "541", "--files", "x"},
    };
    std::vector<std::unique_ptr<ChildProcess>> children;
    ChildProcess* child = nullptr;
    for (const auto& arguments : sendArguments) {
        EXPECT_EQ(exitCode(runToEnd(JORN_SEND_TOOL, arguments, child, children)), 2)
            << arguments.size() << " arguments: " << child->output();
    }
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{}, {"x"}, {"70000"}, {"1", "2"}, {"--send"}, {"1", "--send"}}) {
        EXPECT_EQ(exitCode(runToEnd(JORN_LISTEN_TOOL, arguments, child, children)), 2) << child->output();
        EXPECT_TRUE(child->waitForLine("usage: jorn-listen [--send] ID"));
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

TEST(JornTools, TheSenderReadsAPacketOfTheLargestSizeFromStandardInputOrAFile)
{
    Peer receiver(560);
    ASSERT_TRUE(receiver.isOpen());
    const std::string largest = largestPacket();
    const std::string text = wrapped(jorn::tools::toHex(largest));

    ChildProcess fromInput(JORN_SEND_TOOL, {"--as", "561", "560", "-"}, {}, ChildInput::FromTest);
    ASSERT_TRUE(fromInput.writeInput(text));
    fromInput.closeInput();
    EXPECT_EQ(exitCode(fromInput.waitForExit()), 0) << fromInput.output();
    auto packet = receiver.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 561);
    EXPECT_TRUE(packet->bytes == largest) << packet->bytes.size() << " bytes";

    zorv::test::TempDir folder;
    std::ofstream(folder.file("packet.hex")) << text;
    ChildProcess fromFile(JORN_SEND_TOOL, {"--as", "562", "560", "--file", folder.file("packet.hex")});
    EXPECT_EQ(exitCode(fromFile.waitForExit()), 0) << fromFile.output();
    packet = receiver.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 562);
    EXPECT_TRUE(packet->bytes == largest) << packet->bytes.size() << " bytes";

    // One byte more, digits that are not, and a file that is not there are refused.
    const struct {
        std::string input;
        std::string message;
    } refused[] = {
        {text + "00", "jorn-send: 65537 bytes are more than the largest packet (65536 bytes)"},
        {"0a\n0", "usage: jorn-send"},
        {"0a zz", "usage: jorn-send"},
        {std::string(5 * jorn::kMaxPacketSize, '0'), "jorn-send: standard input holds more than the largest packet"},
    };
    for (const auto& input : refused) {
        ChildProcess sender(JORN_SEND_TOOL, {"--as", "561", "560", "-"}, {}, ChildInput::FromTest);
        sender.writeInput(input.input);
        sender.closeInput();
        EXPECT_EQ(exitCode(sender.waitForExit()), 2) << sender.output();
        EXPECT_TRUE(sender.waitForLine(input.message)) << sender.output();
    }
    ChildProcess missing(JORN_SEND_TOOL, {"--as", "562", "560", "--file", folder.file("none.hex")});
    EXPECT_EQ(exitCode(missing.waitForExit()), 2);
    EXPECT_TRUE(missing.waitForLine("jorn-send: cannot open " + folder.file("none.hex"))) << missing.output();
    EXPECT_EQ(receiver.waiting(), 0u);
}

TEST(JornTools, AListenerThatSendsPlaysAPeerBothWaysFromOneId)
{
    ChildProcess player(JORN_LISTEN_TOOL, {"--send", "570"}, {}, ChildInput::FromTest);
    ASSERT_TRUE(player.waitForLine("listening on IPC id 570")) << player.output();
    Peer peer(571);
    ASSERT_TRUE(peer.isOpen());

    // Packets to the player are printed; its input lines leave from its own id.
    ASSERT_TRUE(peer.send(570, "hello"));
    ASSERT_TRUE(player.waitForLine("571 68656c6c6f")) << player.output();
    const std::string largest = largestPacket();
    ASSERT_TRUE(player.writeInput("571 0A0b\n\n  571   00 ff \r\n571\n571 " + jorn::tools::toHex(largest) + "\n"));
    const std::vector<std::string> expected{"\x0a\x0b", std::string("\x00\xff", 2), "", largest};
    for (const std::string& bytes : expected) {
        const auto packet = peer.next();
        ASSERT_TRUE(packet.has_value()) << player.output();
        EXPECT_EQ(packet->source, 570);
        EXPECT_TRUE(packet->bytes == bytes) << packet->bytes.size() << " bytes";
    }

    // A line that is not "DEST HEX", or to an id that is not open, is reported and not sent;
    // the lines after it still are. The last line needs no line end.
    ASSERT_TRUE(player.writeInput("x 00\n571 0\n572 00\n571 " + std::string(2 * jorn::kMaxPacketSize + 200, '0') +
                                  "\n571 01"));
    player.closeInput();
    auto packet = peer.next();
    ASSERT_TRUE(packet.has_value()) << player.output();
    EXPECT_EQ(packet->bytes, "\x01");
    EXPECT_TRUE(player.waitForLine("jorn-listen: line 6 is not \"DEST HEX\"")) << player.output();
    EXPECT_TRUE(player.waitForLine("jorn-listen: line 7 is not \"DEST HEX\"")) << player.output();
    EXPECT_TRUE(player.waitForLine("jorn-listen: line 8: IPC id 572 takes no packet")) << player.output();
    EXPECT_TRUE(player.waitForLine("jorn-listen: line 9 is longer than the largest packet")) << player.output();
    EXPECT_EQ(peer.waiting(), 0u);

    // At the end of its input it goes on listening, until it is stopped.
    ASSERT_TRUE(peer.send(570, "after"));
    ASSERT_TRUE(player.waitForLine("571 6166746572")) << player.output();
    player.sendSignal(SIGTERM);
    EXPECT_EQ(exitCode(player.waitForExit()), 0) << player.output();
}
