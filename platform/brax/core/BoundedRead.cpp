#include "platform/brax/core/BoundedRead.h"

namespace kelp::detail {

bool readAtMost(std::istream& stream, std::size_t limit, std::string& text)
{
    char chunk[4096];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > limit) {
            return false;
        }
    }
    return true;
}

} // namespace kelp::detail
