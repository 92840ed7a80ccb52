/*
 * Loads a media file into memory up to a fixed bound and cuts it into the pieces that a stream
 * carries. The three readers share one loader and walk its buffer from front to back. For H.264
 * the parameter sets go into the configuration record and the other NAL units into length-prefixed
 * units; annexBUnits joins the two again and relies on the exact layout written here. A reader may
 * already have changed its output when it answers false, so the output counts only after true.
 */
#include "platform/airplay/testing/MediaFiles.h"

#include "platform/airplay/H264.h"

#include <fstream>
#include <iterator>

namespace airplay::testing {
namespace {

constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdrSlice = 5;
constexpr uint8_t kNalSei = 6;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalDelimiter = 9;

// Reads in pieces up to one byte past the bound: a file that goes on is refused without being
// read to its end.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, bool* tooLarge)
{
    if (tooLarge != nullptr) {
        *tooLarge = false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.clear();
    constexpr size_t kPiece = 64 * 1024;
    while (in && bytes.size() <= kMaxMediaFileBytes) {
        const size_t at = bytes.size();
        bytes.resize(at + kPiece);
        in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(kPiece));
        // The last read usually delivers less than a piece, so the unused tail is cut off again. A
        // file of exactly the maximum size takes one more read, which delivers nothing and meets
        // the end, and is accepted.
        bytes.resize(at + static_cast<size_t>(in.gcount()));
    }
    if (bytes.size() > kMaxMediaFileBytes) {
        bytes.clear();
        if (tooLarge != nullptr) {
            *tooLarge = true;
        }
        return false;
    }
    // Tells a file read to its end from one whose reading broke off with an error.
    return in.eof();
}

void appendLengthPrefixed(std::vector<uint8_t>& unit, const uint8_t* nal, size_t length)
{
    // The length goes first as four bytes, the highest first: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        unit.push_back(static_cast<uint8_t>(length >> shift));
    }
    unit.insert(unit.end(), nal, nal + length);
}

std::vector<uint8_t> avccOf(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps)
{
    // Version 1, then profile, compatibility and level copied from the sequence set, which must
    // therefore have at least 4 bytes. The low bits of 0xFF say that NAL lengths take 4 bytes, and
    // those of 0xE1 that one sequence set follows.
    std::vector<uint8_t> record = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    record.push_back(static_cast<uint8_t>(sps.size() >> 8));
    record.push_back(static_cast<uint8_t>(sps.size()));
    record.insert(record.end(), sps.begin(), sps.end());
    record.push_back(1);
    record.push_back(static_cast<uint8_t>(pps.size() >> 8));
    record.push_back(static_cast<uint8_t>(pps.size()));
    record.insert(record.end(), pps.begin(), pps.end());
    return record;
}

} // namespace

bool readScreenStreamFile(const std::string& path, ScreenStreamFile& out, bool* tooLarge)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, tooLarge)) {
        return false;
    }
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
    std::vector<uint8_t> unit;
    bool unitHasPicture = false;
    out.units.clear();
    const uint8_t* next = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    const uint8_t* nal = nullptr;
    size_t length = 0;
    while (next < end && H264GetNextNALUnit(next, end, 0, &nal, &length, &next) == kNoErr) {
        // An empty NAL unit has no header byte to take the type from.
        if (length == 0) {
            continue;
        }
        const uint8_t type = nal[0] & 0x1F;
        const bool picture = type == kNalSlice || type == kNalIdrSlice;
        // A unit ends where the next picture's first slice (first_mb_in_slice 0, the bit 1 of
        // its code) or a NAL unit that may only precede a picture begins.
        const bool startsUnit = (picture && length > 1 && (nal[1] & 0x80) != 0) ||
                                type == kNalSei || type == kNalSps || type == kNalPps || type == kNalDelimiter;
        // Only a unit that already has a picture is closed. In the order delimiter, SEI, slice,
        // delimiter, the SEI joins the first delimiter's unit, and the second delimiter begins a
        // new one.
        if (startsUnit && unitHasPicture) {
            out.units.push_back(std::move(unit));
            // A moved-from vector has no specified content, so it is emptied before it is filled
            // again.
            unit.clear();
            unitHasPicture = false;
        }
        // Only the first set of each kind is kept; later ones are dropped even when they differ.
        if (type == kNalSps || type == kNalPps) {
            // The phone sends its parameter sets in the configuration record only.
            if ((type == kNalSps ? sps : pps).empty()) {
                (type == kNalSps ? sps : pps).assign(nal, nal + length);
            }
            continue;
        }
        appendLengthPrefixed(unit, nal, length);
        unitHasPicture = unitHasPicture || picture;
    }
    // No further NAL unit closes the last unit, so it is added here. Trailing NAL units without a
    // picture are left out.
    if (unitHasPicture) {
        out.units.push_back(std::move(unit));
    }
    if (sps.size() < 4 || pps.empty() || out.units.empty()) {
        return false;
    }
    out.avcc = avccOf(sps, pps);
    return true;
}

std::vector<std::vector<uint8_t>> annexBUnits(const ScreenStreamFile& file)
{
    std::vector<std::vector<uint8_t>> units;
    const auto append = [](std::vector<uint8_t>& out, const uint8_t* nal, size_t length) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), nal, nal + length);
    };
    const std::vector<uint8_t>& avcc = file.avcc;
    for (const std::vector<uint8_t>& unit : file.units) {
        std::vector<uint8_t> out;
        if (units.empty()) {
            // The record as readScreenStreamFile builds it: one sequence and one picture set.
            const size_t sps = (size_t{avcc[6]} << 8) | avcc[7];
            append(out, &avcc[8], sps);
            // The sequence set begins at byte 8 and a count byte follows it. With a set of 10
            // bytes, the picture set's length is at 19 and its bytes begin at 21.
            const size_t pps = 8 + sps + 1;
            append(out, &avcc[pps + 2], (size_t{avcc[pps]} << 8) | avcc[pps + 1]);
        }
        // Each step passes one 4-byte length and its NAL unit, so the units must be formed as
        // appendLengthPrefixed writes them.
        for (size_t at = 0; at + 4 <= unit.size();) {
            const size_t length =
                (size_t{unit[at]} << 24) | (size_t{unit[at + 1]} << 16) | (size_t{unit[at + 2]} << 8) | unit[at + 3];
            append(out, &unit[at + 4], length);
            at += 4 + length;
        }
        units.push_back(std::move(out));
    }
    return units;
}

bool readAdtsAccessUnits(const std::string& path, std::vector<std::vector<uint8_t>>& out, bool* tooLarge)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, tooLarge)) {
        return false;
    }
    out.clear();
    size_t at = 0;
    while (at + 7 <= bytes.size()) {
        const uint8_t* h = bytes.data() + at;
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) {
            return false;
        }
        const size_t header = (h[1] & 0x01) != 0 ? 7 : 9; // protection absent: no CRC
        // The frame length has 13 bits spread over three bytes and includes the header. The bytes
        // 0x01, 0x20 and 0x7F give 2048 + 256 + 3 = 2307.
        const size_t frame = (static_cast<size_t>(h[3] & 0x03) << 11) | (static_cast<size_t>(h[4]) << 3) | (h[5] >> 5);
        // A frame shorter than its header would give a reversed range below, and one of length 0
        // would keep the loop in place.
        if (frame < header || at + frame > bytes.size()) {
            return false;
        }
        out.emplace_back(h + header, h + frame);
        at += frame;
    }
    // A rest too short for a header makes the file invalid, and so does a file without frames.
    return at == bytes.size() && !out.empty();
}

bool readOpusPackets(const std::string& path, std::vector<std::vector<uint8_t>>& out, bool* tooLarge)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, tooLarge)) {
        return false;
    }
    out.clear();
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const size_t length = (size_t{bytes[at]} << 8) | bytes[at + 1];
        // The packet must end within the file. A length of 0 is accepted and gives an empty
        // packet.
        if (at + 2 + length > bytes.size()) {
            return false;
        }
        out.emplace_back(bytes.begin() + static_cast<long>(at + 2), bytes.begin() + static_cast<long>(at + 2 + length));
        at += 2 + length;
    }
    return at == bytes.size() && !out.empty();
}

} // namespace airplay::testing
