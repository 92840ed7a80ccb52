#pragma once

// The IPC ids of the processes that exchange packets with the connection-manager family. The
// same value is the event type under which the hub forwards a peer's packet unchanged to a
// queue.
enum IpcPeerId : unsigned short {
    IPC_PEER_ANDROIDAUTO = 2,
    IPC_PEER_BT = 8,
    IPC_PEER_CARPLAY = 9,
    IPC_PEER_QLM = 12,
    IPC_PEER_14 = 14,
    IPC_PEER_21 = 21,
    IPC_PEER_MEDIA = 23,
    IPC_PEER_MIRRORLINK = 24,
    IPC_PEER_25 = 25,
    IPC_PEER_NETWORK = 26,  // the network service: firewall rules for the projection links
    IPC_PEER_38 = 38,
    IPC_PEER_VYN = 40,
    IPC_PEER_41 = 41,
    IPC_PEER_TESTIFACE = 42,
    IPC_PEER_43 = 43,
    IPC_PEER_45 = 45,
    IPC_PEER_WIFI = 51,
    IPC_PEER_CAN = 57,
    IPC_PEER_DIAG = 59,
    IPC_PEER_POWER = 63,
    IPC_PEER_1006 = 1006,
    IPC_PEER_CARLIFE = 1013,
    IPC_PEER_HICAR = 1020,
    IPC_PEER_XPM = 6003,
};
