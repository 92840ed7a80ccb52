#pragma once

// The SSE module's paths and debug address, each an environment setting with a default.

#include <cstdint>
#include <string>

namespace morvin::sse {

// The SSE module's paths and debug address, each an environment setting with the head unit's
// value as default. Folders end with "/".

// SSE_DATASET_DIR: the writable dataset folder.
std::string datasetDirectory();
// SSE_DATASET_DEFAULT_DIR: the read-only dataset folder, the fallback and the source of a copy.
std::string defaultDatasetDirectory();
// SSE_DATASET_VERSION_FILE: the one-byte dataset version file.
std::string datasetVersionFile();
// SSE_EXT_AMP_MARKER: present when the car has an external amplifier.
std::string externalAmplifierMarker();
// SSE_DEBUG_ADDRESS: the IPv4 address the debug link listens on (loopback by default).
std::string debugAddress();
// SSE_DEBUG_PORT_BASE: the debug link's port (2012); use cases 2 to 4 take the next one.
uint16_t debugPortBase();

} // namespace morvin::sse
