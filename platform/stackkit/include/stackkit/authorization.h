#pragma once

// Authorization of protected services: a phone that opens a service whose security record asks
// for authorization raises BTEVENT_AUTHORIZATION_REQ at the host's authorize handlers (with the
// record's service type and instance), and the host answers for the phone's device.

#include <stackkit/kit_types.h>
#include <stackkit/remote.h>

KIT_EXTERN_C_BEGIN

// The host's answer to the pending authorization of the device: BT_STATUS_SUCCESS, or
// BT_STATUS_FAILED when none is pending.
KIT_API BtStatus SEC_AuthorizeServiceB(BtRemoteDevice* remDev, BOOL authorize, BOOL future, U8 level);

KIT_EXTERN_C_END
