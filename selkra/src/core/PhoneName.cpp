// Cuts a phone's name to the length kept, never inside a UTF-8 sequence.

#include "selkra/src/core/PhoneName.h"

#include <algorithm>

namespace selkra {
namespace {

// The bytes of the UTF-8 sequence that begins with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    return lead >= 0xC0 ? 2 : 1;
}

} // namespace

std::string phoneNameText(const std::string& raw)
{
    std::string name;
    for (std::size_t at = 0; at < raw.size();) {
        const auto lead = static_cast<unsigned char>(raw[at]);
        const std::size_t length = std::min(sequenceLength(lead), raw.size() - at);
        if (lead < 0x20 || lead == 0x7F) {
            ++at;
            continue;
        }
        // A character that does not fit whole is left out with the rest.
        if (name.size() + length > kPhoneNameMax) {
            break;
        }
        name.append(raw, at, length);
        at += length;
    }
    return name;
}

} // namespace selkra
