// The navigation module: subscribes to and starts the phone's turn-by-turn data.

#include "selkra/src/core/CCinemoCarLifeNavi.h"

#include "selkra/src/utils/Log.h"

namespace {
// Holds a one-entry subscription and passes it to the engine to subscribe, start and stop.
// subscribeTBT must come first, because start and stop are refused until it has set
// m_isSubscribed.
constexpr const char* kNaviLog = "selkra/src/core/CCinemoCarLifeNavi";
} // namespace

CCinemoCarLifeNavi::CCinemoCarLifeNavi()
{
    setOneEntrySubscription();
}

void CCinemoCarLifeNavi::setOneEntrySubscription()
{
    mEntry = CinemoCarLifeNavModule{0, 1};
    // Points into this same object, so a copied module would refer to the other one's entry.
    mSubscription.entries = &mEntry;
    mSubscription.length = sizeof(CinemoCarLifeNavModule);
}

void CCinemoCarLifeNavi::subscribeTBT()
{
    setOneEntrySubscription();
    if (mNavigation) {
        mNavigation->Subscribe(mSubscription);
    }
    // Set even when there was no interface to subscribe through.
    m_isSubscribed = true;
}

void CCinemoCarLifeNavi::SendNavStart()
{
    sendSubscribed(&ICinemoCarLifeNavigation::Start);
}

void CCinemoCarLifeNavi::SendNavStop()
{
    sendSubscribed(&ICinemoCarLifeNavigation::Stop);
}

// Taking the operation as a member pointer lets start and stop share one check.
void CCinemoCarLifeNavi::sendSubscribed(NavigationCall call)
{
    if (!m_isSubscribed) {
        CARLIFE_LOG(kNaviLog, plumex::kTraceInfo, "[CARLIFE] TBT is not subscribed, m_isSubscribed = %d", 0);
        return;
    }
    if (mNavigation) {
        (mNavigation.get()->*call)(mSubscription);
    }
}

void CCinemoCarLifeNavi::shutdown()
{
    mNavigation.reset();
    m_isSubscribed = false;
}
