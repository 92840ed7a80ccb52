#pragma once

#include <string>
#include <vector>

// Every call our code makes into the SOME/IP stand-in, as one text "operation(arguments)", so
// that a test sees what its code asked of the runtime. Only the latest calls are kept: a find
// loop that runs for hours must not grow the record without end.
namespace someip {

void recordCall(std::string call);
std::vector<std::string> recordedCalls();
void clearRecordedCalls();

} // namespace someip
