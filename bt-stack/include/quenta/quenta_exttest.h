#pragma once

// The controller test functions: certification and production tests (test mode for one device,
// device under test, loopback, the maker's test commands, sniff, flow specification, event
// filter, channel classification). Results come as QUENTA_EVENT_FUNCTION_COMPLETE and
// QUENTA_EVENT_EXT_TEST_RESULT with function id QUENTA_FID_EXT_TEST.

#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>

QJ_EXTERN_C_BEGIN

#define QUENTA_FID_EXT_TEST 230u
#define QUENTA_EVENT_EXT_TEST_RESULT 38u

// Kinds of test data.
#define QUENTA_EXT_TEST_VENDOR_EVENT 1u

// QUENTA_EVENT_EXT_TEST_RESULT (40 bytes): a vendor-specific event of the controller; its data
// length is 0 when the event did not have the expected length.
typedef struct {
    uint32_t kind;
    uint8_t vendorEventType;
    uint8_t dataLength;
    uint8_t data[32];
    uint8_t pad[2];
} QUENTA_ExtTestResult_t;

// Test function `function` for the device `pBdAddr` where it needs one, with `length` bytes of
// `pParams`.
QJ_API QJSTATUS_t QUENTA_ExtTest(uint32_t function, const bdAddr* pBdAddr, uint16_t length, const uint8_t* pParams);

// The module behind it: the same function, device and parameters.
QJ_API QJSTATUS_t QJEXTTEST_DoFunc(uint32_t function, const bdAddr* pBdAddr, uint16_t length,
                                   const uint8_t* pParams);
// A vendor-specific event of the controller (its parameter bytes, the event type first).
QJ_API void QJEXTTEST_InformVendorSpecificEvent(uint8_t length, const uint8_t* data);
// The connection manager's event `cmgrEvent` of the link to `pBdAddr`: a link that came up (6)
// while the test mode is on admits the test device (any device when the mode was switched on for
// the all-zero address) to the audio link of the tests.
QJ_API void QJEXTTEST_InformFunc(const bdAddr* pBdAddr, uint8_t cmgrEvent);
// Whether an idle link to `pBdAddr` stays up for the tests: every link once the controller is in
// device-under-test mode, else the test device's while the test mode is on.
QJ_API Boolean QJEXTTEST_KeepConnectionFunc(const bdAddr* pBdAddr);

QJ_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(QUENTA_ExtTestResult_t) == 40, "test result layout");
#endif
