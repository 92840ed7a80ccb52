// The run state the SDK asks about: mute, media, call and connection states.

#include "morvin/impl/SystemRunState.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/GPSImpl.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/PropertyPool.h"

namespace morvin {

HicarSystemRunState& HicarSystemRunState::getInstance()
{
    static HicarSystemRunState* instance = new HicarSystemRunState;  // lives to process end
    return *instance;
}

void HicarSystemRunState::subcribPropertyChanged()
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    pool.SubcribPropertyChanged(HICAR_PROP_DAY_NIGHT_ENTITY, reinterpret_cast<void*>(&dayNightEntityValueChanged));
    pool.SubcribPropertyChanged(HICAR_PROP_DRIVE_MODE_ENTITY, reinterpret_cast<void*>(&driveModeEntityValueChanged));
    pool.SubcribPropertyChanged(HICAR_PROP_SURFACE_ID, reinterpret_cast<void*>(&surfaceIdChanged));
}

void HicarSystemRunState::dayNightEntityValueChanged(unsigned, int value)
{
    CEventManager::post(HICAR_EV_DAY_NIGHT_CHANGED, static_cast<unsigned>(value), false);
}

void HicarSystemRunState::driveModeEntityValueChanged(unsigned, int value)
{
    CEventManager::post(HICAR_EV_DRIVE_MODE_CHANGED, static_cast<unsigned>(value), false);
}

void HicarSystemRunState::surfaceIdChanged(unsigned, int value)
{
    if (value == -1) {
        MLOG(kLogNormal, "Reset surface id");
        return;
    }
    CEventManager::post(HICAR_EV_SURFACE_ID_CHANGED, static_cast<unsigned>(value), false);
}

int HicarSystemRunState::UpdateAudioSource(std::int32_t source)
{
    previousAudioSource.set(currentAudioSource.get());
    currentAudioSource.set(source);
    return 0;
}

void HicarSystemRunState::setDriveringMode(bool driving)
{
    drivingMode.set(driving ? 1 : 0);
    HiCarGPSImpl::getInstance().setDrivingMode(driving);
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_DRIVE_MODE_ENTITY, driving ? 1 : 0);
}

void HicarSystemRunState::setNaviStatus(int status)
{
    const bool hicarNavigation = status == 0 || status == 1 || status == 5;
    CEventManager::post(hicarNavigation ? HICAR_EV_NAVI_STATE_NOTIFY : HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED,
                        static_cast<unsigned>(status), false);
}

void HicarSystemRunState::setSystemMuteState(bool mute)
{
    std::lock_guard<std::mutex> lock(mMuteMutex);
    mMute = mute;
}

bool HicarSystemRunState::getMute()
{
    std::lock_guard<std::mutex> lock(mMuteMutex);
    return mMute;
}

bool HicarSystemRunState::isScreenProjectionAvailable()
{
    return CPropertyPool::getInstance().GetPropertyValueInt(HICAR_PROP_SCREEN_ENTITY) == 1;
}

void HicarSystemRunState::freeIcons(HiCar_MediaData& media)
{
    delete[] media.appIcon;
    delete[] media.albumArtIcon;
    media.appIcon = nullptr;
    media.albumArtIcon = nullptr;
    media.appIconLength = 0;
    media.albumArtIconLength = 0;
}

void HicarSystemRunState::resetAllState()
{
    {
        std::lock_guard<std::mutex> lock(mMediaMutex);
        freeIcons(mMedia);
        mMedia = HiCar_MediaData();
    }
    {
        std::lock_guard<std::mutex> lock(mCallMutex);
        mCall = HiCar_CallData();
    }
    setDriveringMode(false);
    previousAudioSource.set(0);
    currentAudioSource.set(0);
    projectionState.set(HICAR_PROJECTION_STOP);
    voiceState.set(0);
    callState.set(0);
    micChannel.set(0);
}

void HicarSystemRunState::updateMediaData(const std::function<void(HiCar_MediaData&)>& change)
{
    std::lock_guard<std::mutex> lock(mMediaMutex);
    change(mMedia);
}

void HicarSystemRunState::visitMediaData(const std::function<void(const HiCar_MediaData&)>& visit)
{
    std::lock_guard<std::mutex> lock(mMediaMutex);
    visit(mMedia);
}

void HicarSystemRunState::updateCallData(const std::function<void(HiCar_CallData&)>& change)
{
    std::lock_guard<std::mutex> lock(mCallMutex);
    change(mCall);
}

HiCar_CallData HicarSystemRunState::getCallData()
{
    std::lock_guard<std::mutex> lock(mCallMutex);
    return mCall;
}

void HicarSystemRunState::pushConnectState(std::int32_t state)
{
    std::lock_guard<std::mutex> lock(mConnectStateMutex);
    mConnectStates.push_back(state);
}

bool HicarSystemRunState::popConnectState(std::int32_t& state)
{
    std::lock_guard<std::mutex> lock(mConnectStateMutex);
    if (mConnectStates.empty()) {
        return false;
    }
    state = mConnectStates.front();
    mConnectStates.pop_front();
    return true;
}

} // namespace morvin
