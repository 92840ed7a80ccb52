// Makes the reconnector of each projection technology.
#include "tarq/reconnect/QlmReconnectorFactory.h"
#include "tarq/reconnect/technology/QlmReconnectorAndroidAuto.h"
#include "tarq/reconnect/technology/QlmReconnectorBluetooth.h"
#include "tarq/reconnect/technology/QlmReconnectorCarLife.h"
#include "tarq/reconnect/technology/QlmReconnectorCarPlay.h"
#include "tarq/reconnect/technology/QlmReconnectorHicar.h"
#include "tarq/reconnect/technology/QlmReconnectorMirrorLink.h"

// Turns a ReconnectorKind into a newly allocated reconnector built with the given message. The
// object comes from a plain new and is not kept here, so the caller has to take ownership, and a
// second call with the same kind gives a second object.
QlmReconnector* makeTechnologyReconnector(ReconnectorKind _kind, QLM_MSG_REC_e _msg)
{
    switch (_kind) {
    case ReconnectorKind::CarPlay:
        return new QlmReconnectorCarPlay(_msg);
    case ReconnectorKind::AndroidAuto:
        return new QlmReconnectorAndroidAuto(_msg);
    case ReconnectorKind::MirrorLink:
        return new QlmReconnectorMirrorLink(_msg);
    case ReconnectorKind::CarLife:
        return new QlmReconnectorCarLife(_msg);
    case ReconnectorKind::HiCar:
        return new QlmReconnectorHicar(_msg);
    case ReconnectorKind::Bluetooth:
        return new QlmReconnectorBluetooth(_msg);
    // This kind, like a value that matches no case, ends in the nullptr below, so callers must be
    // ready for it.
    case ReconnectorKind::None:
        break;
    }
    return nullptr;
}
