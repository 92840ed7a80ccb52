// Turns the car's position and motion into sentences for the GPS handler plug-in.

#include "morvin/impl/GPSImpl.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/southadaptor/gpshandler/GpsHandler.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace morvin {

namespace {

// Turns car records into text sentences for the GPS plug-in. Most are built by joinFields, the
// motion ones by sendMotion; finishSentence then trims them and adds the checksum, and deliver
// copies the result into a slot of a fresh record and passes it on with that slot's flag. When the
// program loads, the plug-in is also given the engine's clock.
constexpr std::size_t kChecksumRoom = 2;

std::string joinFields(const char* head, const std::string* fields, std::size_t count)
{
    std::string sentence = head;
    for (std::size_t i = 0; i < count; ++i) {
        // The comma is written for an empty field too, so later fields keep their position:
        // "$GPVAI" with "a", "" and "b" gives "$GPVAI,a,,b*".
        sentence += ',';
        sentence += fields[i];
    }
    return sentence + "*";
}

void deliver(int slot, unsigned flag, const std::string& sentence)
{
    gpsDataForHiCar_t data{};
    // strncpy writes no terminator when the text fills the count, so the last byte is left out of
    // the copy and stays as the braces above set it.
    std::strncpy(data.slots[slot], sentence.c_str(), gpsDataForHiCar_t::kSlotSize - 1);
    gpsDataChanged(data, flag);
}

// The location plug-in's deliveries run on the engine's clock, taken when the SDK obtains the
// handler, so that a test's clock steps them.
[[maybe_unused]] const bool gDeliveryOnEngineClock = [] {
    // Both functions look the clock up when they are called, not here, so a clock set after
    // loading is still the one used.
    gollan::setDeliveryClock({[](std::function<unsigned()> round) { CEngineClock::get()->startLoop(std::move(round)); },
                              [] { return CEngineClock::get()->monotonicMillis(); }});
    return true;
}();

} // namespace

HiCarGPSImpl& HiCarGPSImpl::getInstance()
{
    static HiCarGPSImpl* instance = new HiCarGPSImpl;  // the API's threads use it to process end
    return *instance;
}

std::string HiCarGPSImpl::calculateDataChecksum(const std::string& sentence)
{
    if (sentence.size() < 3) {
        return sentence + "00";
    }
    unsigned char sum = 0;
    // Leaves out the first character and the closing "*": for "$A*" only "A" is summed, giving
    // "$A*41".
    for (std::size_t i = 1; i + 1 < sentence.size(); ++i) {
        sum ^= static_cast<unsigned char>(sentence[i]);
    }
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return sentence + digits;
}

std::string HiCarGPSImpl::finishSentence(std::string sentence, std::size_t capacity)
{
    // For a capacity of 128 this is 125: a longer sentence is cut to 124 characters plus "*", and
    // two digits and the terminator fill the buffer exactly. The capacity must be at least 4, or
    // the lengths wrap below zero.
    const std::size_t longest = capacity - 1 - kChecksumRoom;
    if (sentence.size() > longest) {
        sentence.resize(longest - 1);
        sentence += '*';
    }
    return calculateDataChecksum(sentence);
}

void HiCarGPSImpl::Init()
{
    const HiCar_SystemConfigInfo config = HicarSystemConfig::mInstance.getSystemConfig();
    const std::string fields[] = {config.modelId, config.carId, config.brand, config.deviceInfo[0]};
    deliver(3, kGpsSlotHeadUnit, finishSentence(joinFields("$RMTINFO", fields, 4), kShortSentence));
}

void HiCarGPSImpl::setLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc)
{
    mGga = gga;
    mRmc = rmc;
    // Each sentence is finished on its own and has its own checksum; the two, at most 127
    // characters each, share slot 0 with nothing between them.
    const std::string location = finishSentence(joinFields("$GPGGA", gga.fields, 14), kShortSentence) +
                                 finishSentence(joinFields("$GPRMC", rmc.fields, 12), kShortSentence);
    deliver(0, kGpsSlotLocation, location);
}

void HiCarGPSImpl::setDrivingData(const HiCar_DrivingData& data)
{
    HiCar_DrivingData sent = data;
    // Emptied rather than removed, so that the fields after it keep their place in the sentence.
    sent.fields[HiCar_DrivingData::kGear].clear();  // the gear is not passed on
    deliver(1, kGpsSlotDriving, finishSentence(joinFields("$GPVAI", sent.fields, 9), kLongSentence));
}

void HiCarGPSImpl::sendMotion(int sensor, const HiCar_AccelerationData& data)
{
    std::vector<char> values(kLongSentence);
    std::snprintf(values.data(), values.size(), ",%f,%f,%f*", static_cast<double>(data.x),
                  static_cast<double>(data.y), static_cast<double>(data.z));
    const std::string sentence = "$GPACC,1,40," + std::to_string(sensor) + "," + data.utcTime + "," + data.utcDate +
                                 values.data();
    deliver(2, kGpsSlotSensor, finishSentence(sentence, kLongSentence));
}

void HiCarGPSImpl::setAccData(const HiCar_AccelerationData& data)
{
    mAcc = data;
    sendMotion(0, data);
}

void HiCarGPSImpl::setGyrData(const HiCar_GyroscopeData& data)
{
    mGyr = data;
    // The number after "40" tells the two sensors apart: 0 for acceleration, 1 for the gyroscope.
    // Both travel in slot 2.
    sendMotion(1, data);
}

void HiCarGPSImpl::setDrivingMode(bool driving)
{
    setCurrentDrivingMode(driving);
}

} // namespace morvin
