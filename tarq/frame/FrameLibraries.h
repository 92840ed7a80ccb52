#pragma once
// The libraries of the frames the daemon starts after its own, loaded at run time.

namespace qlm {

class QlmAppBegin;
class UBegin;

// The USB device service (libvorsk, with libusb and libudev behind it) and the phone-manager
// adaptor (libfarrow) run inside the daemon, started with its frames once the policy manager is
// ready. Were they the program's own dependencies, the dynamic loader would map and relocate
// their five objects before main, on the way to the bus name; loaded here, they come in the
// start-up's prescribed pause (loadAhead) or, should that not have run, when the frames start.
// They stay loaded for the rest of the process. Each part is made and deleted by its library's
// own start and stop, so that the daemon uses nothing else of it.
class FrameLibraries {
public:
    // Loads both libraries, once in the process; a call while another runs waits for it.
    static void loadAhead();
    // Each starts its part from its library, loading it first when needed. Null when the
    // library could not be loaded: the daemon then runs without that part.
    static UBegin* startUsbService();
    static QlmAppBegin* startPhoneManagerAdaptor();
    // Each stops and deletes what its start returned; null is allowed.
    static void stopUsbService(UBegin* service);
    static void stopPhoneManagerAdaptor(QlmAppBegin* adaptor);
};

// The function `name` of the library `soname`, which is loaded for it; null, with an error
// line, when the library or the function cannot be found.
void* frameLibraryFunction(const char* soname, const char* name);

} // namespace qlm
