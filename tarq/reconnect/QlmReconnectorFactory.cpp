// Makes the reconnector of one attempt.
#include "tarq/reconnect/QlmReconnectorFactory.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& makerMutex()
{
    // Guards the reconnector maker: set by a test's thread, used by the reconnect manager's
    // thread as it creates a reconnector.
    static std::mutex mutex;
    return mutex;
}

QlmReconnectorFactory::Maker& makerSlot()
{
    static QlmReconnectorFactory::Maker maker;
    return maker;
}

} // namespace

ReconnectorKind reconnectorKindOf(TECHNOLOGY_e _technology)
{
    switch (_technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        return ReconnectorKind::CarPlay;
    case TECH_ANDROIDAUTO_WIRELESS:
    case TECH_ANDROIDAUTO_WIRED:
        return ReconnectorKind::AndroidAuto;
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
        return ReconnectorKind::MirrorLink;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return ReconnectorKind::CarLife;
    case TECH_HICAR_WIRELESS:
    case TECH_HICAR_WIRED:
        return ReconnectorKind::HiCar;
    default:
        return ReconnectorKind::None;
    }
}

QlmReconnector* QlmReconnectorFactory::create(ReconnectorKind _kind, QLM_MSG_REC_e _msg)
{
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(makerMutex());
        maker = makerSlot();
    }
    return maker ? maker(_kind, _msg) : makeTechnologyReconnector(_kind, _msg);
}

void QlmReconnectorFactory::setMaker(Maker _maker)
{
    std::lock_guard<std::mutex> lock(makerMutex());
    makerSlot() = std::move(_maker);
}
