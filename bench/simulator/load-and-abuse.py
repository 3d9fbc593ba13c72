#!/usr/bin/python3
"""Load and abuse runs against a message-store-sim process (not run by the tests).

usage: load-and-abuse.py SIMULATOR [--clients N] [--batches N] [--malformed N] [--idle N]

Load: N clients at once, each sending its batches of 100 cliente_NewDoc calls in the
transaction form with TRY/CATCH, every call for a phone of its own; then --dump tells how
many calls were lost or stored twice. Abuse: malformed packets on fresh connections and
idle sockets held open, with the server's resident memory before and after, and a check
that it still answers.
"""
import argparse
import os
import random
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pytds

LOGIN, PASSWORD, DATABASE = "bench", "bench-pw", "msgstore"


def start(simulator, work, extra=()):
    logins = os.path.join(work, "logins")
    fd = os.open(logins, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, ("%s:%s\n" % (LOGIN, PASSWORD)).encode())
    os.close(fd)
    store = os.path.join(work, "store.sqlite")
    proc = subprocess.Popen([simulator, "--quiet", "--listen", "127.0.0.1:0", "--store", store,
                             "--logins-file", logins, "--database", DATABASE] + list(extra),
                            stdout=subprocess.PIPE, text=True)
    match = re.search(r"listening on 127\.0\.0\.1:(\d+)", proc.stdout.readline())
    if not match:
        proc.kill()
        sys.exit("the simulator did not start")
    return proc, int(match.group(1)), store


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def store_handles(pid):
    """The store's files and SQLite's temporary ones the process holds open."""
    n = 0
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except PermissionError:  # the simulator is undumpable: only root may look
        return -1
    for fd in fds:
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        n += "store.sqlite" in target or "etilqs_" in target
    return n


def settled_handles(pid, seconds=5.0):
    """The count once the ended sessions have let go, or the last one seen."""
    deadline = time.monotonic() + seconds
    count = store_handles(pid)
    while count > 0 and time.monotonic() < deadline:
        time.sleep(0.05)
        count = store_handles(pid)
    return count


def connect(port):
    return pytds.connect(server="127.0.0.1", port=port, user=LOGIN, password=PASSWORD, database=DATABASE,
                         autocommit=True, login_timeout=15)


def delivery_form(statements):
    return ("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + statements +
            "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;")


def client(port, number, batches, errors):
    try:
        conn = connect(port)
        cur = conn.cursor()
        for b in range(batches):
            statements = "".join(
                "exec cliente_NewDoc 12,7,0,'N','N','Mensagem %d','55%04d%06d','L',8,'','L','N';\r"
                % (i, number, b * 100 + i) for i in range(100))
            cur.execute(delivery_form(statements))
        conn.close()
    except Exception as e:  # a failed client is a figure, not a crash of the run
        errors.append("client %d: %s" % (number, e))


def load(simulator, clients, batches):
    with tempfile.TemporaryDirectory() as work:
        proc, port, store = start(simulator, work)
        errors = []
        threads = [threading.Thread(target=client, args=(port, n, batches, errors)) for n in range(clients)]
        began = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        seconds = time.monotonic() - began
        handles = settled_handles(proc.pid)
        proc.terminate()
        proc.wait()
        rows = subprocess.run([simulator, "--dump", "--store", store], capture_output=True, text=True,
                              check=True).stdout.splitlines()
        phones = [r.split("\t")[9] for r in rows]
        sent = clients * batches * 100
        unique = len(set(phones))
        print("load: %d clients, %d calls sent in %.2f s (%.0f calls/s), %d stored, %d lost, %d duplicated, "
              "%d client errors; store handles open once they ended: %d"
              % (clients, sent, seconds, sent / seconds, len(rows), sent - unique, len(phones) - unique, len(errors),
                 handles))
        for e in errors[:5]:
            print("  " + e)


def malformed_packet(rng):
    kind = rng.randrange(6)
    if kind == 0:  # garbage of any length
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 600)))
    if kind == 1:  # a header whose length cannot hold itself
        return struct.pack(">BBHHBB", 0x12, 1, rng.randrange(0, 8), 0, 1, 0)
    if kind == 2:  # a header promising more than comes
        return struct.pack(">BBHHBB", 0x12, 1, 4096, 0, 1, 0) + b"\0" * 10
    if kind == 3:  # a LOGIN7 of random bytes
        body = bytes(rng.randrange(256) for _ in range(rng.randrange(36, 400)))
        return struct.pack(">BBHHBB", 0x10, 1, 8 + len(body), 0, 1, 0) + body
    if kind == 4:  # an unknown packet type
        return struct.pack(">BBHHBB", 0x7F, 1, 16, 0, 1, 0) + b"\1" * 8
    # a message that never ends, past the cap before login
    return b"".join(struct.pack(">BBHHBB", 0x12, 0, 4096, 0, 1, 0) + b"\0" * 4088 for _ in range(10))


def abuse(simulator, malformed, idle):
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as work:
        proc, port, _ = start(simulator, work)
        conn = connect(port)
        conn.cursor().execute("select 1")
        conn.close()
        handles_before = settled_handles(proc.pid)
        before = rss_kib(proc.pid)
        began = time.monotonic()
        for _ in range(malformed):
            s = socket.create_connection(("127.0.0.1", port))
            try:
                s.sendall(malformed_packet(rng))
                s.shutdown(socket.SHUT_WR)
                s.settimeout(5)
                while s.recv(4096):
                    pass
            except OSError:
                pass
            finally:
                s.close()
        seconds = time.monotonic() - began
        sockets = [socket.create_connection(("127.0.0.1", port)) for _ in range(idle)]
        time.sleep(1)
        held = rss_kib(proc.pid)
        for s in sockets:
            s.close()
        time.sleep(1)
        after = rss_kib(proc.pid)
        handles_after = settled_handles(proc.pid)
        conn = connect(port)
        cur = conn.cursor()
        cur.execute("select 1")
        alive = cur.fetchone()[0] == 1
        conn.close()
        proc.terminate()
        code = proc.wait()
        print("abuse: %d malformed packets in %.2f s, %d idle sockets; RSS %d KiB before, %d KiB with the idle "
              "sockets, %d KiB after; store handles %d before, %d after; still serving: %s; exit status %d"
              % (malformed, seconds, idle, before, held, after, handles_before, handles_after,
                 "yes" if alive else "no", code))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("simulator")
    p.add_argument("--clients", type=int, default=32)
    p.add_argument("--batches", type=int, default=20)
    p.add_argument("--malformed", type=int, default=25000)
    p.add_argument("--idle", type=int, default=200)
    a = p.parse_args()
    load(a.simulator, a.clients, a.batches)
    abuse(a.simulator, a.malformed, a.idle)


if __name__ == "__main__":
    main()
