#pragma once

// The phonebook functions of a phonebook service instance (service type QUENTA_SERVICE_PIM):
// each is handed to the phonebook module, whose records and results come as events.
// Another service type is refused with QJSTATUS_ERROR.

#include <quenta/qjpimgr.h>
#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

QJ_API QJSTATUS_t QUENTA_PimRefresh(QUENTA_ServiceId id, const QJPIM_RefreshParams* refreshParams);
QJ_API QJSTATUS_t QUENTA_PimRefreshAbort(QUENTA_ServiceId id);
// Forgets the last successful method and the sync marks of one phone, or of every phone when
// `pRemoteDevice` is none; `id` only has to be a phonebook service's.
QJ_API QJSTATUS_t QUENTA_PimReset(QUENTA_ServiceId id, const bdAddr* pRemoteDevice, Boolean methods,
                                  Boolean pbSyncReset);
QJ_API QJSTATUS_t QUENTA_PimGetList(QUENTA_ServiceId id, uint32_t storage, uint16_t listStartOffset,
                                    uint16_t maxListCount, uint16_t* pPhonebookSize);
QJ_API QJSTATUS_t QUENTA_PimGetListEx(QUENTA_ServiceId id, const QJPIM_GetListParams* request);
// The entry's 16-byte handle as its low and high words.
QJ_API QJSTATUS_t QUENTA_PimGet(QUENTA_ServiceId id, uint32_t storage, uint64_t handleLow, uint64_t handleHigh);
QJ_API QJSTATUS_t QUENTA_PimGetEx(QUENTA_ServiceId id, const QJPIM_GetParams* request);

QJ_EXTERN_C_END
