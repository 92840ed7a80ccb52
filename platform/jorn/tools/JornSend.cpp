// jorn-send --as ID DEST HEX: sends the bytes HEX (hexadecimal digits) as one packet from IPC
// id ID to IPC id DEST and exits 0 once the packet went out. In place of HEX, "-" reads the
// digits from standard input and "--file PATH" from a file, for packets too long for a command
// line. White space between the digits is ignored.
#include "common/ProgramOptions.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/tools/ToolText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: jorn-send --as ID DEST HEX | -  | --file PATH\n"
    "  (IPC ids 0 to 65535; HEX: pairs of hex digits; - or PATH: such digits, white space ignored)\n";

// Hexadecimal of the largest packet with generous room for line ends; more is refused unread.
constexpr std::size_t kLongestHexText = 4 * jorn::kMaxPacketSize + 4096;

// Everything the stream holds, up to kLongestHexText; empty when it is longer or unreadable.
std::optional<std::string> readText(std::FILE* input, const char* name)
{
    std::string text;
    char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, input)) > 0) {
        text.append(chunk, got);
        if (text.size() > kLongestHexText) {
            std::fprintf(stderr, "jorn-send: %s holds more than the largest packet (%u bytes)\n", name,
                         jorn::kMaxPacketSize);
            return std::nullopt;
        }
    }
    if (std::ferror(input)) {
        std::fprintf(stderr, "jorn-send: cannot read %s: %s\n", name, std::strerror(errno));
        return std::nullopt;
    }
    return text;
}

// The hexadecimal text the arguments name: the argument itself, standard input or a file.
// Empty, after a message, when it cannot be read.
std::optional<std::string> hexText(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[4], "-") == 0) {
        return readText(stdin, "standard input");
    }
    if (argc == 5) {
        return std::string(argv[4]);
    }
    std::FILE* file = std::fopen(argv[5], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "jorn-send: cannot open %s: %s\n", argv[5], std::strerror(errno));
        return std::nullopt;
    }
    auto text = readText(file, argv[5]);
    std::fclose(file);
    return text;
}

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"jorn-send",
    "Sends one packet to an IPC id of the jorn stand-in.",
    "--as ID DEST HEX | - | --file PATH", "", "  JORN_NS  id space of the IPC stand-in (default jorn)\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    const bool shaped = (argc == 5 || (argc == 6 && std::strcmp(argv[4], "--file") == 0)) &&
                        std::strcmp(argv[1], "--as") == 0;
    const auto from = shaped ? jorn::tools::parseIpcId(argv[2]) : std::nullopt;
    const auto to = shaped ? jorn::tools::parseIpcId(argv[3]) : std::nullopt;
    if (!from || !to) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto text = hexText(argc, argv);
    if (!text) {
        return 2;
    }
    const auto bytes = jorn::tools::fromHex(jorn::tools::withoutSpace(*text));
    if (!bytes) {
        std::fputs(kUsage, stderr);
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
