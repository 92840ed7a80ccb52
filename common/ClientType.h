#pragma once

// The kind of a client registered with the daemon over D-Bus or the IPC frame
// adapter. 901 stands for "no kind" in the client registry; it is deliberately
// not an enumerator.
enum CLIENT_TYPE_e : int {
    CLIENT_APP = 100,
    CLIENT_APP_CARPLAY = 101,
    CLIENT_APP_ANDROIDAUTO = 102,
    CLIENT_APP_MIRRORLINK = 103,
    CLIENT_APP_CARLIFE = 104,
    CLIENT_APP_HICAR = 105,
    CLIENT_APP_IPOD = 106,
    CLIENT_CORE_CARPLAY = 201,
    CLIENT_CORE_ANDROIDAUTO = 202,
    CLIENT_CORE_MIRRORLINK = 203,
    CLIENT_CORE_CARLIFE = 204,
    CLIENT_CORE_HICAR = 205,
    CLIENT_BT = 300,
    CLIENT_MEDIA_CLIENT = 302,
    CLIENT_CM_CONTROLLER = 400
};
