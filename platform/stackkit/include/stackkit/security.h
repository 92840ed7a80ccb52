#pragma once

// What the kit knows of the local controller's security abilities, and the security records with
// which the host protects its services.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// 1 when secure connections are enabled, 0 when not.
KIT_API U8 SEC_GetSecureConnectionMode(void);
// The largest encryption key size the controller supports, in bytes.
KIT_API U8 ME_GetMaximumEncryptKeySize(void);

// Security levels of a record: the low byte for connections the phone opens, the high byte for
// those the host opens.
#define BSL_AUTHENTICATION_IN 0x0001
#define BSL_AUTHORIZATION_IN 0x0002
#define BSL_ENCRYPTION_IN 0x0004
#define BSL_SECURE_CONNECTIONS_IN 0x0008
#define BSL_AUTHENTICATION_OUT 0x0100
#define BSL_AUTHORIZATION_OUT 0x0200
#define BSL_ENCRYPTION_OUT 0x0400
#define BSL_SECURE_CONNECTIONS_OUT 0x0800

// The protocols a record protects.
#define SEC_PROTOCOL_RFCOMM 1
#define SEC_PROTOCOL_L2CAP 2

// One protected service, registered by the host and kept by it until SEC_Unregister. A phone that
// opens the record's channel while the record asks for authorization (BSL_AUTHORIZATION_IN) is
// let in only once the host's authorize handler allowed it: BTEVENT_AUTHORIZATION_REQ carries
// the record's service and instance.
typedef struct BtSecurityRecord {
    U8 protocol;      // SEC_PROTOCOL_
    U16 channel;      // RFCOMM server channel or L2CAP PSM; 0 for the host's client channels
    U16 level;        // BSL_ bits
    U8 minKeyLength;  // the shortest encryption key the service accepts, in bytes
    U32 service;      // the service and instance reported with an authorization request
    U8 serviceInstance;
} BtSecurityRecord;

// BT_STATUS_SUCCESS; BT_STATUS_INVALID_PARM for a record without protocol, BT_STATUS_BUSY for one
// registered already.
KIT_API BtStatus SEC_Register(BtSecurityRecord* record);
// BT_STATUS_SUCCESS; BT_STATUS_FAILED for a record that is not registered.
KIT_API BtStatus SEC_Unregister(BtSecurityRecord* record);

KIT_EXTERN_C_END
