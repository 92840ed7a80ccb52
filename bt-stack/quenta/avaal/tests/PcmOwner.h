#pragma once

// The owner of the audio hardware as the audio path's tests play it: registers with the PCM
// stream layer, answers opens, keeps what every stream delivered and feeds captured samples.

#include <quenta/qjpcm.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace quenta::test {

class PcmOwner {
public:
    using Samples = std::vector<int16_t>;

    struct Event {
        uint32_t code;
        uint64_t ownerHandle;
        uint32_t evtSrc;
        QJPCM_StreamId_t stream;
        uint32_t nCh, fs, passThrough, bits;
        uintptr_t handle; // of a close event: the handle field
    };

    // One opened stream and everything written to it, in order.
    struct Stream {
        uint32_t fs;
        uint32_t nCh;
        Samples pcm;
    };

    PcmOwner() { self = this; }
    ~PcmOwner() { self = nullptr; }

    QJPCM_EventCallbacks_t callbacks() const
    {
        return QJPCM_EventCallbacks_t{&onEvent, &onWrite, &onRead, &onVolume, 0, 0};
    }

    size_t eventCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    Event event(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.at(i);
    }
    std::vector<Stream> streamsSoFar()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return streams;
    }
    size_t samplesWritten()
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (const auto& s : streams) {
            n += s.pcm.size();
        }
        return n;
    }
    // Captured samples handed out to hardware-to-Bluetooth reads, from the start again at the end.
    void setCapture(Samples samples)
    {
        std::lock_guard<std::mutex> lock(mutex);
        capture = std::move(samples);
        capturePos = 0;
    }

    // Guards the records below; the stream layer's threads record, the case's thread reads.
    std::mutex mutex;
    std::vector<Event> events;
    std::vector<std::vector<Samples>> writes; // per call, per descriptor
    std::vector<std::pair<uintptr_t, uint16_t>> volumes;
    std::vector<Stream> streams; // index = the handle the owner gave, less kFirstHandle
    uint32_t answer = 0;
    Samples capture;
    size_t capturePos = 0;

    static constexpr uintptr_t kFirstHandle = 0x1000;

private:
    static PcmOwner* self;

    static uint32_t onEvent(uint64_t ownerHandle, void* context, uint32_t code, void* record)
    {
        EXPECT_EQ(context, self);
        std::lock_guard<std::mutex> lock(self->mutex);
        Event e{code, ownerHandle, 0, nullptr, 0, 0, 0, 0, 0};
        if (code == QJPCMEVT_WR_TO_HW_STREAM_OPEN || code == QJPCMEVT_WR_TO_BT_STREAM_OPEN) {
            auto* p = static_cast<QJPCM_EventParams_t*>(record);
            e = Event{code, ownerHandle, p->evtSrc, p->stream, p->nCh, p->fs, p->passThrough, p->bitsPerSample, 0};
            // The codecs read the handle without a lock while the open is under way.
            __atomic_store_n(p->pAppHandle, kFirstHandle + self->streams.size(), __ATOMIC_RELEASE);
            self->streams.push_back(Stream{p->fs, p->nCh, {}});
        } else {
            auto* d = static_cast<QJPCM_EventData_t*>(record);
            e.evtSrc = d->evtSrc;
            e.stream = d->stream;
            e.handle = d->handle;
        }
        self->events.push_back(e);
        return self->answer;
    }
    static void onWrite(uintptr_t handle, QJPCM_PcmBuffer_t* bufs, uint32_t n)
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        std::vector<Samples> call;
        for (uint32_t i = 0; i < n; ++i) {
            call.emplace_back(bufs[i].pSampBuf, bufs[i].pSampBuf + bufs[i].nSamps);
        }
        const size_t index = handle - kFirstHandle;
        if (index < self->streams.size() && n == 1) {
            self->streams[index].pcm.insert(self->streams[index].pcm.end(), call[0].begin(), call[0].end());
        }
        self->writes.push_back(call);
    }
    static void onRead(uintptr_t, QJPCM_PcmBuffer_t* bufs, uint32_t n)
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t k = 0; k < bufs[i].nSamps; ++k) {
                if (self->capture.empty()) {
                    bufs[i].pSampBuf[k] = static_cast<int16_t>(i + 1);
                    continue;
                }
                bufs[i].pSampBuf[k] = self->capture[self->capturePos];
                self->capturePos = (self->capturePos + 1) % self->capture.size();
            }
        }
    }
    static void onVolume(uintptr_t handle, uint16_t volume)
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->volumes.emplace_back(handle, volume);
    }
};

inline PcmOwner* PcmOwner::self = nullptr;

} // namespace quenta::test
