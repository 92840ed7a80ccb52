#pragma once

// What the tests of the codec side share: the job queues, the PCM stream layer with an owner
// played by the test, the adaptation layer; and a gate that holds a job-queue thread.

#include <quenta/qjavaal.h>
#include <quenta/qjjobqueue.h>

#include "bt-stack/quenta/avaal/tests/PcmOwner.h"
#include "bt-stack/testing/RuntimeFixture.h"

#include <atomic>
#include <future>

namespace quenta::test {

// A job that holds its queue's thread until released.
struct JobGate {
    std::promise<void> release;
    std::shared_future<void> opened = release.get_future().share();
    std::atomic<bool> inside{false};

    static Boolean hold(void* param)
    {
        auto* gate = static_cast<JobGate*>(param);
        gate->inside = true;
        gate->opened.wait();
        return FALSE;
    }
    // Queues the gate on queue `index` and waits until it holds the thread.
    bool close(uint32_t index)
    {
        QJJOBQ_QueueGlobalJob(index, 0, &JobGate::hold, this);
        return zorv::test::waitFor([this] { return inside.load(); });
    }
    // Waits until queue `index` has run every job queued before. An open or close that a case
    // started reaches the owner there with a record of its own, and the queues' de-init drops
    // what they still hold: a fixture drains the queue before it ends the queues. The marker's
    // last step is its store, so the flag may go as soon as it is seen.
    static bool drain(uint32_t index)
    {
        std::atomic<bool> ran{false};
        if (QJJOBQ_QueueGlobalJob(index, 0, &JobGate::mark, &ran) == QJJOBQ_ID_INVALID) {
            return false;
        }
        return zorv::test::waitFor([&ran] { return ran.load(); });
    }
    static Boolean mark(void* param)
    {
        static_cast<std::atomic<bool>*>(param)->store(true);
        return FALSE;
    }
};

class AudioPathFixture : public RuntimeFixture {
protected:
    // The owner takes interleaved blocks in both directions unless told otherwise.
    void startAudioPath(uint16_t interleaved)
    {
        ASSERT_EQ(QJJOBQ_Init(), 0u);
        ASSERT_EQ(QJPCM_Init(), QJSTATUS_OK);
        QJPCM_EventCallbacks_t cbs = owner_.callbacks();
        cbs.btToHwInterleaved = interleaved;
        cbs.hwToBtInterleaved = interleaved;
        ASSERT_EQ(QJPCM_RegisterEventCallbacks(QJPCM_ALL, &cbs, &owner_), QJSTATUS_OK);
        table_ = QJAVAAL_Init();
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override
    {
        QJAVCODECS_Unregister();
        QJAVAAL_DeInit();
        QJPCM_DeInit();
        EXPECT_TRUE(JobGate::drain(QJJOBQPRIO_LOW));
        QJJOBQ_DeInit();
        RuntimeFixture::TearDown();
    }

    // An instance started with an SBC configuration, 44.1 kHz joint stereo.
    QJAVAAL_Instance_t* started(QUENTA_ServiceId owner, uint32_t role, QJAVAAL_EventCb_t cb)
    {
        QJAVAAL_Instance_t* inst = QJAVAAL_Create(owner, QUENTA_MEDIA_CODEC_SBC, role, cb);
        EXPECT_NE(inst, nullptr);
        const uint8_t config[4] = {0x21, 0x15, 2, 53};
        EXPECT_EQ(QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 4, config), QJSTATUS_OK);
        return inst;
    }

    PcmOwner owner_;
    const QJAVCODECS_CodecTable_t* table_ = nullptr;
};

} // namespace quenta::test
