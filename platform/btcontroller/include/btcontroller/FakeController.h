// A controller on the far side of a pseudo-terminal: the host opens devicePath() as its UART and
// speaks H4 to it. A reader thread parses what the host writes, answers commands through the
// ControllerModel and keeps a transcript of every byte in both directions, each packet on one line
// with the line speed the host has set at that moment.
#pragma once

#include "btcontroller/ControllerModel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace btcontroller {

struct FakeControllerOptions {
  ControllerIdentity identity;
  std::string transcriptPath;  // empty: the transcript is kept in memory only
  // false: no transcript at all (transcript() stays empty). A benchmark's controller sets it:
  // writing a packet's bytes out as text costs far more than the packet's write to the line.
  bool keepTranscript = true;
};

class FakeController {
public:
  explicit FakeController(FakeControllerOptions options = {});
  ~FakeController();
  FakeController(const FakeController &) = delete;
  FakeController &operator=(const FakeController &) = delete;

  const std::string &devicePath() const { return devicePath_; }

  void setFault(uint16_t opcode, Fault fault);
  // The `count` resets after the first `after` ones get no answer.
  void ignoreResets(int count, int after = 0);
  void clearFaults();
  // A silent controller reads and records everything but answers nothing.
  void setSilent(bool silent);
  // Keeps the answers to commands with `opcode` back until releaseAnswers(), which sends them.
  void holdAnswers(uint16_t opcode);
  void releaseAnswers();

  // Writes bytes to the host as the controller would (events, ACL data, broken input).
  void send(const Bytes &bytes);
  // The controller's end of the line closes, as when a USB serial adapter is pulled: the host's
  // device hangs up, and nothing is read or answered any more.
  void hangUp();

  // Waits until the `occurrence`-th command with `opcode` (counted from 1) has arrived.
  bool waitForCommand(uint16_t opcode, std::chrono::milliseconds timeout, int occurrence = 1);
  // Waits until `count` ACL packets have arrived.
  bool waitForAcl(size_t count, std::chrono::milliseconds timeout);

  std::vector<HciCommand> commands() const;
  // Whether the last command that arrived got no answer: the host is waiting in vain.
  bool lastCommandUnanswered() const;
  std::vector<Bytes> aclPackets() const;
  std::string transcript() const;
  ControllerIdentity identity() const;
  unsigned lineSpeed() const;

private:
  void readLoop();
  // Ends the reader thread, once.
  void stopReader();
  void consume(const uint8_t *data, size_t size);
  void handlePacket(const Bytes &packet);
  void writeToHost(const Bytes &bytes);
  void record(char direction, const Bytes &bytes);

  FakeControllerOptions options_;
  int masterFd_ = -1;
  int slaveFd_ = -1;  // kept open so termios stays readable and the master never sees a hang-up
  int wakePipe_[2] = {-1, -1};
  std::string devicePath_;

  std::mutex writeMutex_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  ControllerModel model_;
  bool silent_ = false;
  bool lastUnanswered_ = false;
  std::vector<uint16_t> heldOpcodes_;
  std::vector<Bytes> held_;
  Bytes pending_;
  std::vector<HciCommand> commands_;
  std::vector<Bytes> acl_;
  std::string transcript_;
  std::thread reader_;
};

}  // namespace btcontroller
