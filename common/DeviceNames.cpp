// The display names of the DEVICE record's values, for the log.
#include "common/DeviceNames.h"

namespace {

const char* const kUnknownName = "(?)";

const char* const kAttributeNames[ATTR_MAX + 1] = {
    "(ATTR.DEVICE.NAME)", "(ATTR.SIM.ID)", "(ATTR.SIM.IMSI)", "(ATTR.SIM.NAME)",
    "(ATTR.VENDOR.ID)", "(ATTR.VENDOR.ID.BT)", "(ATTR.VENDOR.ID.ORIG)",
    "(ATTR.PRODUCT.ID)", "(ATTR.PRODUCT.ID.BT)", "(ATTR.PRODUCT.ID.ORIG)",
    "(ATTR.PORT.NUM)", "(ATTR.PORT.LOCATION)", "(ATTR.HUB.NUM)", "(ATTR.SERIAL)",
    "(ATTR.DEVPATH)", "(ATTR.DEVNODE)", "(ATTR.VERSION)", "(ATTR.VERSION.BT)",
    "(ATTR.UNIQUE.ID)", "(ATTR.BT.MAC)", "(ATTR.BT.FRIENDLY.NAME)",
    "(ATTR.BT.DEVICE.CLASS)", "(ATTR.WLAN.P2P.MAC)", "(ATTR.WLAN.P2P.DEVICE.NAME)",
    "(ATTR.WLAN.MAC)", "(ATTR.WLAN.SSID)", "(ATTR.WLAN.PASSWD)", "(ATTR.WLAN.CHANNEL)",
    "(ATTR.WLAN.SECURITY.TYPE)", "(ATTR.WLAN.INTERFACE.NAME)", "(ATTR.WLAN.IP)",
    "(ATTR.UPNP.FRIENDLY.NAME)", "(ATTR.ANDROIDAUTO.FRIENDLY.NAME)",
    "(ATTR.iAP.DEVICE.NAME)", "(ATTR.USB.ID)", "(ATTR.USB.PRODUCT.STRING.DESCRIPTOR)",
    "(ATTR.USB.CLASS)", "(ATTR.USB.SPEED)", "(ATTR.USB.MANUFACTURER)", "(ATTR.MAX)"};

const char* const kUuidTypeNames[UUID_MAX + 1] = {"(UUID.CP)", "(UUID.AA)", "(UUID.ML)",
                                                  "(UUID.MAX)"};

const char* const kNameTypeNames[NAME_MAX] = {
    "[Name.iAP2]",      "[Name.BT]",         "[Name.AA]",      "[Name.UPNP]",
    "[Name.WLAN.P2P]", "[Name.USB.PRODUCT]", "[Name.USB.INFO]"};

const char* const kDataConfirmationNames[TRANSFER_DATA_MAX + 1] = {
    "(rejected)", "(accepted)", "(transfer_data_max)"};

const char* const kPontiloTechNames[] = {"(CP.WL)",   "(CP.WD)",   "(AA.WL)",   "(AA.WD)",
                                         "(ML.WL)",   "(ML.WD)",   "(CL.A.WL)", "(CL.A.WD)",
                                         "(CL.I.WL)", "(CL.I.WD)", "(HC.WL)",   "(HC.WD)"};

const char* const kUpdateCountTechNames[] = {
    "(HFP)",     "(A2DP.AVRCP)", "(CP.WL)",   "(CP.WD)",   "(AA.WL)", "(AA.WD)", "(ML.WL)",
    "(ML.WD)",   "(CL.A.WL)",    "(CL.A.WD)", "(CL.I.WL)", "(CL.I.WD)", "(HC.WL)", "(HC.WD)"};

template <std::size_t N>
const char* lookup(const char* const (&table)[N], std::size_t index)
{
    return index < N ? table[index] : kUnknownName;
}

}  // namespace

const char* getAttributeName(ATTRIBUTE_e attribute)
{
    return lookup(kAttributeNames, attribute);
}

const char* getUuidTypeName(UUID_TYPE_e type)
{
    return lookup(kUuidTypeNames, type);
}

const char* getNameTypeName(NAME_TYPE_e type)
{
    return lookup(kNameTypeNames, type);
}

const char* getDataConfirmationName(uint8_t value)
{
    return lookup(kDataConfirmationNames, value);
}

const char* getPontiloTechName(std::size_t position)
{
    return lookup(kPontiloTechNames, position);
}

const char* getUpdateCountTechName(std::size_t position)
{
    return lookup(kUpdateCountTechNames, position);
}
