#pragma once

// Between the hardware layer and its printer.

namespace quenta::hwal {

// Closes the log file; the next print opens it again, appending.
void closeLogFile();

} // namespace quenta::hwal
