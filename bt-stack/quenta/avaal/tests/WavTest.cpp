// WAV files in a temporary directory, checked byte by byte.

#include <quenta/wav.h>

#include "bt-stack/testing/RuntimeFixture.h"
#include "testsupport/TempDir.h"

#include <fstream>
#include <iterator>

namespace quenta::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// Writes WAV files through the module under test and checks the raw bytes, so that a mistake
// shared by writer and reader cannot hide. The helpers load and store whole files and read or
// patch little-endian fields at fixed header offsets. The tests cover the stream writer, the
// reader that goes on across joined files, and the separate raw 16-bit writer. Damaged files are
// made by changing bytes of a good one. A file has to be finished, or flushed, before its bytes
// are read back.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t le32(const Bytes& b, size_t at)
{
    // The top byte is widened before the shift, because a value of 0x80 or more shifted by 24 does
    // not fit an int. The caller makes sure that four bytes exist at the offset.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t le16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        // Unlike the readers above, at() throws when the offset lies outside the file.
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A file written by the stream set with the given samples.
Bytes written(const std::string& path, uint32_t channels, uint32_t bits, const Samples& samples)
{
    // Always 8000 Hz. The stream is finished before the file is read, so no data is left in a
    // buffer.
    WavStream_t stream;
    EXPECT_TRUE(WavWriteStart(&stream, channels, 8000, bits, path.c_str()));
    EXPECT_EQ(WavWrite16(&stream, samples.data(), static_cast<uint32_t>(samples.size())), samples.size());
    EXPECT_EQ(WavWriteFinish(&stream), 0);
    EXPECT_FALSE(WavWriteIsOpen(&stream));
    return readFile(path);
}

class WavFiles : public RuntimeFixture {
protected:
    // gtest builds a new fixture for each test, so the directory object is not shared between
    // tests.
    zorv::test::TempDir dir_;
};

TEST_F(WavFiles, StreamHeaderCountsFramesOfAllChannels)
{
    const std::string path = dir_.file("long.wav");
    WavStream_t stream;
    ASSERT_TRUE(WavWriteStart(&stream, 2, 44100, 16, path.c_str()));
    EXPECT_TRUE(WavWriteIsOpen(&stream));
    // 4410 samples cover both channels, that is 2205 frames. 100 blocks make 441000 samples or
    // 882000 bytes.
    const Samples block(4410, 0x0102);
    for (int i = 0; i < 100; ++i) {
        WavWrite16(&stream, block.data(), static_cast<uint32_t>(block.size()));
    }
    EXPECT_EQ(WavWriteFinish(&stream), 0);
    const Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 44u + 882000u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'R', 'I', 'F', 'F'}));
    // The RIFF size leaves out its own first 8 bytes: 882000 + 44 - 8.
    EXPECT_EQ(le32(file, 4), 882036u);
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), (Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}));
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1u);
    EXPECT_EQ(le16(file, 22), 2u);
    EXPECT_EQ(le32(file, 24), 44100u);
    // Byte rate is 44100 frames of 2 channels with 2 bytes each; the frame size below is 4.
    EXPECT_EQ(le32(file, 28), 176400u);
    EXPECT_EQ(le16(file, 32), 4u);
    EXPECT_EQ(le16(file, 34), 16u);
    EXPECT_EQ(Bytes(file.begin() + 36, file.begin() + 40), (Bytes{'d', 'a', 't', 'a'}));
    EXPECT_EQ(le32(file, 40), 882000u);
    // 0x0102 is stored with its low byte first.
    EXPECT_EQ(file[44], 0x02);
    EXPECT_EQ(file[45], 0x01);

    uint8_t header[WAV_HEADER_SIZE];
    WavGetHeader(header, path.c_str());
    EXPECT_TRUE(std::equal(header, header + WAV_HEADER_SIZE, file.begin()));
    // header still holds the good file's bytes, so the zeros checked next show that a missing file
    // clears all of it.
    WavGetHeader(header, dir_.file("missing.wav").c_str());
    EXPECT_EQ(Bytes(header, header + WAV_HEADER_SIZE), Bytes(WAV_HEADER_SIZE, 0));
}

TEST_F(WavFiles, SampleWidthsConvertBothWays)
{
    struct Case {
        uint32_t bits;
        Samples samples;
        Bytes data;       // what the file holds after the header
        Samples readBack; // what the reader makes of it
    };
    // 32-bit files keep the sample in the upper half, so it comes back exact. For 8 bits the
    // sample is divided by 256 toward zero: -1 becomes 0 and 0x7FFF becomes 0x7F, which reads back
    // as 0x7F00 with the low byte lost.
    const Case cases[] = {
        {16, {0x1234, -2}, {0x34, 0x12, 0xFE, 0xFF}, {0x1234, -2}},
        {32, {0x1234, -32768}, {0, 0, 0x34, 0x12, 0, 0, 0x00, 0x80}, {0x1234, -32768}},
        {8, {-1, -32768, 0x7FFF}, {0x00, 0x80, 0x7F}, {0, -32768, 0x7F00}},
    };
    for (const auto& c : cases) {
        const std::string path = dir_.file("width.wav");
        const Bytes file = written(path, 1, c.bits, c.samples);
        EXPECT_EQ(Bytes(file.begin() + 44, file.end()), c.data) << c.bits;
        // With one channel the frame size equals the bytes of one sample.
        EXPECT_EQ(le16(file, 32), c.bits / 8) << c.bits;
        WavStream_t stream;
        ASSERT_TRUE(WavReadStart(&stream, path.c_str())) << c.bits;
        EXPECT_EQ(stream.bitsPerSample, c.bits);
        Samples back(c.samples.size());
        EXPECT_EQ(WavRead16(&stream, back.data(), static_cast<uint32_t>(back.size())), back.size());
        EXPECT_EQ(back, c.readBack) << c.bits;
        WavReadFinish(&stream);
        EXPECT_FALSE(WavReadIsOpen(&stream));
    }

    // Values only a file from elsewhere holds: 8-bit 0xFF, 32-bit -32768 in the high half only.
    const std::string path = dir_.file("foreign.wav");
    Bytes eight = written(path, 1, 8, {0});
    eight[44] = 0xFF;
    writeFile(path, eight);
    WavStream_t stream;
    ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
    int16_t sample = 0;
    EXPECT_EQ(WavRead16(&stream, &sample, 1), 1u);
    // Compared as unsigned, since the 16-bit sample itself is negative.
    EXPECT_EQ(static_cast<uint16_t>(sample), 0xFF00);
    WavReadFinish(&stream);
    Bytes wide = written(path, 1, 32, {0});
    // As a 32-bit number this is -32768, less than one 16-bit step. The reader rounds toward zero
    // and gives 0, where taking just the upper half would give -1.
    put32(wide, 44, 0xFFFF8000u);
    writeFile(path, wide);
    ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
    EXPECT_EQ(WavRead16(&stream, &sample, 1), 1u);
    EXPECT_EQ(sample, 0);
    WavReadFinish(&stream);
}

TEST_F(WavFiles, ReaderFollowsFilesStoredBackToBack)
{
    Samples first(50), second(50);
    for (int i = 0; i < 50; ++i) {
        first[i] = static_cast<int16_t>(i);
        // The two parts have separate value ranges, so header bytes returned as samples or a
        // skipped sample would show.
        second[i] = static_cast<int16_t>(1000 + i);
    }
    Bytes joined = written(dir_.file("a.wav"), 1, 16, first);
    const Bytes b = written(dir_.file("b.wav"), 1, 16, second);
    joined.insert(joined.end(), b.begin(), b.end());
    const std::string path = dir_.file("joined.wav");
    writeFile(path, joined);

    WavStream_t stream;
    ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
    Samples all(100);
    // One call crosses from the first part into the second and has to step over the 44 header
    // bytes between them.
    EXPECT_EQ(WavRead16(&stream, all.data(), 100), 100u);
    EXPECT_TRUE(WavReadIsOpen(&stream)) << "all that was asked came";
    EXPECT_EQ(Samples(all.begin(), all.begin() + 50), first);
    EXPECT_EQ(Samples(all.begin() + 50, all.end()), second);
    WavReadFinish(&stream);

    ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
    Samples more(101);
    // Asking for one sample too many returns the 100 there are, and running into the end closes
    // the stream without a call to WavReadFinish.
    EXPECT_EQ(WavRead16(&stream, more.data(), 101), 100u);
    EXPECT_FALSE(WavReadIsOpen(&stream)) << "the end of the data closes the file";
    EXPECT_EQ(WavRead16(&stream, more.data(), 1), 0u);
}

TEST_F(WavFiles, ReaderRefusesAWidthChangedToOneItCannotConvert)
{
    // The properties can be changed on a stream that is being read; a width with no conversion
    // reads nothing rather than a sample wider than the reader holds.
    const std::string path = dir_.file("changed.wav");
    written(path, 1, 16, Samples(64, 0x1234));
    for (const uint32_t bits : {64u, 24u, 0u}) {
        SCOPED_TRACE(bits);
        WavStream_t stream;
        ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
        WavWriteChangeProps(&stream, 1, 8000, bits);
        // Filled with 7 so that a write to the buffer would show even when the returned count is
        // 0.
        Samples out(4, 7);
        EXPECT_EQ(WavRead16(&stream, out.data(), 4), 0u);
        EXPECT_EQ(out, Samples(4, 7));
        // 64 samples are still unread, so it is the refusal that closes the file and not the end
        // of the data.
        EXPECT_FALSE(WavReadIsOpen(&stream));
    }
}

TEST_F(WavFiles, HeadersThatWouldReadEndlesslyOrWrapAreRefused)
{
    const std::string path = dir_.file("bad.wav");
    const Bytes good = written(path, 1, 16, {1, 2});
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        bool isShort;
    };
    // The data size is the RIFF size less 36, so 35 is the largest value that would wrap: 35 - 36
    // gives 4294967295 in 32 bits.
    const Case cases[] = {
        {"RIFF size 35", 4, 35, false},
        {"RIFF size 0", 4, 0, false},
        {"24 bits", 34, 24, true},
        {"0 bits", 34, 0, true},
        {"0 channels", 22, 0, true},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        // These fields are 2 bytes wide. Storing 4 bytes at offset 34 would also overwrite the
        // start of the data tag and test a different fault.
        if (c.isShort) {
            bad[c.offset] = static_cast<uint8_t>(c.value);
            bad[c.offset + 1] = 0;
        } else {
            put32(bad, c.offset, c.value);
        }
        writeFile(path, bad);
        WavStream_t stream;
        EXPECT_FALSE(WavReadStart(&stream, path.c_str())) << c.what;
        EXPECT_FALSE(WavReadIsOpen(&stream)) << c.what;
        int16_t sample = 0;
        EXPECT_EQ(WavRead16(&stream, &sample, 1), 0u) << c.what;
    }

    // A second part whose header says less than nothing ends the read there.
    Bytes joined = good;
    Bytes tail = good;
    // 10 is below 36 as well, but this time in the second part, so the first part can still be
    // read.
    put32(tail, 4, 10);
    joined.insert(joined.end(), tail.begin(), tail.end());
    writeFile(path, joined);
    WavStream_t stream;
    ASSERT_TRUE(WavReadStart(&stream, path.c_str()));
    Samples out(4);
    // Only the 2 samples of the first part come back, although 4 were asked for.
    EXPECT_EQ(WavRead16(&stream, out.data(), 4), 2u);

    // 20 bytes are less than the 44 of a full header.
    writeFile(path, Bytes(good.begin(), good.begin() + 20));
    EXPECT_FALSE(WavReadStart(&stream, path.c_str()));
    EXPECT_TRUE(logged("WAV header reading error"));
    EXPECT_FALSE(WavReadStart(&stream, dir_.file("none.wav").c_str()));
    EXPECT_FALSE(WavWriteStart(&stream, 1, 8000, 16, dir_.file("no/dir.wav").c_str()));
    // The failed start leaves the stream closed, so a write takes nothing.
    EXPECT_EQ(WavWrite16(&stream, out.data(), 1), 0u);
}

TEST_F(WavFiles, WriterRefusesWidthsItCannotConvertAndChannelsZeroWritesNoFrames)
{
    const std::string path = dir_.file("w.wav");
    WavStream_t stream;
    ASSERT_TRUE(WavWriteStart(&stream, 0, 8000, 16, path.c_str()));
    const Samples samples{1, 2, 3};
    // The samples are accepted, yet the header ends up with a data size of 0, because without
    // channels no frame can be counted.
    EXPECT_EQ(WavWrite16(&stream, samples.data(), 3), 3u);
    EXPECT_EQ(WavWriteFinish(&stream), 0);
    EXPECT_EQ(le32(readFile(path), 40), 0u);

    ASSERT_TRUE(WavWriteStart(&stream, 1, 8000, 16, path.c_str()));
    WavWriteChangeProps(&stream, 2, 16000, 24);
    EXPECT_EQ(stream.sampleRate, 16000u);
    // A refused width leaves the writer open, unlike the reader: the write after the next change
    // succeeds.
    EXPECT_EQ(WavWrite16(&stream, samples.data(), 3), 0u);
    WavWriteChangeProps(&stream, 2, 16000, 32);
    EXPECT_EQ(WavWrite16(&stream, samples.data(), 2), 2u);
    EXPECT_EQ(WavWriteFinish(&stream), 0);
    const Bytes file = readFile(path);
    // The header follows the properties in force at the finish: 2 samples of 4 bytes are 8, the
    // byte rate is 16000 * 2 * 4 = 128000, and the file has 44 + 8 = 52 bytes.
    EXPECT_EQ(le32(file, 40), 8u);
    EXPECT_EQ(le32(file, 28), 128000u);
    EXPECT_EQ(file.size(), 52u);
}

TEST_F(WavFiles, RawSixteenBitFileGetsItsSizesWhenCompleted)
{
    const std::string path = dir_.file("raw.wav");
    WavFile16_t wav;
    ASSERT_TRUE(WAV_CreateWaveFile16(&wav, path.c_str(), 2, 48000));
    // The file stays open here, so the header has to leave the stdio buffer before a second stream
    // can see it.
    fflush(wav.file);
    Bytes early = readFile(path);
    ASSERT_EQ(early.size(), 44u);
    // Both sizes stay 0 until the file is completed; the other fields are final from the start.
    EXPECT_EQ(le32(early, 4), 0u);
    EXPECT_EQ(le32(early, 40), 0u);
    EXPECT_EQ(le32(early, 28), 192000u);
    EXPECT_EQ(le16(early, 32), 4u);
    const Bytes data(1000, 0xA5);
    // This function counts bytes, not samples. The completed sizes are then 1000 and 1000 + 36.
    EXPECT_EQ(WAV_WriteWaveFile16(&wav, data.data(), 1000), 1000u);
    WAV_CompleteWaveFile16(&wav);
    EXPECT_EQ(wav.file, nullptr);
    EXPECT_EQ(wav.dataBytes, 0u);
    const Bytes file = readFile(path);
    ASSERT_EQ(file.size(), 1044u);
    EXPECT_EQ(le32(file, 4), 1036u);
    EXPECT_EQ(le32(file, 40), 1000u);
    EXPECT_EQ(file[1043], 0xA5);
    // Completing the file cleared the pointer, and a later write sees that and takes nothing.
    EXPECT_EQ(WAV_WriteWaveFile16(&wav, data.data(), 10), 0u);
    EXPECT_EQ(WAV_WriteWaveFile16(nullptr, data.data(), 10), 0u);
    EXPECT_FALSE(WAV_CreateWaveFile16(&wav, dir_.file("no/dir.wav").c_str(), 1, 8000));
}

} // namespace
} // namespace quenta::test
