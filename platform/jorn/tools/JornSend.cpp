// jorn-send --as ID DEST HEX: sends the bytes HEX (hexadecimal digits) as one packet from IPC
// id ID to IPC id DEST and exits 0 once the packet went out.
#include "platform/jorn/Interface.h"
#include "platform/jorn/tools/ToolText.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool shaped = argc == 5 && std::strcmp(argv[1], "--as") == 0;
    const auto from = shaped ? jorn::tools::parseIpcId(argv[2]) : std::nullopt;
    const auto to = shaped ? jorn::tools::parseIpcId(argv[3]) : std::nullopt;
    const auto bytes = shaped ? jorn::tools::fromHex(argv[4]) : std::nullopt;
    if (!from || !to || !bytes) {
        std::fprintf(stderr, "usage: jorn-send --as ID DEST HEX   (IPC ids 0 to 65535, HEX: pairs of hex digits)\n");
        return 2;
    }
    if (bytes->size() > jorn::kMaxPacketSize) {
        std::fprintf(stderr, "jorn-send: %zu bytes are more than the largest packet (%u bytes)\n", bytes->size(),
                     jorn::kMaxPacketSize);
        return 2;
    }
    const auto interface = jorn::Interface::open(*from);
    if (!interface) {
        std::fprintf(stderr, "jorn-send: IPC id %u cannot be opened (is it open already?)\n", *from);
        return 1;
    }
    if (!interface->send_pkt(*to, static_cast<unsigned int>(bytes->size()), bytes->data())) {
        std::fprintf(stderr, "jorn-send: IPC id %u is not open\n", *to);
        return 1;
    }
    if (!interface->flush()) {
        std::fprintf(stderr, "jorn-send: IPC id %u takes no packets\n", *to);
        return 1;
    }
    return 0;
}
