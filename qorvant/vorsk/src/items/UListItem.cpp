// The list of the service's timed work, run by the monitor thread.
#include "qorvant/vorsk/src/items/UListItem.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/items/UItemCarplayCapa.h"
#include "qorvant/vorsk/src/items/UItemMountError.h"
#include "qorvant/vorsk/src/items/UItemOverCurrent.h"
#include "qorvant/vorsk/src/items/UItemTimeout.h"
#include "qorvant/vorsk/src/items/UItemVoltageSupply.h"
#include "qorvant/vorsk/src/base/ULog.h"

#include <cerrno>
#include <cstring>

namespace qlm::usb {

UListItem::UListItem()
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
}

UListItem::~UListItem()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
    DeleteAllItems();
}

void UListItem::SetNotifier(UNotifier* notifier)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Items send through the notifier they were made with: they go while it still lives.
    if (notifier != mNotifier) {
        mItems.clear();
    }
    mNotifier = notifier;
}

bool UListItem::FindItem_l(E_ITEM kind, std::uint8_t port, bool unitsDigit) const
{
    for (const auto& item : mItems) {
        if (item->GetKind() != kind) {
            continue;
        }
        if (port == 0 || item->GetPort() == port || (unitsDigit && item->GetPort() % 10 == port)) {
            return true;
        }
    }
    return false;
}

bool UListItem::FindItem(E_ITEM kind, std::uint8_t port, bool unitsDigit) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FindItem_l(kind, port, unitsDigit);
}

std::size_t UListItem::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mItems.size();
}

void UListItem::Append_l(std::unique_ptr<UItem> item, const char* detail)
{
    const E_ITEM kind = item->GetKind();
    const std::uint8_t port = item->GetPort();
    mItems.push_back(std::move(item));
    ULOG(kLogDetail, "item:%d port:%d list_size:%zu %s", kind, port, mItems.size(), detail);
}

template <typename MakeItem>
void UListItem::AddUnique_l(E_ITEM kind, std::uint8_t port, bool unitsDigit, MakeItem make, int duplicateLevel)
{
    if (FindItem_l(kind, port, unitsDigit)) {
        ULOG(duplicateLevel, "port:%d already exists", port);
    } else {
        Append_l(make(), "");
    }
    mAdded = true;
    mChanged.notify_all();
}

template <typename MakeItem>
void UListItem::AddTimed(E_ITEM kind, std::uint8_t port, MakeItem make)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mNotifier == nullptr) {
        ULOG(kLogFailure, "no mNotifier(%p)", static_cast<void*>(mNotifier));
        return;
    }
    // A phone switched into another mode comes back on the port while its time-out still runs:
    // the running time-out is kept, which is the usual case.
    AddUnique_l(kind, port, true, make, kLogDetail);
}

void UListItem::AddModeTimeoutItem(std::uint8_t port)
{
    AddTimed(ITEM_MODE_TIMEOUT, port,
             [&] { return std::make_unique<UItemTimeout>(ITEM_MODE_TIMEOUT, port, mNotifier); });
}

void UListItem::AddEnumTimeoutItem(std::uint8_t port)
{
    AddTimed(ITEM_ENUM_TIMEOUT, port,
             [&] { return std::make_unique<UItemTimeout>(ITEM_ENUM_TIMEOUT, port, mNotifier); });
}

void UListItem::AddCpEnumTimeoutItem(std::uint8_t port)
{
    AddTimed(ITEM_CP_ENUM_TIMEOUT, port,
             [&] { return std::make_unique<UItemTimeout>(ITEM_CP_ENUM_TIMEOUT, port, mNotifier); });
}

void UListItem::AddPortWatchItem(std::uint8_t port)
{
    DeleteItem(ITEM_CP_ENUM_TIMEOUT, port);
    AddTimed(ITEM_CP_ENUM_TIMEOUT, port, [&] {
        return std::make_unique<UItemTimeout>(ITEM_CP_ENUM_TIMEOUT, port, mNotifier, UItemTimeout::kPortWatchMs);
    });
}

void UListItem::AddCarplayCapaItem(std::uint8_t port)
{
    AddTimed(ITEM_CARPLAY_CAPA, port, [&] { return std::make_unique<UItemCarplayCapa>(port, mNotifier); });
}

void UListItem::AddMountErrorItem(std::uint8_t port, const st_storage_pkt* packet)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (packet == nullptr || mNotifier == nullptr) {
        ULOG(kLogFailure, "no pkt(%p) or mNotifier(%p)", static_cast<const void*>(packet), static_cast<void*>(mNotifier));
        return;
    }
    AddUnique_l(ITEM_MOUNT_ERROR, port, true,
                [&] { return std::make_unique<UItemMountError>(port, mNotifier, *packet); }, kLogUnexpected);
}

void UListItem::AddOverCurrentItem(std::uint8_t port, const char* devpath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (devpath == nullptr || mNotifier == nullptr) {
        ULOG(kLogFailure, "no devpath(%p) or mNotifier(%p)", static_cast<const void*>(devpath),
             static_cast<void*>(mNotifier));
        return;
    }
    bool exists = false;
    for (const auto& item : mItems) {
        exists = exists || (item->GetKind() == ITEM_OVER_CURRENT && item->GetPort() == port);
    }
    if (exists) {
        ULOG(kLogUnexpected, "port:%d already exists", port);
    } else {
        Append_l(std::make_unique<UItemOverCurrent>(port, mNotifier, devpath), devpath);
    }
    mAdded = true;
    mChanged.notify_all();
}

void UListItem::AddVoltageItem(E_VOLTAGE_SECTION section)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mNotifier == nullptr) {
        ULOG(kLogFailure, "no mNotifier(%p)", static_cast<void*>(mNotifier));
        return;
    }
    if (FindItem_l(ITEM_VOLTAGE_SUPPLY, 0, false)) {
        ULOG(kLogUnexpected, "port:%d already exists", 0);
    } else {
        ULOG(kLogNormal, "section:%d", section);
        Append_l(std::make_unique<UItemVoltageSupply>(mNotifier, section), "");
    }
    mAdded = true;
    mChanged.notify_all();
}

void UListItem::DeleteItem(E_ITEM kind, std::uint8_t port)
{
    if (kind < ITEM_MOUNT_ERROR || kind > ITEM_MAX) {
        ULOG(kLogFailure, "item:%d is invalid", kind);
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mItems.begin(); it != mItems.end();) {
        if ((*it)->GetKind() == kind && (port == 0 || (*it)->GetPort() == port)) {
            it = mItems.erase(it);
            ULOG(kLogDetail, "item:%d port:%d terminated list_size:%zu", kind, port, mItems.size());
        } else {
            ++it;
        }
    }
}

void UListItem::DeleteOverCurrentItem(const char* devpath)
{
    ULOG(kLogNormal, "devpath:%s", devpath != nullptr ? devpath : "(null)");
    if (devpath == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mItems.begin(); it != mItems.end();) {
        const auto* overCurrent = dynamic_cast<const UItemOverCurrent*>(it->get());
        if (overCurrent != nullptr && overCurrent->GetDevPath() == devpath) {
            it = mItems.erase(it);
        } else {
            ++it;
        }
    }
}

void UListItem::DeleteAllItems()
{
    std::lock_guard<std::mutex> lock(mMutex);
    while (!mItems.empty()) {
        mItems.pop_back();
    }
}

void UListItem::ProcessItems()
{
    const std::shared_ptr<UClock> clock = UClock::Get();
    std::unique_lock<std::mutex> lock(mMutex);
    timespec now{};
    int waitMs = 1000;
    if (!clock->Now(now)) {
        ULOG(kLogFailure, "error in gettime %d %s", errno, std::strerror(errno));
        lock.unlock();
        clock->SleepMs(waitMs);
        return;
    }
    {
        for (auto it = mItems.begin(); it != mItems.end();) {
            UItem* item = it->get();
            if (item->GetKind() < ITEM_MOUNT_ERROR || item->GetKind() > ITEM_MAX) {
                ULOG(kLogUnexpected, "unknown item:%d", item->GetKind());
                ++it;
                continue;
            }
            int remainMs = waitMs;
            const int finished = item->Process(now, remainMs);
            if (remainMs < waitMs) {
                ULOG(kLogDetail, "minRemainMs:%d", remainMs);
                waitMs = remainMs;
            }
            if (finished != 0) {
                const std::uint8_t port = item->GetPort();
                it = mItems.erase(it);
                ULOG(kLogDetail, "port%d terminated list_size:%zu", port, mItems.size());
            } else {
                ++it;
            }
        }
    }
    mAdded = false;
    const auto woken = [this] { return mAdded || mStopping; };
    if (mItems.empty()) {
        // Nothing is timed: the thread sleeps until there is work.
        clock->Wait(lock, mChanged, woken);
        return;
    }
    if (clock->WaitUntil(lock, mChanged, UClock::AddMs(now, waitMs), woken)) {
        ULOG(kLogDetail, "timeout minRemainMs:%d", waitMs);
    }
}

void UListItem::SetStopping(bool stopping)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = stopping;
    mChanged.notify_all();
}

} // namespace qlm::usb
