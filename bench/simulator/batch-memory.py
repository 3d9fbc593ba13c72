#!/usr/bin/python3
"""Peak memory of a message-store-sim process per batch size (a benchmark, not run by the tests).

usage: batch-memory.py SIMULATOR [--sizes MB,MB,...]

For each size, a fresh simulator on a fresh store gets one SQL batch of about that many
megabytes on the wire (UTF-16), in two shapes: one cliente_NewDoc call with a message of
that length, and many ordinary calls in the tool's transaction form. Printed: the process's
peak resident memory (VmHWM) before and after the batch, the batch's wire size, and the
goal: a peak of at most twice the batch plus 50 MB.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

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
    count = megabytes * 1024 * 1024 // 2 // len(one)
    body = "".join(NEWDOC % ("Mensagem de teste numero", i) for i in range(count))
    return ("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + body +
            "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND CATCH;")


def measure(simulator, shape, megabytes):
    sql = (one_call if shape == "one call" else many_calls)(megabytes)
    with tempfile.TemporaryDirectory() as work:
        proc, port = start(simulator, work)
        conn = pytds.connect(server="127.0.0.1", port=port, user=LOGIN, password=PASSWORD, database=DATABASE,
                             autocommit=True, login_timeout=15, timeout=600, blocksize=32767)
        cur = conn.cursor()
        cur.execute("select 1")
        before = peak_kib(proc.pid)
        cur.execute(sql)
        after = peak_kib(proc.pid)
        conn.close()
        proc.terminate()
        proc.wait()
    wire = len(sql) * 2 / 1024 / 1024
    goal = 2 * wire + 50
    print("%-10s %6.1f MB on the wire: peak %5.0f MB before, %5.0f MB after (goal at most %5.0f MB): %s"
          % (shape, wire, before / 1024, after / 1024, goal, "met" if after / 1024 <= goal else "NOT met"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("simulator")
    p.add_argument("--sizes", default="10,50,100")
    a = p.parse_args()
    simulator = os.path.abspath(a.simulator)
    for megabytes in (int(s) for s in a.sizes.split(",")):
        for shape in ("one call", "many calls"):
            measure(simulator, shape, megabytes)


if __name__ == "__main__":
    main()
