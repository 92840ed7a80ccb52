#pragma once
// The list of the service's timed work, run by the monitor thread.

#include "qorvant/vorsk/src/items/UItem.h"
#include "qorvant/vorsk/src/UMessages.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace qlm::usb {

class UNotifier;

// The timed work of the service: one list of items, run by the monitor thread one pass at a
// time (ProcessItems), added and removed by port states, device nodes and block devices on the
// other threads. Every operation holds the list mutex for its whole duration, a pass too; an
// add wakes the monitor thread so the new item starts at once. Time comes from UClock.
class UListItem {
public:
    UListItem();
    virtual ~UListItem();
    UListItem(const UListItem&) = delete;
    UListItem& operator=(const UListItem&) = delete;

    // Items made with the previous notifier are deleted first: whoever owns a notifier sets
    // another one (or null) before it lets the notifier go.
    void SetNotifier(UNotifier* notifier);

    void AddModeTimeoutItem(std::uint8_t port);
    void AddEnumTimeoutItem(std::uint8_t port);
    void AddCpEnumTimeoutItem(std::uint8_t port);
    // The CarPlay enumeration poll at UItemTimeout::kPortWatchMs, for a port whose phone is off
    // the bus; it takes the place of a slower poll of the port.
    void AddPortWatchItem(std::uint8_t port);
    void AddCarplayCapaItem(std::uint8_t port);
    void AddMountErrorItem(std::uint8_t port, const st_storage_pkt* packet);
    void AddOverCurrentItem(std::uint8_t port, const char* devpath);
    void AddVoltageItem(E_VOLTAGE_SECTION section);

    // Removes every item of the kind for the port (every port when port is 0).
    void DeleteItem(E_ITEM kind, std::uint8_t port);
    void DeleteOverCurrentItem(const char* devpath);
    // Whether an item of the kind exists for the port (any port when 0; with `unitsDigit` also
    // an item whose port modulo 10 is `port`).
    bool FindItem(E_ITEM kind, std::uint8_t port, bool unitsDigit) const;
    std::size_t Size() const;

    // One pass over the items, then a wait until the earliest item is due (at most 1000 ms)
    // or an item is added; without items, until one is added. While stopping, no wait.
    void ProcessItems();
    // Ends the wait of ProcessItems and keeps later ones from waiting while `stopping`: the
    // monitor thread is being stopped.
    void SetStopping(bool stopping);
    void DeleteAllItems();

private:
    // Adds the item that `make` builds unless the kind exists for the port; needs a notifier.
    template <typename MakeItem>
    void AddTimed(E_ITEM kind, std::uint8_t port, MakeItem make);
    template <typename MakeItem>
    // duplicateLevel: the level of the line that tells an item of the kind is on the port already.
    void AddUnique_l(E_ITEM kind, std::uint8_t port, bool unitsDigit, MakeItem make, int duplicateLevel);
    void Append_l(std::unique_ptr<UItem> item, const char* detail);
    bool FindItem_l(E_ITEM kind, std::uint8_t port, bool unitsDigit) const;

    std::vector<std::unique_ptr<UItem>> mItems;
    UNotifier* mNotifier = nullptr;
    // Guards mItems, mNotifier, mAdded and mStopping: the monitor thread "qlm_umonitor" runs
    // the items and waits under it on mChanged; the message and event threads add and delete
    // items; the _l functions run with it held.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mAdded = false;
    bool mStopping = false;
};

} // namespace qlm::usb
