// The entries of the Bluetooth application: results, device lists, link events, its
// prioritise request and the state of the serial-port channels.
#include "common/DeviceBt.h"
#include "tarq/devices/lists/DevPriorityType.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::kLog;

} // namespace

void QlmProcedure::handleBTInfo(const BT_INFO_e& _info, const std::list<DEVICE_BT>& _btDevList,
                                const VOSK_REQUEST_e& _request, const VOSK_RESULT_e& _result, std::string _macAddress,
                                TECHNOLOGY_e _technology)
{
    kLog.info(__func__, "_info:", _info, ", _request:", _request, ", _result:", _result, ", _macAddress:",
              _macAddress, ", _technology:", _technology, getTechnologyName(_technology));
    std::list<DEVICE_BT> devices = _btDevList;
    switch (_info) {
    case BTINFO_UPDATED_DISCOVERED_DEVICES:
        kLog.debug(__func__, "BT_INFO_e::BTINFO_UPDATED_DISCOVERED_DEVICES:");
        BY_BT_HANDLER(onDiscovered, devices);
        break;
    case BTINFO_UPDATED_TRUSTED_DEVICES:
        kLog.info(__func__, "BT_INFO_e::BTINFO_UPDATED_TRUSTED_DEVICES:");
        BY_BT_HANDLER(onTrusted, devices, true);
        break;
    case BTINFO_ACTION_COMPLETE: {
        kLog.info(__func__, "BT_INFO_e::BTINFO_ACTION_COMPLETE:");
        VOSK_RESULT_e result = _result;
        if (_request == VOSK_REQ_SESSION_CONNECT && result == VOSKRES_SUCCESS && !mUtil.getBtSwitchStatus()) {
            kLog.warn(__func__, "Change connection result to Fail, because BT is switched off");
            result = VOSKRES_FAIL;
        }
        if (!setResultToRequest_l(_macAddress, _request, _technology, result)) {
            kLog.warn(__func__, "setResultToRequest_l() failed!");
        }
        BY_BT_HANDLER(onRequestDone, _request, result, devices, _macAddress, _technology);
        break;
    }
    case BTINFO_LINK_LOSS:
    case BTINFO_INCOMING_CONNECTION:
        kLog.info(__func__, "BTINFO_LINK_LOSS: || BTINFO_INCOMING_CONNECTION");
        BY_BT_HANDLER(onBTTriggerReconnect, _macAddress, _info);
        break;
    case BTINFO_OOB_PAIRED:
        BY_BT_HANDLER(onOobPaired, _macAddress);
        break;
    default:
        kLog.error(__func__, "Unexpeced _info : ", _info);
        break;
    }
}

void QlmProcedure::handleBTRequest(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology)
{
    kLog.info(__func__, "_action:", _action, ", _macAddress:", _macAddress, ", _technology:", _technology,
              getTechnologyName(_technology));
    if (_action != BTREQ_DEVICE_PRIORITIZE) {
        kLog.error(__func__, "Unexpeced request : ", _action);
        return;
    }
    kLog.info(__func__, "BTREQ_DEVICE_PRIORITIZE");
    BY_BT_HANDLER(onPrioritize, _macAddress, DEV_PRIORITY_HIGHEST);
}

void QlmProcedure::handleBTSppInfo(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid,
                                   CONNECTION_e _status)
{
    kLog.info(__func__, "_macAddress:", _macAddress, ", _sppNodePath:", _sppNodePath, ", _uuid:", _uuid,
              ", _status:", _status);
    BY_BT_HANDLER(onSerialPortStatusChange, _macAddress, _sppNodePath, _uuid, _status);
}
