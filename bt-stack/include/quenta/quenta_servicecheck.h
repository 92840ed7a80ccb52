#pragma once

// The remote service check: which profile services a remote device offers, found over SDP. The
// check reports each record it queried as QUENTA_EVENT_SERVICE_FOUND and its end as
// QUENTA_EVENT_SERVICE_CHECK_COMPLETE, both with function id QUENTA_FID_SERVICE_CHECK. The
// blocks behind their pointers belong to the application until QUENTA_DataRelease.

#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>

QJ_EXTERN_C_BEGIN

#define QUENTA_FID_SERVICE_CHECK 9u
#define QUENTA_EVENT_SERVICE_FOUND 21u
#define QUENTA_EVENT_SERVICE_CHECK_COMPLETE 22u

// The profile of a Device ID record (PnP Information).
#define QUENTA_PROFILE_DEVICE_ID 0x1200u

// Search patterns: each one or more SDP UUID data elements, ended by a 0 byte or the end of the
// list; `length` bytes at `pPattern`.
typedef struct {
    uint8_t length;
    const uint8_t* pPattern;
} QUENTA_ServiceSearchPattern_t;

// Patterns that found records: `length` bytes of patterns, each with its 0 byte, at `pData`;
// `pCursor` starts there too, for the application's walk. The bytes follow the block.
typedef struct {
    uint8_t length;
    uint8_t* pData;
    uint8_t* pCursor;
} QUENTA_ServicePatterns_t;

// A record whose profile is no service type: its first class UUID as an SDP element (header
// byte 0x19, 0x1A or 0x1C, then the UUID bytes as received), 0-terminated.
typedef struct {
    uint8_t uuid[18];
} QUENTA_ServiceExtInfo_t;

// A Device ID record; the texts are 0-terminated and follow the block.
typedef struct {
    uint16_t specificationId;
    uint16_t vendorId;
    uint16_t vendorIdSource;
    uint16_t productId;
    uint16_t version;
    char* serviceDescription;
    char* documentationUrl;
    char* clientExecutableUrl;
} QUENTA_DeviceIdInfo_t;

// QUENTA_EVENT_SERVICE_FOUND (88 bytes).
typedef struct {
    bdAddr device;
    uint32_t service;  // QUENTA_SERVICE_ bit, QUENTA_SERVICE_UNKNOWN, 0 for the Device ID record
    uint32_t profile;  // the record's profile UUID; QUENTA_PROFILE_DEVICE_ID for the Device ID record
    char serviceName[41];
    uint16_t protocolValue; // L2CAP PSM, else RFCOMM server channel, else 0
    uint8_t profileVersion[2]; // major, minor
    QUENTA_ServicePatterns_t* pattern;   // user pattern search: the pattern that found the record
    QUENTA_ServiceExtInfo_t* extInfo;    // profile without a service type
    QUENTA_DeviceIdInfo_t* deviceIdInfo; // the Device ID record
} QUENTA_ServiceFound_t;

// QUENTA_EVENT_SERVICE_CHECK_COMPLETE (32 bytes).
typedef struct {
    bdAddr device;
    uint32_t status;
    uint32_t services; // service bits of every record the general search saw
    uint8_t records;
    QUENTA_ServicePatterns_t* patterns; // the patterns that found records
} QUENTA_ServiceCheckComplete_t;

// Checks the services of `pRemoteDevice`: `remoteServiceInterest` the service bits of interest
// (0xFFFFFFFF every record), `pServiceSearchPattern` the application's own patterns (NULL or
// length 0: the general search), `extensive` each record queried for its details, `final` the link
// released at the end (FALSE keeps it for a next check).
QJ_API QJSTATUS_t QUENTA_ServiceCheck(const bdAddr* pRemoteDevice, uint32_t remoteServiceInterest,
                                      const QUENTA_ServiceSearchPattern_t* pServiceSearchPattern, Boolean extensive,
                                      Boolean final);

QJ_EXTERN_C_END
