#pragma once

// The stand-in's record of the host's calls into the kit.

namespace stackkit {

void recordCall(const char* name);

} // namespace stackkit
