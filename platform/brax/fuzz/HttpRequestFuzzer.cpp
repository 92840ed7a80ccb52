// Feeds arbitrary bytes, as what a client sends on a connection, to the servers' request reader:
// the first byte cuts the rest into two reads, as the bytes may come in two segments; each
// whole request is taken and the reader goes on with the next, until it needs more or refuses.
#include "platform/brax/server/HttpRequestReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t cut = data[0] % size;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    kelp::detail::HttpRequestReader reader({4096, 4096});
    std::string buffer;
    for (const auto& part : {bytes.substr(0, cut), bytes.substr(cut)}) {
        buffer += part;
        for (;;) {
            const auto result = reader.read(buffer);
            if (result == kelp::detail::HttpRequestReader::Result::WHOLE) {
                const kelp::detail::HttpRequest request = reader.take();
                volatile std::size_t seen = request.body.size() + request.header("Host").size();
                (void)seen;
                continue;
            }
            if (result == kelp::detail::HttpRequestReader::Result::REFUSED) {
                return 0;
            }
            break;
        }
    }
    return 0;
}
