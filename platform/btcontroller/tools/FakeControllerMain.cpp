// bt-fake-controller: a controller on a pseudo-terminal for a host started in another terminal.
// Prints the device path, then answers until interrupted.
#include "common/ProgramOptions.h"
#include "btcontroller/FakeController.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage() {
  std::cerr << "usage: bt-fake-controller [--transcript FILE] [--address AA:BB:CC:DD:EE:FF]\n"
               "         [--features HEX16] [--ignore-resets N] [--silent]\n"
               "         [--error OPCODE:STATUS] [--command-status OPCODE:STATUS]\n"
               "         [--bad-indicator OPCODE:BYTE] [--short-event OPCODE]\n"
               "         [--truncate OPCODE:LENGTH]\n";
}

bool parseHexBytes(const std::string &text, uint8_t *out, size_t count, bool colons) {
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    if (colons && i > 0) {
      if (pos >= text.size() || text[pos] != ':') {
        return false;
      }
      ++pos;
    }
    if (pos + 2 > text.size()) {
      return false;
    }
    char *end = nullptr;
    const std::string two = text.substr(pos, 2);
    const unsigned long v = std::strtoul(two.c_str(), &end, 16);
    if (*end != '\0') {
      return false;
    }
    out[i] = static_cast<uint8_t>(v);
    pos += 2;
  }
  return pos == text.size();
}

bool parseOpcodeValue(const std::string &text, uint16_t &opcode, uint8_t &value, bool needValue) {
  char *end = nullptr;
  const unsigned long op = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str() || op > 0xFFFF) {
    return false;
  }
  opcode = static_cast<uint16_t>(op);
  if (!needValue) {
    return *end == '\0';
  }
  if (*end != ':') {
    return false;
  }
  const char *rest = end + 1;
  const unsigned long v = std::strtoul(rest, &end, 0);
  if (end == rest || *end != '\0' || v > 0xFF) {
    return false;
  }
  value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"bt-fake-controller",
    "A Bluetooth controller on a pseudo-terminal, speaking H4 to the host.",
    "[--transcript FILE] [--address AA:BB:CC:DD:EE:FF] [--features HEX16] [--ignore-resets N] [--silent] [--error OPCODE:STATUS] [--command-status OPCODE:STATUS] [--bad-indicator OPCODE:BYTE] [--short-event OPCODE] [--truncate OPCODE:LENGTH]", "", ""};
} // namespace

int main(int argc, char **argv) {
  zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
  btcontroller::FakeControllerOptions options;
  struct Pending {
    uint16_t opcode;
    btcontroller::Fault fault;
  };
  std::vector<Pending> faults;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    btcontroller::Fault fault;
    uint16_t opcode = 0;
    uint8_t byte = 0;
    if (arg == "--silent") {
      silent = true;
      continue;
    }
    if (!hasValue) {
      usage();
      return 2;
    }
    ++i;
    if (arg == "--transcript") {
      options.transcriptPath = value;
    } else if (arg == "--address") {
      // Written most significant byte first, sent least significant byte first.
      uint8_t shown[6];
      if (!parseHexBytes(value, shown, 6, true)) {
        usage();
        return 2;
      }
      for (size_t k = 0; k < 6; ++k) {
        options.identity.address[k] = shown[5 - k];
      }
    } else if (arg == "--features") {
      if (!parseHexBytes(value, options.identity.features.data(), 8, false)) {
        usage();
        return 2;
      }
    } else if (arg == "--ignore-resets") {
      fault.answer = btcontroller::Answer::Ignore;
      fault.times = std::atoi(value.c_str());
      faults.push_back({btcontroller::kOpReset, fault});
    } else if (arg == "--error" || arg == "--command-status" || arg == "--bad-indicator") {
      if (!parseOpcodeValue(value, opcode, byte, true)) {
        usage();
        return 2;
      }
      fault.answer = arg == "--error"            ? btcontroller::Answer::Error
                     : arg == "--command-status" ? btcontroller::Answer::CommandStatus
                                                 : btcontroller::Answer::BadIndicator;
      fault.status = byte;
      fault.indicator = byte;
      faults.push_back({opcode, fault});
    } else if (arg == "--short-event") {
      if (!parseOpcodeValue(value, opcode, byte, false)) {
        usage();
        return 2;
      }
      fault.answer = btcontroller::Answer::ShortEvent;
      faults.push_back({opcode, fault});
    } else if (arg == "--truncate") {
      if (!parseOpcodeValue(value, opcode, byte, true)) {
        usage();
        return 2;
      }
      fault.answer = btcontroller::Answer::Truncated;
      fault.length = byte;
      faults.push_back({opcode, fault});
    } else {
      usage();
      return 2;
    }
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the reader thread starts, so only sigwait below takes them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  btcontroller::FakeController controller(options);
  for (const Pending &p : faults) {
    controller.setFault(p.opcode, p.fault);
  }
  controller.setSilent(silent);
  std::cout << controller.devicePath() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  return 0;
}
