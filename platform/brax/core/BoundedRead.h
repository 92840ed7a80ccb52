#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace kelp::detail {

// Reads the stream to its end into `text`; false as soon as it holds more than `limit`
// bytes (the rest stays unread).
bool readAtMost(std::istream& stream, std::size_t limit, std::string& text);

} // namespace kelp::detail
