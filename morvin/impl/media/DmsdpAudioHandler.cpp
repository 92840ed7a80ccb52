// The functions that the SDK's DMSDP audio handler library calls.

#include "morvin/impl/media/DmsdpAudioHandler.h"

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/HiCarAudioEcnrRecord.h"
#include "morvin/impl/media/HiCarAudioRecord.h"
#include "morvin/impl/media/HiCarMediaManager.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace morvin {

// Answers the DMSDP library's calls for audio: it describes the car's speakers and microphones,
// routes the phone's frames to playback channels, and turns microphone and focus requests into
// calls on the registered focus listener. Phone frames enter at writeStreamBuffer, are copied, and
// go either to the echo-cancelling capture (channel 4) or to the engine; microphone bytes go the
// other way through readStreamBuffer. Focus requests set the three atomics here, and
// writeStreamBuffer reads them to pick a channel or drop a frame, so the order of focus calls and
// frames matters.
std::atomic<bool> mRingToneRequest{false};
std::atomic<bool> mSMSFlag{false};
// A frame of stream type 0 stores its session here. Each requestAudioFocus resets it to 0, which
// lets frames of types 1, 5 and 256 through from any session until the next type 0 frame.
std::atomic<std::int32_t> mPhoneSessionId{0};

namespace {

const char* const speakerId = "speaker";
const char* const modemSpeakerId = "modemspeaker";
const char* const channel = "channel";
const char* const format = "format";
const char* const sampleRate = "sampleRate";
const char* const codec = "codec";
const char* const streamtype = "streamType";

// The library's listener, as it registered it.
// Guards gListener: the SDK's thread registers it, the focus-change notice calls it; a leaf.
std::mutex gListenerMutex;
// Zeroed until audioRegisterListener copies a listener in, so a null notify means that no notice
// can be sent yet.
DMSDPListener gListener{};

// Returned by value, so one call works with the same set of pointers throughout. The optional may
// be empty and a single pointer may be null, so a caller has to consider both.
std::optional<AudioFocusListener> registeredFocusListener()
{
    return CAudioHandlerEngine::getInstance().focusListener();
}

// The extra zeroed byte from calloc is the terminator. The result is null when memory runs out,
// and otherwise has to be released with free.
char* copyText(const char* text)
{
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::calloc(length + 1, 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
    }
    return copy;
}

// The device's name, its single sample specification and its one-entry value list.
int fillCapability(DMSDPAudioCapabilities& element, const char* name, int device, const DMSDPSampleSpec& spec)
{
    // A failure to make the name becomes -9, while the failed allocations below give -3. The
    // element is then left partly filled, and the release in getAudioCapability frees what is
    // there.
    if (audioMakeID(name, &element.name, &element.nameLength) != 0) {
        return -9;
    }
    element.device = device;
    element.specCount = 1;
    element.specs = static_cast<DMSDPSampleSpec*>(std::malloc(sizeof(DMSDPSampleSpec)));
    if (element.specs == nullptr) {
        return -3;
    }
    *element.specs = spec;
    element.valueCount = 1;
    element.values = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t)));
    if (element.values == nullptr) {
        std::free(element.specs);
        // The whole array is released after a failure, so this pointer has to be null or the block
        // would be freed twice.
        element.specs = nullptr;
        return -3;
    }
    element.values[0] = 1;
    return 0;
}

// Gives device 0 three key and value texts; another device gets no policies at all. Runs after
// fillCapability has succeeded for the same element.
int getSpeakerPolicy(DMSDPAudioCapabilities* caps, std::uint32_t index, int device)
{
    DMSDPAudioCapabilities& element = caps[index];
    if (device != 0) {
        element.policies = nullptr;
        return 0;
    }
    static const char* const kPolicies[3][2] = {{"1000", "true"}, {"1001", "24:4130"}, {"1002", "1.0"}};
    element.policies = static_cast<DMSDPAudioPolicy*>(std::calloc(3, sizeof(DMSDPAudioPolicy)));
    if (element.policies == nullptr) {
        return -3;
    }
    // The count is set before the texts are copied, so that after a failure halfway the release
    // walks all three entries. Entries not yet filled hold null from calloc, which free accepts.
    element.policyCount = 3;
    for (int i = 0; i < 3; ++i) {
        DMSDPAudioPolicy& policy = element.policies[i];
        policy.key = copyText(kPolicies[i][0]);
        policy.value = copyText(kPolicies[i][1]);
        if (policy.key == nullptr || policy.value == nullptr) {
            return -3;
        }
        policy.keyLength = std::strlen(policy.key);
        policy.valueLength = std::strlen(policy.value);
    }
    MLOG(kLogDetail, "MULTI audio config end");
    return 0;
}

// One value of a stream's profile, by its key.
struct DecodedProfile {
    bool known = true;
    void apply(micFomat& format, const char* key, std::int32_t value)
    {
        // The parameter named format hides the key constant of the same name, which is why the
        // next test qualifies it with morvin::.
        if (std::strcmp(key, channel) == 0) {
            // A value without a mapping gives 0 instead of keeping the earlier setting: 16 gives 1
            // channel, 12 gives 2, and 5 gives 0. The sample size below works the same way.
            format.channels = value == 1 || value == 16 ? 1 : value == 3 || value == 12 ? 2 : 0;
        } else if (std::strcmp(key, morvin::format) == 0) {
            format.bitsPerSample = value == 2 ? 8 : value == 1 ? 16 : 0;
        } else if (std::strcmp(key, sampleRate) == 0) {
            format.sampleRate = static_cast<std::uint32_t>(value);
        } else if (std::strcmp(key, codec) == 0) {
            format.codec = static_cast<std::uint32_t>(value);
        } else {
            known = false;
        }
    }
};

// The left sample of every 16-bit stereo pair.
std::uint8_t* toMono(const std::uint8_t* data, std::uint32_t length, std::uint32_t& monoLength)
{
    // Lengths are in bytes. Four bytes hold one pair and two of them are kept, so 3840 bytes are
    // 960 pairs and give 1920 bytes. The array comes from new[] and passes to the caller.
    monoLength = length / 2;
    auto* mono = new std::uint8_t[monoLength + 1];
    for (std::uint32_t pair = 0; pair < length / 4; ++pair) {
        std::memcpy(mono + 2 * pair, data + 4 * pair, 2);
    }
    return mono;
}

} // namespace

// The table is built on the first call and lives as long as the process, so the reference stays
// valid. Entries are positional: they have to follow the field order of AudioHandler, and the
// second slot is left null.
const AudioHandler& audioHandlerTable()
{
    static const AudioHandler table{
        &getAudioCapability, nullptr,           &setAudioParameter,     &writeStreamBuffer,  &closeAudioTrack,
        &openAudioRecord,    &readStreamBuffer, &closeAudioRecord,      &audioRelease,       &audioRegisterListener,
        &audioBusinessControl, &requestAudioFocus, &abandonAudioFocus,
    };
    return table;
}

// Copies the name into a zeroed 64-byte block and reports its length without the terminator. Names
// longer than 63 characters are cut, which keeps the last byte zero. On failure the outputs stay
// untouched; on success the caller frees the block.
int audioMakeID(const char* name, char** out, std::uint32_t* length)
{
    auto* block = static_cast<char*>(std::calloc(64, 1));
    if (block == nullptr) {
        return -3;
    }
    const std::size_t size = std::min<std::size_t>(std::strlen(name), 63);
    std::memcpy(block, name, size);
    *out = block;
    *length = static_cast<std::uint32_t>(size);
    return 0;
}

// Device 0 takes the plain speaker name and another device the modem name. Policies are added only
// when the fill succeeded, so the first error code is the one returned.
int getSpeakerCapability(DMSDPAudioCapabilities* caps, std::uint32_t index, int device)
{
    const int result = fillCapability(caps[index], device == 0 ? speakerId : modemSpeakerId, device,
                                      DMSDPSampleSpec{48000, 3, 1});
    return result != 0 ? result : getSpeakerPolicy(caps, index, device);
}

// No policies are set here; the element's pointer stays null because the array was allocated
// zeroed.
int getMicCapability(DMSDPAudioCapabilities* caps, std::uint32_t index, int device)
{
    return fillCapability(caps[index], device == 1 ? "mic" : "modemmic", device, DMSDPSampleSpec{24000, 16, 1});
}

// Builds four elements whose index equals their device number: speaker 0, microphone 1, modem
// speaker 2, modem microphone 3. The first failing step ends the chain and supplies the result. On
// success the array belongs to the caller, who gives it back through audioRelease with kind 1 and
// the same count.
int getAudioCapability(DMSDPAudioCapabilities** caps, std::uint32_t* count)
{
    MLOG(kLogNormal, "-------Start-------");
    *count = 4;
    // Zeroing matters for the failure path: elements not reached yet hold null pointers and zero
    // counts, so all four can be released at any stage.
    auto* array = static_cast<DMSDPAudioCapabilities*>(std::calloc(4, sizeof(DMSDPAudioCapabilities)));
    if (array == nullptr) {
        return -3;
    }
    int result = 0;
    const char* failed = nullptr;
    if ((result = getSpeakerCapability(array, 0, 0)) != 0) {
        failed = "getSpeakerCapability ret = %d";
    } else if ((result = getMicCapability(array, 1, 1)) != 0) {
        failed = "getMicCapability ret = %d";
    } else if ((result = getSpeakerCapability(array, 2, 2)) != 0) {
        failed = "getSpeakerCapability ret = %d";
    } else if ((result = getMicCapability(array, 3, 3)) != 0) {
        failed = "getMicCapability ret = %d";
    }
    if (failed != nullptr) {
        audioRelease(1, array, 4);
        *caps = nullptr;
        MLOG(kLogFailure, failed, result);
        return result;
    }
    *caps = array;
    return 0;
}

// Kind 1 marks the record as a capability array, and count has to be its number of elements. Other
// kinds are logged and nothing is freed.
void audioRelease(int kind, void* record, std::uint32_t count)
{
    MLOG(kLogNormal, "AudioRelease type=%d", kind);
    if (kind == 1) {
        AudioReleaseAudioAbility(static_cast<DMSDPAudioCapabilities*>(record), count);
    }
}

// Frees what each element owns before the array itself, since the pointers are stored in it. Null
// members are accepted, so a partly filled array can be passed too.
void AudioReleaseAudioAbility(DMSDPAudioCapabilities* caps, std::uint32_t count)
{
    if (caps == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        DMSDPAudioCapabilities& element = caps[i];
        std::free(element.name);
        std::free(element.specs);
        std::free(element.values);
        if (element.policies != nullptr) {
            for (std::uint32_t p = 0; p < element.policyCount; ++p) {
                std::free(element.policies[p].key);
                std::free(element.policies[p].value);
            }
            std::free(element.policies);
        }
    }
    std::free(caps);
}

// Switches the microphone on for a session. The listener's setMicState does the switching; this
// function records the session, turns the profiles into a format and hands that to both captures
// first.
int openAudioRecord(const char*, std::uint32_t, int sessionId, int inputSource, const DMSDPProfiles* profiles)
{
    MLOG(kLogNormal, "[ADDEBUG]sessionId = %d, inputSource = %d", sessionId, inputSource);
    // A source other than 2 or 9 gives 0, the same value that is used below to switch the
    // microphone off.
    const int micChannel = inputSource == 2 ? kMicSpeechInput : inputSource == 9 ? kMicPhoneInput : 0;
    CAudioHandlerEngine& engine = CAudioHandlerEngine::getInstance();
    const std::optional<AudioFocusListener> listener = registeredFocusListener();
    if (engine.micChannel() != 0) {
        // A repeated open for the running session changes nothing, not even the format. An open
        // for another session first switches the current microphone off, then goes on as a fresh
        // open.
        if (engine.micSessionId() == sessionId) {
            MLOG(kLogNormal, "already running inputThread");
            return 0;
        }
        if (listener && listener->setMicState != nullptr) {
            listener->setMicState(0);
        }
        MLOG(kLogNormal, "Reopen the audio");
    }
    engine.setMicSessionId(sessionId);
    micFomat micFormat;
    for (std::uint32_t i = 0; profiles != nullptr && profiles->entries != nullptr && i < profiles->count; ++i) {
        const DMSDPProfile& entry = profiles->entries[i];
        const char* key = entry.key != nullptr ? entry.key : "";
        MLOG(kLogNormal, "profiles[%d]:[%s]=[%d]", i, key, entry.value);
        DecodedProfile decoded;
        decoded.apply(micFormat, key, entry.value);
        if (!decoded.known) {
            MLOG(kLogNormal, "unknow profiles %s", key);
        }
    }
    // Both captures get the format before the microphone is switched on, because a capture run
    // reads its format once at its start. For the echo canceller this call also prepares and
    // starts it.
    HiCarAudioRecord::getInstance().configMicProperty(micFormat);
    HiCarAudioEcnrRecord::getInstance().configMicProperty(micFormat);
    if (listener && listener->setMicState != nullptr) {
        listener->setMicState(micChannel);
    }
    return 0;
}

// Only the session that opened the microphone last can switch it off. A late close for an older
// session is logged and still returns 0, so it does not silence the newer one.
int closeAudioRecord(const char* id, std::uint32_t idLength, int sessionId)
{
    MLOG(kLogNormal, "-------Start-------%.*s, %u, %d", static_cast<int>(id != nullptr ? idLength : 0),
         id != nullptr ? id : "", idLength, sessionId);
    if (sessionId == CAudioHandlerEngine::getInstance().micSessionId()) {
        const std::optional<AudioFocusListener> listener = registeredFocusListener();
        if (listener && listener->setMicState != nullptr) {
            listener->setMicState(0);
        }
    } else {
        MLOG(kLogNormal, "closeAudioRecord[ERROR]:[ID does not match]");
    }
    return 0;
}

// The size field works both ways: it brings the room in the buffer and takes back the number of
// bytes delivered. A size of zero or less, or a null buffer, asks the engine for 0 bytes.
int readStreamBuffer(const char*, std::uint32_t, int, DMSDPVirtualStreamData* data)
{
    if (data == nullptr || data->size == nullptr) {
        return 0;
    }
    const std::int32_t wanted = data->size->size;
    data->size->size = static_cast<std::int32_t>(CAudioHandlerEngine::getInstance().takeMicData(
        data->buffer, wanted > 0 && data->buffer != nullptr ? static_cast<std::size_t>(wanted) : 0));
    return 0;
}

// Works on its own copy of the frame: picks the channel, copies name and samples, then hands them
// on. Dropped frames return 0 like delivered ones; -13 is kept for a null frame or one without
// data or name.
int writeStreamBuffer(AudioFrame* frame)
{
    if (frame == nullptr) {
        return -13;
    }
    AudioFrame local = *frame;
    CAudioHandlerEngine& engine = CAudioHandlerEngine::getInstance();
    const std::optional<AudioFocusListener> listener = registeredFocusListener();
    // The ring tone's focus request comes first, so that a frame dropped below does not lose it.
    if (mRingToneRequest && local.streamType == 4 && !mSMSFlag && local.usage == 32 && !engine.AudioChannelIsOpen(5) &&
        listener && listener->requestAudioFocusCallback != nullptr) {
        listener->requestAudioFocusCallback(2, 2, false);
        // Cleared after the request, so the following ring-tone frames do not ask again until a
        // focus call sets it once more.
        mRingToneRequest = false;
    }
    const int source = listener && listener->getCurrAudioSourceCallback != nullptr
                           ? listener->getCurrAudioSourceCallback()
                           : 0;
    if (source != kAudioSourceHiCar) {
        MLOG(kLogFailure, "[ADDEBUG]not gain hicar audio focus, currentSource=[%d]", source);
        return 0;
    }
    const std::uint32_t type = local.streamType;
    int channelOfFrame = 0;
    // This bit is tested before the exact types, so 0x1004 goes to channel 3 although type 4 alone
    // would go to channel 5 or 3.
    if ((type & 0x1000U) != 0) {
        channelOfFrame = 3;
        mNaviBoardFlag = 1;
    } else if (type == 32 || type == 2) {
        channelOfFrame = 3;
    } else if (type == 8 || type == 24 || type == 16) {
        channelOfFrame = 1;
    } else if (type == 512) {
        // Type 512 moves from channel 2 to channel 5 while a call is on.
        channelOfFrame = listener->getCallState != nullptr && listener->getCallState() != 0 ? 5 : 2;
    } else if (type == 4 || type == 516) {
        // The same ring-tone type and usage also carry message sounds; mSMSFlag, set by
        // requestAudioFocus, tells them apart.
        channelOfFrame = local.usage == 32 && mSMSFlag ? 3 : 5;
    } else if (type == 0) {
        channelOfFrame = 4;
        mPhoneSessionId = local.sessionId;
    } else if (type == 1 || type == 5 || type == 256) {
        channelOfFrame = 4;
        // Once a type 0 frame has named session 7, a frame of these types from session 8 is
        // dropped, while one from 7 passes.
        if (mPhoneSessionId != 0 && mPhoneSessionId != local.sessionId) {
            return 0;
        }
    } else {
        channelOfFrame = static_cast<int>(engine.streamId());
    }
    MLOG(kLogDetail, "[ADDEBUG]streamId = [%d] usage = [%d] streamType = [%d]", channelOfFrame, local.usage, type);
    local.channel = channelOfFrame;
    if (local.length == 0 || local.nameLength == 0 || local.data == nullptr || local.name == nullptr) {
        return -13;
    }
    char* name = new char[local.nameLength + 1];
    std::memcpy(name, local.name, local.nameLength);
    // The frame's name comes with a length, so the terminator is added here.
    name[local.nameLength] = '\0';
    std::uint8_t* data = nullptr;
    if (channelOfFrame == 1 || channelOfFrame == 5) {
        data = new std::uint8_t[local.length + 1];
        std::memcpy(data, local.data, local.length);
    } else if (channelOfFrame >= 2 && channelOfFrame <= 4) {
        // The length is passed by value and also receives the result, so local.length holds the
        // mono size from here on.
        data = toMono(local.data, local.length, local.length);
    } else {
        data = new std::uint8_t[local.length + 1];
        std::memcpy(data, local.data, local.length);
    }
    local.name = name;
    local.data = data;
    if (channelOfFrame == 4) {
        // setSpeakerBuffer is done with the samples when it returns, having cached or converted
        // them, so both copies can be freed here. On the other path they stay allocated, because
        // the engine receives their pointers.
        HiCarAudioEcnrRecord::getInstance().setSpeakerBuffer(data, local.length);
        delete[] name;
        delete[] data;
        return 0;
    }
    engine.addAudioData(local);
    return 0;
}

// Logs the profiles and stores nothing: the values change no playback setting.
int setAudioParameter(const char* id, std::uint32_t idLength, int sessionId, std::uint32_t streamType,
                      const DMSDPProfiles* profiles)
{
    MLOG(kLogNormal, "[%s] in---speakerId = %.*s,sessionId = %d,streamType = %d", __func__,
         static_cast<int>(id != nullptr ? idLength : 0), id != nullptr ? id : "", sessionId, streamType);
    for (std::uint32_t i = 0; profiles != nullptr && profiles->entries != nullptr && i < profiles->count; ++i) {
        const DMSDPProfile& entry = profiles->entries[i];
        const char* key = entry.key != nullptr ? entry.key : "";
        MLOG(kLogNormal, "profiles[%d]:[%s]=[%d]", i, key, entry.value);
        const bool known = std::strcmp(key, channel) == 0 || std::strcmp(key, format) == 0 ||
                           std::strcmp(key, sampleRate) == 0 || std::strcmp(key, codec) == 0 ||
                           std::strcmp(key, streamtype) == 0;
        if (!known) {
            MLOG(kLogNormal, "unknow profiles");
        }
    }
    return 0;
}

// Does nothing but log; the channels are emptied in abandonAudioFocus instead.
int closeAudioTrack(const char*, std::uint32_t, int)
{
    MLOG(kLogNormal, "-------Start-------");
    return 0;
}

int audioBusinessControl(std::uint32_t, void*, std::uint32_t, void*, std::uint32_t)
{
    MLOG(kLogNormal, "-------Start-------");
    return 0;
}

int audioRegisterListener(const DMSDPListener* listener)
{
    MLOG(kLogNormal, "[%s] in---", __func__);
    // The struct is copied, so the library may drop its own afterwards. A null listener leaves the
    // earlier registration in place.
    if (listener != nullptr) {
        std::lock_guard<std::mutex> lock(gListenerMutex);
        gListener = *listener;
    }
    return 0;
}

// Re-arms the ring-tone request and forgets the call session, then translates the library's pair
// for the listener. With no call, (2, 2) becomes (3, 2, false); during a call it goes on as (2, 2,
// true). (10, 2) becomes (3, 1, true). Without a usable listener the result is 1.
int requestAudioFocus(int streamType, int focusType)
{
    MLOG(kLogNormal, "[ADDEBUG]Enter, streamType:%d, focusType:%d", streamType, focusType);
    mRingToneRequest = true;
    mPhoneSessionId = 0;
    const std::optional<AudioFocusListener> listener = registeredFocusListener();
    if (!listener || listener->requestAudioFocusCallback == nullptr) {
        return 1;
    }
    if (focusType == 14) {
        focusType = 3;
    } else if (streamType == 10 && focusType == 2) {
        streamType = 3;
        focusType = 1;
    } else if (focusType == 2) {
        // Cleared before the message test below, so a request of this type that is not a message
        // ends the message state.
        mSMSFlag = false;
    }
    const int callState = listener->getCallState != nullptr ? listener->getCallState() : 0;
    if (callState == 0 && streamType == 2 && focusType == 2) {
        // A message notice: its sound comes on the announcement channel.
        mRingToneRequest = false;
        mSMSFlag = true;
        return listener->requestAudioFocusCallback(3, 2, false);
    }
    if (streamType == 0 && focusType == 2) {
        MLOG(kLogNormal, "ignore this phone audio request");
        return 0;
    }
    return listener->requestAudioFocusCallback(streamType, focusType, true);
}

// Drains the sources and clears the channels before focus is given up, so that no queued sound
// follows it. This happens even without a listener, where the result is 1.
int abandonAudioFocus()
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start-------");
    HiCarMediaManager& media = HiCarMediaManager::getInstance();
    for (const int stream : {1, 4, 5, 2, 3, 6}) {
        media.DrainAudioSourceSelect(stream);
    }
    mRingToneRequest = true;
    CAudioHandlerEngine::getInstance().clearChannels();
    const std::optional<AudioFocusListener> listener = registeredFocusListener();
    if (!listener || listener->abandonAudioFocusCallback == nullptr) {
        return 1;
    }
    return listener->abandonAudioFocusCallback();
}

void sendFocusChangeNotice(int focusValue)
{
    MLOG(kLogNormal, "audioFocus == %d", focusValue);
    DMSDPListener listener{};
    {
        std::lock_guard<std::mutex> lock(gListenerMutex);
        // Copied under the lock and called outside it, so a notify that registers a listener again
        // cannot deadlock.
        listener = gListener;
    }
    if (listener.notify == nullptr) {
        MLOG(kLogFailure, "[%s] listener is null. no response", __func__);
        return;
    }
    if (focusValue == 0) {
        return;
    }
    char value[3] = {};
    std::snprintf(value, sizeof value, "%d", focusValue);
    DMSDPFocusNotice notice{};
    notice.one = 1;
    notice.value = value;
    // The notice points at this stack buffer, so its text is valid only until notify returns.
    // Focus 3 is sent as the text "3" with length 1.
    notice.length = static_cast<std::uint32_t>(std::strlen(value));
    listener.notify(speakerId, kDmsdpNoticeFocusChange, &notice);
}

} // namespace morvin
