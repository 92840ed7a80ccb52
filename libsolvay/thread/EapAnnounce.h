#pragma once
// Relays each external-accessory session of a phone app to the local web-interface proxy.

#include "platform/btapp/BtAppServices.h"
#include "platform/mediasdk/iap/CinemoIAP.h"

#include <cstdint>
#include <list>

// Relays each external-accessory session that an app on the phone opens to the head unit's
// local web-interface proxy: one proxy connection per session, bytes unchanged both ways.
struct Session {
    Session(unsigned short id, ICinemoIAP* engine, const char* proxyPath);

    unsigned short session_id;
    ICinemoIAP* engine;
    uint64_t packets;
    SockCliThread proxy;
};

// The proxy's read callback: sends each chunk to the phone as one packet of the session.
int eapsession_on_read_cb(void* context, const unsigned char* data, int length);

class EapAnnounce : public ICinemoIAPEAPAnnounce {
public:
    explicit EapAnnounce(ICinemoIAP* engine);
    ~EapAnnounce() override;
    EapAnnounce(const EapAnnounce&) = delete;
    EapAnnounce& operator=(const EapAnnounce&) = delete;

    void EAPSessionInitiated(unsigned short session_id, unsigned char protocol_id) override;
    void EndEAPSession(unsigned short session_id) override;
    void EAPPacketArrived(unsigned short session_id, unsigned long count) override;

    Session* GetSession(unsigned short session_id);
    void StoreSession(Session* session);
    void RemoveSession(unsigned short session_id);
    const char* GetDeviceName();
    void SetDeviceName(const char* name);

private:
    ICinemoIAP* mEngine;  // one counted reference
    std::list<Session*> mSessions;
    char mDeviceName[64];
};

// A new announcer for the engine; null when it cannot be had.
EapAnnounce* solvay_get_eapannounce(ICinemoIAP* engine);
