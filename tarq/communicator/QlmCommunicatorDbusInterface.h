#pragma once

// Base of the D-Bus stub: the side of the stub that faces the bus. The bus name is owned by
// the communicator's "gMainLoop" thread; the client interface is exported on the connection
// it acquires once its methods are served.
class QlmCommunicatorDbusInterface {
public:
    QlmCommunicatorDbusInterface() = default;
    virtual ~QlmCommunicatorDbusInterface() = default;

    QlmCommunicatorDbusInterface(const QlmCommunicatorDbusInterface&) = delete;
    QlmCommunicatorDbusInterface& operator=(const QlmCommunicatorDbusInterface&) = delete;
};
