// The entries of the Bluetooth application: results, device lists, link events, its
// prioritise request and the state of the serial-port channels.
#include "common/DeviceBt.h"
#include "tarq/devices/lists/DevPriorityType.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

} // namespace

// Sorts a Bluetooth report by _info and passes it to the matching handler call. Just a completed
// action also touches mReqList, through setResultToRequest_l(); device lists, link events and
// pairing go straight to the handler. An _info without a case is logged as an error and dropped.
void QlmProcedure::handleBTInfo(const BT_INFO_e& _info, const std::list<DEVICE_BT>& _btDevList,
                                const VOSK_REQUEST_e& _request, const VOSK_RESULT_e& _result, std::string _macAddress,
                                TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_info:", _info, ", _request:", _request, ", _result:", _result,
             ", _macAddress:", _macAddress, ", _technology:", _technology, getTechnologyName(_technology));
    // _btDevList is const, so the handler calls work with this local copy and the caller's list
    // stays as it was.
    std::list<DEVICE_BT> devices = _btDevList;
    switch (_info) {
    case BTINFO_UPDATED_DISCOVERED_DEVICES:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "BT_INFO_e::BTINFO_UPDATED_DISCOVERED_DEVICES:");
        BY_BT_HANDLER(onDiscovered, devices);
        break;
    case BTINFO_UPDATED_TRUSTED_DEVICES:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "BT_INFO_e::BTINFO_UPDATED_TRUSTED_DEVICES:");
        BY_BT_HANDLER(onTrusted, devices, true);
        break;
    case BTINFO_ACTION_COMPLETE: {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "BT_INFO_e::BTINFO_ACTION_COMPLETE:");
        VOSK_RESULT_e result = _result;
        // A session connect that succeeded while the Bluetooth switch is off counts as failed:
        // VOSKRES_SUCCESS becomes VOSKRES_FAIL. The change must come before the result is stored,
        // so that the pending request and onRequestDone() get the same value.
        if (_request == VOSK_REQ_SESSION_CONNECT && result == VOSKRES_SUCCESS && !mUtil.getBtSwitchStatus()) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn,
                     "Change connection result to Fail, because BT is switched off");
            result = VOSKRES_FAIL;
        }
        // The address can stand where a device id is expected, because setResultToRequest_l()
        // resolves either one. False is no error here: there may be no pending request that this
        // report answers.
        if (!setResultToRequest_l(_macAddress, _request, _technology, result)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "setResultToRequest_l() failed!");
        }
        BY_BT_HANDLER(onRequestDone, _request, result, devices, _macAddress, _technology);
        break;
    }
    case BTINFO_LINK_LOSS:
    case BTINFO_INCOMING_CONNECTION:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "BTINFO_LINK_LOSS: || BTINFO_INCOMING_CONNECTION");
        // Both events share one call, so _info has to go along to tell a lost link from an
        // incoming connection.
        BY_BT_HANDLER(onBTTriggerReconnect, _macAddress, _info);
        break;
    case BTINFO_OOB_PAIRED:
        BY_BT_HANDLER(onOobPaired, _macAddress);
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpeced _info : ", _info);
        break;
    }
}

void QlmProcedure::handleBTRequest(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_action:", _action, ", _macAddress:", _macAddress,
             ", _technology:", _technology, getTechnologyName(_technology));
    // Prioritising is the one action accepted. Another value is logged and returns before the
    // handler is reached; _technology serves the log alone.
    if (_action != BTREQ_DEVICE_PRIORITIZE) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpeced request : ", _action);
        return;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "BTREQ_DEVICE_PRIORITIZE");
    BY_BT_HANDLER(onPrioritize, _macAddress, DEV_PRIORITY_HIGHEST);
}

void QlmProcedure::handleBTSppInfo(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid,
                                   CONNECTION_e _status)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_macAddress:", _macAddress, ", _sppNodePath:", _sppNodePath,
             ", _uuid:", _uuid, ", _status:", _status);
    BY_BT_HANDLER(onSerialPortStatusChange, _macAddress, _sppNodePath, _uuid, _status);
}
