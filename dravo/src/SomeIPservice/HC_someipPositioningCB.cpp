// The sink of the vehicle's SOME/IP data, written into the sensor service.
#include "dravo/src/SomeIPservice/HC_someipPositioningCB.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_sensor.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// printf into a text of whatever length the values need ("%f" of a large double is long).
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void logPosition(const _stDRData& d)
{
    HC_LOG(plumex::kTraceInfo,
           "[DR] position - latitude:%1f/%1f longitude:%1f/%1f altitudeWGS84:%f/%f altitudeMeanSeaLevel:%f/%f "
           "headingYawAngle:%f/%f \n",
           d.latitude, d.latitude, d.longitude, d.longitude, d.altitudeWGS84, d.altitudeWGS84, d.altitudeMeanSeaLevel,
           d.altitudeMeanSeaLevel, d.headingYawAngle, d.headingYawAngle);
    HC_LOG(plumex::kTraceInfo, "[DR] movement - 2d:%f speed3D:%f\n", d.speed2D, d.speed3D);
    HC_LOG(plumex::kTraceInfo,
           "[DR] accuracy - Horizontal:%f Vertical:%f speed2d:%f, speed3d:%f, accuracyHeadingYawAngle:%f\n",
           d.accuracyHorizontal, d.accuracyVertical, d.accuracySpeed2D, d.accuracySpeed3D, d.accuracyHeadingYawAngle);
}

CHCSensorService* sensors()
{
    return CHCSensorService::GetInstance();
}

} // namespace

CSomeipPositioningCB* CSomeipPositioningCB::s_instance = nullptr;

CSomeipPositioningCB* CSomeipPositioningCB::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] {
        HC_LOG(plumex::kTraceInfo, "[someip] CSomeipPositioningCB\n");
        s_instance = new CSomeipPositioningCB();
    });
    return s_instance;
}

std::string CSomeipPositioningCB::utcTimeText(int seconds)
{
    return formatted("%02d%02d%02d.000", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

bool CSomeipPositioningCB::callbackSpeed(double kmh)
{
    HC_LOG(plumex::kTraceInfo, "[Speed] %lf km/h \n", kmh);
    sensors()->setSpeed(static_cast<float>(kmh));
    return true;
}

bool CSomeipPositioningCB::callbackvelocities(double velocityX, double velocityY)
{
    HC_LOG(plumex::kTraceInfo, "[Velocities] velocityX:%lf velocityY:%lf \n", velocityX, velocityY);
    return true;
}

bool CSomeipPositioningCB::callbackAngularRates(const double& yawRate)
{
    HC_LOG(plumex::kTraceInfo, "[AngularRates] yawrate:%lf \n", yawRate);
    sensors()->setGyrosensorData(yawRate);
    return true;
}

bool CSomeipPositioningCB::callbackAccelerations(float accelerationX, float accelerationY)
{
    HC_LOG(plumex::kTraceInfo, "[Accelerations] accelX:%lf accelY:%lf \n", static_cast<double>(accelerationX),
           static_cast<double>(accelerationY));
    sensors()->setAccelometerXY(accelerationX, accelerationY);
    return true;
}

bool CSomeipPositioningCB::callbackAccelerationsX(const float& accelerationX)
{
    HC_LOG(plumex::kTraceInfo, "[Accelerations] -  accelX:%lf \n", static_cast<double>(accelerationX));
    sensors()->setAccelometerX(accelerationX);
    return true;
}

bool CSomeipPositioningCB::callbackAccelerationsY(const float& accelerationY)
{
    HC_LOG(plumex::kTraceInfo, "[Accelerations] -  accelY:%lf \n", static_cast<double>(accelerationY));
    sensors()->setAccelometerY(accelerationY);
    return true;
}

bool CSomeipPositioningCB::callbackPose2DEvent(float positionX, float positionY, float yawAngle)
{
    HC_LOG(plumex::kTraceInfo, "[Pose2DEvent] posX:%lf poxY:%lf yawAngle:%lf\n", static_cast<double>(positionX),
           static_cast<double>(positionY), static_cast<double>(yawAngle));
    return true;
}

bool CSomeipPositioningCB::callbackGnss(const _stDRData& data)
{
    logPosition(data);
    const std::string time = utcTimeText(data.time);
    sensors()->updateGNSSData([&](HiCar_Location_GPGGA& gga) {
        gga.fields[0] = time;
        gga.fields[1] = formatted("%f", data.latitude);
        gga.fields[3] = formatted("%f", data.longitude);
        gga.fields[8] = formatted("%f", static_cast<double>(data.altitudeWGS84));
        gga.fields[9] = "M";
    });
    return true;
}

bool CSomeipPositioningCB::callbackGnssDR(const _stDRData& data)
{
    logPosition(data);
    return true;
}

bool CSomeipPositioningCB::callbackDRPositioning(const _stDRData& data)
{
    logPosition(data);
    const std::string time = utcTimeText(data.time);
    sensors()->updateGNSS_DRData([&](HiCar_Location_GPRMC& rmc) {
        rmc.fields[0] = time;
        rmc.fields[1] = "A";
        rmc.fields[2] = formatted("%f", data.latitude);
        rmc.fields[4] = formatted("%f", data.longitude);
        rmc.fields[6] = formatted("%f", static_cast<double>(data.speed3D));
        rmc.fields[9] = formatted("%f", static_cast<double>(data.headingYawAngle));
    });
    return true;
}

bool CSomeipPositioningCB::callbackGnssPositioningQuality(const _stGnssQuality& q)
{
    HC_LOG(plumex::kTraceInfo, "[SalInfo-quality] statusFixType:%d (0:init|1:no|2:2D|3:3D|4:Time)\n", q.statusFixType);
    HC_LOG(plumex::kTraceInfo, "[SalInfo-quality] satInView:%d \n", q.satInView);
    HC_LOG(plumex::kTraceInfo, "[SalInfo-quality] satInUse:%d \n", q.satInUse);
    HC_LOG(plumex::kTraceInfo, "[SalInfo-quality] updateRateGNSS:%d \n", q.updateRateGNSS);
    HC_LOG(plumex::kTraceInfo, "[SalInfo-quality] gDOP:%f, hDOP:%f, pDOP:%f, vDOP:%f\n", static_cast<double>(q.gDOP),
           static_cast<double>(q.hDOP), static_cast<double>(q.pDOP), static_cast<double>(q.vDOP));
    sensors()->updateGNSSData([&](HiCar_Location_GPGGA& gga) {
        gga.fields[5] = q.statusFixType > 1 ? "1" : "0";
        gga.fields[6] = formatted("%d", q.satInUse);
        gga.fields[7] = formatted("%f", static_cast<double>(q.pDOP));
        gga.fields[12] = formatted("%d", q.updateRateGNSS);
    });
    return true;
}

bool CSomeipPositioningCB::callbackGnssSalInfo(const std::vector<_stSatelliteInfo>&)
{
    return true;
}

bool CSomeipPositioningCB::callbackGearValue(int gear)
{
    HC_LOG(plumex::kTraceInfo, "[Gear] gear:%d(0:no|1:P|2:R|3:N|4:D|5:S|6~13 other) \n", gear);
    const eAUTOGEAR stored = sensors()->getGearStatus();
    if (stored == gear) {
        HC_LOG(plumex::kTraceInfo, "[sensor] previous gear:%d, new gear:%d \n", stored, stored);
        return false;
    }
    sensors()->setGear(static_cast<eAUTOGEAR>(gear));
    return true;
}
