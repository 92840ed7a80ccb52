#!/usr/bin/env python3
"""A subscriber that is not built on our library: python3-websocket speaking the wire format.

Usage: ws_watch.py URL URI... Subscribes to each URI in turn and prints every message that the
server sends, one line each: "MSG " and the message's JSON text. It ends when the server closes
the connection or nothing has come for a minute.
"""
import sys

import websocket
import json


def main():
    url, uris = sys.argv[1], sys.argv[2:]
    ws = websocket.create_connection(url, timeout=60)
    for uri in uris:
        ws.send(json.dumps({"type": "subscribe", "uri": uri}))
    print("SUBSCRIBED", flush=True)
    try:
        while True:
            message = ws.recv()
            if not message:
                break
            print("MSG " + message, flush=True)
    except (websocket.WebSocketTimeoutException, websocket.WebSocketConnectionClosedException):
        pass


if __name__ == "__main__":
    main()
