#pragma once

// The diagnostic gateway's endpoint of the HiCar service.

#include "dravo/src/JORNservice/HC_service.h"

#include <cstdint>
#include <mutex>
#include <string>

// The vehicle as its coding describes it; texts are empty and numbers 0 until the coding came.
struct stCarVehicleInfo {
    std::string brand;
    std::string vehicleClass;
    std::string bodyStyle;
    std::string styleAddition;
    std::uint8_t generation = 0;
    std::uint8_t driverPosition = 0;
    std::uint8_t region = 0;
};

// The diagnostic gateway's endpoint (IPC id 59): it decodes the coding and adaptation records
// that matter to HiCar (vehicle information, HiCar function configuration, speed-selection
// limitation, country of navigation) and keeps them for the other endpoints; it sends nothing.
// Its values are written on the receive thread and read by other threads, so they are guarded.
class CIPCdiag : public CIPCService {
public:
    // Whether HiCar may run, as the coding says.
    enum HiCarFunction : std::int32_t { HICAR_OFF = 0, HICAR_USB_ONLY = 1, HICAR_WIRELESS_ONLY = 2, HICAR_BOTH = 3 };

    static CIPCdiag* GetInstance();
    // Bytes 3 and 4 hold the record's data identifier, high byte first; the record follows.
    void receive_message(char* data, unsigned int length) override;

    stCarVehicleInfo getCarVehicleInfo() const;
    std::int32_t getHiCarFunctionConfig() const;
    // True once the gateway has reported the function configuration.
    bool hasHiCarFunctionConfig() const;
    std::uint8_t getSpeedSelectionLimitation() const;
    std::uint8_t getCountryOfNavigation() const;

private:
    CIPCdiag() = default;

    void parse_codingData(const unsigned char* record);
    void parse_hicarFunction_config(const unsigned char* record);
    void parse_adaptationData_nhtsa(const unsigned char* record);
    void parse_country_navigation(const unsigned char* record);
    void parse_adaptationData_funcCofig(const unsigned char* record);
    void parse_dataSetData(const unsigned char* record);

    static CIPCdiag* s_diagInstance;

    // Guards the values below: written on the receive thread, read by the other endpoints' threads;
    // a leaf.
    mutable std::mutex mMutex;
    stCarVehicleInfo mVehicle;
    std::uint8_t mCountryOfNavigation = 0;
    std::uint8_t mSpeedSelectionLimitation = 0;
    std::int32_t mHiCarFunctionConfig = HICAR_OFF;
    bool mHasFunctionConfig = false;
};
