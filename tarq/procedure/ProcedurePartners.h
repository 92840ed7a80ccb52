#pragma once

// Which handler classes the procedure is built with. The build defines
// TARQ_PROCEDURE_HAS_<HANDLER> for every handler library that exists. A call on a handler that
// is not built is not made: it is logged as an error and counts as failed, so the request
// behind it is answered with a failure, never a success. Each BY_<HANDLER>(call) is the call
// the handler's method called with the arguments when the handler is built; it is used where
// the procedure's log is in scope.

#include "tarq/procedure/ProcedureLog.h"

#ifdef TARQ_PROCEDURE_HAS_APP
#include "tarq/handlers/app/QlmHandlerApp.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_BLUETOOTH
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_CORE
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_MEDIA
#include "tarq/handlers/media/QlmHandlerMedia.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_RECONNECT
#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_VORSK
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#endif
#ifdef TARQ_PROCEDURE_HAS_WLAN
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#endif

namespace procedure_partners {

using procedure_log::tag;

// The line is the calling entry's: its name comes as _function.
template <typename... Arguments>
bool notServed(const char* _function, const char* _handler, const Arguments&...)
{
    TARQ_LOG_AS(QlmProcedure::TARQ_PROCEDURE, DLT_LOG_ERROR, _function, vosk::kErr, "Not served: the ", _handler,
                " handler is not built!");
    return false;
}

} // namespace procedure_partners

#ifdef TARQ_PROCEDURE_HAS_APP
#define BY_APP_HANDLER(method, ...) mAppHdlr->method(__VA_ARGS__)
#else
#define BY_APP_HANDLER(method, ...) procedure_partners::notServed(__func__, "application", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_CORE
#define BY_CORE_HANDLER(method, ...) mCoreEngineHdlr->method(__VA_ARGS__)
#else
#define BY_CORE_HANDLER(method, ...) procedure_partners::notServed(__func__, "core-engine", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_BLUETOOTH
#define BY_BT_HANDLER(method, ...) mBTHdlr->method(__VA_ARGS__)
#else
#define BY_BT_HANDLER(method, ...) procedure_partners::notServed(__func__, "Bluetooth", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_WLAN
#define BY_WLAN_HANDLER(method, ...) mWLanHdlr->method(__VA_ARGS__)
#else
#define BY_WLAN_HANDLER(method, ...) procedure_partners::notServed(__func__, "WLAN", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_VORSK
#define BY_VORSK_HANDLER(method, ...) mVorskHdlr->method(__VA_ARGS__)
#else
#define BY_VORSK_HANDLER(method, ...) procedure_partners::notServed(__func__, "USB", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_MEDIA
#define BY_MEDIA_HANDLER(method, ...) mMediaHdlr->method(__VA_ARGS__)
#else
#define BY_MEDIA_HANDLER(method, ...) procedure_partners::notServed(__func__, "media", ##__VA_ARGS__)
#endif

#ifdef TARQ_PROCEDURE_HAS_RECONNECT
#define BY_RECONNECT_HANDLER(method, ...) mReconnectHdlr->method(__VA_ARGS__)
#else
#define BY_RECONNECT_HANDLER(method, ...) procedure_partners::notServed(__func__, "reconnect", ##__VA_ARGS__)
#endif
