#pragma once

namespace mediasdk {

// Sends libavcodec's own messages (a damaged unit, a missing parameter set) to the SDK's log
// appenders under "/Cinemo/avcodec" instead of standard error. Once per process.
void routeLibavLog();

} // namespace mediasdk
