/*
 * Turns each handler call into one line of text, a short word followed by the arguments, and
 * appends it to a public list in the order of arrival. A test drives the callbacks or modules and
 * then compares that list with the lines it expects. The accessors hand out a real session and
 * real modules that live inside this object, so their pointers are valid only as long as it is and
 * must not be deleted.
 */
#pragma once

// Test double of the session core that records which handlers its callbacks reach.

#include "platform/mediasdk/StandIn.h"
#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLifeBT.h"
#include "selkra/src/core/CCinemoCarLifeInput.h"
#include "selkra/src/core/CarLifeCallbackTarget.h"

#include <string>
#include <vector>

// A session core that records which of its handlers the callbacks and modules reach, with a
// real session and real Bluetooth and input modules on the engine stand-in's interfaces.
class RecordingCallbackTarget : public CarLifeCallbackTarget {
public:
    // The engine has to exist before the modules can be given its Bluetooth and input interfaces,
    // so the creation comes first. The members themselves are already constructed when this body
    // runs.
    RecordingCallbackTarget()
    {
        CinemoCreateCarLife(mEngine.put());
        mEngine.QueryInterface(mBluetooth.mBluetooth, CINEMO_IID_CARLIFE_BLUETOOTH);
        mEngine.QueryInterface(mInput.mInput, CINEMO_IID_CARLIFE_INPUT);
    }

    CCarLifeSession* session() override { return &mSession; }
    // The lock is moved out to the caller and held until the returned object is destroyed. The
    // mutex is recursive, so a thread that already holds it can ask again without blocking itself.
    std::unique_lock<std::recursive_mutex> lockModules() override
    {
        return std::unique_lock<std::recursive_mutex>(mModules);
    }
    CCinemoCarLifeBT* bluetooth() override { return &mBluetooth; }
    CCinemoCarLifeInput* input() override { return &mInput; }

    void onBeginCarLifeSession() override { reached("begin"); }
    void onEndCarLifeSession() override { reached("end"); }
    // A null text is written as "null", since building a std::string from a null pointer is
    // undefined. OnDeviceInfo(nullptr, "x") gives "deviceInfo null x".
    void OnDeviceInfo(const char* os, const char* address) override
    {
        reached("deviceInfo " + std::string(os == nullptr ? "null" : os) + " " +
                (address == nullptr ? "null" : address));
    }
    void onVideoInitDone(uint32_t width, uint32_t height, uint32_t rate) override
    {
        reached("videoInitDone " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(rate));
    }
    void onCarLifeFocusEvent(int32_t state) override { reached("focus " + std::to_string(state)); }
    void onTelephoneState(int32_t state) override { reached("telephone " + std::to_string(state)); }
    void onGotoDesktop() override { reached("desktop"); }
    // The flag is printed as a number, so playing gives "media 1" and stopped gives "media 0".
    void onMediaPlayStatus(bool playing) override { reached("media " + std::to_string(playing)); }
    void onTTSPlayStatus(bool playing) override { reached("tts " + std::to_string(playing)); }
    void onSpeechPlayStatus(bool playing) override { reached("speech " + std::to_string(playing)); }
    void onStartMic() override { reached("startMic"); }
    void onStopMic() override { reached("stopMic"); }
    void onStartVRSession() override { reached("startVR"); }
    void onStopVRSession() override { reached("stopVR"); }
    void setMicState(int32_t state) override { reached("micState " + std::to_string(state)); }
    void onNavStatus(int32_t state) override { reached("nav " + std::to_string(state)); }
    void onPhoneState(int32_t state) override { reached("phone " + std::to_string(state)); }
    // The code is recorded as a character: '5' gives "dtmf 5", where std::to_string would give its
    // numeric value.
    void onHandleDTMFCode(char code) override { reached("dtmf " + std::string(1, code)); }
    void onBTIdentifyResult(int32_t status) override { reached("identify " + std::to_string(status)); }
    void onBTOOBInfo(const char* address, int32_t status) override
    {
        reached("oob " + std::string(address == nullptr ? "null" : address) + " " + std::to_string(status));
    }
    // Only the song is recorded; a difference in the other fields does not show in the list.
    void onMediaInfo(const CinemoCarLifeMediaInfo& info) override
    {
        reached("mediaInfo " + std::string(info.song == nullptr ? "null" : info.song));
    }
    void onMediaProgress(int32_t position) override { reached("progress " + std::to_string(position)); }
    void onNavNextTurnInfo(const CinemoCarLifeNextTurnInfo* info) override
    {
        reached("nextTurn " + std::to_string(info->action));
    }
    void onSubscribeSensor(const CinemoCarLifeSensorSubscription& subscription) override
    {
        reached("subscribeSensor " + std::to_string(subscription.count));
    }
    void onSensorStartStop(bool start) override { reached("sensor " + std::to_string(start)); }

    std::vector<std::string> handled;

private:
    void reached(const std::string& what) { handled.push_back(what); }

    std::recursive_mutex mModules;
    // Declared before the session and the modules, so it is destroyed after them and the engine
    // reference outlasts the modules that use its interfaces.
    CinemoAutoPtr<ICinemoCarLife> mEngine;
    CCarLifeSession mSession;
    CCinemoCarLifeBT mBluetooth{this};
    CCinemoCarLifeInput mInput;
};
