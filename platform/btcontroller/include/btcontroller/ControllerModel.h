// What the fake controller answers to each HCI command: the standard commands of the Bluetooth
// Core specification a host sends at start-up and the maker's vendor commands of the bring-up
// (speed change, minidriver download and patch records, address, features, version data, PCM
// routing, wideband speech, A2DP hint). Faults a test sets change the answer of one opcode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace btcontroller {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kIndicatorCommand = 0x01;
constexpr uint8_t kIndicatorAcl = 0x02;
constexpr uint8_t kIndicatorSco = 0x03;
constexpr uint8_t kIndicatorEvent = 0x04;
constexpr uint8_t kEventCommandComplete = 0x0E;
constexpr uint8_t kEventCommandStatus = 0x0F;
constexpr uint8_t kStatusUnknownCommand = 0x01;

constexpr uint16_t kOpReset = 0x0C03;
constexpr uint16_t kOpReadLocalVersion = 0x1001;
constexpr uint16_t kOpReadLocalFeatures = 0x1003;
constexpr uint16_t kOpReadLocalExtFeatures = 0x1004;
constexpr uint16_t kOpReadBufferSize = 0x1005;
constexpr uint16_t kOpReadBdAddr = 0x1009;
constexpr uint16_t kOpReadLocalName = 0x0C14;
constexpr uint16_t kOpWriteBdAddr = 0xFC01;
constexpr uint16_t kOpWriteLocalFeatures = 0xFC0B;
constexpr uint16_t kOpUpdateBaudRate = 0xFC18;
constexpr uint16_t kOpReadVerboseVersion = 0xFC79;
constexpr uint16_t kOpReadLocalOobData = 0x0C57;
constexpr uint16_t kOpReadLocalOobExtData = 0x0C7D;
// Commands for one connection handle: the answer names the handle the host gave.
constexpr uint16_t kOpReadTxPower = 0x0C2D;
constexpr uint16_t kOpReadRssi = 0x1405;
constexpr uint16_t kOpReadLinkQuality = 0x1403;
constexpr uint16_t kOpReadLinkSupervisionTimeout = 0x0C36;
constexpr uint16_t kOpWriteLinkSupervisionTimeout = 0x0C37;
constexpr uint16_t kOpWriteLinkPolicy = 0x080D;
// The maker's receive test: once it is accepted, the controller reports what it received as one
// vendor-specific event of type 7 with 32 data bytes.
constexpr uint16_t kOpReceiveTest = 0xFC52;
constexpr uint8_t kEventVendorSpecific = 0xFF;
constexpr uint8_t kVendorEventRxTest = 0x07;
constexpr std::size_t kRxTestDataLength = 32;

enum class Answer {
  Normal,         // the controller's own answer
  Ignore,         // nothing at all
  CommandStatus,  // Command Status with `status` instead of Command Complete
  Error,          // Command Complete carrying `status` and no return data
  BadIndicator,   // the normal answer behind `indicator` in place of the event indicator
  ShortEvent,     // Command Complete cut after the opcode: no status, no return data
  Truncated,      // the normal return data cut to `length` bytes
  Bare,           // Command Complete with the command count only: no opcode, no status
};

struct Fault {
  Answer answer = Answer::Normal;
  uint8_t status = kStatusUnknownCommand;
  uint8_t indicator = 0x07;
  int times = -1;  // how many commands of the opcode it hits; -1 for all of them
  int skip = 0;    // how many commands of the opcode are answered normally before it hits
  std::size_t length = 0;  // Truncated: the return bytes kept
};

struct HciCommand {
  uint16_t opcode = 0;
  Bytes params;
};

struct ControllerIdentity {
  // Address in the order it goes over the wire (least significant byte first).
  std::array<uint8_t, 6> address{{0x66, 0x55, 0x44, 0x33, 0x22, 0x11}};
  // LMP features as Read Local Supported Features returns them; byte 5 bit 1 is sniff subrating.
  std::array<uint8_t, 8> features{{0xBF, 0xFE, 0xCF, 0xFE, 0xDB, 0xFF, 0x7B, 0x87}};
  // Page 1 of the extended features (the host's secure simple pairing support).
  std::array<uint8_t, 8> extendedFeatures{{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
  // What it measures on every link: RSSI (dBm), transmit power level (dBm), link quality.
  int8_t rssi = -42;
  int8_t txPower = 4;
  uint8_t linkQuality = 0xF0;
};

class ControllerModel {
public:
  explicit ControllerModel(ControllerIdentity identity);

  void setFault(uint16_t opcode, Fault fault);
  void clearFaults();

  // The bytes the controller writes back for one command, indicators included; empty when it
  // stays silent.
  Bytes answer(const HciCommand &command);

  const ControllerIdentity &identity() const { return identity_; }
  uint32_t requestedBaudRate() const { return requestedBaudRate_; }

private:
  Bytes returnData(const HciCommand &command);
  Fault takeFault(uint16_t opcode);

  ControllerIdentity identity_;
  std::map<uint16_t, Fault> faults_;
  // Link supervision timeouts by connection handle, 0x7D00 slots until written.
  std::map<uint16_t, uint16_t> supervisionTimeouts_;
  uint32_t requestedBaudRate_ = 0;
};

Bytes commandCompleteEvent(uint16_t opcode, const Bytes &returnParams);
Bytes commandStatusEvent(uint16_t opcode, uint8_t status);
Bytes eventPacket(uint8_t code, const Bytes &params);
// The receive test's report: type 7 and the data bytes 0, 1, 2 and so on.
Bytes rxTestReport();

}  // namespace btcontroller
