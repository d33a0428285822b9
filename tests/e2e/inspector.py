"""Runs a script in a page the test cannot script otherwise (the built-in
offline page), through WebKit's remote inspector: a run started with
WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT serves each web view's inspector
over a WebSocket. A minimal WebSocket client (text frames only) is enough.
"""
import base64
import json
import os
import socket
import struct
import time

INSPECTOR_PORT = 47490
ENVIRONMENT = {"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{INSPECTOR_PORT}"}


class WebSocket:
    def __init__(self, host, port, path):
        self.sock = socket.create_connection((host, port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(head.decode(errors="replace"))

    def send(self, text):
        payload, mask = text.encode(), os.urandom(4)
        size = len(payload)
        header = struct.pack("!BB", 0x81, 0x80 | size) if size < 126 else (
            struct.pack("!BBH", 0x81, 0x80 | 126, size) if size < 65536 else struct.pack("!BBQ", 0x81, 0xFF, size))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack("!H", self._exactly(2))[0]
            elif size == 127:
                size = struct.unpack("!Q", self._exactly(8))[0]
            message += self._exactly(size)
            if first & 0x80:
                return message.decode()

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            data += chunk
        return data

    def close(self):
        self.sock.close()


class PageInspector:
    """The inspector of the main window's current page, over one connection."""

    def __init__(self):
        self.ws = WebSocket("127.0.0.1", INSPECTOR_PORT, "/socket/1/1/WebPage")
        self.target, self.next_id = None, 0
        while self.target is None:  # the page's target is announced first
            event = json.loads(self.ws.receive())
            if event.get("method") == "Target.targetCreated":
                self.target = event["params"]["targetInfo"]["targetId"]

    def evaluate(self, expression):
        """The value of an expression, taken by value."""
        self.next_id += 1
        inner = {"id": self.next_id, "method": "Runtime.evaluate",
                 "params": {"expression": expression, "returnByValue": True}}
        self.ws.send(json.dumps({"id": self.next_id, "method": "Target.sendMessageToTarget",
                                 "params": {"targetId": self.target, "message": json.dumps(inner)}}))
        while True:
            event = json.loads(self.ws.receive())
            if event.get("method") == "Target.dispatchMessageFromTarget":
                reply = json.loads(event["params"]["message"])
                if reply.get("id") == self.next_id:
                    return reply["result"]["result"].get("value")

    def settle(self, expression, timeout=10.0):
        """What a promise-valued expression settles to: {"value": ...} or
        {"error": text}. This inspector's evaluate does not wait for promises,
        so the page keeps the outcome and the test asks for it."""
        self.evaluate("window.__zunSettled = null; Promise.resolve().then(() => " + expression + ").then("
                      "(value) => { window.__zunSettled = {value: value}; },"
                      "(error) => { window.__zunSettled = {error: String(error)}; }); 0")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            settled = self.evaluate("window.__zunSettled")
            if settled:
                return settled
            time.sleep(0.2)
        raise TimeoutError(f"{expression} did not settle")

    def close(self):
        self.ws.close()
