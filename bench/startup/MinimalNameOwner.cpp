// The floor for the daemon's start: a program that does nothing but own a name on the system
// bus with GDBus and serve its main loop until it is ended.
#include <gio/gio.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint owner = g_bus_own_name(G_BUS_TYPE_SYSTEM, argv[1], G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
    g_main_loop_run(loop);
    g_bus_unown_name(owner);
    g_main_loop_unref(loop);
    return 0;
}
