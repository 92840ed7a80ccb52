#pragma once

// What the phonebook service's tests share: the library started on the fake controller with a
// simulated phone that offers a phonebook server, the phonebook events with copies of their
// records and data, and helpers that create, connect and load the phone.

#include "bt-stack/testing/KitLines.h"
#include "bt-stack/testing/PhoneFixture.h"

#include <stackkit/pbap.h>
#include <stackkit/pbap_control.h>

#include <quenta/qjpimgr.h>

#include <fstream>
#include <iterator>

namespace quenta::test {

// One phonebook event with what its record says.
struct PimEvent {
    uint32_t event = 0;
    uint32_t fid = 0;
    uint8_t id = 255;
    uint32_t status = 0;
    uint8_t hciError = 0;
    uint32_t dataKind = 0;
    std::string data;
    uint16_t phonebookSize = 0;
    uint32_t method = 0;
    uint16_t repositories[8] = {};
    uint64_t context = 0;
};

struct PimRecorder {
    // Guards the records below; the library's event thread records, the case's thread reads.
    std::mutex mutex;
    std::vector<PimEvent> events;
    // Data buffers the application keeps while `holdBuffers` is set.
    bool holdBuffers = false;
    std::vector<std::pair<QUENTA_ServiceId, void*>> held;
};

inline PimRecorder& pimRecorder()
{
    static PimRecorder r;
    return r;
}

inline void onPimEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    if (service != QUENTA_SERVICE_PIM || param == nullptr) {
        onEvent(event, service, fid, param);
        return;
    }
    trackService(event, param);
    PimEvent e;
    e.event = event;
    e.fid = fid;
    void* release = nullptr;
    QUENTA_ServiceId owner{};
    switch (event) {
    case QUENTA_EVENT_FUNCTION_COMPLETE: {
        const auto* r = static_cast<const QJPIM_RequestResult*>(param);
        e.id = r->id.id;
        e.status = r->status;
        break;
    }
    case QUENTA_EVENT_SERVICE_DISCONNECTED: {
        const auto* d = static_cast<const QJPIM_DisconnectInfo*>(param);
        e.id = d->id.id;
        e.status = d->status;
        e.hciError = d->hciError;
        break;
    }
    case QUENTA_EVENT_SERVICE_CREATED: {
        const auto* c = static_cast<const QJPIM_CreateInfo*>(param);
        e.id = static_cast<uint8_t>(c->id);
        e.context = c->context;
        break;
    }
    case QUENTA_EVENT_SERVICE_UPDATED: {
        const auto* u = static_cast<const QJPIM_UpdateInfo*>(param);
        e.id = u->id.id;
        e.method = u->method;
        std::memcpy(e.repositories, u->repositories, sizeof e.repositories);
        break;
    }
    case QUENTA_EVENT_SERVICE_DATA: {
        const auto* d = static_cast<const QJPIM_ServiceData*>(param);
        e.id = d->id.id;
        e.dataKind = d->dataKind;
        e.phonebookSize = d->phonebookSize;
        if (d->buffer != nullptr) {
            e.data.assign(static_cast<const char*>(d->buffer), d->length);
            release = d->buffer;
            owner = d->id;
        }
        break;
    }
    default:
        e.id = static_cast<const QUENTA_ServiceId*>(param)->id;
        break;
    }
    PimRecorder& r = pimRecorder();
    bool hold = false;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.events.push_back(e);
        hold = r.holdBuffers && release != nullptr;
        if (hold) {
            r.held.emplace_back(owner, release);
        }
    }
    if (release != nullptr && !hold) {
        QJPIM_DataRelease(owner, release);
    }
}

inline std::string fixture(const char* name)
{
    std::ifstream in(std::string(QUENTA_PHONEBOOK_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PhonebookFixture : public PhoneFixture {
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        {
            std::lock_guard<std::mutex> lock(pimRecorder().mutex);
            pimRecorder().events.clear();
            pimRecorder().held.clear();
            pimRecorder().holdBuffers = false;
        }
        ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, nullptr, onPimEvent); }),
                  QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_INIT) == 1; }, 50000));
        ASSERT_TRUE(QJMGR_IsStateActive());
        addPhone(kPhone);
        STACKKIT_PbapPhone pse{};
        STACKKIT_PbapDefaultPhone(&pse);
        pse_ = pse;
    }

    void TearDown() override
    {
        releaseHeld();
        PhoneFixture::TearDown();
    }

    // The phone offers its phonebook server as `pse_` says, with the contacts fixture in its
    // phone memory and call histories.
    void servePhonebook()
    {
        STACKKIT_PbapServe(kPhone.addr, &pse_);
        const std::string contacts = fixture("contacts.vcf");
        for (const char* path : {"telecom/pb.vcf", "SIM1/telecom/pb.vcf", "telecom/ich.vcf", "telecom/mch.vcf"}) {
            STACKKIT_PbapSetObject(kPhone.addr, path, reinterpret_cast<const U8*>(contacts.data()),
                                   static_cast<U32>(contacts.size()));
        }
        const std::string listing = fixture("listing.xml");
        for (const char* path : {"telecom/pb/", "SIM1/telecom/pb/"}) {
            STACKKIT_PbapSetObject(kPhone.addr, path, reinterpret_cast<const U8*>(listing.data()),
                                   static_cast<U32>(listing.size()));
        }
        const std::string card = contacts.substr(0, contacts.find("END:VCARD") + 10);
        STACKKIT_PbapSetObject(kPhone.addr, "telecom/ich/1A.vcf", reinterpret_cast<const U8*>(card.data()),
                               static_cast<U32>(card.size()));
    }

    QUENTA_ServiceId create(const std::function<void(QJPIM_ServiceSettings&)>& configure = {})
    {
        QJPIM_ServiceSettings settings{};
        QJPIM_GetDefaultServiceSettings(&settings);
        if (configure) {
            configure(settings);
        }
        QUENTA_ServiceId id{255, 0};
        EXPECT_EQ(QJPIM_ServiceCreate(&settings, &id, 0x77), QJSTATUS_OK);
        EXPECT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) > 0; }));
        return id;
    }

    // Brings the phone's link up and connects the service to it.
    void connect(QUENTA_ServiceId id)
    {
        if (!phoneState(kPhone).linkUp) {
            STACKKIT_PhoneConnect(kPhone.addr);
            ASSERT_TRUE(eventually([&] { return phoneState(kPhone).linkUp != FALSE; }));
        }
        const size_t before = pimCount(QUENTA_EVENT_SERVICE_UPDATED);
        ASSERT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
        ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_UPDATED) > before; }));
    }

    std::vector<PimEvent> pimEvents(uint32_t event, uint32_t fid = 0x10000)
    {
        std::lock_guard<std::mutex> lock(pimRecorder().mutex);
        std::vector<PimEvent> found;
        for (const PimEvent& e : pimRecorder().events) {
            if (e.event == event && (fid == 0x10000 || e.fid == fid)) {
                found.push_back(e);
            }
        }
        return found;
    }

    size_t pimCount(uint32_t event, uint32_t fid = 0x10000) { return pimEvents(event, fid).size(); }

    // The data of the data events of `fid`, concatenated.
    std::string received(uint32_t fid)
    {
        std::string all;
        for (const PimEvent& e : pimEvents(QUENTA_EVENT_SERVICE_DATA, fid)) {
            all += e.data;
        }
        return all;
    }

    // Waits for the one result of `fid`.
    bool resultOf(uint32_t fid, uint32_t& status)
    {
        if (!eventually([&] { return pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, fid) > 0; })) {
            return false;
        }
        status = pimEvents(QUENTA_EVENT_FUNCTION_COMPLETE, fid).front().status;
        return true;
    }

    void holdBuffers(bool hold)
    {
        std::lock_guard<std::mutex> lock(pimRecorder().mutex);
        pimRecorder().holdBuffers = hold;
    }

    size_t heldBuffers()
    {
        std::lock_guard<std::mutex> lock(pimRecorder().mutex);
        return pimRecorder().held.size();
    }

    void releaseHeld()
    {
        std::vector<std::pair<QUENTA_ServiceId, void*>> held;
        {
            std::lock_guard<std::mutex> lock(pimRecorder().mutex);
            held.swap(pimRecorder().held);
            pimRecorder().holdBuffers = false;
        }
        for (const auto& [id, buffer] : held) {
            QJPIM_DataRelease(id, buffer);
        }
    }

    // The requests the phone's server received, one a line.
    std::vector<std::string> phoneRequests()
    {
        return kitLines([](char* text, U32 size) { return STACKKIT_PbapReceived(kPhone.addr, text, size); });
    }

    static QJPIM_RefreshParams refreshOf(uint32_t storage)
    {
        QJPIM_RefreshParams params{};
        params.storage = storage;
        params.maxListCount = 0xFFFF;
        return params;
    }

    // A BR/EDR address, as an application gives it: the manager then finds the connected service
    // on the phone's link, and its idle countdown leaves the link up while the service holds it.
    static constexpr bdAddr kPhone{{0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x20}};
    STACKKIT_PbapPhone pse_{};
};

} // namespace quenta::test
