#!/usr/bin/python3
"""Loopback WebSocket peer for the socket tests.

Binary messages are echoed; a binary message "text:<t>" is answered with the text frame <t>.
Prints "port <n>" once listening and "closed <code>" when a connection has ended, flushing
each line, so the test can wait on them. The code is 1005 for a close frame without status.
With "--tls CHAIN KEY" it speaks wss with that certificate chain and key.
"""
import asyncio
import ssl
import sys

import websockets


async def serve(socket):
    try:
        async for message in socket:
            if isinstance(message, bytes) and message.startswith(b"text:"):
                await socket.send(message[5:].decode("utf-8"))
            else:
                await socket.send(message)
    except websockets.ConnectionClosed:
        pass
    print(f"closed {socket.close_code}", flush=True)


def tls_context():
    if len(sys.argv) < 4 or sys.argv[1] != "--tls":
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    return context


async def main():
    async with websockets.serve(serve, "127.0.0.1", 0, subprotocols=["chat"], max_size=None,
                                ssl=tls_context()) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"port {port}", flush=True)
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
