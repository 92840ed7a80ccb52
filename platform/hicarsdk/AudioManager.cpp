// The DMSDP audio handler library: it keeps the engine's table, registers its listener with the
// engine, and lets a test play the phone through the table.
#include "platform/hicarsdk/AudioPhone.h"
#include "platform/hicarsdk/DmsdpAudio.h"

#include <mutex>

namespace hicarsdk {
namespace {

struct AudioState {
    std::mutex mutex;
    AudioHandler table{};
    bool registered = false;
    std::vector<std::string> calls;
    std::vector<AudioPhone::Notice> notices;
};

AudioState& audio()
{
    static AudioState* state = new AudioState;  // lives to process end: engine threads may still call
    return *state;
}

void heardNotice(const char* id, std::uint32_t kind, const void* notice)
{
    AudioPhone::Notice heard;
    heard.id = id != nullptr ? id : "";
    heard.kind = kind;
    if (kind == kDmsdpNoticeFocusChange && notice != nullptr) {
        const auto* focus = static_cast<const DMSDPFocusNotice*>(notice);
        if (focus->value != nullptr) {
            heard.value.assign(focus->value, focus->length);
        }
    }
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().notices.push_back(heard);
}

const DMSDPListener kLibraryListener{nullptr, &heardNotice};

std::optional<AudioHandler> table()
{
    std::lock_guard<std::mutex> lock(audio().mutex);
    if (!audio().registered) {
        return std::nullopt;
    }
    return audio().table;
}

// The profile entries as the library passes them: the texts stay valid during the call.
struct ProfileRecord {
    explicit ProfileRecord(const AudioPhone::Profiles& profiles)
    {
        for (const auto& entry : profiles) {
            entries.push_back(DMSDPProfile{entry.first.c_str(), 0, entry.second});
        }
        record.count = static_cast<std::uint32_t>(entries.size());
        record.entries = entries.empty() ? nullptr : entries.data();
    }
    std::vector<DMSDPProfile> entries;
    DMSDPProfiles record{};
};

std::uint32_t lengthOf(const std::string& text)
{
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

bool AudioPhone::registered()
{
    return table().has_value();
}

std::vector<std::string> AudioPhone::calls()
{
    std::lock_guard<std::mutex> lock(audio().mutex);
    return audio().calls;
}

std::vector<AudioPhone::Notice> AudioPhone::notices()
{
    std::lock_guard<std::mutex> lock(audio().mutex);
    return audio().notices;
}

void AudioPhone::reset()
{
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().calls.clear();
    audio().notices.clear();
}

std::optional<int> AudioPhone::capabilities(std::vector<Capability>& out)
{
    out.clear();
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->getAudioCapability == nullptr) {
        return std::nullopt;
    }
    DMSDPAudioCapabilities* caps = nullptr;
    std::uint32_t count = 0;
    const int result = handler->getAudioCapability(&caps, &count);
    if (result != 0 || caps == nullptr) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const DMSDPAudioCapabilities& element = caps[i];
        Capability capability;
        capability.name.assign(element.name != nullptr ? element.name : "", element.name != nullptr ? element.nameLength : 0);
        capability.device = element.device;
        capability.specs.assign(element.specs, element.specs + (element.specs != nullptr ? element.specCount : 0));
        capability.values.assign(element.values, element.values + (element.values != nullptr ? element.valueCount : 0));
        for (std::uint32_t p = 0; element.policies != nullptr && p < element.policyCount; ++p) {
            const DMSDPAudioPolicy& policy = element.policies[p];
            capability.policies.emplace_back(std::string(policy.key, policy.keyLength),
                                             std::string(policy.value, policy.valueLength));
        }
        out.push_back(capability);
    }
    if (handler->audioRelease != nullptr) {
        handler->audioRelease(1, caps, count);
    }
    return result;
}

std::optional<int> AudioPhone::setParameter(int sessionId, std::uint32_t streamType, const Profiles& profiles,
                                            const std::string& id)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->setAudioParameter == nullptr) {
        return std::nullopt;
    }
    ProfileRecord record(profiles);
    return handler->setAudioParameter(id.c_str(), lengthOf(id), sessionId, streamType, &record.record);
}

std::optional<int> AudioPhone::writeFrame(const Frame& frame)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->writeStreamBuffer == nullptr) {
        return std::nullopt;
    }
    std::string name = frame.name;
    std::string data = frame.data;
    AudioFrame record{};
    record.name = name.data();
    record.nameLength = lengthOf(name);
    record.sessionId = frame.sessionId;
    record.data = reinterpret_cast<std::uint8_t*>(data.data());
    record.time = frame.time;
    record.usage = frame.usage;
    record.streamType = frame.streamType;
    record.length = lengthOf(data);
    return handler->writeStreamBuffer(&record);
}

std::optional<int> AudioPhone::closeTrack(int sessionId)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->closeAudioTrack == nullptr) {
        return std::nullopt;
    }
    return handler->closeAudioTrack("speaker", 7, sessionId);
}

std::optional<int> AudioPhone::openRecord(int sessionId, int inputSource, const Profiles& profiles,
                                          const std::string& id)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->openAudioRecord == nullptr) {
        return std::nullopt;
    }
    ProfileRecord record(profiles);
    return handler->openAudioRecord(id.c_str(), lengthOf(id), sessionId, inputSource, &record.record);
}

std::optional<int> AudioPhone::readRecord(int sessionId, std::size_t wanted, std::string& bytes)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->readStreamBuffer == nullptr) {
        return std::nullopt;
    }
    bytes.assign(wanted, '\0');
    DMSDPStreamSize size{0, static_cast<std::int32_t>(wanted)};
    DMSDPVirtualStreamData data{};
    data.buffer = reinterpret_cast<std::uint8_t*>(bytes.data());
    data.size = &size;
    const int result = handler->readStreamBuffer("mic", 3, sessionId, &data);
    bytes.resize(size.size > 0 ? std::min(wanted, static_cast<std::size_t>(size.size)) : 0);
    return result;
}

std::optional<int> AudioPhone::closeRecord(int sessionId, const std::string& id)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->closeAudioRecord == nullptr) {
        return std::nullopt;
    }
    return handler->closeAudioRecord(id.c_str(), lengthOf(id), sessionId);
}

std::optional<int> AudioPhone::businessControl()
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->audioBusinessControl == nullptr) {
        return std::nullopt;
    }
    return handler->audioBusinessControl(0, nullptr, 0, nullptr, 0);
}

std::optional<int> AudioPhone::requestFocus(int streamType, int focusType)
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->requestAudioFocus == nullptr) {
        return std::nullopt;
    }
    return handler->requestAudioFocus(streamType, focusType);
}

std::optional<int> AudioPhone::abandonFocus()
{
    const std::optional<AudioHandler> handler = table();
    if (!handler || handler->abandonAudioFocus == nullptr) {
        return std::nullopt;
    }
    return handler->abandonAudioFocus();
}

} // namespace hicarsdk

int CAudioManager::initAudioManager(const AudioHandler* handler)
{
    using hicarsdk::audio;
    {
        std::lock_guard<std::mutex> lock(audio().mutex);
        audio().calls.push_back("initAudioManager");
        if (handler == nullptr) {
            return -1;
        }
        audio().table = *handler;
        audio().registered = true;
    }
    // As the library does once it holds the table: it gives the engine its listener.
    if (handler->audioRegisterListener != nullptr) {
        handler->audioRegisterListener(&hicarsdk::kLibraryListener);
    }
    return 0;
}

int CAudioManager::deInitAudioManager()
{
    using hicarsdk::audio;
    std::lock_guard<std::mutex> lock(audio().mutex);
    audio().calls.push_back("deInitAudioManager");
    audio().registered = false;
    audio().table = AudioHandler{};
    return 0;
}
