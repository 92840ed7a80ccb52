#pragma once

// The fixed-size record that threads post to a message handler; copied by value at each step.
// The pointers are carried, never followed: what they point to must outlive the handler call.

#include <cstddef>
#include <cstdint>
#include <utility>

struct iAP2MsgData {
    int32_t evtID;
    uint32_t evtData1;
    uint32_t evtData2;
    uint32_t evtData3;
    void* evtPtr1;
    void* evtPtr2;
    void* evtPtr3;
};
static_assert(sizeof(iAP2MsgData) == 40, "the record is 40 bytes");
static_assert(offsetof(iAP2MsgData, evtPtr1) == 16 && offsetof(iAP2MsgData, evtPtr3) == 32, "record layout");

// Reserved event ids.
enum : int32_t {
    EVT_SEND_SYNC_MSG = 9998,  // one synchronous record waits in the synchronous queue
    EVT_LINKLOOP_EXIT = 9999,  // ends the run loop
};

// A handler handle: an owning pointer to a polymorphic callable. The message handler that is
// given the handle deletes the callable, then the handle.
template <typename Result, typename Argument>
class IAP2Delegate {
public:
    class Callable {
    public:
        virtual ~Callable() = default;
        virtual Result operator()(Argument argument) = 0;
    };

    explicit IAP2Delegate(Callable* callable) : mCallable(callable) {}

    // A handle around any function object.
    template <typename Function>
    static IAP2Delegate* create(Function function)
    {
        class Holder : public Callable {
        public:
            explicit Holder(Function f) : mFunction(std::move(f)) {}
            Result operator()(Argument argument) override { return mFunction(argument); }

        private:
            Function mFunction;
        };
        return new IAP2Delegate(new Holder(std::move(function)));
    }

    Result operator()(Argument argument) { return (*mCallable)(argument); }

    Callable* mCallable;
};

using iAP2MsgDelegate = IAP2Delegate<void, iAP2MsgData*>;
