// ssm-tool read ID | write ID TEXT: reads a shared-memory block and prints it as text (up to its
// first zero byte), or writes TEXT into it (zero-filled to the block's size, cut to it), as the
// engineering menu and the services do. Exit status 0 on success, 1 when the block was never
// written or the access failed, 2 for a wrong command line or an unknown block.
#include "common/ProgramOptions.h"
#include "platform/shm/SsmInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: ssm-tool read ID | write ID TEXT\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"ssm-tool",
    "Reads and writes the shared-memory blocks of the shared-memory stand-in.",
    "read ID | write ID TEXT", "", "  SSM_SHM_PREFIX, SSM_PERSIST_DIR  the names and the persistent folder of the blocks\n"};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    if (argc < 3) {
        return usage();
    }
    const std::string command = argv[1];
    char* end = nullptr;
    const long number = std::strtol(argv[2], &end, 10);
    const auto id = static_cast<ssmID::e_SsmID>(number);
    const ssm::BlockInfo* block = shm::get_table_index(id);
    if (end == argv[2] || *end != '\0' || block == nullptr) {
        std::fprintf(stderr, "ssm-tool: no block %s\n", argv[2]);
        return 2;
    }
    ssmInterface ssm;
    std::vector<char> bytes(block->size + 1, 0);
    if (command == "read" && argc == 3) {
        const int result = ssm.read_ssm(id, bytes.data());
        if (result == ssm::kNeverWritten) {
            std::fprintf(stderr, "ssm-tool: block %ld (%s) was never written\n", number, block->name);
            return 1;
        }
        if (result < 0) {
            std::fprintf(stderr, "ssm-tool: cannot read block %ld (%s)\n", number, block->name);
            return 1;
        }
        std::printf("%s\n", bytes.data());
        return 0;
    }
    if (command == "write" && argc == 4) {
        std::strncpy(bytes.data(), argv[3], block->size);
        if (ssm.write_ssm(id, bytes.data(), block->size) < 0) {
            std::fprintf(stderr, "ssm-tool: cannot write block %ld (%s)\n", number, block->name);
            return 1;
        }
        return 0;
    }
    return usage();
}
