#pragma once

// The seed inputs of a fuzz target whose first input byte picks the sending peer and whose rest
// is the packet: one valid packet per message id, built from the record headers the receivers
// read. A target writes them when it starts with ZORV_FUZZ_WRITE_SEEDS set
// to a folder (scripts/fuzz-seeds), and exits; otherwise it fuzzes as usual.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zorv::fuzz {

struct Seed {
    uint8_t senderIndex;  // the first input byte: the index of the sender in the target's list
    std::string packet;   // the rest of the input
    std::string name;     // the file's name after the sender's id
};

// A packet of the common layout: the little-endian message id, then the record, zero-filled.
inline Seed seedOf(uint8_t senderIndex, int32_t id, std::size_t recordSize)
{
    std::string packet(sizeof(id) + recordSize, '\0');
    std::memcpy(&packet[0], &id, sizeof(id));
    return {senderIndex, packet, std::to_string(id)};
}

// Writes each seed as "<folder>/<sender>-<id>" and exits when ZORV_FUZZ_WRITE_SEEDS names a
// folder; returns at once otherwise. `senders` names the sender of each index in the file name.
inline void writeSeedsIfAsked(const std::vector<Seed>& seeds, const std::vector<unsigned short>& senders)
{
    const char* folder = std::getenv("ZORV_FUZZ_WRITE_SEEDS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    for (const Seed& seed : seeds) {
        const std::string bytes = std::string(1, static_cast<char>(seed.senderIndex)) + seed.packet;
        const std::string path =
            std::string(folder) + "/" + std::to_string(senders.at(seed.senderIndex)) + "-" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(file);
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), folder);
    std::exit(0);
}

} // namespace zorv::fuzz
