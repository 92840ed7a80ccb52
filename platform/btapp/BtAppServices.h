#pragma once

#include <cstdint>
#include <pthread.h>

// The services of the head unit's Bluetooth application that its plug-ins take from it by
// name. The plug-in links none of them: the application's program defines them (here: the
// stand-in of this folder, linked into btapp-host and the tests) and the loader binds them.

extern "C" {

int zq_log_print(const char* file, const char* function, int line, int level, int channel, int subchannel,
                 const char* format, ...) __attribute__((format(printf, 7, 8)));

// Sends one raw packet from the application's IPC id to IPC id `dest`; negative on failure.
int ipcsend_send_ipc(int dest, int len, const void* pkt);
// Tells the media side that the volume at `path` of service `id` appeared or went away.
void Send_ipc_BT_Created_DDP(int id, bool created, const char* path);
// The 6-byte Bluetooth address of a device record of the connection service.
void connservice_get_remote_device_format(const void* dev, unsigned char out[6]);
int connservice_get_service_connected_status(int service, int id);
// Non-zero while CarPlay is enabled.
int btsett_get_carplay_state();
void btsett_get_manufacturer_for_iap(char* out);

// A one-shot work timer; word six points to its payload.
struct usualwork_timer {
    int work;
    int size;
    int repeat;
    int started;
    void* reserved;
    unsigned char* payload;
};
usualwork_timer* timer_alloc(int work, int size, int repeat);
int usualwork_timer_add(usualwork_timer* timer, int count, int flags);

// A thread record of the application: the handle first, then the flags the plug-in relies on.
struct thread_record {
    pthread_t handle;
    unsigned char running;
    unsigned char detached;
    void* (*entry)(void*);
    void* argument;
    char name[32];
};
void thread_construct(thread_record* record, void* (*entry)(void*), void* argument, int detached);
int thread_create(thread_record* record, const char* name);

} // extern "C"

// The application's local stream-socket server: one listening socket (made with the named
// object, or again by Accept after Close), one accepted connection. Plain bytes, so a slot may
// copy it.
class SockSv {
public:
    SockSv();
    explicit SockSv(const char* name);
    // Blocks until a client connects or Close is called; the connection's descriptor or -1.
    int Accept();
    int Recv(void* buffer, int length, int flags);
    int Send(const void* data, int length, int flags);
    // Ends a pending Accept and the connection: both sockets are shut down at once, which wakes
    // every thread that waits on them; their descriptors are closed by the next Close or Accept,
    // so that no thread still in a call on them meets a descriptor number used again.
    void Close();

    int listenFd;
    int connectionFd;
    int retiredListenFd;
    int retiredConnectionFd;
    char name[108];
};

// A stream-socket client of a local server.
class SockCli {
public:
    explicit SockCli(const char* path);
    virtual ~SockCli();
    SockCli(const SockCli&) = delete;
    SockCli& operator=(const SockCli&) = delete;
    // The connection's descriptor, or -1.
    int Connect();
    int Send(const void* data, int length, int flags);

protected:
    int mFd = -1;
    char mPath[108] = {};
};

// A client that reads its connection on a thread of its own and hands each block it reads to
// `onRead`.
class SockCliThread : public SockCli {
public:
    using ReadCallback = int (*)(void* context, const unsigned char* data, int length);
    SockCliThread(const char* path, ReadCallback onRead, void* context, bool detached);
    ~SockCliThread() override;
    int Create(const char* name);

private:
    static void* readLoop(void* self);

    ReadCallback mOnRead;
    void* mContext;
    pthread_t mThread{};
    bool mStarted = false;
    int mWakeFd[2] = {-1, -1};
};
