#pragma once

// The projection service's IPC endpoint and its bridges.

#include "common/VynTechnologyPackets.h"
#include "platform/jorn/Frame.h"

#include <atomic>

namespace vyn {

class CIpcService;
class CPontilo;
class CCarlife;
class CHicar;
class CCarplay;
class CAndroidauto;

// The projection service's endpoint, IPC id 40: receives every packet sent to the id on the
// IPC library's thread and hands it to the bridge of the sending process.
//
// The endpoint is made once, by start-up on the main thread before any other thread of the
// service runs (create); everyone else reads it with instance(), which never makes a second
// endpoint for the id.
class CIpcFrame : public frame::Frame {
public:
    static constexpr unsigned short kOwnId = 40;

    explicit CIpcFrame(unsigned short id);
    ~CIpcFrame() override;

    // Makes the process's endpoint (once; a second call returns the first one).
    static CIpcFrame* create(unsigned short id = kOwnId);
    // The process's endpoint, or null before create.
    static CIpcFrame* instance();

    // Takes (making first) the bridges the endpoint routes to.
    void createServiceModule();
    // The bridge for packets from an IPC id, or null.
    CIpcService* getSvcObj(unsigned long sourceId);
    void event_handler(unsigned long source, unsigned int length, char* data) override;
    // The bridge of a technology: Android Auto, CarPlay, CarLife and HiCar have one; MirrorLink
    // and none do not.
    CIpcService* getJornInstance(const eTechnology& technology);

private:
    CPontilo* mPontilo_svc = nullptr;
    CCarlife* mCarlife_svc = nullptr;
    CHicar* m_hicar_svc = nullptr;
    CCarplay* mCarplay_svc = nullptr;
    CAndroidauto* mAndroidauto_svc = nullptr;
    bool mThreadNamed = false;  // written only by the receive thread

    static std::atomic<CIpcFrame*> s_cipcFrame;
};

} // namespace vyn
