#include "btcontroller/ControllerModel.h"

#include <algorithm>

namespace btcontroller {

namespace {

constexpr size_t kLocalNameLength = 248;

void appendLe16(Bytes &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

Bytes eventPacket(uint8_t code, const Bytes &params) {
  Bytes out{kIndicatorEvent, code, static_cast<uint8_t>(params.size())};
  out.insert(out.end(), params.begin(), params.end());
  return out;
}

Bytes commandCompleteEvent(uint16_t opcode, const Bytes &returnParams) {
  Bytes params{1};  // one more command may be sent
  appendLe16(params, opcode);
  params.insert(params.end(), returnParams.begin(), returnParams.end());
  return eventPacket(kEventCommandComplete, params);
}

Bytes commandStatusEvent(uint16_t opcode, uint8_t status) {
  Bytes params{status, 1};
  appendLe16(params, opcode);
  return eventPacket(kEventCommandStatus, params);
}

Bytes rxTestReport() {
  Bytes params{kVendorEventRxTest};
  for (std::size_t i = 0; i < kRxTestDataLength; ++i) {
    params.push_back(static_cast<uint8_t>(i));
  }
  return eventPacket(kEventVendorSpecific, params);
}

ControllerModel::ControllerModel(ControllerIdentity identity) : identity_(identity) {}

void ControllerModel::setFault(uint16_t opcode, Fault fault) { faults_[opcode] = fault; }

void ControllerModel::clearFaults() { faults_.clear(); }

Fault ControllerModel::takeFault(uint16_t opcode) {
  auto it = faults_.find(opcode);
  if (it == faults_.end()) {
    return Fault{};
  }
  if (it->second.skip > 0) {
    --it->second.skip;
    return Fault{};
  }
  Fault fault = it->second;
  if (fault.times > 0 && --it->second.times == 0) {
    faults_.erase(it);
  }
  return fault;
}

Bytes ControllerModel::returnData(const HciCommand &command) {
  const Bytes &p = command.params;
  switch (command.opcode) {
  case kOpReadLocalVersion:
    // HCI and LMP version 5.0, manufacturer 15, revisions of our own.
    return {0x00, 0x09, 0x00, 0x01, 0x09, 0x0F, 0x00, 0x10, 0x22};
  case kOpReadLocalFeatures: {
    Bytes out{0x00};
    out.insert(out.end(), identity_.features.begin(), identity_.features.end());
    return out;
  }
  case kOpReadLocalExtFeatures: {
    // Status, the page asked for, the highest page, its 8 bytes (page 0 is the LMP features).
    const uint8_t page = p.empty() ? 0 : p[0];
    Bytes out{0x00, page, 0x01};
    const auto &bytes = page == 0 ? identity_.features : identity_.extendedFeatures;
    if (page > 1) {
      return {0x12};
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
  case kOpReadBufferSize:
    // ACL 1021 bytes x 8, SCO 64 bytes x 1.
    return {0x00, 0xFD, 0x03, 0x40, 0x08, 0x00, 0x01, 0x00};
  case kOpReadBdAddr: {
    Bytes out{0x00};
    out.insert(out.end(), identity_.address.begin(), identity_.address.end());
    return out;
  }
  case kOpReadLocalName: {
    // Status, then the name padded with zeros to the field's length.
    Bytes out(1 + kLocalNameLength, 0);
    const char name[] = "bt-fake-controller";
    std::copy(name, name + sizeof(name) - 1, out.begin() + 1);
    return out;
  }
  case kOpWriteBdAddr:
    if (p.size() != identity_.address.size()) {
      return {0x12};  // invalid command parameters
    }
    std::copy(p.begin(), p.end(), identity_.address.begin());
    return {0x00};
  case kOpWriteLocalFeatures:
    if (p.size() != identity_.features.size()) {
      return {0x12};
    }
    std::copy(p.begin(), p.end(), identity_.features.begin());
    return {0x00};
  case kOpUpdateBaudRate:
    if (p.size() != 6) {
      return {0x12};
    }
    requestedBaudRate_ = static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[3]) << 8 |
                         static_cast<uint32_t>(p[4]) << 16 | static_cast<uint32_t>(p[5]) << 24;
    return {0x00};
  case kOpReadLocalOobData:
  case kOpReadLocalOobExtData: {
    // Status, then C and R for P-192 (and for P-256 in the extended form): bytes of our own.
    const size_t values = command.opcode == kOpReadLocalOobData ? 2 : 4;
    Bytes out{0x00};
    for (size_t v = 0; v < values; ++v) {
      for (uint8_t i = 0; i < 16; ++i) {
        out.push_back(static_cast<uint8_t>(0x10 * (v + 1) + i));
      }
    }
    return out;
  }
  case kOpReadRssi:
  case kOpReadLinkQuality:
  case kOpReadTxPower:
  case kOpReadLinkSupervisionTimeout:
  case kOpWriteLinkSupervisionTimeout:
  case kOpWriteLinkPolicy: {
    // Status, the handle, then the value read; the controller answers for any handle.
    if (p.size() < 2) {
      return {0x12};
    }
    const uint16_t handle = static_cast<uint16_t>(p[0] | p[1] << 8);
    Bytes out{0x00, p[0], p[1]};
    if (command.opcode == kOpReadRssi) {
      out.push_back(static_cast<uint8_t>(identity_.rssi));
    } else if (command.opcode == kOpReadLinkQuality) {
      out.push_back(identity_.linkQuality);
    } else if (command.opcode == kOpReadTxPower) {
      out.push_back(static_cast<uint8_t>(identity_.txPower));
    } else if (command.opcode == kOpReadLinkSupervisionTimeout) {
      const auto found = supervisionTimeouts_.find(handle);
      appendLe16(out, found != supervisionTimeouts_.end() ? found->second : 0x7D00);
    } else if (command.opcode == kOpWriteLinkSupervisionTimeout && p.size() >= 4) {
      supervisionTimeouts_[handle] = static_cast<uint16_t>(p[2] | p[3] << 8);
    }
    return out;
  }
  case kOpReadVerboseVersion:
    // Status, chip id, target id, build base and build number.
    return {0x00, 0x2D, 0x01, 0x10, 0x00, 0x42, 0x01};
  default:
    // Every other command (standard set-up commands, the vendor PCM, wideband, A2DP and patch
    // records) succeeds with the status alone.
    return {0x00};
  }
}

Bytes ControllerModel::answer(const HciCommand &command) {
  const Fault fault = takeFault(command.opcode);
  switch (fault.answer) {
  case Answer::Ignore:
    return {};
  case Answer::CommandStatus:
    return commandStatusEvent(command.opcode, fault.status);
  case Answer::Error:
    return commandCompleteEvent(command.opcode, {fault.status});
  case Answer::ShortEvent:
    return commandCompleteEvent(command.opcode, {});
  case Answer::Bare:
    return {kIndicatorEvent, kEventCommandComplete, 0x01, 0x01};
  case Answer::Truncated: {
    Bytes data = returnData(command);
    data.resize(std::min(data.size(), fault.length));
    return commandCompleteEvent(command.opcode, data);
  }
  case Answer::BadIndicator: {
    Bytes out = commandCompleteEvent(command.opcode, returnData(command));
    out[0] = fault.indicator;
    return out;
  }
  case Answer::Normal:
    break;
  }
  Bytes out = commandCompleteEvent(command.opcode, returnData(command));
  if (command.opcode == kOpReceiveTest) {
    const Bytes report = rxTestReport();
    out.insert(out.end(), report.begin(), report.end());
  }
  return out;
}

}  // namespace btcontroller
