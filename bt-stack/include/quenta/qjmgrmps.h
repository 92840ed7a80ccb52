#pragma once

// The head unit's multi-profile SDP record: its single-device scenario mask follows the hands-free,
// media and phonebook services that exist. The multi-device entry points keep their callers' flow
// and do nothing, as the library runs without multi-device handling.

#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// Scenario bits of the record's single-device scenarios (attribute 0x0200).
#define QJMGRMPS_MASK_HANDS_FREE 0x2AAAull
#define QJMGRMPS_MASK_PHONEBOOK 0x0000002000000000ull

// A created service as the scenarios see it: media services say whether their device has A2DP
// and AVRCP.
typedef struct {
    QUENTA_ServiceId serviceId;
    Boolean a2dpAndAvrcp;
} QJMGRMPS_Service_t;

QJ_API void QJMGRMPS_Init(void);
QJ_API void QJMGRMPS_Deinit(void);
// Publishes the record (scenarios 0); `mdHandling` is FALSE, the only setting the library runs with.
QJ_API void QJMGRMPS_MdHandlingAddSdpRecord(Boolean mdHandling);
// The registry created (add TRUE) or deleted the service: TRUE when the scenarios changed.
QJ_API Boolean QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(QUENTA_ServiceId id, Boolean add);
// The same over the given services (the new one among them, a deleted one no longer).
QJ_API Boolean QJMGRMPS_UpdateScenarios(const QJMGRMPS_Service_t* services, uint32_t count, QUENTA_ServiceId id,
                                        Boolean add);
// The record's scenario value now (0 while there is no record).
QJ_API uint64_t QJMGRMPS_Scenarios(void);

QJ_API void QJMGRMPS_MdHandlingStopStream(const void* mediaService);
QJ_API void QJMGRMPS_MdHandlingStartStream(const void* mediaService);
QJ_API void QJMGRMPS_MdHandlingHaltOrResumeStream(uint32_t action);
QJ_API Boolean QJMGRMPS_MDHandling_CheckAudioState(const bdAddr* device);
QJ_API Boolean QJMGRMPS_mdhandling_checkAudioStateId(QUENTA_ServiceId id);

QJ_EXTERN_C_END
