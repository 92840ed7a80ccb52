#include "btcontroller/FakeController.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace btcontroller {

namespace {

struct SpeedCode {
  speed_t code;
  unsigned bitsPerSecond;
};

constexpr SpeedCode kSpeeds[] = {
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
    {B3500000, 3500000}, {B4000000, 4000000},
};

unsigned speedOf(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    return 0;
  }
  const speed_t code = cfgetospeed(&tio);
  for (const SpeedCode &s : kSpeeds) {
    if (s.code == code) {
      return s.bitsPerSecond;
    }
  }
  return 0;
}

[[noreturn]] void fail(const char *what) { throw std::system_error(errno, std::generic_category(), what); }

// Bytes a packet of this indicator needs before its length is known, and the length itself.
bool packetComplete(const Bytes &p, size_t &total) {
  switch (p[0]) {
  case kIndicatorCommand:
  case kIndicatorSco:
    if (p.size() < 4) {
      return false;
    }
    total = 4 + p[3];
    return p.size() >= total;
  case kIndicatorAcl:
    if (p.size() < 5) {
      return false;
    }
    total = 5 + (static_cast<size_t>(p[3]) | static_cast<size_t>(p[4]) << 8);
    return p.size() >= total;
  default:
    total = 1;
    return true;
  }
}

}  // namespace

FakeController::FakeController(FakeControllerOptions options)
    : options_(std::move(options)), model_(options_.identity) {
  masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Non-blocking, so a host that stops reading cannot hold the reader in a write when the
  // controller is destroyed.
  if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0 ||
      fcntl(masterFd_, F_SETFL, fcntl(masterFd_, F_GETFL) | O_NONBLOCK) != 0) {
    fail("posix_openpt");
  }
  char name[128];
  if (ptsname_r(masterFd_, name, sizeof name) != 0) {
    fail("ptsname_r");
  }
  devicePath_ = name;
  slaveFd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveFd_ < 0) {
    fail("open pty");
  }
  // A UART passes bytes untouched; the host sets its own speed later.
  termios tio{};
  tcgetattr(slaveFd_, &tio);
  cfmakeraw(&tio);
  cfsetspeed(&tio, B115200);
  tcsetattr(slaveFd_, TCSANOW, &tio);
  if (pipe2(wakePipe_, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  if (!options_.transcriptPath.empty()) {
    std::ofstream(options_.transcriptPath, std::ios::trunc);
  }
  reader_ = std::thread([this] { readLoop(); });
}

FakeController::~FakeController() {
  stopReader();
  for (int fd : {masterFd_, slaveFd_, wakePipe_[0], wakePipe_[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void FakeController::stopReader() {
  if (!reader_.joinable()) {
    return;
  }
  const char stop = 0;
  if (write(wakePipe_[1], &stop, 1) < 0) {
    std::perror("bt-fake-controller: wake");
  }
  reader_.join();
}

void FakeController::hangUp() {
  stopReader();
  std::lock_guard<std::mutex> writing(writeMutex_);
  // Only the controller's end closes: its own descriptor of the device (for the line speed) is of
  // the host's side, which now hangs up.
  close(masterFd_);
  masterFd_ = -1;
}

void FakeController::setFault(uint16_t opcode, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.setFault(opcode, fault);
}

void FakeController::ignoreResets(int count, int after) {
  Fault fault;
  fault.answer = Answer::Ignore;
  fault.times = count;
  fault.skip = after;
  setFault(kOpReset, fault);
}

void FakeController::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.clearFaults();
}

void FakeController::setSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

void FakeController::holdAnswers(uint16_t opcode) {
  std::lock_guard<std::mutex> lock(mutex_);
  heldOpcodes_.push_back(opcode);
}

void FakeController::releaseAnswers() {
  std::vector<Bytes> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heldOpcodes_.clear();
    held.swap(held_);
  }
  for (const Bytes &reply : held) {
    writeToHost(reply);
  }
}

void FakeController::send(const Bytes &bytes) { writeToHost(bytes); }

bool FakeController::waitForCommand(uint16_t opcode, std::chrono::milliseconds timeout,
                                    int occurrence) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return std::count_if(commands_.begin(), commands_.end(), [&](const HciCommand &c) {
             return c.opcode == opcode;
           }) >= occurrence;
  });
}

bool FakeController::waitForAcl(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return acl_.size() >= count; });
}

std::vector<HciCommand> FakeController::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

bool FakeController::lastCommandUnanswered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastUnanswered_;
}

std::vector<Bytes> FakeController::aclPackets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return acl_;
}

std::string FakeController::transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transcript_;
}

ControllerIdentity FakeController::identity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.identity();
}

unsigned FakeController::lineSpeed() const { return speedOf(slaveFd_); }

void FakeController::readLoop() {
  uint8_t buffer[4096];
  for (;;) {
    pollfd fds[2] = {{masterFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    const ssize_t n = read(masterFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    consume(buffer, static_cast<size_t>(n));
  }
}

void FakeController::consume(const uint8_t *data, size_t size) {
  std::vector<Bytes> replies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), data, data + size);
    size_t total = 0;
    while (!pending_.empty() && packetComplete(pending_, total)) {
      const Bytes packet(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(total));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(total));
      record('>', packet);
      if (packet[0] == kIndicatorCommand) {
        HciCommand command;
        command.opcode = static_cast<uint16_t>(packet[1] | packet[2] << 8);
        command.params.assign(packet.begin() + 4, packet.end());
        commands_.push_back(command);
        lastUnanswered_ = true;
        if (!silent_) {
          Bytes reply = model_.answer(command);
          const bool hold = std::find(heldOpcodes_.begin(), heldOpcodes_.end(), command.opcode) !=
                            heldOpcodes_.end();
          if (!reply.empty() && hold) {
            held_.push_back(std::move(reply));
          } else if (!reply.empty()) {
            replies.push_back(std::move(reply));
            lastUnanswered_ = false;
          }
        }
      } else if (packet[0] == kIndicatorAcl) {
        acl_.push_back(packet);
      }
    }
    changed_.notify_all();
  }
  for (const Bytes &reply : replies) {
    writeToHost(reply);
  }
}

// Writes without holding mutex_, so a host that reads slowly (or never) does not keep tests
// from looking at what arrived; writeMutex_ keeps the transcript in the order of the line.
void FakeController::writeToHost(const Bytes &bytes) {
  std::lock_guard<std::mutex> writing(writeMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record('<', bytes);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(masterFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EAGAIN) {
      // The host has not read what it got yet: wait for room, or for the controller's end.
      pollfd fds[2] = {{masterFd_, POLLOUT, 0}, {wakePipe_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) {
        return;
      }
      if (fds[1].revents != 0) {
        return;
      }
      continue;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void FakeController::record(char direction, const Bytes &bytes) {
  if (!options_.keepTranscript) {
    return;
  }
  std::string line = std::to_string(speedOf(slaveFd_));
  line += ' ';
  line += direction;
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  line += '\n';
  transcript_ += line;
  if (!options_.transcriptPath.empty()) {
    std::ofstream(options_.transcriptPath, std::ios::app) << line;
  }
}

}  // namespace btcontroller
