#pragma once
// Group 4: Wi-Fi credentials, notices and country-code change.

#include <list>

#include "common/DeviceWifi.h"
#include "common/WifiCredentials.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventWifI : public QlmEvent {
public:
    explicit EventWifI(int message) : QlmEvent(MSG_GRP_WIFI, message) {}
};

class EventWifiCredentialsFromWIFI : public EventWifI {
public:
    explicit EventWifiCredentialsFromWIFI(std::list<WIFI_CREDENTIALS_s> credentials)
        : EventWifI(QLM_COMM_MSG_WIFI_CREDENTIALS), mCredentials(std::move(credentials)) {}

    void getWifiCredentials(std::list<WIFI_CREDENTIALS_s>& credentials) override { credentials = mCredentials; }

private:
    std::list<WIFI_CREDENTIALS_s> mCredentials;
};

class EventNoticeFromWIFI : public EventWifI {
public:
    EventNoticeFromWIFI(DEVICE_WIFI wifi, int detect)
        : EventWifI(QLM_COMM_MSG_NOTICE_FROM_WIFI), mWifi(std::move(wifi)), mDetect(detect) {}

    void getNoticeFromWifi(DEVICE_WIFI& wifi, int& detect) override {
        wifi = mWifi;
        detect = mDetect;
    }

private:
    DEVICE_WIFI mWifi;
    int mDetect;
};

class EventNoticeCountryCodeChangeFromWIFI : public EventWifI {
public:
    explicit EventNoticeCountryCodeChangeFromWIFI(bool onOff)
        : EventWifI(QLM_COMM_MSG_COUNTRY_CODE_CHANGE), mOnOff(onOff) {}

    void getOnOff(bool& onOff) override { onOff = mOnOff; }

private:
    bool mOnOff;
};
