#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_subscriber.py URL URI. Subscribes to the URI, prints the answer, READY, then every
data message, each after its kind on one line, until the server closes the connection.
"""
import json
import sys

import websocket


def main():
    url, uri = sys.argv[1], sys.argv[2]
    ws = websocket.create_connection(url, timeout=300)
    ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    print("READY", flush=True)
    while True:
        try:
            message = ws.recv()
        except websocket.WebSocketConnectionClosedException:
            break
        if not message:
            break
        print("DATA " + message, flush=True)


if __name__ == "__main__":
    main()
