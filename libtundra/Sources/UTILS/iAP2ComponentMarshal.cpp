// Writers of the identification components of iAP2 messages.

#include "libtundra/Sources/UTILS/iAP2ComponentMarshal.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

namespace {

void putEssentialText(CmdSaveEssentialUtf8Param& text, MarshalIo* mio)
{
    SimpleMashalingByType(&text, mio, kParamTypeEssentialUtf8);
}

// The common head of every component: identifier, then name.
template <typename Component>
void putHead(Component* component, MarshalIo* mio)
{
    iAp2MarshalPutUint16(mio, component->identifier);
    putEssentialText(component->name, mio);
}

// A counted u32 list: the count and one slot per element, or a single 0 when empty.
bool putCountedList(uint32_t count, const uint32_t* values, MarshalIo* mio, const char* debugLine,
                    const char* infoLine)
{
    if (count == 0 || values == nullptr) {
        iAp2MarshalPutUint32(mio, 0);
        return false;
    }
    iAp2MarshalPutUint32(mio, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (debugLine != nullptr) {
            IAP2_LOGD(debugLine, i, values[i]);
        }
        iAp2MarshalPutUint32(mio, values[i]);
        if (infoLine != nullptr) {
            IAP2_LOGI(infoLine, values[i]);
        }
    }
    return true;
}

struct ComponentKind {
    const char* name;
    bool optional;
    std::size_t listRecordSize;  // 0 for the optional kinds
    void (*write)(void* component, MarshalIo* mio);
};

template <typename Component, void (*Writer)(Component*, MarshalIo*)>
void writeAs(void* component, MarshalIo* mio)
{
    Writer(static_cast<Component*>(component), mio);
}

const ComponentKind kKinds[] = {
    {"UARTTransportComponent", true, 0, writeAs<UARTTransportComponent, MarshalingForUARTTransportComponent>},
    {"USBDeviceTransportComponent", true, 0,
     writeAs<USBDeviceTransportComponent, MarshalingForUSBDeviceTransportComponent>},
    {"USBHostTransportComponent", true, 0, writeAs<USBHostTransportComponent, MarshalingForUSBHostTransportComponent>},
    {"BluetoothTransportComponent", false, sizeof(BluetoothTransportComponent),
     writeAs<BluetoothTransportComponent, MarshalingForBluetoothTransportComponent>},
    {"iAP2HIDComponent", false, sizeof(iAP2HIDComponent), writeAs<iAP2HIDComponent, MarshalingForiAP2HIDComponent>},
    {"VehicleInformationComponent", true, 0,
     writeAs<VehicleInformationComponent, MarshalingForVehicleInformationComponent>},
    {"VehicleStatusComponent", true, 0, writeAs<VehicleStatusComponent, MarshalingForVehicleStatusComponent>},
    {"LocationInformationComponent", true, 0,
     writeAs<LocationInformationComponent, MarshalingForLocationInformationComponent>},
    {"USBHostHIDComponent", false, sizeof(USBHostHIDComponent),
     writeAs<USBHostHIDComponent, MarshalingForUSBHostHIDComponent>},
    {"WirelessCarPlayTransportComponent", false, sizeof(WirelessCarPlayTransportComponent),
     writeAs<WirelessCarPlayTransportComponent, MarshalingForWirelessCarPlayTransportComponent>},
    {"BluetoothHIDComponent", true, 0, writeAs<BluetoothHIDComponent, MarshalingForBluetoothHIDComponent>},
    {"RouteGuidanceDisplayComponent", false, sizeof(RouteGuidanceDisplayComponent),
     writeAs<RouteGuidanceDisplayComponent, MarshalingForRouteGuidanceDisplayComponent>},
};

const ComponentKind* kindOf(int type)
{
    if (type < 0 || type >= static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]))) {
        return nullptr;
    }
    return &kKinds[type];
}

} // namespace

extern "C" {

void SimpleMashalingByType(void* param, MarshalIo* mio, int type)
{
    if (mio == nullptr) {
        IAP2_LOG_FAILURE("SimpleMashalingByType", "piAp2Marshal is NULL");
        return;
    }
    if (param == nullptr) {
        IAP2_LOG_FAILURE("SimpleMashalingByType", "pData is NULL");
        return;
    }
    switch (type) {
    case kParamTypeBool:
    case kParamTypeUint8: {
        // The two one-byte records share their layout.
        auto* p = static_cast<CmdSaveUint8Param*>(param);
        iAp2MarshalPutUint8(mio, p->isPresent);
        if (p->isPresent == 1) {
            IAP2_LOGD(type == kParamTypeBool ? "boolParam [%d]" : "uint8Param [%d]", p->value);
            iAp2MarshalPutUint8(mio, p->value);
        }
        break;
    }
    case kParamTypeUint32: {
        auto* p = static_cast<CmdSaveUint32Param*>(param);
        iAp2MarshalPutUint8(mio, p->isPresent);
        if (p->isPresent == 1) {
            IAP2_LOGD("uint32Param [%u]", p->value);
            iAp2MarshalPutUint32(mio, p->value);
        }
        break;
    }
    case kParamTypeUint16: {
        auto* p = static_cast<CmdSaveUint16Param*>(param);
        iAp2MarshalPutUint8(mio, p->isPresent);
        if (p->isPresent == 1) {
            IAP2_LOGD("uint16Param [%d]", p->value);
            iAp2MarshalPutUint16(mio, p->value);
        }
        break;
    }
    case kParamTypeBytes: {
        auto* p = static_cast<CmdSaveParam*>(param);
        iAp2MarshalPutUint8(mio, p->isPresent);
        if (p->isPresent == 1) {
            iAp2MarshalPutBytes(mio, p->value, p->size);
        }
        break;
    }
    case kParamTypeUtf8: {
        auto* p = static_cast<CmdSaveUtf8Param*>(param);
        iAp2MarshalPutUint8(mio, p->isPresent);
        if (p->isPresent == 1) {
            IAP2_LOGD("Utf8Param [%s]", p->value != nullptr ? p->value : "");
            iAp2MarshalPutBytes(mio, p->value, p->size);
        }
        break;
    }
    case kParamTypeEssentialUtf8: {
        auto* p = static_cast<CmdSaveEssentialUtf8Param*>(param);
        if (p->size == 0 || p->value == nullptr) {
            p->size = 0;
            iAp2MarshalPutUint32(mio, 0);
        } else {
            IAP2_LOGD("EssentialUTF8Param value [%s]", p->value);
            iAp2MarshalPutBytes(mio, p->value, p->size);
        }
        break;
    }
    default:
        IAP2_LOGW("not defined type !!");
        break;
    }
}

void MarshalingForUARTTransportComponent(UARTTransportComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint8(mio, component->supportsiAP2Connection);
}

void MarshalingForUSBDeviceTransportComponent(USBDeviceTransportComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint8(mio, component->supportsiAP2Connection);
    putCountedList(component->audioSampleRateCount, component->audioSampleRates, mio,
                   "USBDeviceModeAudioSampleRate[%u], value = %d", nullptr);
}

void MarshalingForUSBHostTransportComponent(USBHostTransportComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    for (uint8_t flag : component->hostFlags) {
        iAp2MarshalPutUint8(mio, flag);
    }
}

void MarshalingForBluetoothTransportComponent(BluetoothTransportComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint8(mio, component->supportsiAP2Connection);
    iAp2MarshalPutBytes(mio, component->macAddress, sizeof(component->macAddress));
}

void MarshalingForiAP2HIDComponent(iAP2HIDComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint32(mio, component->function);
}

void MarshalingForVehicleInformationComponent(VehicleInformationComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    if (!putCountedList(component->engineTypeCount, component->engineTypes, mio, nullptr, "EngineType value [%d]")) {
        component->engineTypeCount = 0;
    }
    putEssentialText(component->displayName, mio);
    SimpleMashalingByType(&component->make, mio, kParamTypeUtf8);
    SimpleMashalingByType(&component->model, mio, kParamTypeUtf8);
    if (!putCountedList(component->chargingConnectorCount, component->chargingConnectors, mio, nullptr,
                        "ChargingConnector value [%d]")) {
        component->chargingConnectorCount = 0;
    }
    for (CmdSaveUint32Param& value : component->values) {
        SimpleMashalingByType(&value, mio, kParamTypeUint32);
    }
}

void MarshalingForVehicleStatusComponent(VehicleStatusComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    for (uint8_t flag : component->statusFlags) {
        iAp2MarshalPutUint8(mio, flag);
    }
}

void MarshalingForLocationInformationComponent(LocationInformationComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    for (uint8_t flag : component->sentenceFlags) {
        iAp2MarshalPutUint8(mio, flag);
    }
}

void MarshalingForUSBHostHIDComponent(USBHostHIDComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint32(mio, component->function);
    iAp2MarshalPutUint16(mio, component->transportComponentIdentifier);
    iAp2MarshalPutUint16(mio, component->transportInterfaceNumber);
}

void MarshalingForWirelessCarPlayTransportComponent(WirelessCarPlayTransportComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
}

void MarshalingForBluetoothHIDComponent(BluetoothHIDComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    iAp2MarshalPutUint32(mio, component->function);
}

void MarshalingForRouteGuidanceDisplayComponent(RouteGuidanceDisplayComponent* component, MarshalIo* mio)
{
    putHead(component, mio);
    for (CmdSaveUint16Param& limit : component->limits) {
        SimpleMashalingByType(&limit, mio, kParamTypeUint16);
    }
}

void MarshalingByComponentType(void* component, MarshalIo* mio, int type)
{
    if (mio == nullptr) {
        IAP2_LOGE("%s Error : %s", "MarshalingByComponentType", "iAp2Marshal is NULL");
        return;
    }
    if (component == nullptr) {
        IAP2_LOGE("%s Error : %s", "MarshalingByComponentType", "inData is NULL");
        return;
    }
    const ComponentKind* kind = kindOf(type);
    if (kind == nullptr) {
        IAP2_LOGW("not defined type !!");
        return;
    }
    if (kind->optional) {
        // Every optional component starts with its presence byte.
        const uint8_t isPresent = *static_cast<const uint8_t*>(component);
        iAp2MarshalPutUint8(mio, isPresent);
        if (isPresent != 1) {
            return;
        }
    }
    IAP2_LOGD("Marshaling %s", kind->name);
    kind->write(component, mio);
}

void MarshalingByComponentListType(ComponentList* list, MarshalIo* mio, int type)
{
    if (mio == nullptr) {
        IAP2_LOGE("%s Error : %s", "MarshalingByComponentListType", "iAp2Marshal is NULL");
        return;
    }
    if (list == nullptr) {
        IAP2_LOGE("%s Error : %s", "MarshalingByComponentListType", "inData is NULL");
        return;
    }
    const ComponentKind* kind = kindOf(type);
    if (kind == nullptr || kind->optional) {
        IAP2_LOGW("not defined type !!");
        return;
    }
    iAp2MarshalPutUint32(mio, list->count);
    auto* element = static_cast<uint8_t*>(list->elements);
    for (uint32_t i = 0; i < list->count && element != nullptr; ++i, element += kind->listRecordSize) {
        MarshalingByComponentType(element, mio, type);
    }
}

} // extern "C"
