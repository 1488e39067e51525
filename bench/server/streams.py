#!/usr/bin/env python3
"""Opens many idle notice streams against a running velmora-server and reports the server's memory
per stream, then how long one posted notice takes to reach every open stream."""
import argparse, asyncio, json, os, subprocess, time, urllib.request


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def sign_up(base, email, password):
    req = urllib.request.Request(base + "/v1/auth/signup", method="POST",
                                 data=json.dumps({"email": email, "password": password}).encode(),
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req) as r:
        return json.load(r)["accessToken"]


class Stream:
    def __init__(self):
        self.events = 0
        self.reader = None
        self.writer = None
        self.got = None

    async def open(self, host, port, token):
        self.reader, self.writer = await asyncio.open_connection(host, port)
        self.writer.write(f"GET /v1/notices/stream HTTP/1.1\r\nHost: {host}\r\n"
                          f"Authorization: Bearer {token}\r\n\r\n".encode())
        await self.writer.drain()
        head = await self.reader.readuntil(b"\r\n\r\n")
        assert head.startswith(b"HTTP/1.1 200"), head[:40]
        await self.next_event()

    async def next_event(self):
        while True:
            block = await self.reader.readuntil(b"\n\n")
            if b"event: notices" in block:
                self.events += 1
                return block


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--base", default="http://127.0.0.1:8787")
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--streams", type=int, default=10000)
    ap.add_argument("--users", type=int, default=1000)
    ap.add_argument("--fanout", type=int, default=1000)
    ap.add_argument("--admin", required=True, help="command line prefix for velmora-server admin")
    a = ap.parse_args()
    host, port = a.base.split("//")[1].split(":")
    port = int(port)

    tokens = [sign_up(a.base, f"bench{i}-{os.getpid()}@example.org", "Bench-Passw0rd!") for i in range(a.users)]
    before = rss_kib(a.pid)
    streams = []
    batch = 200
    t0 = time.time()
    for start in range(0, a.streams, batch):
        group = [Stream() for _ in range(min(batch, a.streams - start))]
        await asyncio.gather(*(s.open(host, port, tokens[(start + i) % len(tokens)]) for i, s in enumerate(group)))
        streams.extend(group)
    opened = time.time() - t0
    await asyncio.sleep(1.0)
    after = rss_kib(a.pid)
    print(f"open streams: {len(streams)} in {opened:.1f} s")
    print(f"server RSS: {before/1024:.1f} MiB before, {after/1024:.1f} MiB with streams, "
          f"{(after-before)/len(streams):.2f} KiB per stream")

    # Fan-out: keep `fanout` streams (one per user), post one notice to everyone, and time until
    # each stream has it.
    for s in streams[a.fanout:]:
        s.writer.close()
    streams = streams[:a.fanout]
    await asyncio.sleep(1.0)
    targets = streams
    waiters = [asyncio.create_task(s.next_event()) for s in targets]
    t0 = time.time()
    proc = await asyncio.create_subprocess_exec(*a.admin.split(), "post-notice", "--to", "all", "--title", "Bench",
                                                "--message", "fan-out", stdout=subprocess.DEVNULL)
    await proc.wait()
    posted = time.time() - t0
    await asyncio.gather(*waiters)
    total = time.time() - t0
    print(f"fan-out: notice posted in {posted*1000:.0f} ms, reached {len(targets)} streams "
          f"{total*1000:.0f} ms after the post started")
    for s in streams:
        s.writer.close()


asyncio.run(main())
