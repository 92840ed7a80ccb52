#pragma once

#include "platform/hicarsdk/DmsdpAudio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hicarsdk {

// The phone's side of the DMSDP audio handler library: it calls the entries of the table that
// the engine handed to CAudioManager::initAudioManager, as the library does on its own threads,
// and keeps the notices the engine sends back through the library's listener.
class AudioPhone {
public:
    using Profiles = std::vector<std::pair<std::string, int>>;

    struct Capability {
        std::string name;
        int device = 0;
        std::vector<DMSDPSampleSpec> specs;
        std::vector<std::uint32_t> values;
        std::vector<std::pair<std::string, std::string>> policies;
    };
    struct Frame {
        std::string name = "speaker";
        int sessionId = 1;
        std::string data;
        std::uint64_t time = 0;
        std::uint32_t usage = 0;
        std::uint32_t streamType = 0;
    };
    struct Notice {
        std::string id;
        std::uint32_t kind = 0;
        std::string value;
    };

    // Whether the engine's table is registered (between initAudioManager and deInitAudioManager).
    static bool registered();
    // "initAudioManager" and "deInitAudioManager", in order, since the last reset.
    static std::vector<std::string> calls();
    static std::vector<Notice> notices();
    // Forgets calls and notices; the table stays.
    static void reset();

    // Each call answers the entry's result, or nothing without a registered table.
    // The capabilities are read, then handed back through the release entry, as the library does.
    static std::optional<int> capabilities(std::vector<Capability>& out);
    static std::optional<int> setParameter(int sessionId, std::uint32_t streamType, const Profiles& profiles,
                                           const std::string& id = "speaker");
    static std::optional<int> writeFrame(const Frame& frame);
    static std::optional<int> closeTrack(int sessionId);
    static std::optional<int> openRecord(int sessionId, int inputSource, const Profiles& profiles,
                                         const std::string& id = "mic");
    // Pulls at most `wanted` bytes; `bytes` receives what was delivered.
    static std::optional<int> readRecord(int sessionId, std::size_t wanted, std::string& bytes);
    static std::optional<int> closeRecord(int sessionId, const std::string& id = "mic");
    static std::optional<int> businessControl();
    static std::optional<int> requestFocus(int streamType, int focusType);
    static std::optional<int> abandonFocus();
};

} // namespace hicarsdk
