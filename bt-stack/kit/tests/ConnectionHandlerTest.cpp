// The connection manager's handlers while the kit calls them: the host frees a handler once its
// removal returns, so a removal from another thread must wait for the kit's call of that handler,
// and a handler removed meanwhile is not called at all.

#include <stackkit/evm.h>
#include <stackkit/kit_control.h>
#include <stackkit/me.h>
#include <stackkit/phones.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <future>
#include <thread>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

constexpr U8 kPhone[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

struct HandlerJournal {
    CmgrHandler held{};      // its callback waits for `release`
    CmgrHandler recorded{};  // its callback counts
    CmgrHandler selfRemoving{};
    std::promise<void> entered;
    std::shared_future<void> release;
    std::atomic<int> recordedCalls{0};
    std::atomic<BtStatus> selfRemoval{BT_STATUS_FAILED};
};

HandlerJournal* journal = nullptr;

void holdCallback(CmgrHandler*, U8, BtStatus)
{
    journal->entered.set_value();
    journal->release.wait();
}

void recordCallback(CmgrHandler*, U8, BtStatus)
{
    ++journal->recordedCalls;
}

void removeOwnHandler(CmgrHandler* handler, U8, BtStatus)
{
    journal->selfRemoval = CMGR_DeregisterHandler(handler);
}

class KitConnectionHandlers : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
        journal = &record;
        STACKKIT_Phone phone{};
        STACKKIT_DefaultPhone(&phone, kPhone);
        STACKKIT_AddPhone(&phone);
    }
    void TearDown() override
    {
        STACKKIT_Reset();
        journal = nullptr;
        RuntimeFixture::TearDown();
    }

    // The phone opens a link; the kit reports it to the handlers in a stack pass on a thread of
    // its own, as the host's stack thread runs it.
    std::thread phoneLinksUp()
    {
        STACKKIT_PhoneConnect(kPhone);
        return std::thread([] { EVM_Process(); });
    }

    HandlerJournal record;
};

TEST_F(KitConnectionHandlers, ARemovalWaitsForTheKitsCallAndARemovedHandlerIsNotCalled)
{
    std::promise<void> release;
    record.release = release.get_future().share();
    ASSERT_EQ(CMGR_RegisterHandler(&record.held, holdCallback), BT_STATUS_SUCCESS);
    ASSERT_EQ(CMGR_RegisterHandler(&record.recorded, recordCallback), BT_STATUS_SUCCESS);
    std::thread kit = phoneLinksUp();
    record.entered.get_future().wait();

    // Not being called, the second handler goes at once, and the kit's pass then skips it.
    EXPECT_EQ(CMGR_DeregisterHandler(&record.recorded), BT_STATUS_SUCCESS);
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        EXPECT_EQ(CMGR_DeregisterHandler(&record.held), BT_STATUS_SUCCESS);
        removed = true;
    });
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("CMGR_DeregisterHandler") == 2u; }));
    EXPECT_FALSE(removed.load()) << "returned while the kit called the handler";
    release.set_value();
    remover.join();
    kit.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(record.recordedCalls.load(), 0);
    EXPECT_EQ(CMGR_DeregisterHandler(&record.held), BT_STATUS_NOT_FOUND);
}

TEST_F(KitConnectionHandlers, AHandlerRemovesItselfInItsCallbackAndTheOthersAreStillCalled)
{
    ASSERT_EQ(CMGR_RegisterHandler(&record.selfRemoving, removeOwnHandler), BT_STATUS_SUCCESS);
    ASSERT_EQ(CMGR_RegisterHandler(&record.recorded, recordCallback), BT_STATUS_SUCCESS);
    phoneLinksUp().join();
    EXPECT_EQ(record.selfRemoval.load(), BT_STATUS_SUCCESS);
    EXPECT_EQ(record.recordedCalls.load(), 1);
    EXPECT_EQ(CMGR_DeregisterHandler(&record.recorded), BT_STATUS_SUCCESS);
}

} // namespace
} // namespace quenta::test
