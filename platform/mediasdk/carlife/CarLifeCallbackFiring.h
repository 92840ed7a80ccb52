#pragma once

#include <cstdint>
#include <string>

namespace mediasdk {

// Fires the registered CarLife callback of that name (as the record names its entries, e.g.
// "onBeginSession", "onDeviceInfo") with its argument built from JSON: a number for a plain
// argument, an array of four numbers for the video-encoder event, an object for a record (fields
// as the record names them; an absent field is zero or a null text). Runs the callback on the
// calling thread and gives its answer; false with the reason when no record is registered, the
// name is unknown or the JSON does not fit.
bool fireCarLifeCallback(const std::string& name, const std::string& json, int32_t* answer, std::string* error);

} // namespace mediasdk
