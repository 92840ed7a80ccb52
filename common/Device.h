#pragma once

// Everything about the device record: the stored DEVICE layout, its
// enumerations, the Bluetooth, USB and Wi-Fi descriptions, the name tables
// and the text-slot rules.
#include "common/DeviceBt.h"
#include "common/DeviceEnums.h"
#include "common/DeviceNames.h"
#include "common/DeviceRecord.h"
#include "common/DeviceText.h"
#include "common/DeviceUsbInfo.h"
#include "common/DeviceWifi.h"
#include "common/Technology.h"
