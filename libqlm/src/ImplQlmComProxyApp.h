#pragma once
// The log context of the application facade, shared by the files that implement it.

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "QlmComProxyApp.h"
#include "common/ClientRequests.h"
#include "common/ControlMode.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "libqlm/src/QlmLibLog.h"
#include "tarq/frame/QlmLibShm.h"

extern DltContext QLMLIBAPP;

class QLM_HIDDEN QlmComProxyApp::ImplQlmComProxyApp {
public:
    static const std::string IMPL_CLASS_NAME;

    ImplQlmComProxyApp(QlmComProxyApp* owner, std::string clientName);
    ~ImplQlmComProxyApp();

    std::string prefix() const { return "[QLMLIBAPP]" + mClientName; }
    template <typename... Values>
    void log(DltLogLevelType level, const char* operation, Values... values) const
    {
        qlml::libLog(QLMLIBAPP, level, prefix(), operation, values...);
    }

    // Requests.
    bool sendActionFromApp(APP_REQUEST_e action, const std::string& deviceId, TECHNOLOGY_e technology,
                           const std::string& deviceIdToReplace);
    bool sendInformFromApp(APP_INFO_e info, const std::string& param1, const std::string& param2);

    // Callbacks, registered once per pointer.
    bool addCallback(QlmCallBackApp* cb);
    std::list<QlmCallBackApp*> callbacks() const;
    // The callbacks a signal goes to, after the line with their number (or, when there are
    // none, the warning).
    std::list<QlmCallBackApp*> callbacksToNotify(const char* operation, const char* emptyWarning) const;

    // Subscriptions of the four signals on the connection of the current appearance.
    bool subscribeOn(GDBusConnection* connection);
    void unsubscribe();

    // Device lists.
    bool lazyInitialize(const std::string& ownerName);
    // The ids of the known phones paired over Bluetooth (their record holds a link key), as
    // the daemon last published its known list; false when the list cannot be read.
    bool readPairedIds(std::vector<std::string>& ids);
    // A list notice: the list read and handed to the callback, then confirmed to the daemon.
    bool handleUpdatedDeviceInfo_l(DEVICE_LIST_TYPE listType, unsigned value, QlmCallBackApp* cb);
    // The list read and handed to the callback; nothing confirmed.
    bool deliverDeviceList_l(DEVICE_LIST_TYPE listType, unsigned value, QlmCallBackApp* cb);
    // Both lists to every callback, as no notice asked for them.
    void deliverListsAgain();
    bool processReceivedDeviceList_l(DEVICE_LIST_TYPE listType);
    bool composeDeviceList_l(DEVICE_LIST_TYPE listType);
    bool resetDeviceList_l(DEVICE_LIST_TYPE listType);
    bool composeKnownDeviceList_l();
    bool composeDiscoveredDeviceList_l();
    void changeArrayToList_l(DEVICE_LIST_TYPE listType, unsigned count);
    void releaseDeviceListResource_l(DEVICE_LIST_TYPE listType);
    bool responseUpdate_l();
    // Copies the leading valid records of the known-list read in progress into
    // mpValidDeviceArray; false when no read is in progress or slot 0 is empty.
    bool composeDeviceListToIncludeValidItemOnly_l();
    // Logs the device id of each record of a list.
    void qlmlDisplayDeviceList_l(const std::list<DEVICE>& list);

    // Signal receivers.
    void receiveAppRequestDone(const APP_REQUEST_e& appRequest, const VOSK_RESULT_e& result,
                               const std::string& deviceId, const TECHNOLOGY_e& technology);
    void receiveCheckFuncOpModeDone(const VOSK_FUNC_ITEM_e& function, const VOSK_RESULT_e& result);
    void receiveNoticeToApp(const uint32_t& notice, const std::string& info1, const uint32_t& info2);
    void receiveNoticeTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> infos);

    bool mInitialized;
    std::unique_ptr<QlmLibShm> mpQlmlShm;
    std::list<QlmCallBackApp*> mCbList;
    guint mSubIdAppRequestDone;
    guint mSubIdCheckFuncOpModeDone;
    guint mSubIdNoticeToApp;
    guint mSubIdNoticeTechActiveInfo;
    QlmComProxyApp* mpOwner;
    std::string mClientName;
    DEVICE* mpDeviceArray;
    DEVICE* mpValidDeviceArray;
    std::list<DEVICE> mKnownDeviceList;
    std::list<DEVICE> mDiscoveredDeviceList;

private:
    // The connection the subscriptions were made on (one reference held).
    GDBusConnection* mSubscribedConnection;
    // mCbList is appended on the application's threads and read on the main-loop thread.
    mutable std::mutex mCbMutex;
    // The reader is made by the handshake, which may run on an application thread, and used by
    // the signal handlers.
    std::mutex mListMutex;
};
