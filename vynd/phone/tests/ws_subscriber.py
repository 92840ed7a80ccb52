#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_subscriber.py URL URI COUNT. Subscribes to the URI, prints the answer, READY, then the
next COUNT data messages, each after its kind on one line.
"""
import json
import sys

import websocket


def main():
    url, uri, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ws = websocket.create_connection(url, timeout=30)
    ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    print("READY", flush=True)
    for _ in range(count):
        print("DATA " + ws.recv(), flush=True)
    ws.close()


if __name__ == "__main__":
    main()
