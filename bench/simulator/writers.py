#!/usr/bin/python3
"""Concurrent writers against a message-store-sim process (a benchmark, not run by the tests).

usage: writers.py SIMULATOR [--calls N] [--rounds N] [--form single|batch]

16 and then 32 clients, each its own process, each sending N cliente_NewDoc calls for
phones of its own, one call per request (--form single) or 100 per transaction in the
tool's XACT_ABORT + TRY/CATCH form (--form batch). The two sizes alternate in one run
(16, 32, 16, 32, ...) so that both meet the same machine; each round starts a fresh
simulator on a fresh store. Printed: the seconds per round, the median ratio of 32 to 16
(the goal is at most 2.2: twice the work in at most 2.2 times the time), and what --dump
finds lost or stored twice.
"""
import argparse
import multiprocessing
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import pytds

LOGIN, PASSWORD, DATABASE = "bench", "bench-pw", "msgstore"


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
    return proc, int(match.group(1)), store


def call(number, i):
    return "exec cliente_NewDoc 12,7,0,'N','N','Mensagem %d','55%04d%06d','L',8,'','L','N';\r" % (i, number, i)


def writer(port, number, calls, form, ready, go, failures):
    try:
        conn = pytds.connect(server="127.0.0.1", port=port, user=LOGIN, password=PASSWORD, database=DATABASE,
                             autocommit=True, login_timeout=15, timeout=600)
        cur = conn.cursor()
        ready.release()
        go.wait()
        if form == "single":
            for i in range(calls):
                cur.execute(call(number, i))
        else:
            for start in range(0, calls, 100):
                body = "".join(call(number, i) for i in range(start, min(calls, start + 100)))
                cur.execute("SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r" + body +
                            "COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;"
                            "\rTHROW;\rEND CATCH;")
        conn.close()
    except Exception as e:  # a failed client is a figure, not a crash of the run
        failures.put("client %d: %s" % (number, e))


def round_of(simulator, clients, calls, form):
    with tempfile.TemporaryDirectory() as work:
        proc, port, store = start(simulator, work)
        ready = multiprocessing.Semaphore(0)
        go = multiprocessing.Event()
        failures = multiprocessing.Queue()
        workers = [multiprocessing.Process(target=writer, args=(port, n, calls, form, ready, go, failures))
                   for n in range(clients)]
        for w in workers:
            w.start()
        for _ in workers:
            ready.acquire()  # every client logged in: only the writing is timed
        began = time.monotonic()
        go.set()
        for w in workers:
            w.join()
        seconds = time.monotonic() - began
        proc.terminate()
        proc.wait()
        rows = subprocess.run([simulator, "--dump", "--store", store], capture_output=True, text=True,
                              check=True).stdout.splitlines()
        phones = [r.split("\t")[9] for r in rows]
        sent = clients * calls
        errors = []
        while not failures.empty():
            errors.append(failures.get())
        return seconds, sent - len(set(phones)), len(phones) - len(set(phones)), errors


def main():
    p = argparse.ArgumentParser()
    p.add_argument("simulator")
    p.add_argument("--calls", type=int, default=2000)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--form", choices=["single", "batch"], default="single")
    a = p.parse_args()
    simulator = os.path.abspath(a.simulator)
    ratios = []
    for r in range(a.rounds):
        times = {}
        for clients in (16, 32):
            seconds, lost, doubled, errors = round_of(simulator, clients, a.calls, a.form)
            times[clients] = seconds
            print("round %d: %2d clients x %d calls (%s): %.2f s, %.0f calls/s, %d lost, %d doubled, %d client errors"
                  % (r + 1, clients, a.calls, a.form, seconds, clients * a.calls / seconds, lost, doubled,
                     len(errors)))
            for e in errors[:3]:
                print("  " + e)
        ratios.append(times[32] / times[16])
    print("32 against 16 clients: median ratio %.2f (rounds: %s; goal at most 2.2)"
          % (statistics.median(ratios), ", ".join("%.2f" % x for x in ratios)))


if __name__ == "__main__":
    main()
