#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_subscriber.py URL URI [COUNT [BEFORE_READY]]

Subscribes to URI and prints the server's answer ("ANSWER " and its text), then every data
message ("DATA " and its text), each on one line. READY comes once BEFORE_READY data messages
(default 0) have come. The script ends after COUNT data messages, or, without a COUNT, when the
server closes the connection or nothing has come for a minute.
"""
import json
import sys

import websocket


def main():
    url, uri = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else None
    before_ready = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    ws = websocket.create_connection(url, timeout=60)
    ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("ANSWER " + ws.recv(), flush=True)
    received = 0
    if before_ready == 0:
        print("READY", flush=True)
    try:
        while count is None or received < count:
            message = ws.recv()
            if not message:
                break
            print("DATA " + message, flush=True)
            received += 1
            if received == before_ready:
                print("READY", flush=True)
    except (websocket.WebSocketTimeoutException, websocket.WebSocketConnectionClosedException):
        pass
    ws.close()


if __name__ == "__main__":
    main()
