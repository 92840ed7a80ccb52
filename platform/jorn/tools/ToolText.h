#pragma once

#include <optional>
#include <string>

// Argument and output texts shared by the command-line tools of the IPC library.
namespace jorn::tools {

// A decimal IPC id 0 to 65535; empty for anything else.
std::optional<unsigned short> parseIpcId(const std::string& text);

// Bytes as lower-case hexadecimal, two digits each.
std::string toHex(const std::string& bytes);

// The bytes that an even number of hexadecimal digits (either case) stand for; empty when
// the text is not such a number of digits.
std::optional<std::string> fromHex(const std::string& text);

// The text without its spaces, tabs and line ends (hexadecimal from a file may be wrapped).
std::string withoutSpace(const std::string& text);

} // namespace jorn::tools
