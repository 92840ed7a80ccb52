#pragma once

// The engine's Bluetooth module of one session: pairing information and hands-free answers.

#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <cstdint>

class CarLifeCallbackTarget;

// The service's side of the engine's Bluetooth interface: keeps the phone's Bluetooth address,
// sends the head unit's pairing information and the hands-free answers to the phone. One per
// session, made by the session core after the engine.
class CCinemoCarLifeBT {
public:
    // Carried for a phone that has not told its address.
    static constexpr const char* kUnknownAddress = "02:00:00:00:00:00";

    explicit CCinemoCarLifeBT(CarLifeCallbackTarget* core);
    CCinemoCarLifeBT(const CCinemoCarLifeBT&) = delete;
    CCinemoCarLifeBT& operator=(const CCinemoCarLifeBT&) = delete;

    void shutdown();
    void setBtAddress(const char* address);
    const char* getBtAddress() const { return mPhoneAddress; }
    void setPassKey(const char* passKey);
    void onBtPairResp(int status);
    void onStartBtAutoPair(const char* address);
    void onMDBtPairReady(const char* address);
    void identifyBtStatus();
    void onBtAuthInfo(const char* passKey);
    void onHFPConnectionStatus(const char* address, int status);
    void onHFPNotification(const char* address, int state);
    void onTelephoneIdle();
    void onDTMFCodeRequest(char code);
    void onCallRequest(const char* phoneNumber);
    void onIncomingCallRequest();
    void onCallTerminate();
    void onCallReject();
    void onMute(char mute);
    void onHFPStatusResponse();
    void sendHFPResponse(int32_t command, int value);

    CinemoAutoPtr<ICinemoCarLifeBluetooth> mBluetooth;

private:
    // Pairing information with the head unit's address and name and the given status.
    void sendPairInfo(int32_t status);

    char mPhoneAddress[18] = {};
    char mPassKey[7] = {};
    int32_t mMute = 0;
    CarLifeCallbackTarget* mCore;
};
