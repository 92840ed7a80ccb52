// The audio-converter functions that the AirPlay library calls: PCM to Opus and Opus to PCM
// with libopus, AAC to PCM through the media SDK's audio codec.
#include "libbramble/Sources/Sorrel2022/CarPlayAudioConverter.h"

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <opus/opus.h>

namespace {

constexpr const char* kConverterSource = "Sources/Sorrel2022/CarPlayAudioConverter";
constexpr OSStatus kInvalidSizeErr = -6743;
// Returned, not raised, when the encoder has less PCM than one packet needs: a normal outcome that
// tells the caller to come again with more.
constexpr OSStatus kNeedMoreInputErr = -6750;
constexpr OSStatus kCodecCreateErr = -6755;
constexpr OSStatus kCodecSettingErr = -6762;
// The least size asked for the encoder's PCM ring. With 16-bit stereo at 4 bytes a frame, 65536
// bytes hold 16384 frames, about 341 ms at 48000 Hz.
constexpr size_t kRingMinimumBytes = 65536;
// The length of an ADTS header without a CRC, the form that writeADTSHeader writes.
constexpr size_t kADTSHeaderBytes = 7;
constexpr uint32_t kAACFramesPerPacket = 1024;

#define REPORT_CONVERTER(error, status, function) \
    (error).report(&gLogCategory_SorrelAudio, kConverterSource, (function), (status))

// The handle callers hold is the record's own address, so a null handle comes back as a null
// record and each entry point checks for that before use.
AudioConverterPrivate* recordOf(AudioConverterRef converter)
{
    return reinterpret_cast<AudioConverterPrivate*>(converter);
}

bool isPair(const AudioConverterPrivate& me, uint32_t source, uint32_t destination)
{
    return me.sourceFormatID == source && me.destFormatID == destination;
}

// An empty one-buffer list for the input procedure to point at its data.
AudioBufferList inputList(uint32_t channels)
{
    // Zeroed, so an input procedure that succeeds without giving data leaves a null pointer and a
    // size of 0. One buffer means that the channels are interleaved in it.
    AudioBufferList list{};
    list.mNumberBuffers = 1;
    list.mBuffers[0].mNumberChannels = channels;
    return list;
}

} // namespace

// Builds the encoding side: the ring that gathers PCM, the libopus encoder with its settings, and
// the staging buffer for one packet. A failure may leave the record half built; AudioConverterNew
// then hands it to AudioConverterDispose, which frees what is there.
OSStatus AudioConverterPrivate::newOpusEncode()
{
    OSStatus status = kUnknownErr;
    try {
        OSStatus error = MirroredRingBufferInit(&ring, kRingMinimumBytes, true);
        if (error != kNoErr) PAVANE_RAISE(error, "MirroredRingBufferInit failed");
        int result = OPUS_OK;
        // The rate picks the tuning: 48000 Hz gets the general audio mode, while 24000, 16000 and
        // 8000 Hz get the speech mode. libopus takes only 8000, 12000, 16000, 24000 and 48000 Hz,
        // so a 44100 Hz stream ends in kCodecCreateErr here.
        OpusEncoder* encoder = opus_encoder_create(static_cast<opus_int32>(sampleRate), static_cast<int>(channels),
                                                   sampleRate > 24000 ? OPUS_APPLICATION_AUDIO : OPUS_APPLICATION_VOIP,
                                                   &result);
        if (result != OPUS_OK || encoder == nullptr) PAVANE_RAISE(kCodecCreateErr, "opus_encoder_create failed");
        // Stored before the settings are made, so that when one of them fails
        // AudioConverterDispose still finds the encoder and destroys it.
        nativeCodecRef = encoder;
        struct Setting {
            int result;
            const char* message;
        };
        // Building the array makes all the calls, in this order; the loop afterwards raises for
        // the first that failed. The settings ask for constrained variable bit rate at the highest
        // complexity, with no in-band error correction, and with discontinuous transmission off so
        // that silence is coded like other sound. The depth of 16 matches the 16-bit samples given
        // to opus_encode.
        const Setting settings[] = {
            {opus_encoder_ctl(encoder, OPUS_SET_BITRATE(OPUS_AUTO)), "opus_encoder_ctl(OPUS_SET_BITRATE) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_BANDWIDTH(OPUS_AUTO)), "opus_encoder_ctl(OPUS_SET_BANDWIDTH) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_VBR(1)), "opus_encoder_ctl(OPUS_SET_VBR) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(1)), "opus_encoder_ctl(OPUS_SET_VBR_CONSTRAINT) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10)), "opus_encoder_ctl(OPUS_SET_COMPLEXITY) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0)), "opus_encoder_ctl(OPUS_SET_INBAND_FEC) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_FORCE_CHANNELS(OPUS_AUTO)), "opus_encoder_ctl(OPUS_SET_FORCE_CHANNELS) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_DTX(0)), "opus_encoder_ctl(OPUS_SET_DTX) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(0)), "opus_encoder_ctl(OPUS_SET_PACKET_LOSS_PERC) failed"},
            {opus_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(16)), "opus_encoder_ctl(OPUS_SET_LSB_DEPTH) failed"},
        };
        for (const Setting& setting : settings) {
            if (setting.result != OPUS_OK) PAVANE_RAISE(kCodecSettingErr, setting.message);
        }
        // Sized once here, since each encode copies exactly packetBytes() into it without checking
        // or growing it.
        pcmStaging.assign(packetBytes(), 0);
        AUDIOLOG(kLogLevelInfo, "%s: opus_encoder_create succeed\n", "newOpusEncode");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "newOpusEncode");
    }
    return status;
}

// Builds the decoding side. It needs neither ring nor staging buffer, because the input procedure
// is asked for one whole Opus packet at a time and that packet is decoded straight into the
// caller's buffer.
OSStatus AudioConverterPrivate::newOpusDecode()
{
    OSStatus status = kUnknownErr;
    try {
        int result = OPUS_OK;
        OpusDecoder* decoder =
            opus_decoder_create(static_cast<opus_int32>(sampleRate), static_cast<int>(channels), &result);
        if (result != OPUS_OK || decoder == nullptr) PAVANE_RAISE(kCodecCreateErr, "opus_decoder_create failed");
        nativeCodecRef = decoder;
        AUDIOLOG(kLogLevelInfo, "%s: opus_decoder_create succeed\n", "newOpusDecode");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "newOpusDecode");
    }
    return status;
}

// Builds the AAC side in a fixed order: the media engine is initialised, the codec created, and
// then opened with its input and output types. The decoded PCM does not come back from a call but
// through decodeAACCallback.
OSStatus AudioConverterPrivate::newAACDecode()
{
    OSStatus status = kUnknownErr;
    try {
        const OSStatus initialized = CinemoMediaEngineUtils::getInstance()->init();
        if (initialized != kNoErr) PAVANE_RAISE(initialized, "cinemo->init() failed");
        CinemoError hr = CinemoCreateAudioCodec(cinemoAudioCodec.put());
        if (hr != CinemoNoError) PAVANE_RAISE_FORMAT(kNotPreparedErr, "%s", CinemoErrorToString(hr));
        CinemoMediaType input;
        CinemoMediaType output;
        std::memset(&input, 0, sizeof input);
        std::memset(&output, 0, sizeof output);
        // The codec is opened for AAC in ADTS framing, which is why fillComplexBufferAACDecode
        // puts a header before each packet. Changing the subtype here means changing that method
        // too.
        input.major = kCinemoMajorElementary;
        input.subtype = kCinemoSubtypeAacAdts;
        output.major = kCinemoMajorAudio;
        output.subtype = kCinemoSubtypePcm;
        output.layout = 2;
        output.first = sampleRate;
        output.second = channels;
        // The codec keeps this record as the callback's context, so the record must stay at its
        // address until the codec is gone. It is made with new and deleted only in
        // AudioConverterDispose.
        hr = cinemoAudioCodec->Open(this, &AudioConverterPrivate::decodeAACCallback, input, output);
        if (hr != CinemoNoError) PAVANE_RAISE_FORMAT(kNotPreparedErr, "%s", CinemoErrorToString(hr));
        // A borrowed pointer: cinemoAudioCodec remains the owner. It is set only after Open
        // succeeded, so a non-null value means that the codec is ready to decode, and
        // AudioConverterDispose drains no codec that was never opened.
        nativeCodecRef = cinemoAudioCodec.get();
        AUDIOLOG(kLogLevelInfo, "%s: CinemoAudioCodec initialized.\n", "newAACDecode");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "newAACDecode");
    }
    return status;
}

// Gives the 4-bit rate index of the ADTS header for the two rates handled here. Any other rate is
// logged and gets 15, which stands for no rate in the ADTS table.
uint8_t AudioConverterPrivate::getADTSSamplingFrequencyIndex(uint32_t rate)
{
    switch (rate) {
    case 44100:
        return 4;
    case 48000:
        return 3;
    default:
        AUDIOLOG(kLogLevelInfo, "%s: Not support this sample rate(%d) in Apple CarPlay Specification.\n",
                 "getADTSSamplingFrequencyIndex", static_cast<int>(rate));
        return 15;
    }
}

// Writes the 7 bytes that turn a raw AAC packet into an ADTS frame. `frameLength` counts the
// header as well. For 44100 Hz, 2 channels and a 400-byte packet it is 407, and the bytes are FF
// F1 50 80 32 E0 00.
void AudioConverterPrivate::writeADTSHeader(uint8_t* header, uint32_t rate, uint32_t channels, size_t frameLength)
{
    header[0] = 0xFF;
    // The rest of the sync word, then MPEG-4, layer 0 and the bit that says no CRC follows. With a
    // CRC the header would be 9 bytes and kADTSHeaderBytes would no longer fit.
    header[1] = 0xF1;
    // 0x40 is the AAC-LC profile in the top two bits, and the rate index sits in the four bits
    // below: 4 gives 0x50, 3 gives 0x4C.
    header[2] = static_cast<uint8_t>(0x40 | (getADTSSamplingFrequencyIndex(rate) << 2));
    // The low two bits of the channel count go on top. The frame length is a 13-bit field, at most
    // 8191, spread over three bytes: its top two bits here, the middle eight in the next byte and
    // the last three in the one after. For 407 these parts are 0, 50 and 7.
    header[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((frameLength >> 11) & 3));
    header[4] = static_cast<uint8_t>((frameLength >> 3) & 0xFF);
    header[5] = static_cast<uint8_t>((frameLength & 7) << 5);
    // The two lowest bits give the number of raw data blocks less one, so 0 means one AAC block in
    // the frame.
    header[6] = 0;
}

// Makes at most one Opus packet a call. It pulls PCM from the input procedure into the ring and,
// once a whole packet is there, encodes it into the caller's first buffer. The packet count comes
// back as 1 or 0.
OSStatus AudioConverterPrivate::fillComplexBufferOpusEncode(AudioConverterComplexInputDataProc inputProc,
                                                            void* userData, uint32_t* ioOutputDataPacketSize,
                                                            AudioBufferList* output,
                                                            AudioStreamPacketDescription* packetDescription)
{
    OSStatus status = kUnknownErr;
    try {
        AudioBufferList input = inputList(channels);
        // For PCM a packet is one frame, so this asks for as many frames as one Opus packet holds.
        // The procedure may give fewer or more; the ring evens that out between calls.
        uint32_t packets = framesPerPacket;
        const OSStatus given = inputProc(reinterpret_cast<AudioConverterRef>(this), &packets, &input, nullptr, userData);
        if (given != kNoErr) PAVANE_RAISE_SILENT(given, "inInputDataProc failed");
        // Null data counts as no bytes whatever size came with it, so the copy below never reads
        // through a null pointer for a stated length.
        const uint32_t bytes = input.mBuffers[0].mData != nullptr ? input.mBuffers[0].mDataByteSize : 0;
        // The ring takes no more than it has room for: the rest would overwrite unread PCM.
        if (bytes > MirroredRingBufferGetBytesFree(&ring)) {
            *ioOutputDataPacketSize = 0;
            PAVANE_RAISE(kSizeErr, "input exceeds the ring buffer's free space");
        }
        // One plain copy does even where the data runs past the end of the ring, because the
        // ring's memory is mirrored behind itself. An ordinary ring buffer would need the copy
        // split in two here and at the read below.
        std::memcpy(MirroredRingBufferGetWritePtr(&ring), input.mBuffers[0].mData, bytes);
        MirroredRingBufferWriteAdvance(&ring, bytes);
        // Too little for a packet: the PCM stays in the ring and counts towards the next call. If
        // the procedure gives half a packet each time, the first call returns kNeedMoreInputErr
        // and the second one encodes.
        if (MirroredRingBufferGetBytesUsed(&ring) < packetBytes()) {
            AUDIOLOG(kLogLevelVerbose, "%s: packetCount sufficient(%d), framesPerPacket(%d)\n",
                     "fillComplexBufferOpusEncode", static_cast<int>(packets), static_cast<int>(framesPerPacket));
            *ioOutputDataPacketSize = 0;
            return kNeedMoreInputErr;
        }
        // The packet leaves the ring before it is encoded, so it is used up whatever opus_encode
        // answers. PCM beyond it stays for the next call.
        std::memcpy(pcmStaging.data(), MirroredRingBufferGetReadPtr(&ring), packetBytes());
        MirroredRingBufferReadAdvance(&ring, packetBytes());
        const opus_int32 encoded = opus_encode(
            static_cast<OpusEncoder*>(nativeCodecRef), reinterpret_cast<const opus_int16*>(pcmStaging.data()),
            static_cast<int>(framesPerPacket), static_cast<unsigned char*>(output->mBuffers[0].mData),
            static_cast<opus_int32>(output->mBuffers[0].mDataByteSize));
        if (encoded > 0) {
            AUDIOLOG(kLogLevelTrace, "%s: number of packets encoded(%d), packetCount(%d), framesPerPacket(%d)\n",
                     "fillComplexBufferOpusEncode", static_cast<int>(encoded), static_cast<int>(packets),
                     static_cast<int>(framesPerPacket));
            // The field held the buffer's capacity on entry, which was the encoder's limit, and
            // now holds the packet's length. A caller that uses the list again must set the
            // capacity anew, or the next packet is limited to the length of this one.
            output->mBuffers[0].mDataByteSize = static_cast<uint32_t>(encoded);
            if (packetDescription != nullptr) {
                packetDescription->mDataByteSize = static_cast<uint32_t>(encoded);
            }
            *ioOutputDataPacketSize = 1;
        } else {
            *ioOutputDataPacketSize = 0;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterFillComplexBuffer");
    }
    return status;
}

// Pulls one Opus packet and decodes it as 16-bit PCM into the caller's first buffer. The room is
// taken from that buffer's byte size, not from the packet count passed in; the count is only
// written, with the frames decoded.
OSStatus AudioConverterPrivate::fillComplexBufferOpusDecode(AudioConverterComplexInputDataProc inputProc,
                                                            void* userData, uint32_t* ioOutputDataPacketSize,
                                                            AudioBufferList* output)
{
    OSStatus status = kUnknownErr;
    try {
        AudioBufferList input = inputList(channels);
        uint32_t packets = 1;
        const OSStatus given = inputProc(reinterpret_cast<AudioConverterRef>(this), &packets, &input, nullptr, userData);
        if (given != kNoErr) PAVANE_RAISE_SILENT(given, "inInputDataProc failed");
        // Room in frames, at 2 bytes a sample: 3840 bytes in stereo are 3840 / 4 = 960 frames, 20
        // ms at 48000 Hz.
        const int capacity = static_cast<int>(output->mBuffers[0].mDataByteSize / (channels * 2));
        // The answer is frames per channel, or a negative error. Null data or a length of 0 is
        // taken by libopus as a lost packet, which it conceals over `capacity` frames. The final 0
        // asks for ordinary decoding, not for in-band error correction data.
        const int frames = opus_decode(static_cast<OpusDecoder*>(nativeCodecRef),
                                       static_cast<const unsigned char*>(input.mBuffers[0].mData),
                                       static_cast<opus_int32>(input.mBuffers[0].mDataByteSize),
                                       static_cast<opus_int16*>(output->mBuffers[0].mData), capacity, 0);
        *ioOutputDataPacketSize = frames > 0 ? static_cast<uint32_t>(frames) : 0;
        // A packet the decoder refuses is a failed decode, not an empty one: the caller must be
        // able to tell a broken stream from silence.
        if (frames < 0) PAVANE_RAISE_FORMAT(kUnsupportedErr, "opus_decode failed: %s", opus_strerror(frames));
        if (frames > 0) {
            output->mBuffers[0].mDataByteSize = static_cast<uint32_t>(frames) * channels * 2;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterFillComplexBuffer");
    }
    return status;
}

// Resets the codec if there is one. A failure is only logged, so callers go on as if it had
// succeeded.
void AudioConverterPrivate::resetAACCodec()
{
    const CinemoError hr = cinemoAudioCodec ? cinemoAudioCodec->Reset() : CinemoNoError;
    if (hr != CinemoNoError) {
        DebugPrintAssert(0, kNoErr, "hr == CinemoNoError", kConverterSource, __LINE__, "resetAACCodec", "%s",
                         CinemoErrorToString(hr));
    }
}

// Pulls one raw AAC packet, frames it as ADTS in adtsBuffer and has the codec decode it. The PCM
// reaches the caller's buffer through decodeAACCallback, which finds it by decodeOutput and
// decodeCapacity. These two fields and adtsBuffer belong to the call in progress, so one converter
// cannot run two decodes at once.
OSStatus AudioConverterPrivate::fillComplexBufferAACDecode(AudioConverterComplexInputDataProc inputProc,
                                                           void* userData, uint32_t* ioOutputDataPacketSize,
                                                           AudioBufferList* output)
{
    OSStatus status = kUnknownErr;
    try {
        // One AAC packet decodes to 1024 frames, so a request for fewer is refused before any
        // input is pulled and no packet is lost by it.
        if (*ioOutputDataPacketSize < kAACFramesPerPacket) PAVANE_RAISE_SILENT(kInvalidSizeErr, "ioOutputDataPacketSize is invalid");
        AudioBufferList input = inputList(channels);
        uint32_t packets = 1;
        const OSStatus given = inputProc(reinterpret_cast<AudioConverterRef>(this), &packets, &input, nullptr, userData);
        if (given != kNoErr) PAVANE_RAISE(given, "inInputDataProc failed");
        const size_t payload = input.mBuffers[0].mData != nullptr ? input.mBuffers[0].mDataByteSize : 0;
        const size_t frameLength = payload + kADTSHeaderBytes;
        if (adtsBuffer.size() < frameLength) {
            // Grows to twice the need, so that slightly larger packets do not allocate again: a
            // 400-byte packet makes a frame of 407 and a buffer of 814, which serves packets of up
            // to 807 bytes.
            adtsBuffer.assign(2 * frameLength, 0);
            AUDIOLOG(kLogLevelVerbose, "%s: frameLength(%d) is bigger than expected, so increase conversion buffer(%d)\n",
                     "fillComplexBufferAACDecode", static_cast<int>(frameLength), static_cast<int>(adtsBuffer.size()));
        }
        writeADTSHeader(adtsBuffer.data(), sampleRate, channels, frameLength);
        if (payload != 0) {
            std::memcpy(adtsBuffer.data() + kADTSHeaderBytes, input.mBuffers[0].mData, payload);
        }
        // The callback may fill what the caller's buffer holds, not more.
        decodeCapacity = output->mBuffers[0].mDataByteSize;
        // Zeroed after the capacity was saved, so that a decode that delivers nothing counts as 0
        // frames. When the callback delivers stereo it stores 4096 here, and the division further
        // down gives 4096 / 4 = 1024 frames.
        output->mBuffers[0].mDataByteSize = 0;
        // Set only while Decode runs. The frame count is read right after that call, so the
        // callback must have come by then; one that comes later finds null and is refused instead
        // of writing to a buffer the caller may have freed.
        decodeOutput = output;
        const CinemoError hr = cinemoAudioCodec->Decode(adtsBuffer.data(), frameLength, 0, 0);
        decodeOutput = nullptr;
        if (hr != CinemoNoError) PAVANE_RAISE_FORMAT(kUnsupportedErr, "%s", CinemoErrorToString(hr));
        *ioOutputDataPacketSize = output->mBuffers[0].mDataByteSize / (channels * 2);
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterFillComplexBuffer");
        // Each raise above ends here, so the codec is also reset when the request was too small or
        // the input procedure failed, not just after a decode error.
        resetAACCodec();
        *ioOutputDataPacketSize = 0;
    }
    return status;
}

// Receives decoded PCM from the codec and copies it into the output of the running decode.
// OSStatusError is caught here and turned into an error code, so it does not pass through the
// SDK's frames. The block goes to the start of the buffer and sets its size, so a decode is
// expected to deliver a single block.
CinemoError AudioConverterPrivate::decodeAACCallback(void* context, const void* data, size_t length,
                                                     const CinemoMediaType* type, int64_t /*timestamp*/,
                                                     uint32_t /*flags*/)
{
    CinemoError answer = CinemoNoError;
    OSStatus status = kUnknownErr;
    try {
        auto* me = static_cast<AudioConverterPrivate*>(context);
        // `answer` is set ahead of each group of checks to the code their failure should give, and
        // becomes CinemoNoError only after the copy.
        answer = CinemoErrorInvalidArgument;
        if (me == nullptr) PAVANE_RAISE(kUnknownErr, "inContext == nullptr");
        if (data == nullptr) PAVANE_RAISE(kUnknownErr, "inData == nullptr");
        // Exactly one AAC packet of 16-bit samples is accepted: 2 * 1024 * 2 = 4096 bytes in
        // stereo, 2048 in mono.
        if (length != static_cast<size_t>(me->channels) * kAACFramesPerPacket * 2) PAVANE_RAISE(kUnknownErr, "inLen is invalid");
        if (me->decodeOutput == nullptr || length > me->decodeCapacity) PAVANE_RAISE(kUnknownErr, "inLen exceeds the output buffer");
        answer = CinemoErrorInvalidMediaType;
        if (type == nullptr || type->major != kCinemoMajorAudio ||
            (type->subtype != kCinemoSubtypePcm && type->subtype != kCinemoSubtypePcmPlanar) || type->layout != 2)
            PAVANE_RAISE(kUnknownErr, "hr != CinemoNoError");
        AudioBuffer& buffer = me->decodeOutput->mBuffers[0];
        std::memcpy(buffer.mData, data, length);
        buffer.mDataByteSize = static_cast<uint32_t>(length);
        answer = CinemoNoError;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "decodeAACCallback");
    }
    return answer;
}

// Accepts the maximum packet size by its length alone and stores nothing. What really limits a
// packet is the byte size of the output buffer at each encode.
OSStatus AudioConverterPrivate::setPropertyOpusEncode(uint32_t propertyID, uint32_t size)
{
    if (propertyID != kAudioConverterPropertyMaximumPacketSize) {
        return kUnsupportedTypeErr;
    }
    return size == sizeof(uint32_t) ? kNoErr : kInvalidSizeErr;
}

extern "C" {

// Makes a converter for one of three pairs: PCM to Opus, Opus to PCM, or AAC to PCM. `out` is
// written only on success, and the caller then owns the handle until AudioConverterDispose.
OSStatus AudioConverterNew(const AudioStreamBasicDescription* source, const AudioStreamBasicDescription* destination,
                           AudioConverterRef* out)
{
    OSStatus status = kUnknownErr;
    AudioConverterPrivate* me = nullptr;
    AUDIOLOG(kLogLevelInfo, "%s: called\n", "AudioConverterNew");
    try {
        if (source == nullptr || destination == nullptr || out == nullptr) PAVANE_RAISE(kParamErr, "inParam == nullptr");
        // Nothing here resamples or mixes, so both formats must agree on rate and channels; from
        // then on one value of each serves both sides.
        if (source->mSampleRate != destination->mSampleRate) PAVANE_RAISE_SILENT(kUnsupportedTypeErr, "SampleRate mismatch");
        if (source->mChannelsPerFrame != destination->mChannelsPerFrame)
            PAVANE_RAISE_SILENT(kUnsupportedTypeErr, "ChannelsPerFrame mismatch");
        me = new (std::nothrow) AudioConverterPrivate();
        if (me == nullptr) PAVANE_RAISE(kNoMemoryErr, "AudioConverterPrivate failed");
        me->sourceFormatID = source->mFormatID;
        me->destFormatID = destination->mFormatID;
        me->sampleRate = destination->mSampleRate;
        me->channels = destination->mChannelsPerFrame;
        // When encoding, the destination is the Opus format, so this is the number of PCM frames
        // in one Opus packet: 480 means 10 ms at 48000 Hz.
        me->framesPerPacket = destination->mFramesPerPacket;
        const char* f = "AudioConverterNew";
        AUDIOLOG(kLogLevelInfo, "%s: sourceFormatID : 0x%x\n", f, me->sourceFormatID);
        AUDIOLOG(kLogLevelInfo, "%s: destFormatID : 0x%x\n", f, me->destFormatID);
        AUDIOLOG(kLogLevelInfo, "%s: sampleRate : %d\n", f, static_cast<int>(me->sampleRate));
        AUDIOLOG(kLogLevelInfo, "%s: channels : %d\n", f, static_cast<int>(me->channels));
        AUDIOLOG(kLogLevelInfo, "%s: framesPerPacket : %d\n", f, static_cast<int>(me->framesPerPacket));
        OSStatus error = kNoErr;
        switch (me->sourceFormatID) {
        case kAudioFormatLinearPCM:
            if (me->destFormatID != kAudioFormatOpus) PAVANE_RAISE(kUnsupportedTypeErr, "invalid FormatID");
            error = me->newOpusEncode();
            if (error != kNoErr) PAVANE_RAISE(error, "newOpusEncode failed");
            break;
        case kAudioFormatOpus:
            if (me->destFormatID != kAudioFormatLinearPCM) PAVANE_RAISE_SILENT(kUnsupportedTypeErr, "invalid FormatID");
            error = me->newOpusDecode();
            if (error != kNoErr) PAVANE_RAISE(error, "newOpusDecode failed");
            break;
        case kAudioFormatMPEG4AAC:
            if (me->destFormatID != kAudioFormatLinearPCM) PAVANE_RAISE_SILENT(kUnsupportedTypeErr, "invalid FormatID");
            error = me->newAACDecode();
            if (error != kNoErr) PAVANE_RAISE(error, "newAACDecode failed");
            break;
        default:
            PAVANE_RAISE(kUnsupportedTypeErr, "invalid FormatID");
        }
        *out = reinterpret_cast<AudioConverterRef>(me);
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterNew");
    }
    // All failures after the record was made are cleaned up in this one place, whichever step they
    // came from.
    if (status != kNoErr) {
        if (me != nullptr) {
            AudioConverterDispose(reinterpret_cast<AudioConverterRef>(me));
        }
        AUDIOLOG(kLogLevelInfo, "%s: Error (%d)\n", "AudioConverterNew", static_cast<int>(status));
    }
    return status;
}

// Destroys the codec, the ring and the record; the handle is dead afterwards. nativeCodecRef has
// no type of its own, so the source format decides which destroy call it belongs to.
OSStatus AudioConverterDispose(AudioConverterRef converter)
{
    OSStatus status = kUnknownErr;
    try {
        AudioConverterPrivate* me = recordOf(converter);
        if (me == nullptr) PAVANE_RAISE(kParamErr, "inAudioConverter == nullptr");
        if (me->nativeCodecRef != nullptr) {
            if (me->sourceFormatID == kAudioFormatOpus) {
                AUDIOLOG(kLogLevelInfo, "%s: opus_decoder_destroy called\n", "AudioConverterDispose");
                opus_decoder_destroy(static_cast<OpusDecoder*>(me->nativeCodecRef));
            } else if (me->sourceFormatID == kAudioFormatMPEG4AAC) {
                AUDIOLOG(kLogLevelInfo, "%s: CinemoAudioCodec Drain, codec ref = %p\n", "AudioConverterDispose",
                         me->nativeCodecRef);
                // What the codec still holds has nowhere to go once the converter is gone.
                me->decodeOutput = nullptr;
                // Has to come before the delete, since the codec's callback context is this
                // record. With decodeOutput null the callback refuses any block that still
                // arrives. A failure is logged and the disposal goes on.
                const CinemoError hr = me->cinemoAudioCodec->Drain();
                if (hr != CinemoNoError) {
                    AUDIOLOG(kLogLevelInfo, "%s: CinemoAudioCodec Drain() failed with %s\n", "AudioConverterDispose",
                             CinemoErrorToString(hr));
                }
            } else if (isPair(*me, kAudioFormatLinearPCM, kAudioFormatOpus)) {
                AUDIOLOG(kLogLevelInfo, "%s: opus_encoder_destroy called\n", "AudioConverterDispose");
                opus_encoder_destroy(static_cast<OpusEncoder*>(me->nativeCodecRef));
            }
            me->nativeCodecRef = nullptr;
        }
        // Kept apart from the codec's branch, because a record whose encoder could not be created
        // has a ring but a null nativeCodecRef.
        if (me->sourceFormatID == kAudioFormatLinearPCM) {
            MirroredRingBufferFree(&me->ring);
        }
        delete me;
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterDispose");
    }
    return status;
}

// Drops what the converter has gathered, so that new audio does not follow on old. For AAC the
// codec is reset and the answer is kNoErr even if that failed; for Opus input there is no gathered
// data and nothing is done.
OSStatus AudioConverterReset(AudioConverterRef converter)
{
    AUDIOLOG(kLogLevelInfo, "%s: called\n", "AudioConverterReset");
    AudioConverterPrivate* me = recordOf(converter);
    if (me == nullptr) {
        return kParamErr;
    }
    if (me->sourceFormatID == kAudioFormatMPEG4AAC) {
        me->resetAACCodec();
        return kNoErr;
    }
    if (me->sourceFormatID == kAudioFormatLinearPCM) {
        if (me->destFormatID != kAudioFormatOpus) {
            return kUnsupportedTypeErr;
        }
        // Makes the ring empty without touching its memory: with 1920 unread bytes, the used count
        // goes to 0 and the next packet starts from new PCM.
        me->ring.readOffset = me->ring.writeOffset;
        return kNoErr;
    }
    return kNoErr;
}

// The value itself is not read. The decoders accept any property without effect, and the encoder
// checks the property and its size.
OSStatus AudioConverterSetProperty(AudioConverterRef converter, uint32_t propertyID, uint32_t size,
                                   const void* /*data*/)
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "%s: called, inPropertyID = 0x%x\n", "AudioConverterSetProperty", propertyID);
    try {
        AudioConverterPrivate* me = recordOf(converter);
        if (me == nullptr) PAVANE_RAISE(kParamErr, "inAudioConverter == nullptr");
        if (me->nativeCodecRef == nullptr) PAVANE_RAISE_SILENT(kStateErr, "me->nativeCodecRef == nullptr");
        if (me->sourceFormatID == kAudioFormatMPEG4AAC || me->sourceFormatID == kAudioFormatOpus) {
            status = kNoErr;
        } else if (isPair(*me, kAudioFormatLinearPCM, kAudioFormatOpus)) {
            status = me->setPropertyOpusEncode(propertyID, size);
        } else {
            status = kUnsupportedTypeErr;
        }
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterSetProperty");
    }
    return status;
}

// Checks the arguments and passes the call to the method for the converter's pair of formats.
// Those methods catch their own OSStatusError, so their status is returned as it is. The packet
// count comes back in units of the destination: Opus packets when encoding, PCM frames when
// decoding.
OSStatus AudioConverterFillComplexBuffer(AudioConverterRef converter, AudioConverterComplexInputDataProc inputProc,
                                         void* userData, uint32_t* ioOutputDataPacketSize, AudioBufferList* output,
                                         AudioStreamPacketDescription* packetDescription)
{
    OSStatus status = kUnknownErr;
    try {
        AudioConverterPrivate* me = recordOf(converter);
        // One buffer is enough, since the fill methods use only the first of the list; further
        // ones are left untouched.
        if (me == nullptr || inputProc == nullptr || ioOutputDataPacketSize == nullptr || output == nullptr ||
            output->mNumberBuffers < 1)
            PAVANE_RAISE(kParamErr, "inParam == nullptr");
        if (me->nativeCodecRef == nullptr) PAVANE_RAISE_SILENT(kStateErr, "me->nativeCodecRef == nullptr");
        if (isPair(*me, kAudioFormatLinearPCM, kAudioFormatOpus)) {
            return me->fillComplexBufferOpusEncode(inputProc, userData, ioOutputDataPacketSize, output,
                                                   packetDescription);
        }
        if (isPair(*me, kAudioFormatOpus, kAudioFormatLinearPCM)) {
            return me->fillComplexBufferOpusDecode(inputProc, userData, ioOutputDataPacketSize, output);
        }
        if (isPair(*me, kAudioFormatMPEG4AAC, kAudioFormatLinearPCM)) {
            return me->fillComplexBufferAACDecode(inputProc, userData, ioOutputDataPacketSize, output);
        }
        PAVANE_RAISE(kUnsupportedTypeErr, "invalid FormatID");
    } catch (OSStatusError& error) {
        REPORT_CONVERTER(error, status, "AudioConverterFillComplexBuffer");
    }
    return status;
}

} // extern "C"
