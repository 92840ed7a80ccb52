// Writes the phone's media audio into the projection object.

#include "morvin/impl/media/HiCarAudioPlayer.h"

#include "morvin/impl/MorvinLog.h"

#include <cstdio>
#include <cstring>

namespace morvin {

// Guards the audio use of the projection object: the playback and navigation threads write
// under it, the engine's tear-down holds it (before mCVideoMutex) while the object goes.
std::mutex mCAudioMutex;

namespace {

constexpr std::uint64_t kCinemoUnitsPerSecond = 70560000ULL;

// The player's reference for a call made without the audio mutex; null without one.
ICinemoPlayer* referencedPlayer(CinemoAutoPtr<ICinemoPlayer>& player)
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (player) {
        player->AddRef();
    }
    return player.get();
}

class PlayerReference {
public:
    explicit PlayerReference(CinemoAutoPtr<ICinemoPlayer>& player) : mPlayer(referencedPlayer(player)) {}
    ~PlayerReference()
    {
        if (mPlayer != nullptr) {
            mPlayer->Release();
        }
    }
    PlayerReference(const PlayerReference&) = delete;
    PlayerReference& operator=(const PlayerReference&) = delete;
    ICinemoPlayer* operator->() const { return mPlayer; }
    explicit operator bool() const { return mPlayer != nullptr; }

private:
    ICinemoPlayer* mPlayer;
};

} // namespace

HiCarAudioPlayer::~HiCarAudioPlayer()
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    mPlayer.reset();
}

std::uint64_t HiCarAudioPlayer::toCinemoTime(long long nanoseconds)
{
    const auto time = static_cast<std::uint64_t>(nanoseconds);
    return time / 1000000000ULL * kCinemoUnitsPerSecond + (time % 1000000000ULL) * 441 / 6250;
}

int HiCarAudioPlayer::EngineAudioInit(projection* handle, ICinemoPlayer* player)
{
    MLOG(kLogDetail, "EngineAudioInit start");
    {
        std::lock_guard<std::mutex> lock(mCAudioMutex);
        mProjection = handle;
        if (player != nullptr) {
            player->AddRef();
        }
        ICinemoPlayer** place = mPlayer.put();
        *place = player;
    }
    static const std::pair<eAUDIO_STREAM_ID, std::uint32_t> kStreams[] = {
        {eAUDIO_STREAM_ID_MUSIC, 261},     {eAUDIO_STREAM_ID_SPEECH, 264},          {eAUDIO_STREAM_ID_ANNOUNCMENT, 265},
        {eAUDIO_STREAM_ID_PHONE, 262},     {eAUDIO_STREAM_ID_PHONE_RINGTONE, 263}, {eAUDIO_STREAM_ID_SIXTH, 266},
    };
    for (const auto& stream : kStreams) {
        const int result = SetAudioParams(stream.first, static_cast<eAUDIO_SYSTEM_ID>(stream.second));
        if (result != 0) {
            return result;
        }
    }
    MLOG(kLogDetail, "EngineInit end");
    return 0;
}

int HiCarAudioPlayer::SetAudioParams(eAUDIO_STREAM_ID stream, eAUDIO_SYSTEM_ID appId)
{
    CinemoAudioParams params{};
    std::snprintf(params.deviceName, sizeof params.deviceName, "default?app_id=%u", static_cast<unsigned>(appId));
    params.streamId = stream;
    params.volume = 1.0F;
    MLOG(kLogDetail, "deviceName:%s", params.deviceName);
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (mProjection == nullptr || !mProjection->pprojection) {
        MLOG(kLogFailure, "not ready projection!");
        return 1;
    }
    const CinemoError result = mProjection->pprojection->SetAudioParams(stream, params);
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "SetAudioParams() ERR:%s", CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::PlayerSetAudioProperty(const audioFomat& format)
{
    const bool stereo = format.m_Channels == 2;
    {
        std::lock_guard<std::mutex> lock(mCAudioMutex);
        (stereo ? mStereo : mMono) = format;
    }
    MLOG(kLogDetail, "chNo:%d, m_Channels:%d, m_SampleRate:%d, m_BitsPerChannel:%d, streamType:%d, streamId:%d",
         stereo ? 0 : 1, format.m_Channels, format.m_SampleRate, format.m_BitsPerChannel, format.streamType,
         format.streamId);
    const int result = PlayerWriteAudioFormat(static_cast<int>(format.streamId), kCinemoSubtypePcm, stereo);
    if (result != 0) {
        MLOG(kLogFailure, "PlayerWriteAudioFormat() error:%s", CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::PlayerWriteAudioFormat(int stream, std::uint32_t subtype, bool stereo)
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (mProjection == nullptr || !mProjection->pprojection) {
        MLOG(kLogFailure, "not ready projection!");
        return 1;
    }
    const audioFomat& source = stereo ? mStereo : mMono;
    CinemoAudioFormat format{};
    format.major = kCinemoMajorAudio;
    format.subtype = subtype;
    format.layout = 2;
    format.sampleRate = source.m_SampleRate;
    format.channels = source.m_Channels;
    format.channelConfig = stereo ? 3 : 4;
    format.bitsPerSample = source.m_BitsPerChannel;
    format.sampleType = kCinemoSampleTypeS16LE;
    format.blockAlign = format.bitsPerSample * format.channels / 8;
    format.byteRate = format.blockAlign * format.sampleRate;
    format.flags = 0;
    MLOG(kLogDetail, "[ADDEBUG]type: CINEMO_MEDIATYPE_AUDIO");
    MLOG(kLogDetail, "[ADDEBUG]subtype:%s", subtype == kCinemoSubtypePcm ? "PCM" : "AAC");
    MLOG(kLogDetail, "[ADDEBUG]format.audio.streamId:%d", stream);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.samplerate:%d", format.sampleRate);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.channels:%d", format.channels);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.bits:%d", format.bitsPerSample);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.channelconfig:%d(streo:3,mono:4)", format.channelConfig);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.type: CINEMO_SAMPLETYPE_S16LE (%d)", format.sampleType);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.blockaligne:%d", format.blockAlign);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.byterate:%d", format.byteRate);
    MLOG(kLogDetail, "[ADDEBUG]format.audio.flags:%d", format.flags);
    CinemoMediaType type{};
    std::memcpy(&type, &format, sizeof type);
    const CinemoError result = mProjection->pprojection->WriteAudioFormat(static_cast<std::uint32_t>(stream), type);
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "WriteAudioFormat() error:%s", CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::PlayerWriteAudio(unsigned stream, const unsigned char* data, unsigned bytes, long long time)
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (mProjection == nullptr || !mProjection->pprojection) {
        MLOG(kLogFailure, "not ready projection, ignore audio stream!");
        return 1;
    }
    if (!mPlayer) {
        MLOG(kLogFailure, "%s mPlayer is null", __func__);
        return 0;
    }
    CinemoPlayerStatus status{};
    status.size = sizeof status;
    const CinemoError statusResult = mPlayer->GetStatus(&status);
    if (status.state == kCinemoPlayerStateStopping) {
        MLOG(kLogFailure, "%s error:%s", __func__, CinemoErrorToString(statusResult));
        return statusResult;
    }
    MLOG(kLogDetail, "[ADDEBUG]stream_id:%d,pSrc = %p,nbytes:%d", stream, static_cast<const void*>(data), bytes);
    const CinemoError result = mProjection->pprojection->WriteAudio(stream, data, bytes, toCinemoTime(time), 1);
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "%s error:%s", __func__, CinemoErrorToString(result));
    }
    MLOG(kLogDetail, "[ADDEBUG]PlayerWriteAudio end!");
    return result;
}

int HiCarAudioPlayer::PlayerAudioFlush(unsigned stream)
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (mProjection == nullptr || !mProjection->pprojection) {
        MLOG(kLogFailure, "not ready projection!");
        return 1;
    }
    const CinemoError result = mProjection->pprojection->FlushAudio(stream);
    if (result != CinemoNoError) {
        MLOG(kLogDetail, "%s PlayerAudioFlush error:%s", __func__, CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::PlayerAudioDrain(unsigned stream)
{
    std::lock_guard<std::mutex> lock(mCAudioMutex);
    if (mProjection == nullptr || !mProjection->pprojection) {
        MLOG(kLogFailure, "not ready projection!");
        return 1;
    }
    const CinemoError result = mProjection->pprojection->DrainAudio(stream);
    if (result != CinemoNoError) {
        MLOG(kLogDetail, "%s PlayerAudioDrain error:%s", __func__, CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::FlushAudioSourceSelect(int stream)
{
    const int result = PlayerAudioFlush(static_cast<unsigned>(stream));
    if (result != 0) {
        MLOG(kLogFailure, " streamId = %d error:%s", stream, CinemoErrorToString(result));
    }
    MLOG(kLogDetail, "FlushAudioSourceSelect end");
    return result;
}

int HiCarAudioPlayer::DrainAudioSourceSelect(int stream)
{
    const int result = PlayerAudioDrain(static_cast<unsigned>(stream));
    if (result != 0) {
        MLOG(kLogFailure, " streamId = %d error:%s", stream, CinemoErrorToString(result));
    }
    MLOG(kLogDetail, "DrainAudioSourceSelect end");
    return result;
}

int HiCarAudioPlayer::PlayerAudioPlay()
{
    MLOG(kLogDetail, "PlayerAudioPlay start");
    PlayerReference player(mPlayer);
    if (!player) {
        MLOG(kLogFailure, "%s PostKeyUserEvent CINEMO_KEY_PAUSE_OFF release error:%s", __func__,
             CinemoErrorToString(CinemoErrorNullPointer));
        return CinemoErrorNullPointer;
    }
    const CinemoError press = player->PostKeyUserEvent(CINEMO_KEY_PAUSE_OFF, kCinemoKeyPress);
    if (press != CinemoNoError) {
        MLOG(kLogFailure, "%s PostKeyUserEvent CINEMO_KEY_PAUSE_OFF press error:%s", __func__,
             CinemoErrorToString(press));
    }
    const CinemoError release = player->PostKeyUserEvent(CINEMO_KEY_PAUSE_OFF, kCinemoKeyRelease);
    if (release != CinemoNoError) {
        MLOG(kLogFailure, "%s PostKeyUserEvent CINEMO_KEY_PAUSE_OFF release error:%s", __func__,
             CinemoErrorToString(release));
    }
    MLOG(kLogDetail, "PlayerAudioPlay end");
    return release;
}

int HiCarAudioPlayer::PlayerAudioStop()
{
    MLOG(kLogDetail, "PlayerAudioStop start");
    {
        PlayerReference player(mPlayer);
        for (const std::int32_t action : {kCinemoKeyPress, kCinemoKeyRelease}) {
            const CinemoError result =
                player ? player->PostKeyUserEvent(CINEMO_KEY_PAUSE_ON, action) : CinemoErrorNullPointer;
            if (result != CinemoNoError) {
                MLOG(kLogFailure, "%s PostKeyUserEvent CINEMO_KEY_PAUSE_ON %s error:%s", __func__,
                     action == kCinemoKeyPress ? "press" : "release", CinemoErrorToString(result));
            }
        }
    }
    static const char* const kNames[] = {"eAUDIO_STREAM_ID_MUSIC", "eAUDIO_STREAM_ID_SPEECH",
                                         "eAUDIO_STREAM_ID_ANNOUNCMENT", "eAUDIO_STREAM_ID_PHONE",
                                         "eAUDIO_STREAM_ID_PHONE_RINGTONE"};
    int result = 0;
    for (unsigned stream = 1; stream <= 5; ++stream) {
        result = PlayerAudioFlush(stream);
        if (result != 0) {
            MLOG(kLogFailure, "%s %s error:%s", __func__, kNames[stream - 1], CinemoErrorToString(result));
        }
    }
    MLOG(kLogDetail, "PlayerAudioStop end");
    return result;
}

int HiCarAudioPlayer::PlayerAudioSourceSelect(eAUDIO_STREAM_ID stream)
{
    PlayerReference player(mPlayer);
    const CinemoError result = player ? player->SelectAudioStream(stream) : CinemoErrorNullPointer;
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "%s PlayerAudioSourceSelect error:%s", __func__, CinemoErrorToString(result));
    }
    return result;
}

int HiCarAudioPlayer::AudioRelease()
{
    // Called by the wrapper's tear-down, which holds mCAudioMutex.
    if (!mPlayer) {
        return 0;
    }
    const CinemoError result = mPlayer->Close();
    if (result != CinemoNoError) {
        MLOG(kLogDetail, "CloseTrack() ERR:%s", CinemoErrorToString(result));
    }
    mPlayer.reset();
    MLOG(kLogDetail, "HiCarAudioPlayer mPlayer.Release");
    return result;
}

} // namespace morvin
