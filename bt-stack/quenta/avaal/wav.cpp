// WAV files of the audio path. Every number of the header is stored little-endian.

#include <quenta/qjutils.h>
#include <quenta/wav.h>

#include "quenta/base/qjaudiolog.h"

#include <cstring>

namespace quenta::wav {
namespace {

// Reads and writes PCM WAV files through two separate sets of functions that share one header
// builder. The Wav functions keep a WavStream_t whose counter means samples while writing and
// bytes left while reading, so a stream must stay in the mode it was started in. Writing puts down
// a header for zero frames, appends samples, and goes back at the finish to store the real sizes.
// Reading takes the properties from the first header and converts each sample to 16 bits. The WAV_
// functions do the same job for raw 16-bit data counted in bytes. In both sets a null file pointer
// means closed.
constexpr uint8_t kModule = audio::kModWav;
// The RIFF size leaves out the first 8 bytes of the 44-byte header, the "RIFF" mark and the size
// field itself, so 36 header bytes are counted on top of the data.
constexpr uint32_t kRiffOverhead = 36;

// The canonical header; the two sizes as given (the WAV_ set leaves them 0 until it completes).
void buildHeader(uint8_t* h, uint32_t channels, uint32_t sampleRate, uint32_t bits, uint32_t riffSize,
                 uint32_t dataSize)
{
    // The derived fields follow from this: 2 channels at 44100 Hz and 16 bits give 2 bytes per
    // sample, a byte rate of 176400 at offset 28 and a frame size of 4 at offset 32.
    const uint32_t bytesPerSample = bits / 8;
    memcpy(h, "RIFF", 4);
    QJUTILS_StoreLE32(h + 4, riffSize);
    memcpy(h + 8, "WAVEfmt ", 8);
    QJUTILS_StoreLE32(h + 16, 16);
    QJUTILS_StoreLE16(h + 20, 1);
    QJUTILS_StoreLE16(h + 22, static_cast<uint16_t>(channels));
    QJUTILS_StoreLE32(h + 24, sampleRate);
    QJUTILS_StoreLE32(h + 28, sampleRate * channels * bytesPerSample);
    QJUTILS_StoreLE16(h + 32, static_cast<uint16_t>(channels * bytesPerSample));
    QJUTILS_StoreLE16(h + 34, static_cast<uint16_t>(bits));
    memcpy(h + 36, "data", 4);
    QJUTILS_StoreLE32(h + 40, dataSize);
}

bool supportedBits(uint32_t bits)
{
    return bits == 8 || bits == 16 || bits == 32;
}

bool readHeader(FILE* file, uint8_t* header)
{
    // Zeroed first so that a short read leaves zeros in the fields it did not reach. WavReadStart
    // and WavGetHeader rely on this, as they go on without looking at the result.
    memset(header, 0, WAV_HEADER_SIZE);
    if (fread(header, 1, WAV_HEADER_SIZE, file) != WAV_HEADER_SIZE) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "WAV header reading error");
        return false;
    }
    return true;
}

void closeStream(WavStream_t* pStream)
{
    fclose(pStream->file);
    // The null pointer is the closed mark that the other functions test, and it keeps a later
    // finish from closing the file twice.
    pStream->file = nullptr;
}

// Reads one sample of the stream's width; false when the file delivered less. The width is
// checked here as well as at the start: the properties may have been changed since, and a width
// with no conversion would read past the sample or consume nothing.
bool readSample(WavStream_t* pStream, int16_t* pSample)
{
    uint8_t bytes[4];
    const uint32_t width = pStream->bitsPerSample / 8;
    if (!supportedBits(pStream->bitsPerSample) || fread(bytes, 1, width, pStream->file) != width) {
        return false;
    }
    if (width == 2) {
        *pSample = static_cast<int16_t>(QJUTILS_LoadLE16(bytes));
    } else if (width == 4) {
        *pSample = static_cast<int16_t>(static_cast<int32_t>(QJUTILS_LoadLE32(bytes)) / 65536);
    } else {
        *pSample = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] << 8));
    }
    // Stops at 0 instead of wrapping: with 1 byte left and a 2-byte sample, a plain subtraction
    // would leave about 4 GB to read.
    pStream->counter = pStream->counter > width ? pStream->counter - width : 0;
    return true;
}

} // namespace

// C linkage inside the namespace: the exported names, with the helpers above in reach.
extern "C" {

QJ_API void WavGetHeader(uint8_t header[WAV_HEADER_SIZE], const char* path)
{
    // There is no return value, so a file that cannot be opened shows as a header of zeros.
    memset(header, 0, WAV_HEADER_SIZE);
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return;
    }
    readHeader(file, header);
    fclose(file);
}

QJ_API void WavWriteHeader(FILE* file, uint16_t channels, uint32_t sampleRate, uint32_t bitsPerSample, uint32_t frames)
{
    if (file == nullptr) {
        return;
    }
    // The count is in frames, one sample for each channel: 100 stereo frames of 16 bits give 400
    // data bytes and a RIFF size of 436. The product is 32 bits wide, so the data has to stay
    // below 4 GB less the 36 bytes. The header goes to the file's current position.
    const uint32_t dataSize = frames * channels * (bitsPerSample / 8);
    uint8_t header[WAV_HEADER_SIZE];
    buildHeader(header, channels, sampleRate, bitsPerSample, dataSize + kRiffOverhead, dataSize);
    fwrite(header, 1, sizeof(header), file);
}

QJ_API void WavWriteChangeProps(WavStream_t* pStream, uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample)
{
    if (pStream->file == nullptr) {
        return;
    }
    // Only the stored properties change; the header on disk follows at WavWriteFinish. That finish
    // sizes all counted samples with the last width, so a change of width belongs before the first
    // sample.
    pStream->channels = channels;
    pStream->sampleRate = sampleRate;
    pStream->bitsPerSample = bitsPerSample;
}

QJ_API Boolean WavWriteStart(WavStream_t* pStream, uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample,
                      const char* path)
{
    memset(pStream, 0, sizeof(*pStream));
    pStream->file = fopen(path, "wb");
    if (pStream->file == nullptr) {
        return FALSE;
    }
    pStream->channels = channels;
    pStream->sampleRate = sampleRate;
    pStream->bitsPerSample = bitsPerSample;
    // A header for 0 frames reserves the 44 bytes, so that the samples start at the right offset
    // and WavWriteFinish can overwrite it in place.
    WavWriteHeader(pStream->file, static_cast<uint16_t>(channels), sampleRate, bitsPerSample, 0);
    return TRUE;
}

// The count is in single samples over all channels, interleaved by the caller, not in frames. Each
// sample is stored byte by byte in little-endian order, whatever the order of the host.
QJ_API uint32_t WavWrite16(WavStream_t* pStream, const int16_t* pSamples, uint32_t count)
{
    if (pStream->file == nullptr || !supportedBits(pStream->bitsPerSample)) {
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t bytes[4];
        const auto value = static_cast<uint16_t>(pSamples[i]);
        if (pStream->bitsPerSample == 16) {
            QJUTILS_StoreLE16(bytes, value);
            fwrite(bytes, 1, 2, pStream->file);
        } else if (pStream->bitsPerSample == 32) {
            // The sample becomes the upper half of the 32-bit value, so full scale stays full
            // scale: 0x1234 is stored as 0x12340000.
            QJUTILS_StoreLE32(bytes, static_cast<uint32_t>(value) << 16);
            fwrite(bytes, 1, 4, pStream->file);
        } else {
            bytes[0] = static_cast<uint8_t>(static_cast<int8_t>(pSamples[i] / 256));
            fwrite(bytes, 1, 1, pStream->file);
        }
    }
    if (count > 0) {
        pStream->counter += count;
    }
    return count;
}

QJ_API int WavWriteFinish(WavStream_t* pStream)
{
    if (pStream->file == nullptr) {
        return 0;
    }
    // The counter holds samples here, so it is divided by the channels: 401 stereo samples give
    // 200 frames, and the odd one is left out of the sizes. The test for 0 channels avoids a
    // division by zero.
    const uint32_t frames = pStream->channels != 0 ? pStream->counter / pStream->channels : 0;
    // WavWriteHeader writes at the current position, so without the rewind the final header would
    // land behind the samples.
    rewind(pStream->file);
    WavWriteHeader(pStream->file, static_cast<uint16_t>(pStream->channels), pStream->sampleRate,
                   pStream->bitsPerSample, frames);
    const int result = fclose(pStream->file);
    pStream->file = nullptr;
    return result;
}

QJ_API Boolean WavWriteIsOpen(const WavStream_t* pStream)
{
    return pStream->file != nullptr ? TRUE : FALSE;
}

QJ_API Boolean WavReadIsOpen(const WavStream_t* pStream)
{
    // Both directions use the same structure and the same closed mark, so one test serves both.
    return WavWriteIsOpen(pStream);
}

QJ_API Boolean WavReadStart(WavStream_t* pStream, const char* path)
{
    memset(pStream, 0, sizeof(*pStream));
    pStream->file = fopen(path, "rb");
    if (pStream->file == nullptr) {
        return FALSE;
    }
    uint8_t header[WAV_HEADER_SIZE];
    // The result may be ignored: an empty file leaves a RIFF size of 0, which the check below
    // refuses.
    readHeader(pStream->file, header);
    pStream->channels = QJUTILS_LoadLE16(header + 22);
    pStream->sampleRate = QJUTILS_LoadLE32(header + 24);
    pStream->bitsPerSample = QJUTILS_LoadLE16(header + 34);
    const uint32_t riffSize = QJUTILS_LoadLE32(header + 4);
    // A RIFF size below the header's own part would make the data size wrap to 4 GB, a sample
    // width the reader has no conversion for would never consume a byte, and frames of no
    // channel hold no sample: such a file is refused.
    if (riffSize < kRiffOverhead || !supportedBits(pStream->bitsPerSample) || pStream->channels == 0) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Unsupported WAV header: RIFF size %u, %u bits per sample, %u channels",
                riffSize, pStream->bitsPerSample, pStream->channels);
        closeStream(pStream);
        return FALSE;
    }
    // From here the counter holds the data bytes left in this part: a RIFF size of 436 gives 400.
    pStream->counter = riffSize - kRiffOverhead;
    return TRUE;
}

// Fills the buffer across the parts of the file and returns the samples stored. A short count
// closes the stream, so a file of 10 samples read 4 at a time gives 4, 4 and 2, and the next call
// gives 0. Entries past the returned count are not written.
QJ_API uint32_t WavRead16(WavStream_t* pStream, int16_t* pSamples, uint32_t count)
{
    if (pStream->file == nullptr) {
        return 0;
    }
    uint32_t stored = 0;
    while (stored < count) {
        if (pStream->counter == 0) {
            // The next part of files stored back to back begins with a header of its own.
            uint8_t header[WAV_HEADER_SIZE];
            if (!readHeader(pStream->file, header) || QJUTILS_LoadLE32(header + 4) < kRiffOverhead) {
                break;
            }
            // Only the size is taken from a later header; channels, rate and width stay those of
            // the first. A part without data leaves the counter at 0, and the loop goes on to the
            // next header.
            pStream->counter = QJUTILS_LoadLE32(header + 4) - kRiffOverhead;
            continue;
        }
        if (!readSample(pStream, &pSamples[stored])) {
            break;
        }
        ++stored;
    }
    if (stored < count) {
        closeStream(pStream);
    }
    return stored;
}

QJ_API void WavReadFinish(WavStream_t* pStream)
{
    // WavRead16 may have closed the stream already at the end of the file, so a finish after that
    // does nothing.
    if (pStream->file != nullptr) {
        closeStream(pStream);
    }
}

QJ_API Boolean WAV_CreateWaveFile16(WavFile16_t* pFile, const char* path, uint16_t channels, uint32_t sampleRate)
{
    pFile->dataBytes = 0;
    pFile->file = fopen(path, "wb");
    if (pFile->file == nullptr) {
        return FALSE;
    }
    uint8_t header[WAV_HEADER_SIZE];
    buildHeader(header, channels, sampleRate, 16, 0, 0);
    if (fwrite(header, 1, sizeof(header), pFile->file) != sizeof(header)) {
        fclose(pFile->file);
        // Cleared so that later write and complete calls on this structure return early instead of
        // using a closed file.
        pFile->file = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The data goes to the file as it lies in memory, without conversion, so the caller supplies
// 16-bit little-endian samples.
QJ_API uint32_t WAV_WriteWaveFile16(WavFile16_t* pFile, const void* pData, uint32_t bytes)
{
    if (pFile == nullptr || pFile->file == nullptr) {
        return 0;
    }
    const auto written = static_cast<uint32_t>(fwrite(pData, 1, bytes, pFile->file));
    if (written != bytes) {
        QJA_LOG(QJLOG_LEVEL_WARNING, kModule, "Could not write all bytes to the wav file!");
    }
    // Counts what reached the file, not what was asked for, so that the sizes stored at completion
    // match the data after a short write.
    pFile->dataBytes += written;
    return written;
}

QJ_API void WAV_CompleteWaveFile16(WavFile16_t* pFile)
{
    if (pFile == nullptr || pFile->file == nullptr) {
        return;
    }
    uint8_t size[4];
    // Only the two size fields are patched: after 1000 data bytes, offset 4 gets 1036 and offset
    // 40 gets 1000. The other header fields were final at creation.
    QJUTILS_StoreLE32(size, pFile->dataBytes + kRiffOverhead);
    fseek(pFile->file, 4, SEEK_SET);
    fwrite(size, 1, 4, pFile->file);
    QJUTILS_StoreLE32(size, pFile->dataBytes);
    fseek(pFile->file, 40, SEEK_SET);
    fwrite(size, 1, 4, pFile->file);
    fclose(pFile->file);
    pFile->file = nullptr;
    pFile->dataBytes = 0;
}

} // extern "C"

} // namespace quenta::wav
