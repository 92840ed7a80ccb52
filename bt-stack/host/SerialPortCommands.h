#pragma once

// quenta-host's serial-port commands: a port's connection, its data both ways, and the stack
// kit's phones that play the other end over RFCOMM; and the lines it prints for the serial
// port's events.

#include <cstdint>
#include <iosfwd>
#include <sstream>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindSerialPort(void* library);
// Fills a serial port's settings record with the library's defaults.
void serialPortDefaults(void* settings);
// Runs the words after "spp"; prints a usage line for what it does not know.
void runSerialPortCommand(std::istringstream& words, std::ostream& out);
// Appends what a serial-port event carries to its line. Received data is held for `spp release`;
// a sent buffer that comes back is freed.
void describeSerialPortEvent(uint32_t event, void* param, std::ostream& line);
extern const char* const kSerialPortCommandHelp;

} // namespace quenta::host
