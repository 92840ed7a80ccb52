// The libraries of the frames the daemon starts after its own, loaded at run time.
#include "tarq/frame/FrameLibraries.h"

#include <dlfcn.h>

#include "common/SharedLibraryFunction.h"
#include "libfarrow/include/QlmAppBegin.h"
#include "qorvant/vorsk/src/UBegin.h"
#include "tarq/frame/FrameLog.h"

namespace qlm {

using vosk::kErr;

void* frameLibraryFunction(const char* soname, const char* name)
{
    void* function = zorv::sharedLibraryFunction<void*>(soname, name);
    if (function == nullptr) {
        const char* why = dlerror();
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no ", name, " from ", soname, ": ", shown(why));
    }
    return function;
}

namespace {

// A frame's start and stop in its library, each of the type its header declares. Only the
// types are taken from the declarations: a use of the functions themselves would make the
// library the program's dependency again. Both are null when either is missing.
template <typename Start, typename Stop>
struct FramePart {
    FramePart(const char* soname, const char* startName, const char* stopName)
        : start(reinterpret_cast<Start*>(frameLibraryFunction(soname, startName))),
          stop(reinterpret_cast<Stop*>(frameLibraryFunction(soname, stopName)))
    {
        if (start == nullptr || stop == nullptr) {
            start = nullptr;
            stop = nullptr;
        }
    }
    Start* start;
    Stop* stop;
};

using UsbServicePart = FramePart<decltype(vorsk_start_usb_service), decltype(vorsk_stop_usb_service)>;
using PhoneManagerPart =
    FramePart<decltype(farrow_start_phone_manager_adaptor), decltype(farrow_stop_phone_manager_adaptor)>;

// Each is looked up once; a second caller waits for the first.
const UsbServicePart& usbService()
{
    static const UsbServicePart part(TARQ_USB_SERVICE_LIBRARY, "vorsk_start_usb_service", "vorsk_stop_usb_service");
    return part;
}

const PhoneManagerPart& phoneManager()
{
    static const PhoneManagerPart part(TARQ_PHONE_MANAGER_LIBRARY, "farrow_start_phone_manager_adaptor",
                                       "farrow_stop_phone_manager_adaptor");
    return part;
}

template <typename Part>
auto startPart(const Part& part)
{
    return part.start != nullptr ? part.start() : nullptr;
}

template <typename Part, typename Made>
void stopPart(const Part& part, Made* made)
{
    // Only a part that was started is stopped, and only a loaded library starts one.
    if (made != nullptr) {
        part.stop(made);
    }
}

} // namespace

void FrameLibraries::loadAhead()
{
    (void)usbService();
    (void)phoneManager();
}

UBegin* FrameLibraries::startUsbService()
{
    return startPart(usbService());
}

QlmAppBegin* FrameLibraries::startPhoneManagerAdaptor()
{
    return startPart(phoneManager());
}

void FrameLibraries::stopUsbService(UBegin* service)
{
    stopPart(usbService(), service);
}

void FrameLibraries::stopPhoneManagerAdaptor(QlmAppBegin* adaptor)
{
    stopPart(phoneManager(), adaptor);
}

} // namespace qlm
