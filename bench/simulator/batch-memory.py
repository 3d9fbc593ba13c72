#!/usr/bin/python3
"""Peak memory of a message-store-sim process per batch size (a benchmark, not run by the tests).

usage: batch-memory.py SIMULATOR [--sizes MB,MB,...] [--calls N] [--parallel N]

For each size, a fresh simulator on a fresh store gets one SQL batch of about that many
megabytes on the wire (UTF-16), in two shapes: one cliente_NewDoc call with a message of
that length, and many ordinary calls in the tool's transaction form; then one batch of
--calls calls in that form. With --parallel N, N connections send their batch at once.
Printed: the process's peak resident memory (VmHWM) before and after, the batches' wire
size, and the goal: a peak of at most twice the batches plus 50 MB.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading

import pytds

LOGIN, PASSWORD, DATABASE = "bench", "bench-pw", "msgstore"
NEWDOC = "exec cliente_NewDoc 12,7,0,'N','N','%s','55%010d','L',8,'','L','N';\r"


def start(simulator, work):
    logins = os.path.join(work, "logins")
    fd = os.open(logins, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, ("%s:%s\n" % (LOGIN, PASSWORD)).encode())
    os.close(fd)
    store = os.path.join(work, "store.sqlite")
    proc = subprocess.Popen([simulator, "--quiet", "--listen", "127.0.0.1:0", "--store", store,
                             "--logins-file", logins, "--database", DATABASE],
                            stdout=subprocess.PIPE, text=True)
    match = re.search(r"listening on 127\.0\.0\.1:(\d+)", proc.stdout.readline())
    if not match:
        proc.kill()
        sys.exit("the simulator did not start")
    return proc, int(match.group(1))


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one_call(megabytes):
    return NEWDOC % ("m" * (megabytes * 1024 * 1024 // 2 - 80), 1)


def many_calls(megabytes):
    one = NEWDOC % ("Mensagem de teste numero", 0)
    return counted_calls(megabytes * 1024 * 1024 // 2 // len(one))


def counted_calls(count):
    body = "".join(NEWDOC % ("Mensagem de teste numero", i) for i in range(count))
    return ("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + body +
            "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;")


def measure(simulator, shape, sql, parallel):
    with tempfile.TemporaryDirectory() as work:
        proc, port = start(simulator, work)
        conns = [pytds.connect(server="127.0.0.1", port=port, user=LOGIN, password=PASSWORD, database=DATABASE,
                               autocommit=True, login_timeout=15, timeout=600, blocksize=32767)
                 for _ in range(parallel)]
        for conn in conns:
            conn.cursor().execute("select 1")
        before = peak_kib(proc.pid)
        threads = [threading.Thread(target=lambda c=conn: c.cursor().execute(sql)) for conn in conns]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        after = peak_kib(proc.pid)
        for conn in conns:
            conn.close()
        proc.terminate()
        proc.wait()
    wire = len(sql) * 2 / 1024 / 1024 * parallel
    goal = 2 * wire + 50
    print("%-14s x%d %6.1f MB on the wire: peak %5.0f MB before, %5.0f MB after (goal at most %5.0f MB): %s"
          % (shape, parallel, wire, before / 1024, after / 1024, goal, "met" if after / 1024 <= goal else "NOT met"),
          flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("simulator")
    p.add_argument("--sizes", default="10,50,100")
    p.add_argument("--calls", type=int, default=100000)
    p.add_argument("--parallel", type=int, default=1)
    a = p.parse_args()
    simulator = os.path.abspath(a.simulator)
    for megabytes in (int(s) for s in a.sizes.split(",") if s):
        measure(simulator, "one call", one_call(megabytes), a.parallel)
        measure(simulator, "many calls", many_calls(megabytes), a.parallel)
    if a.calls:
        measure(simulator, "%d calls" % a.calls, counted_calls(a.calls), a.parallel)


if __name__ == "__main__":
    main()
