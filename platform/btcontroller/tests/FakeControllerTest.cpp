#include "btcontroller/FakeController.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace btcontroller {
namespace {

using zorv::test::kEventLimit;

// The host's end of the line: opens the pty as a UART and reads whole events with a deadline.
class HostPort {
public:
  explicit HostPort(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
  }
  ~HostPort() { close(fd_); }

  void setSpeed(speed_t speed) {
    termios tio{};
    ASSERT_EQ(tcgetattr(fd_, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, speed);
    ASSERT_EQ(tcsetattr(fd_, TCSANOW, &tio), 0);
  }

  void write(const Bytes &bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  void command(uint16_t opcode, const Bytes &params = {}) {
    Bytes packet{kIndicatorCommand, static_cast<uint8_t>(opcode & 0xFF), static_cast<uint8_t>(opcode >> 8),
                 static_cast<uint8_t>(params.size())};
    packet.insert(packet.end(), params.begin(), params.end());
    write(packet);
  }

  // Reads exactly `count` bytes, or fewer when none come before the limit.
  Bytes read(size_t count, std::chrono::milliseconds limit = kEventLimit) {
    Bytes out;
    while (out.size() < count) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(limit.count())) <= 0) {
        break;
      }
      uint8_t b[256];
      const ssize_t n = ::read(fd_, b, std::min(sizeof b, count - out.size()));
      if (n <= 0) {
        break;
      }
      out.insert(out.end(), b, b + n);
    }
    return out;
  }

  // Reads one H4 event, indicator included.
  Bytes event() {
    Bytes head = read(3);
    if (head.size() < 3) {
      return head;
    }
    Bytes params = read(head[2]);
    head.insert(head.end(), params.begin(), params.end());
    return head;
  }

private:
  int fd_;
};

struct AnswerCase {
  const char *name;
  uint16_t opcode;
  Bytes params;
  Fault fault;
  Bytes expected;
};

Fault faultOf(Answer answer, uint8_t status = kStatusUnknownCommand) {
  Fault f;
  f.answer = answer;
  f.status = status;
  f.indicator = status;
  return f;
}

TEST(FakeControllerTest, AnswersEachCommandAsTheControllerOrTheFaultSays) {
  const AnswerCase cases[] = {
      {"reset", kOpReset, {}, {}, {0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}},
      {"features", kOpReadLocalFeatures, {}, {},
       {0x04, 0x0E, 0x0C, 0x01, 0x03, 0x10, 0x00, 0xBF, 0xFE, 0xCF, 0xFE, 0xDB, 0xFF, 0x7B, 0x87}},
      {"address", kOpReadBdAddr, {}, {},
       {0x04, 0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
      {"verbose version", kOpReadVerboseVersion, {}, {},
       {0x04, 0x0E, 0x0A, 0x01, 0x79, 0xFC, 0x00, 0x2D, 0x01, 0x10, 0x00, 0x42, 0x01}},
      {"baud rate", kOpUpdateBaudRate, {0, 0, 0x00, 0x10, 0x0E, 0x00}, {},
       {0x04, 0x0E, 0x04, 0x01, 0x18, 0xFC, 0x00}},
      {"patch record", 0xFC4C, {0x00, 0x00, 0x20, 0x00, 0xAA}, {}, {0x04, 0x0E, 0x04, 0x01, 0x4C, 0xFC, 0x00}},
      {"wrong address length", kOpWriteBdAddr, {1, 2}, {}, {0x04, 0x0E, 0x04, 0x01, 0x01, 0xFC, 0x12}},
      {"error", kOpReset, {}, faultOf(Answer::Error, 0x03), {0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x03}},
      {"command status", 0xFC1C, {0, 2, 0, 0, 0}, faultOf(Answer::CommandStatus, 0x0C),
       {0x04, 0x0F, 0x04, 0x0C, 0x01, 0x1C, 0xFC}},
      {"short event", kOpReadVerboseVersion, {}, faultOf(Answer::ShortEvent), {0x04, 0x0E, 0x03, 0x01, 0x79, 0xFC}},
      {"bad indicator", kOpReset, {}, faultOf(Answer::BadIndicator, 0x07),
       {0x07, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}},
  };
  for (const AnswerCase &c : cases) {
    SCOPED_TRACE(c.name);
    FakeController controller;
    controller.setFault(c.opcode, c.fault);
    HostPort host(controller.devicePath());
    host.command(c.opcode, c.params);
    EXPECT_EQ(host.event(), c.expected);
  }
}

TEST(FakeControllerTest, TheReceiveTestIsFollowedByItsVendorReport) {
  FakeController controller;
  HostPort host(controller.devicePath());
  host.command(kOpReceiveTest, {0x01});
  EXPECT_EQ(host.event(), (Bytes{0x04, 0x0E, 0x04, 0x01, 0x52, 0xFC, 0x00}));
  Bytes report{0x04, 0xFF, 33, 0x07};
  for (uint8_t i = 0; i < 32; ++i) {
    report.push_back(i);
  }
  EXPECT_EQ(host.event(), report);
}

TEST(FakeControllerTest, WrittenAddressAndFeaturesAreReadBack) {
  FakeController controller;
  HostPort host(controller.devicePath());
  host.command(kOpWriteBdAddr, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(host.event().back(), 0x00);
  host.command(kOpWriteLocalFeatures, {0xBF, 0xFE, 0xCF, 0xFE, 0xDB, 0xFD, 0x7B, 0x87});
  EXPECT_EQ(host.event().back(), 0x00);
  host.command(kOpReadBdAddr);
  EXPECT_EQ(host.event(), (Bytes{0x04, 0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 1, 2, 3, 4, 5, 6}));
  host.command(kOpReadLocalFeatures);
  const Bytes features = host.event();
  ASSERT_EQ(features.size(), 15u);
  EXPECT_EQ(features[7 + 5], 0xFD);
}

TEST(FakeControllerTest, IgnoredResetsAreRecordedButUnansweredUntilTheCountIsSpent) {
  FakeController controller;
  controller.ignoreResets(2);
  HostPort host(controller.devicePath());
  for (int attempt = 1; attempt <= 2; ++attempt) {
    host.command(kOpReset);
    ASSERT_TRUE(controller.waitForCommand(kOpReset, kEventLimit, attempt));
  }
  host.command(kOpReset);
  // The third reset's answer is the first byte the host sees: the ignored ones sent nothing.
  EXPECT_EQ(host.event(), (Bytes{0x04, 0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));
  EXPECT_EQ(controller.commands().size(), 3u);
}

TEST(FakeControllerTest, SilentControllerRecordsCommandsAndAnswersNothing) {
  FakeController controller;
  controller.setSilent(true);
  HostPort host(controller.devicePath());
  host.command(kOpReset);
  ASSERT_TRUE(controller.waitForCommand(kOpReset, kEventLimit));
  controller.setSilent(false);
  host.command(kOpReadBdAddr);
  EXPECT_EQ(host.event()[4], 0x09);  // the first answer is the address read's
}

TEST(FakeControllerTest, PacketsSplitAcrossWritesAreJoinedAndAclIsKept) {
  FakeController controller;
  HostPort host(controller.devicePath());
  host.write({kIndicatorAcl, 0x40, 0x20});
  host.write({0x03, 0x00, 0xAA});
  host.write({0xBB, 0xCC, kIndicatorCommand, 0x03});
  host.write({0x0C, 0x00});
  ASSERT_TRUE(controller.waitForCommand(kOpReset, kEventLimit));
  ASSERT_TRUE(controller.waitForAcl(1, kEventLimit));
  EXPECT_EQ(controller.aclPackets()[0], (Bytes{0x02, 0x40, 0x20, 0x03, 0x00, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(host.event()[0], kIndicatorEvent);
}

TEST(FakeControllerTest, EndsWhileAHostThatNeverReadsHasFilledTheLine)
{
  auto controller = std::make_unique<FakeController>();
  HostPort host(controller->devicePath());
  // A thousand name reads ask for about 250 KB of answers, far more than the line holds, so
  // the controller is bound to be stuck writing when it is destroyed.
  Bytes commands;
  for (int i = 0; i < 1000; ++i) {
    commands.insert(commands.end(), {kIndicatorCommand, 0x14, 0x0C, 0x00});
  }
  host.write(commands);
  ASSERT_TRUE(controller->waitForCommand(kOpReadLocalName, kEventLimit, 200));
  controller.reset();
}

TEST(FakeControllerTest, TranscriptHoldsEveryByteWithTheLineSpeedOfItsMoment) {
  FakeController controller;
  HostPort host(controller.devicePath());
  host.setSpeed(B115200);
  host.write({0x09});  // a byte that starts no packet
  host.command(kOpReset);
  host.event();
  host.setSpeed(B3000000);
  host.command(kOpUpdateBaudRate, {0, 0, 0xC0, 0xC6, 0x2D, 0x00});
  host.event();
  EXPECT_EQ(controller.transcript(),
            "115200 > 09\n"
            "115200 > 01 03 0c 00\n"
            "115200 < 04 0e 04 01 03 0c 00\n"
            "3000000 > 01 18 fc 06 00 00 c0 c6 2d 00\n"
            "3000000 < 04 0e 04 01 18 fc 00\n");
}

TEST(FakeControllerTest, WithoutATranscriptItStillAnswersAndCarriesWhatItIsToldToSend) {
  FakeControllerOptions options;
  options.keepTranscript = false;
  FakeController controller(options);
  HostPort host(controller.devicePath());
  host.command(kOpReset);
  EXPECT_EQ(host.event(), (Bytes{0x04, 0x0e, 0x04, 0x01, 0x03, 0x0c, 0x00}));
  const Bytes acl{0x02, 0x40, 0x20, 0x02, 0x00, 0xAB, 0xCD};
  controller.send(acl);
  EXPECT_EQ(host.read(acl.size()), acl);
  EXPECT_TRUE(controller.waitForCommand(kOpReset, kEventLimit));
  EXPECT_EQ(controller.transcript(), "");
}

TEST(FakeControllerTest, ProgramPrintsItsDeviceAndWritesTheTranscriptFile) {
  char dir[] = "/tmp/btcontrollerXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string transcriptPath = std::string(dir) + "/transcript.txt";
  zorv::test::ChildProcess program(BT_FAKE_CONTROLLER_TOOL,
                                   {"--transcript", transcriptPath, "--address", "11:22:33:44:55:66",
                                    "--error", "0x0C03:0x03"});
  ASSERT_TRUE(program.waitForLine("/dev/pts/"));
  const std::string path = program.lines().front();
  {
    HostPort host(path);
    host.setSpeed(B115200);
    host.command(kOpReadBdAddr);
    EXPECT_EQ(host.event(), (Bytes{0x04, 0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    host.command(kOpReset);
    EXPECT_EQ(host.event().back(), 0x03);
  }
  program.sendSignal(SIGTERM);
  const auto status = program.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  std::ifstream file(transcriptPath);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "115200 > 01 09 10 00\n"
                        "115200 < 04 0e 0a 01 09 10 00 66 55 44 33 22 11\n"
                        "115200 > 01 03 0c 00\n"
                        "115200 < 04 0e 04 01 03 0c 03\n");
  std::remove(transcriptPath.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace btcontroller
