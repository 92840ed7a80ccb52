#pragma once

// The navigation module of one session: the phone's turn-by-turn data through the engine.

#include "platform/mediasdk/carlife/CinemoCarLife.h"

// Subscribes to the phone's turn-by-turn data and starts it, through the engine's navigation
// interface. One per session.
class CCinemoCarLifeNavi {
public:
    CCinemoCarLifeNavi();
    CCinemoCarLifeNavi(const CCinemoCarLifeNavi&) = delete;
    CCinemoCarLifeNavi& operator=(const CCinemoCarLifeNavi&) = delete;

    void subscribeTBT();
    // Reach the phone only after subscribeTBT, and not after shutdown.
    void SendNavStart();
    void SendNavStop();
    void shutdown();

    bool m_isSubscribed = false;
    CinemoAutoPtr<ICinemoCarLifeNavigation> mNavigation;

private:
    using NavigationCall = CinemoError (ICinemoCarLifeNavigation::*)(const CinemoCarLifeNavDataSubscription&);

    void setOneEntrySubscription();
    // Passes the subscription to the start or stop operation once subscribed.
    void sendSubscribed(NavigationCall call);

    CinemoCarLifeNavDataSubscription mSubscription{};
    // Turn-by-turn guidance, supported.
    CinemoCarLifeNavModule mEntry{};
};
