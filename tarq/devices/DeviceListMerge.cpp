// The merge side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

void _DeviceList_::mergeData(const DEVICE& source, DEVICE& destination, bool _onlyWifiData, bool _onlyUsbData)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_onlyWifiData:", _onlyWifiData, ", _onlyUsbData:", _onlyUsbData);
    if (_onlyUsbData) {
        changeUsbData_l(source, destination);
        changeCountData_l(source, destination, true);
    } else if (_onlyWifiData) {
        changeWifiData_l(source, destination);
        checkSupportedCLWLandChangeState_l(source, destination);
    } else {
        static const ATTRIBUTE_e kIdentityAttributes[] = {
            ATTR_VENDOR_ID_BT, ATTR_PRODUCT_ID_BT, ATTR_VERSION_BT, ATTR_BT_MAC, ATTR_ANDROIDAUTO_FRIENDLY_NAME,
            ATTR_IAP_DEVICE_NAME, ATTR_BT_FRIENDLY_NAME};
        for (ATTRIBUTE_e attribute : kIdentityAttributes) {
            changeAttribute_l(attribute, source, destination);
        }
        changeUuid_l(source, destination);
        changeUsbData_l(source, destination);
        changeWifiData_l(source, destination);
        changeBtLinkKey_l(source, destination);
        changeCountData_l(source, destination, false);
    }

    // Acceptance of data transfer given on either record holds for the
    // merged one; it is never withdrawn by a merge.
    for (uint32_t value = 0; value < kTechnologyCount; ++value) {
        const TECHNOLOGY_e technology = static_cast<TECHNOLOGY_e>(value);
        if (!isPontiloTechnology(technology)) {
            continue;
        }
        destination.mDataConfirmation[technology] |= source.mDataConfirmation[technology];
        if (destination.mDataConfirmation[technology] != 0) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "technology:", technologyText(technology),
                     ", dataConfirmation:", getDataConfirmationName(destination.mDataConfirmation[technology]));
        }
    }
}
