// The switch a host process runs: its registry, forwarder and server thread.
#include "libwhorl/Sources/Whorl.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libwhorl/Sources/ClientManager.h"
#include "libwhorl/Sources/Forwarder.h"
#include "libwhorl/Sources/Receiver.h"

namespace whorl {

Whorl::Whorl() : Whorl(WhorlSettings::fromEnvironment()) {}

Whorl::Whorl(const WhorlSettings& settings)
    : mClientManager(std::make_unique<ClientManager>()),
      mForwarder(std::make_unique<Forwarder>(mClientManager.get(), settings.outboxLimit(), settings.maxOutboxBytes,
                                             settings.outboxStallLimit, settings.clock)),
      mReceiver(std::make_unique<Receiver>(mClientManager.get(), mForwarder.get(), settings))
{
}

Whorl::~Whorl()
{
    // The server thread goes first: it uses the other two.
    mReceiver.reset();
    mForwarder.reset();
    mClientManager.reset();
}

void Whorl::start()
{
    IAP2_LOGI("%s: iAP2 Server started!!!\n", __func__);
    mReceiver->startReceiveMsg();
}

void Whorl::stop()
{
    mReceiver->stopReceiveMsg();
    IAP2_LOGI("%s: iAP2 Server ended!!!\n", __func__);
}

} // namespace whorl
