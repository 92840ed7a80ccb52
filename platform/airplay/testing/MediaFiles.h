#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Media files that the phone of the stand-in plays: an H.264 elementary stream (Annex-B) cut
// into the access units and configuration record that a phone's screen stream carries, and
// an AAC stream in ADTS frames cut into the raw access units of a compressed audio stream.
namespace airplay::testing {

struct ScreenStreamFile {
    // The AVC configuration record ("avcC") from the stream's first parameter sets, with
    // 4-byte NAL length fields.
    std::vector<uint8_t> avcc;
    // Each access unit as length-prefixed NAL units, without the parameter sets.
    std::vector<std::vector<uint8_t>> units;
};

// The most any media file of a command is read for: a longer file (or one that never ends, as
// /dev/zero) is refused after this many bytes, so that a command always answers.
constexpr size_t kMaxMediaFileBytes = 64 * 1024 * 1024;

// False when the file cannot be read, is longer than kMaxMediaFileBytes (tooLarge is then set)
// or holds no parameter sets or no picture.
bool readScreenStreamFile(const std::string& path, ScreenStreamFile& out, bool* tooLarge = nullptr);

// The units as an Annex-B stream takes them, the form a head unit's decoder is handed: the
// parameter sets before the first unit, every NAL unit after a 4-byte start code.
std::vector<std::vector<uint8_t>> annexBUnits(const ScreenStreamFile& file);

// The raw access units of an ADTS file (headers, CRCs included, removed); false when the file
// cannot be read, is too long (as above) or is not ADTS throughout.
bool readAdtsAccessUnits(const std::string& path, std::vector<std::vector<uint8_t>>& out, bool* tooLarge = nullptr);

// The packets of an Opus packet file: each packet a 16-bit big-endian length and its bytes.
// False when the file cannot be read, is too long (as above), holds no packet or ends inside one.
bool readOpusPackets(const std::string& path, std::vector<std::vector<uint8_t>>& out, bool* tooLarge = nullptr);

} // namespace airplay::testing
