// The diagnostic gateway's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_diag.h"

#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"
#include "dravo/src/JORNservice/HC_hmi.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t kRecordOffset = 5;

// The data identifiers the endpoint decodes, with the record bytes each reads.
enum DiagId : unsigned {
    kCoding = 0x0600,
    kHiCarFunction = 0x0582,
    kSpeedSelection = 0x052A,
    kCountryOfNavigation = 0x0558,
    kBluetoothFunction = 0x0555,
    kDataSet = 0x720D,
};

std::size_t recordSize(unsigned id)
{
    switch (id) {
    case kCoding:
        return 4;
    case kHiCarFunction:
    case kSpeedSelection:
    case kCountryOfNavigation:
        return 1;
    case kBluetoothFunction:
        return 5;
    case kDataSet:
        return 24;
    default:
        return 0;
    }
}

const char* const kVehicleClasses[] = {"A000", "A00", "A0", "A", "B", "C", "D", "E-", "Sonstige", "Sonstige"};
const char* const kBodyStyles[] = {"Kurzheck", "Stufenheck", "Kombi", "Fließheck", "Coupe",
                                   "Cabrio/Roadster", "SUV", "PickUp", "MPV", "Sonstige"};

// A table's text for a coding nibble; a nibble past the table's end names nothing.
template <std::size_t N>
std::string entry(const char* const (&table)[N], unsigned index)
{
    return index < N ? table[index] : std::string();
}

} // namespace

CIPCdiag* CIPCdiag::s_diagInstance = nullptr;

CIPCdiag* CIPCdiag::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_diagInstance = new CIPCdiag(); });
    return s_diagInstance;
}

void CIPCdiag::receive_message(char* data, unsigned int length)
{
    if (data == nullptr) {
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    unsigned char head[11] = {};
    std::copy_n(bytes, std::min<std::size_t>(length, sizeof(head)), head);
    HC_LOG(plumex::kTraceInfo, "[DIAG][len: %d]%x|%x|%x|%x|%x|%x|%x|%x|%x|%x|%x \n", length, head[0], head[1], head[2],
           head[3], head[4], head[5], head[6], head[7], head[8], head[9], head[10]);
    if (length < kRecordOffset) {
        HC_LOG(plumex::kTraceWarning, "[DIAG] message of %u bytes holds no data identifier; dropped\n", length);
        return;
    }
    const unsigned id = static_cast<unsigned>(bytes[3]) << 8 | bytes[4];
    HC_LOG(plumex::kTraceInfo, "[DIAG] diag_id:%lx [%02x%02x]\n", static_cast<unsigned long>(id), bytes[3], bytes[4]);
    const std::size_t needed = recordSize(id);
    if (needed == 0) {
        return;
    }
    if (length < kRecordOffset + needed) {
        HC_LOG(plumex::kTraceWarning, "[DIAG] record %04x of %u bytes is shorter than its %zu bytes; dropped\n", id,
               length, kRecordOffset + needed);
        return;
    }
    const unsigned char* record = bytes + kRecordOffset;
    switch (id) {
    case kCoding:
        parse_codingData(record);
        break;
    case kHiCarFunction:
        parse_hicarFunction_config(record);
        CIPChmi::GetInstance()->functionConfigArrived();
        break;
    case kSpeedSelection:
        parse_adaptationData_nhtsa(record);
        break;
    case kCountryOfNavigation:
        parse_country_navigation(record);
        break;
    case kBluetoothFunction:
        parse_adaptationData_funcCofig(record);
        break;
    case kDataSet:
        parse_dataSetData(record);
        break;
    default:
        break;
    }
}

void CIPCdiag::parse_codingData(const unsigned char* record)
{
    const auto& brands = dravo::brandTable();
    stCarVehicleInfo vehicle;
    const unsigned brand = record[0] >> 4;
    vehicle.brand = brand < brands.size() ? brands[brand] : std::string();
    vehicle.vehicleClass = entry(kVehicleClasses, record[0] & 0x0f);
    vehicle.bodyStyle = entry(kBodyStyles, record[1] & 0x0f);
    vehicle.generation = static_cast<std::uint8_t>(record[1] >> 4);
    vehicle.styleAddition = "Variante#" + std::to_string(record[2] >> 4);
    vehicle.region = static_cast<std::uint8_t>(record[2] & 0x0f);
    vehicle.driverPosition = static_cast<std::uint8_t>((record[3] >> 3) & 1);
    HC_LOG(plumex::kTraceInfo,
           "[DIAG]class:%s, brand:%s, style:%s, style_addition:%s, gen:%d, driver_position:%d, "
           "region:%d(0:EU|1:GLT|2:TZQ|B:ZQA)\n",
           vehicle.vehicleClass.c_str(), vehicle.brand.c_str(), vehicle.bodyStyle.c_str(),
           vehicle.styleAddition.c_str(), vehicle.generation, vehicle.driverPosition, vehicle.region);
    std::lock_guard<std::mutex> lock(mMutex);
    mVehicle = std::move(vehicle);
}

void CIPCdiag::parse_hicarFunction_config(const unsigned char* record)
{
    HC_LOG(plumex::kTraceInfo,
           "[DIAG] mHiCarFunctionConfig : %d (0:off, 1:usb_only, 2:wireless_only, 3:both) \n", record[0]);
    std::lock_guard<std::mutex> lock(mMutex);
    mHiCarFunctionConfig = record[0];
    mHasFunctionConfig = true;
}

void CIPCdiag::parse_adaptationData_nhtsa(const unsigned char* record)
{
    const auto limitation = static_cast<std::uint8_t>(record[0] >> 7);
    HC_LOG(plumex::kTraceInfo, "[DIAG] limitation:%d / speed_selection_limitation:%d  \n", limitation, limitation);
    std::lock_guard<std::mutex> lock(mMutex);
    mSpeedSelectionLimitation = limitation;
}

void CIPCdiag::parse_country_navigation(const unsigned char* record)
{
    if (record == nullptr) {
        HC_LOG(plumex::kTraceWarning, "data is null!!!\n");
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[DIAG] country of navigation:0x%02x (0x05:China, 0x11/0x12:regional markets)\n",
           record[0]);
    std::lock_guard<std::mutex> lock(mMutex);
    mCountryOfNavigation = record[0];
}

void CIPCdiag::parse_adaptationData_funcCofig(const unsigned char* record)
{
    HC_LOG(plumex::kTraceInfo, "[DIAG] bt_availl:%d, bt_visi:%d\n", (record[4] >> 3) & 3, (record[4] >> 5) & 3);
}

void CIPCdiag::parse_dataSetData(const unsigned char* record)
{
    HC_LOG(plumex::kTraceInfo, "[DIAG] threshold:%d threshold_hys:%d \n", record[22], record[23]);
}

stCarVehicleInfo CIPCdiag::getCarVehicleInfo() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVehicle;
}

std::int32_t CIPCdiag::getHiCarFunctionConfig() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHiCarFunctionConfig;
}

bool CIPCdiag::hasHiCarFunctionConfig() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHasFunctionConfig;
}

std::uint8_t CIPCdiag::getSpeedSelectionLimitation() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpeedSelectionLimitation;
}

std::uint8_t CIPCdiag::getCountryOfNavigation() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCountryOfNavigation;
}
