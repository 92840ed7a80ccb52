// Tests of the helpers the framework exports.

#include "libpavane/Sources/Core/CarPlayControllerSync.h"
#include "libpavane/Sources/Core/CarPlayDefaultHIDs.h"
#include "libpavane/tests/ContextManagerFixture.h"

namespace {

using airplay::testing::Phone;

// Checks two exported helpers: the default HID descriptors and the synchronized controller list.
// The descriptors are walked item by item, to show that their collections nest and close properly
// and that the last item ends exactly at the last byte. The list test follows one object from
// having no array, through adding and removing handles, to the array's release.
TEST(DefaultHIDs, DescriptorsAreCompleteCollections)
{
    const std::pair<const std::vector<uint8_t>*, size_t> descriptors[] = {
        {&CarPlayDefaultHIDs::TouchScreenDescriptor, 62}, {&CarPlayDefaultHIDs::KnobDescriptor, 70},
        {&CarPlayDefaultHIDs::ButtonsDescriptor, 35},     {&CarPlayDefaultHIDs::TelephonyDescriptor, 57},
        {&CarPlayDefaultHIDs::TouchpadDescriptor, 160},   {&CarPlayDefaultHIDs::HumanPresenceDescriptor, 22}};
    for (const auto& [bytes, size] : descriptors) {
        ASSERT_EQ(bytes->size(), size);
        // Walk the short items: every collection (A1) is closed by an end (C0), and the
        // descriptor ends with the last one closed.
        int depth = 0;
        for (size_t i = 0; i < bytes->size();) {
            const uint8_t prefix = (*bytes)[i];
            // The low two bits give the data length, where 3 stands for four bytes. The prefix
            // 0xa1 has one data byte, so the walk moves on by two.
            const size_t length = (prefix & 3) == 3 ? 4 : (prefix & 3);
            // Masking off the length bits matches a collection start whatever its data size: 0xa1
            // & 0xfc is 0xa0.
            depth += (prefix & 0xfc) == 0xa0 ? 1 : (prefix == 0xc0 ? -1 : 0);
            EXPECT_GE(depth, 0);
            i += 1 + length;
            EXPECT_LE(i, bytes->size());
        }
        EXPECT_EQ(depth, 0) << size;
    }
    EXPECT_EQ(CarPlayDefaultHIDs::TouchScreenDescriptor[3], 0x04) << "the touch-screen usage";
    EXPECT_EQ(CarPlayDefaultHIDs::TouchpadDescriptor[3], 0x05) << "the touchpad usage";
}

class ControllerSync : public pavanetest::ContextManagerFixture {};

TEST_F(ControllerSync, ListOperations)
{
    ASSERT_EQ(Phone::addController("one", "11:22:33:44:55:66", "p2p0", "1"), kNoErr);
    ASSERT_EQ(Phone::addController("two", "aa:bb:cc:dd:ee:ff", "p2p0", "1"), kNoErr);
    CarPlayControllerRef one = Phone::controller("one");
    CarPlayControllerRef two = Phone::controller("two");

    CarPlayControllerSync sync;
    // Before createArray() the calls are harmless: append gives 0 and a search gives -1.
    EXPECT_EQ(sync.appendController(one), 0) << "no list yet";
    EXPECT_EQ(sync.getCount(), 0);
    EXPECT_EQ(sync.getFirstIndexOfValue(one), -1);
    EXPECT_TRUE(sync.createArray());
    EXPECT_FALSE(sync.createArray());
    // Append returns the resulting count, not an index, so a repeated handle gives 2 again.
    EXPECT_EQ(sync.appendController(one), 1);
    EXPECT_EQ(sync.appendController(two), 2);
    EXPECT_EQ(sync.appendController(one), 2) << "a listed handle is not added again";
    EXPECT_EQ(sync.getFirstIndexOfValue(two), 1);
    EXPECT_EQ(sync.getValueAtIndex(0), one);
    EXPECT_EQ(sync.getValueAtIndex(2), nullptr);
    EXPECT_TRUE(sync.removeController(one));
    EXPECT_FALSE(sync.removeController(one));
    // The later handle moves down to index 0 once the first is removed.
    EXPECT_EQ(sync.getValueAtIndex(0), two);
    sync.removeAllController();
    EXPECT_EQ(sync.getCount(), 0);
    EXPECT_EQ(sync.appendController(two), 1);
    sync.releaseArray();
    // A released list counts as empty.
    EXPECT_EQ(sync.getCount(), 0);
}

} // namespace
