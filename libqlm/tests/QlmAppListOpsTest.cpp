// The application facade's auxiliary list operations, on the facade's own state: the copy of
// the leading valid records of a known-list read and the device-id listing.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libqlm/src/ImplQlmComProxyApp.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/storage/DevShmMetaInfo.h"

// Calls the list operations directly on the facade's implementation class, which this struct gives
// a name to. The tests lend the facade an array of records through mpDeviceArray, run the copy,
// then check mpValidDeviceArray and the captured log. Device ids written by setDeviceId and read
// back by deviceIdText show which records were copied.
struct QlmComProxyAppInternals {
    using Impl = QlmComProxyApp::ImplQlmComProxyApp;
};

namespace {

using Facade = QlmComProxyAppInternals::Impl;

// Clearing first removes the tail of a longer earlier id. The id must be shorter than the
// attribute, so that a zero byte is left to end the text for deviceIdText.
void setDeviceId(DEVICE& device, const std::string& id)
{
    std::memset(device.mAttribute[ATTR_UNIQUE_ID], 0, sizeof device.mAttribute[ATTR_UNIQUE_ID]);
    std::memcpy(device.mAttribute[ATTR_UNIQUE_ID], id.data(), id.size());
}

std::string deviceIdText(const DEVICE& device)
{
    return std::string(reinterpret_cast<const char*>(device.mAttribute[ATTR_UNIQUE_ID]));
}

class QlmAppListOps : public ::testing::Test {
protected:
    // Every test gets a new facade, so no list pointer carries over from another test.
    Facade facade{nullptr, "list-ops"};
};

TEST_F(QlmAppListOps, NoKnownListReadInProgressCopiesNothing)
{
    plumex::LogCapture capture;
    EXPECT_FALSE(facade.composeDeviceListToIncludeValidItemOnly_l());
    EXPECT_EQ(facade.mpValidDeviceArray, nullptr);
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. (mpDeviceArray == NULL) is true! Return!"));
}

TEST_F(QlmAppListOps, TheLeadingValidRecordsAreCopiedUpToTheFirstEmptySlot)
{
    struct Case {
        std::vector<bool> filled; // per slot, the rest empty
        bool copied;
        int records;              // copied records
        int lastIndex;            // index in the "found last item" line, -1 when there is none
    };
    // In the third row slots 0 and 1 are copied, and slot 3 is left out as it follows the gap. The
    // logged index is that of the first empty slot, here 2, and so equals the number of records. A
    // full list has no such slot and logs no index.
    const Case cases[] = {
        {{}, false, 0, 0},
        {{true, true, true}, true, 3, 3},
        {{true, true, false, true}, true, 2, 2},
        {{false, true, true}, false, 0, 0},
        {std::vector<bool>(kKnownDevicesSlots, true), true, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, last index " << c.lastIndex);
        auto slots = std::make_unique<DEVICE[]>(kKnownDevicesSlots);
        for (std::size_t i = 0; i < c.filled.size(); ++i) {
            if (c.filled[i]) {
                setDeviceId(slots[i], "phone-" + std::to_string(i));
            }
        }
        // A capture for each round keeps one case's lines from satisfying the next case's check.
        plumex::LogCapture capture;
        facade.mpDeviceArray = slots.get();
        EXPECT_EQ(facade.composeDeviceListToIncludeValidItemOnly_l(), c.copied);
        // The facade only borrows the array, which is freed at the end of the round; the pointer
        // is reset so that neither the release below nor a later round meets it.
        facade.mpDeviceArray = nullptr;
        if (c.lastIndex >= 0) {
            EXPECT_THAT(capture, zorv::test::Logged("found last item in KnownDevie list. index:" + std::to_string(c.lastIndex)));
        } else {
            EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("found last item")));
        }
        if (!c.copied) {
            EXPECT_EQ(facade.mpValidDeviceArray, nullptr);
            continue;
        }
        ASSERT_NE(facade.mpValidDeviceArray, nullptr);
        for (int i = 0; i < c.records; ++i) {
            // Only leading slots are copied, so a record's index in the copy is also its slot
            // number, and with it the number in its id.
            EXPECT_EQ(deviceIdText(facade.mpValidDeviceArray[i]), "phone-" + std::to_string(i));
        }
        // The copy goes with the list's working buffers.
        facade.releaseDeviceListResource_l(DLIST_KNOWN);
        EXPECT_EQ(facade.mpValidDeviceArray, nullptr);
    }
}

TEST_F(QlmAppListOps, AListIsLoggedOneDeviceIdPerRecord)
{
    std::list<DEVICE> list(3);
    const char* const ids[] = {"AA:BB", "phone two", "C3"};
    int i = 0;
    for (DEVICE& device : list) {
        setDeviceId(device, ids[i++]);
    }
    plumex::LogCapture capture;
    facade.qlmlDisplayDeviceList_l(list);
    EXPECT_THAT(capture, zorv::test::Logged("[qlmlDisplayDeviceList_l] "));
    EXPECT_THAT(capture, zorv::test::Logged("[0] deviceId:AA:BB"));
    EXPECT_THAT(capture, zorv::test::Logged("[1] deviceId:phone two"));
    EXPECT_THAT(capture, zorv::test::Logged("[2] deviceId:C3"));
    // The total shows that no line was logged beyond the three matched above.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("deviceId:", 3u));

    // A second capture, as the first already holds three deviceId lines.
    plumex::LogCapture empty;
    facade.qlmlDisplayDeviceList_l(std::list<DEVICE>());
    EXPECT_THAT(empty, zorv::test::LoggedTimes("deviceId:", 0u));
}

} // namespace
