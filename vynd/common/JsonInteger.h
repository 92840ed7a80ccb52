#pragma once

// The reading of an integer member of a client's JSON body, shared by the REST resources and
// their elements.

#include <Poco/Dynamic/Var.h>

#include <cstdint>
#include <string>

namespace vyn {

// A client body's value of `key` as a 32-bit integer: a JSON integer within the range. A
// boolean (which the JSON library also counts as an integer), a fraction, a text or a number
// out of the range is a bad request (400) that names the key.
int32_t int32Field(const Poco::Dynamic::Var& value, const std::string& key);

} // namespace vyn
