// Feeds arbitrary bytes, as one UDP datagram from the vehicle network, to what the SOME/IP
// binding does with it: the header's test and decode, and for a notification the vehicle-data
// library's decoding of its event's payload into the sink's callbacks.
#include "platform/someip/vehicle/VehicleEvents.h"
#include "platform/someip/wire/Header.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Reads every value it is given, so that a decoded value the fuzzer's sanitizers would object to
// (an uninitialised field, a count past its entries) is touched.
class ReadingSink : public IVYNSomeipServiceCB {
public:
    bool callbackSpeed(double kmh) override { return take(kmh); }
    bool callbackvelocities(double velocityX, double velocityY) override { return take(velocityX + velocityY); }
    bool callbackAngularRates(const double& yawRate) override { return take(yawRate); }
    bool callbackAccelerations(float accelerationX, float accelerationY) override
    {
        return take(accelerationX + accelerationY);
    }
    bool callbackAccelerationsX(const float& accelerationX) override { return take(accelerationX); }
    bool callbackAccelerationsY(const float& accelerationY) override { return take(accelerationY); }
    bool callbackPose2DEvent(float positionX, float positionY, float yawAngle) override
    {
        return take(positionX + positionY + yawAngle);
    }
    bool callbackGnss(const _stDRData& data) override { return take(bytesOf(data)); }
    bool callbackGnssDR(const _stDRData& data) override { return take(bytesOf(data)); }
    bool callbackGnssPositioningQuality(const _stGnssQuality& quality) override { return take(bytesOf(quality)); }
    bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& satellites) override
    {
        double sum = 0;
        for (const _stSatelliteInfo& satellite : satellites) {
            sum += bytesOf(satellite);
        }
        return take(sum);
    }
    bool callbackDRPositioning(const _stDRData& data) override { return take(bytesOf(data)); }
    bool callbackGearValue(int gear) override { return take(gear); }

    double seen = 0;

private:
    bool take(double value)
    {
        seen += value == value ? 1 : 0;
        return true;
    }
    // Every byte of a record, so that one the decoding left unset is read.
    template <typename Record>
    static unsigned bytesOf(const Record& record)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
        unsigned sum = 0;
        for (std::size_t i = 0; i < sizeof record; ++i) {
            sum += bytes[i];
        }
        return sum;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const char* data = reinterpret_cast<const char*>(bytes);
    someip::wire::Message message;
    const bool whole = someip::wire::decode(data, size, message);
    someip::wire::Header header;
    if (someip::wire::decodeHeader(data, size, header) != whole) {
        __builtin_trap();  // the two readers of one datagram must agree on whether it is one
    }
    if (whole && header.type == someip::wire::MessageType::Notification) {
        ReadingSink sink;
        const std::string_view payload(data + someip::wire::kHeaderSize, size - someip::wire::kHeaderSize);
        if (payload != message.payload) {
            __builtin_trap();
        }
        (void)someip::vehicle::deliver(header.serviceId, header.methodId, payload, sink);
    }
    return 0;
}
