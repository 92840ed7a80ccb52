// The projection service's IPC endpoint: made once, it hands each packet to its sender's bridge.

#include "vynd/jorn/IpcFrame.h"

#include "vynd/common/VynLog.h"
#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/Pontilo.h"

#include <sys/prctl.h>

namespace vyn {

std::atomic<CIpcFrame*> CIpcFrame::s_cipcFrame{nullptr};

CIpcFrame::CIpcFrame(unsigned short id) : frame::Frame(id, nullptr) {}

CIpcFrame::~CIpcFrame()
{
    join();
}

CIpcFrame* CIpcFrame::create(unsigned short id)
{
    static CIpcFrame* const made = [id] {
        auto* frame = new CIpcFrame(id);
        s_cipcFrame.store(frame);
        return frame;
    }();
    return made;
}

CIpcFrame* CIpcFrame::instance()
{
    return s_cipcFrame.load();
}

void CIpcFrame::createServiceModule()
{
    mPontilo_svc = CPontilo::getInstance();
    mCarlife_svc = CCarlife::getInstance();
    m_hicar_svc = CHicar::getInstance();
    mCarplay_svc = CCarplay::getInstance();
    mAndroidauto_svc = CAndroidauto::getInstance();
}

CIpcService* CIpcFrame::getSvcObj(unsigned long sourceId)
{
    CIpcService* bridge = nullptr;
    const char* missing = nullptr;
    switch (sourceId) {
    case 9:
        bridge = mCarplay_svc;
        missing = "[VYN][Jorn] mCarplay_svc is null";
        break;
    case 2:
        bridge = mAndroidauto_svc;
        missing = "[VYN][Jorn] mAndroidauto_svc is null";
        break;
    case 8:
    case 12:
        bridge = mPontilo_svc;
        missing = "[VYN][Jorn]  mPontilo_svc is null";
        break;
    case 1013:
        bridge = mCarlife_svc;
        missing = "[VYN][Jorn] mCarlife_svc is null";
        break;
    case 1020:
        bridge = m_hicar_svc;
        missing = "[VYN][Jorn] m_hicar_svc is null";
        break;
    default:
        // MirrorLink (24) included: nothing in the service talks to it.
        return nullptr;
    }
    if (bridge == nullptr) {
        VYN_LOG(kLogError, "%s", missing);
    }
    return bridge;
}

void CIpcFrame::event_handler(unsigned long source, unsigned int length, char* data)
{
    if (!mThreadNamed) {
        mThreadNamed = true;
        prctl(PR_SET_NAME, "vynJornThread", 0, 0, 0);
    }
    CIpcService* bridge = getSvcObj(source);
    if (bridge == nullptr) {
        VYN_LOG(kLogError, "[VYN][Jorn] event_handler error ");
        return;
    }
    bridge->receiveMessage(data, length);
}

CIpcService* CIpcFrame::getJornInstance(const eTechnology& technology)
{
    switch (technology) {
    case androidAuto:
        return mAndroidauto_svc;
    case appleCarPlay:
        return mCarplay_svc;
    case baiduCarlife:
        return mCarlife_svc;
    case huaweiHiCar:
        return m_hicar_svc;
    default:
        return nullptr;
    }
}

} // namespace vyn
