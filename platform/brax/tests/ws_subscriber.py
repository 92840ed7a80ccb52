#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_subscriber.py URL URI. Subscribes to URI, prints the answer and the first data
message, prints READY, prints the next data message, unsubscribes, prints the answer, then
sends a message larger than the server takes and prints how the server closed the connection.
Every received message is printed on one line after its kind.
"""
import json
import sys

import websocket


def main():
    url, uri = sys.argv[1], sys.argv[2]
    ws = websocket.create_connection(url, timeout=10)
    ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    print("DATA " + ws.recv(), flush=True)
    print("READY", flush=True)
    print("DATA " + ws.recv(), flush=True)
    ws.send(json.dumps({"type": "unsubscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    ws.send(json.dumps({"type": "subscribe", "uri": "/" + "x" * 4096}))
    opcode, data = ws.recv_data(control_frame=True)
    code = int.from_bytes(data[:2], "big") if opcode == websocket.ABNF.OPCODE_CLOSE and len(data) >= 2 else -1
    print("CLOSED %d" % code, flush=True)


if __name__ == "__main__":
    main()
