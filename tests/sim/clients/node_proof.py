#!/usr/bin/env python3
"""tedious or mssql (Node.js, from the folder scripts/install-node-clients filled) against a real
message-store-sim process: runs node_proof.js and checks what it printed and what the store kept,
call by call.

usage: node_proof.py tedious|mssql SIMULATOR NODE_MODULES_FOLDER    (exit 77: not installed)"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import DATABASE, LOGIN, PASSWORD, Failure, dump, start_simulator  # noqa: E402

EXPECTED_OUTPUT = ["batch 0", "rpc 0", "dmy 8114", "done"]
EXPECTED_STORE = ["lote 1", "lote 2", "mantida", "por rpc"]  # no rolled-back call, none after tedious's save point


def main():
    name, simulator, folder = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if not shutil.which("node") or not os.path.exists(os.path.join(folder, "node_modules", name)):
        print("node or %s is not installed (scripts/install-node-clients)" % name)
        return 77
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_proof.js")
    workdir = tempfile.mkdtemp(prefix="sim-client-")
    proc = None
    try:
        proc, port, store = start_simulator(simulator, workdir)
        env = dict(os.environ, NODE_PATH=os.path.join(folder, "node_modules"))
        run = subprocess.run(["node", script, name, str(port), LOGIN, PASSWORD, DATABASE],
                             capture_output=True, text=True, timeout=90, env=env)
        proc.send_signal(signal.SIGTERM)
        if proc.wait(timeout=20) != 0:
            raise Failure("the simulator did not stop cleanly on SIGTERM")
        proc = None
        output, messages = EXPECTED_OUTPUT, EXPECTED_STORE
        if run.stdout.splitlines() != output:
            raise Failure("%s printed:\n%s%s" % (name, run.stdout, run.stderr[-3000:]))
        rows = dump(simulator, store)
        stored = [row[8] for row in rows]
        if stored != messages:
            raise Failure("the store holds %r, expected %r" % (stored, messages))
        if rows[-1][5] != "2027/01/15 08:00":
            raise Failure("the call by RPC kept the send date %r" % rows[-1][5])
        print("%s: ok" % name)
        return 0
    except Failure as e:
        print("FAIL:", e)
        with open(os.path.join(workdir, "simulator.log")) as log:
            print("simulator log:\n" + log.read()[-3000:])
        return 1
    finally:
        if proc:
            proc.kill()
            proc.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
