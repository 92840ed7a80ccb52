#pragma once

// Writers of the accessory's identification components into a message body (iAP2Marshal.h),
// from plain records in which every optional value carries its own presence byte (present only
// when it is exactly 1). The layouts are shared with programs outside the library: every offset
// is pinned below.

#include "libtundra/Sources/UTILS/iAP2Marshal.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct { uint8_t isPresent; uint8_t value; } CmdSaveBoolParam;
typedef struct { uint8_t isPresent; uint8_t value; } CmdSaveUint8Param;
typedef struct { uint8_t isPresent; uint16_t value; } CmdSaveUint16Param;
typedef struct { uint8_t isPresent; uint32_t value; } CmdSaveUint32Param;
// value comes from iAP2_malloc.
typedef struct { uint8_t isPresent; uint32_t size; uint8_t* value; } CmdSaveParam;
// size counts the terminating zero.
typedef struct { uint8_t isPresent; uint32_t size; char* value; } CmdSaveUtf8Param;
// No presence byte: a size of 0 or no value means empty.
typedef struct { uint32_t size; char* value; } CmdSaveEssentialUtf8Param;

// Type codes of SimpleMashalingByType.
enum {
    kParamTypeBool = 1,
    kParamTypeUint32 = 7,
    kParamTypeUint16 = 8,
    kParamTypeUint8 = 9,
    kParamTypeBytes = 10,
    kParamTypeUtf8 = 11,
    kParamTypeEssentialUtf8 = 12,
};

// Type codes of the components; 3, 4, 8, 9 and 11 are list types (no presence byte).
enum {
    kComponentUARTTransport = 0,
    kComponentUSBDeviceTransport = 1,
    kComponentUSBHostTransport = 2,
    kComponentBluetoothTransport = 3,
    kComponentiAP2HID = 4,
    kComponentVehicleInformation = 5,
    kComponentVehicleStatus = 6,
    kComponentLocationInformation = 7,
    kComponentUSBHostHID = 8,
    kComponentWirelessCarPlayTransport = 9,
    kComponentBluetoothHID = 10,
    kComponentRouteGuidanceDisplay = 11,
};

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t supportsiAP2Connection;
} UARTTransportComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t supportsiAP2Connection;
    uint8_t reserved[7];  // the rate count sits on the next 8-byte boundary
    uint32_t audioSampleRateCount;
    uint32_t* audioSampleRates;
} USBDeviceTransportComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t hostFlags[3];
} USBHostTransportComponent;

typedef struct {
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t supportsiAP2Connection;
    uint8_t macAddress[6];
} BluetoothTransportComponent;

typedef struct {
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint32_t function;
} iAP2HIDComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint32_t engineTypeCount;
    uint32_t* engineTypes;
    CmdSaveEssentialUtf8Param displayName;
    CmdSaveUtf8Param make;
    CmdSaveUtf8Param model;
    uint32_t chargingConnectorCount;
    uint32_t* chargingConnectors;
    CmdSaveUint32Param values[7];
} VehicleInformationComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t statusFlags[13];
} VehicleStatusComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint8_t sentenceFlags[3];
} LocationInformationComponent;

typedef struct {
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint32_t function;
    uint16_t transportComponentIdentifier;
    uint16_t transportInterfaceNumber;
} USBHostHIDComponent;

typedef struct {
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
} WirelessCarPlayTransportComponent;

typedef struct {
    uint8_t isPresent;
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    uint32_t function;
} BluetoothHIDComponent;

typedef struct {
    uint16_t identifier;
    CmdSaveEssentialUtf8Param name;
    CmdSaveUint16Param limits[7];
} RouteGuidanceDisplayComponent;

// count records of one list type behind elements.
typedef struct {
    uint32_t count;
    void* elements;
} ComponentList;

void SimpleMashalingByType(void* param, MarshalIo* mio, int type);
void MarshalingForUARTTransportComponent(UARTTransportComponent* component, MarshalIo* mio);
void MarshalingForUSBDeviceTransportComponent(USBDeviceTransportComponent* component, MarshalIo* mio);
void MarshalingForUSBHostTransportComponent(USBHostTransportComponent* component, MarshalIo* mio);
void MarshalingForBluetoothTransportComponent(BluetoothTransportComponent* component, MarshalIo* mio);
void MarshalingForiAP2HIDComponent(iAP2HIDComponent* component, MarshalIo* mio);
void MarshalingForVehicleInformationComponent(VehicleInformationComponent* component, MarshalIo* mio);
void MarshalingForVehicleStatusComponent(VehicleStatusComponent* component, MarshalIo* mio);
void MarshalingForLocationInformationComponent(LocationInformationComponent* component, MarshalIo* mio);
void MarshalingForUSBHostHIDComponent(USBHostHIDComponent* component, MarshalIo* mio);
void MarshalingForWirelessCarPlayTransportComponent(WirelessCarPlayTransportComponent* component, MarshalIo* mio);
void MarshalingForBluetoothHIDComponent(BluetoothHIDComponent* component, MarshalIo* mio);
void MarshalingForRouteGuidanceDisplayComponent(RouteGuidanceDisplayComponent* component, MarshalIo* mio);
void MarshalingByComponentType(void* component, MarshalIo* mio, int type);
void MarshalingByComponentListType(ComponentList* list, MarshalIo* mio, int type);

#ifdef __cplusplus
}

static_assert(sizeof(CmdSaveUint16Param) == 4 && sizeof(CmdSaveUint32Param) == 8, "parameter records");
static_assert(sizeof(CmdSaveParam) == 16 && sizeof(CmdSaveUtf8Param) == 16, "parameter records");
static_assert(sizeof(CmdSaveEssentialUtf8Param) == 16, "parameter records");
static_assert(offsetof(UARTTransportComponent, name) == 8 && offsetof(UARTTransportComponent, supportsiAP2Connection) == 24, "");
static_assert(offsetof(USBDeviceTransportComponent, audioSampleRateCount) == 32 &&
                  offsetof(USBDeviceTransportComponent, audioSampleRates) == 40, "");
static_assert(offsetof(USBHostTransportComponent, hostFlags) == 24, "");
static_assert(offsetof(BluetoothTransportComponent, name) == 8 && offsetof(BluetoothTransportComponent, macAddress) == 25 &&
                  sizeof(BluetoothTransportComponent) == 32, "");
static_assert(offsetof(iAP2HIDComponent, function) == 24 && sizeof(iAP2HIDComponent) == 32, "");
static_assert(offsetof(VehicleInformationComponent, engineTypes) == 32 && offsetof(VehicleInformationComponent, displayName) == 40 &&
                  offsetof(VehicleInformationComponent, make) == 56 && offsetof(VehicleInformationComponent, model) == 72 &&
                  offsetof(VehicleInformationComponent, chargingConnectorCount) == 88 &&
                  offsetof(VehicleInformationComponent, chargingConnectors) == 96 &&
                  offsetof(VehicleInformationComponent, values) == 104, "");
static_assert(offsetof(VehicleStatusComponent, statusFlags) == 24, "");
static_assert(offsetof(LocationInformationComponent, sentenceFlags) == 24, "");
static_assert(offsetof(USBHostHIDComponent, transportComponentIdentifier) == 28 &&
                  offsetof(USBHostHIDComponent, transportInterfaceNumber) == 30 && sizeof(USBHostHIDComponent) == 32, "");
static_assert(sizeof(WirelessCarPlayTransportComponent) == 24, "");
static_assert(offsetof(BluetoothHIDComponent, function) == 24, "");
static_assert(offsetof(RouteGuidanceDisplayComponent, limits) == 24 && sizeof(RouteGuidanceDisplayComponent) == 56, "");
static_assert(offsetof(ComponentList, elements) == 8, "");
#endif
