#!/usr/bin/python3
"""A link that adds DELAY_MS to every reply: listens on 127.0.0.1 (a free port, printed
as "listening on 127.0.0.1:PORT"), forwards each connection to 127.0.0.1:TARGET_PORT,
the client's bytes at once and the server's DELAY_MS after they arrived, in order.

    slow-link.py TARGET_PORT DELAY_MS
"""
import asyncio
import sys


async def pump(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            await asyncio.sleep(max(0.0, due - loop.time()))
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(deliver())
    while data := await reader.read(65536):
        await queue.put((loop.time() + delay, data))
    await queue.put((loop.time() + delay, None))
    await sender


async def main(target, delay):
    async def serve(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
        await asyncio.gather(pump(client_reader, server_writer, 0.0), pump(server_reader, client_writer, delay),
                             return_exceptions=True)

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    print(f"listening on 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]) / 1000.0))
