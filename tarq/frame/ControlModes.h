#pragma once

// The control-mode bits and technology groups that the daemon frame passes to the controller
// (sendControlMode); the controller reads them.
namespace qlm::control {

// Every technology group that a user or vehicle request changes.
constexpr unsigned kAllTechnologies = 0x18001;
constexpr unsigned kBluetooth = 0x11000;

constexpr unsigned kClearDeviceList = 0x2;
constexpr unsigned kDisableTechnology = 0x14;
constexpr unsigned kEnableTechnology = 0x20;
constexpr unsigned kResumeReconnect = 0x100;
constexpr unsigned kStartReconnect = 0x400;
constexpr unsigned kFactoryReset = 0xA03;
constexpr unsigned kEcallBegin = 0x14A01;
constexpr unsigned kEcallEnd = 0x22500;

} // namespace qlm::control
