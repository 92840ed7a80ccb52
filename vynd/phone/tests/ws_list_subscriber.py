#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_list_subscriber.py URL URI. Subscribes to the list URI and prints the answer, the
first data message, READY, then the next data message, each after its kind on one line.
"""
import json
import sys

import websocket


def main():
    url, uri = sys.argv[1], sys.argv[2]
    ws = websocket.create_connection(url, timeout=30)
    ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    print("DATA " + ws.recv(), flush=True)
    print("READY", flush=True)
    print("DATA " + ws.recv(), flush=True)
    ws.close()


if __name__ == "__main__":
    main()
