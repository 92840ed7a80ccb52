// The diagnostic gateway's adapter: the manufacturer, model and part number from its records.

#include "selkra/src/jorn/CarLifeJORNFromDIAG.h"

#include "common/Settings.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include <vector>

namespace {
constexpr const char* kDiagLog = "selkra/src/jorn/CarLifeJORNFromDIAG";

#define DIAG_LOG(level, ...) CARLIFE_LOG(kDiagLog, level, __VA_ARGS__)

constexpr unsigned int kSerialNumberBytes = 20;
constexpr unsigned int kThresholdByte = 22;
constexpr unsigned int kThresholdHysteresisByte = 23;

// The vehicle maker's brands with their model prefixes, "manufacturer/prefix" by row; the
// maker's configuration replaces the placeholders through the setting.
constexpr const char* kDefaultBrandTable = "Zorv/ZV,Brand 1/BA,Brand 2/BB,Brand 3/BC,Brand 4/BD,Brand 5/BE,"
                                           "Brand 6/BF,Brand 7/BG,Brand 8/BH,Brand 9/BI,Brand 10/BJ,Brand 11/BK,"
                                           "Brand 12/BL";

// The data bytes each identifier reads; 0 for those whose data are not looked at.
unsigned int dataBytes(uint16_t id)
{
    switch (id) {
    case CarLifeJORNFromDIAG::kFunctionConfig:
        return 2;
    case CarLifeJORNFromDIAG::kCoding:
        return 3;
    case CarLifeJORNFromDIAG::kDataSet:
        return kThresholdHysteresisByte + 1;
    case CarLifeJORNFromDIAG::kEcuSerialNumber:
        return kSerialNumberBytes;
    default:
        return 0;
    }
}

std::vector<CarLifeJORNFromDIAG::Brand> loadBrands()
{
    std::vector<CarLifeJORNFromDIAG::Brand> rows;
    const std::string table = zorv::setting("SELKRA_BRAND_TABLE", kDefaultBrandTable);
    std::size_t start = 0;
    while (start <= table.size() && rows.size() < CarLifeJORNFromDIAG::kBrandRows) {
        const std::size_t end = std::min(table.find(',', start), table.size());
        const std::string row = table.substr(start, end - start);
        const std::size_t slash = row.rfind('/');
        rows.push_back(slash == std::string::npos ? CarLifeJORNFromDIAG::Brand{row, ""}
                                                  : CarLifeJORNFromDIAG::Brand{row.substr(0, slash),
                                                                              row.substr(slash + 1, 2)});
        start = end + 1;
    }
    return rows;
}
} // namespace

CarLifeJORNFromDIAG* CarLifeJORNFromDIAG::getInstance()
{
    static CarLifeJORNFromDIAG* instance = new CarLifeJORNFromDIAG();
    return instance;
}

CarLifeJORNFromDIAG::Brand CarLifeJORNFromDIAG::brandOf(unsigned int index)
{
    static const std::vector<Brand>& rows = selkra::lasting<std::vector<Brand>>(loadBrands());
    return index < rows.size() ? rows[index] : Brand{};
}

void CarLifeJORNFromDIAG::receive_message(const char* packet, unsigned int length)
{
    if (packet == nullptr || length < kDataOffset) {
        DIAG_LOG(plumex::kTraceError, "[CARLIFE] diagnostic packet of %u bytes holds no data identifier; dropped",
                 length);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
    const uint16_t id = static_cast<uint16_t>(bytes[3] << 8 | bytes[4]);
    DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] diag_id:%lx [%02x%02x]\n", static_cast<unsigned long>(id), bytes[3],
             bytes[4]);
    if (length - kDataOffset < dataBytes(id)) {
        DIAG_LOG(plumex::kTraceError, "[CARLIFE] record 0x%04X of %u bytes is shorter than its %u; dropped", id,
                 length - kDataOffset, dataBytes(id));
        return;
    }
    const char* data = packet + kDataOffset;
    switch (id) {
    case kFunctionConfig:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] DIAG_ADAPTATIOIN_FIELD_FUNC_CONFIG");
        parseAdaptationDataFuncCofig(data);
        break;
    case kFunctionConfigHmi:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] CarLife does not handle Function Config HMI data");
        break;
    case kFunctionConfigNavi:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] CarLife does not handle Function Config Navi data");
        break;
    case kNhtsa:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] CarLife does not handle NHTSA data");
        break;
    case kCoding:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] DIAG_CODING_FIELD");
        parseCodingData(data);
        break;
    case kDataSet:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] DIAG_DATASET_FIELD");
        parseDataSet(data);
        break;
    case kEcuSerialNumber:
        CHeadUnit::get_instance()->setMORLANNumber(std::string(data, kSerialNumberBytes));
        break;
    default:
        DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] Undefined interfaceid : %ld", static_cast<long>(id));
        break;
    }
}

void CarLifeJORNFromDIAG::parseAdaptationDataFuncCofig(const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool wirelessDisabled = (bytes[0] & 0x01) != 0;
    const bool carLifeEnabled = (bytes[1] & 0x40) != 0;
    DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] carlife: %s, wireless: %s", carLifeEnabled ? "enable" : "disable",
             wirelessDisabled ? "disable" : "enable");
}

void CarLifeJORNFromDIAG::parseCodingData(const char* data)
{
    if (data == nullptr) {
        DIAG_LOG(plumex::kTraceError, "[CARLIFE] Buffer is NULL\n");
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const Brand brand = brandOf(bytes[0] >> 4);
    CHeadUnit* headUnit = CHeadUnit::get_instance();
    headUnit->setManufacturer(brand.manufacturer.c_str());
    // A brand index without a row names no model either.
    std::string model;
    if (!brand.modelPrefix.empty()) {
        model = brand.modelPrefix + std::to_string(bytes[0] & 0x0F) + std::to_string(bytes[1] >> 4) +
                std::to_string(bytes[1] & 0x0F) + std::to_string(bytes[2] >> 4);
    }
    headUnit->setModelIdentifier(model);
    headUnit->readBorardId();
    DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] Manufacturer %s ModelIdentifier %s BoardId %s",
             headUnit->getManufacturer().c_str(), headUnit->getModelIdentifier().c_str(),
             headUnit->getBoardId().c_str());
}

void CarLifeJORNFromDIAG::parseDataSet(const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    DIAG_LOG(plumex::kTraceInfo, "[CARLIFE] threshold: %d threshold_hys: %d", bytes[kThresholdByte],
             bytes[kThresholdHysteresisByte]);
}

#undef DIAG_LOG
