#pragma once

// Packets made from valid ones the way a faulty peer would send them: random bytes written over
// the record, bits flipped, the packet cut or grown to any length from 0 to 64 KiB. The valid
// packets are the seed files of a fuzz target's corpus ("<sender>-<name>", the first byte the
// sender's index), so that the mutations start from records built from the real headers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zorv::test {

constexpr std::size_t kLargestPacket = 64 * 1024;

// The packets of the corpus files in `folder` that `sender` sent, without the sender byte.
inline std::vector<std::string> corpusPackets(const std::string& folder, unsigned short sender)
{
    std::vector<std::string> packets;
    const std::string prefix = std::to_string(sender) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!bytes.empty()) {
            packets.push_back(bytes.substr(1));
        }
    }
    return packets;
}

class PacketMutator {
public:
    explicit PacketMutator(uint32_t seed) : mRandom(seed) {}

    // One faulty packet made from `valid`. The message id (the first 4 bytes) is kept in most
    // packets, so that most reach the handler of their record.
    std::string mutate(const std::string& valid)
    {
        std::string packet = valid;
        const unsigned kind = below(8);
        if (kind == 0) {
            // Any length at all, filled with random bytes.
            packet.resize(below(kLargestPacket + 1));
            fill(packet, valid.size());
        } else if (kind == 1) {
            // A few bytes short or long of the record.
            const std::size_t size = valid.size() + below(33);
            packet.resize(size >= 16 ? size - 16 : 0);
            fill(packet, valid.size());
        }
        if (packet.size() > 4) {
            const unsigned changes = 1 + below(8);
            for (unsigned i = 0; i < changes; ++i) {
                const std::size_t at = 4 + below(packet.size() - 4);
                if (below(2) == 0) {
                    packet[at] = static_cast<char>(below(256));
                } else {
                    packet[at] = static_cast<char>(packet[at] ^ (1u << below(8)));
                }
            }
        }
        if (!packet.empty() && below(16) == 0) {
            packet[below(packet.size() < 4 ? packet.size() : 4)] = static_cast<char>(below(256));
        }
        return packet;
    }

private:
    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(mRandom); }

    // Random bytes from `from` on. A packet may be 64 KiB long: one draw of the engine per byte
    // through a distribution made the unoptimised sanitizer builds spend most of a survival test
    // here, so the bytes come eight at a time from a xorshift generator seeded by one draw.
    void fill(std::string& packet, std::size_t from)
    {
        uint64_t state = (static_cast<uint64_t>(mRandom()) << 32 | mRandom()) | 1;
        for (std::size_t at = from; at < packet.size();) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            for (unsigned byte = 0; byte < 8 && at < packet.size(); ++byte, ++at) {
                packet[at] = static_cast<char>(state >> (8 * byte));
            }
        }
    }

    std::mt19937 mRandom;
};

// How many faulty packets a survival test sends per peer: ZORV_SURVIVAL_PACKETS, else 20,000
// (the AddressSanitizer build checks that many). The ThreadSanitizer build, which looks for the
// races of the threads that take them and runs several times slower, sends a tenth.
inline std::size_t survivalPacketCount()
{
    const char* text = std::getenv("ZORV_SURVIVAL_PACKETS");
    const long count = text != nullptr ? std::atol(text) : 0;
    if (count > 0) {
        return static_cast<std::size_t>(count);
    }
#if defined(__SANITIZE_THREAD__)
    return 2000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return 2000;
#endif
#endif
    return 20000;
}

// Sends `count` faulty packets made from `valid` (a 4-byte id alone when it is empty) with
// `send(bytes)`, and after every 500 calls `catchUp()`, which waits until the receiver has taken
// what was sent (false ends the sending): no sender then holds more than that many.
template <typename Send, typename CatchUp>
bool sendFaultyPackets(PacketMutator& mutator, std::vector<std::string> valid, std::size_t count, Send send,
                       CatchUp catchUp)
{
    if (valid.empty()) {
        valid.push_back(std::string("\x01\0\0\0", 4));
    }
    for (std::size_t i = 0; i < count; ++i) {
        send(mutator.mutate(valid[i % valid.size()]));
        if (i % 500 == 499 && !catchUp()) {
            return false;
        }
    }
    return catchUp();
}

} // namespace zorv::test
