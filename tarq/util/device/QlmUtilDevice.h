#pragma once
// The daemon's one place that classifies connection technologies.

#include "common/DeviceEnums.h"
#include "common/Technology.h"
#include "tarq/runtime/log/DltTypes.h"

// The daemon's one place that classifies connection technologies (wired, wireless, CarPlay,
// wireless CarLife, ...), pairs a technology with its wired or wireless partner and tells
// which device attributes hold a kind of device name. Every answer is a fixed set: the class
// keeps no state, so any object gives the same answers on any thread.
class QlmUtilDevice {
public:
    QlmUtilDevice();
    virtual ~QlmUtilDevice();

    bool isTechnologyHfpOrA2DP(TECHNOLOGY_e _technology) const;
    bool isTechnologyCP(TECHNOLOGY_e _technology) const;
    // CarPlay and HiCar cannot run beside HFP on one device.
    bool isTechMutuallyExclusiveWithHFP(TECHNOLOGY_e _technology) const;
    // Wireless CarPlay and wireless Android Auto start over a Bluetooth link.
    bool isTechNeedBtOnPreCondition(TECHNOLOGY_e _technology) const;
    bool isTechnologyCLWL(TECHNOLOGY_e _technology) const;
    bool isTechnologyWired(TECHNOLOGY_e _technology) const;
    bool isTechnologyWireless(TECHNOLOGY_e _technology) const;

    // Writes the wired partner of a wireless technology or the wireless partner of a wired
    // one; TECH_MAX when the technology has no partner.
    void getPairWireTech(TECHNOLOGY_e _srcTech, TECHNOLOGY_e& _pairTech) const;
    // Writes the wireless CarLife technology of the phone platform behind a projection
    // technology and answers true; answers false and leaves the output alone otherwise.
    bool getPairWirelessCarLifeTech(TECHNOLOGY_e _srcTech, TECHNOLOGY_e& _pairTech) const;

    // True for the attributes that hold one of the kinds of device name.
    bool isAttributeDeviceName(ATTRIBUTE_e _attrId) const;

private:
    static DltContext QLM_UTIL_DEVICE;

    static void logTechnology(const char* _method, const char* _label, TECHNOLOGY_e _technology);
    static void logVerdict(const char* _method, bool _verdict, const char* _yes, const char* _no);
};
