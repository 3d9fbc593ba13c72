#!/usr/bin/env python3
"""tedious or mssql (Node.js, from the folder scripts/install-node-clients filled) against a real
message-store-sim process: runs node_proof.js and checks what it printed and what the store kept,
call by call.

usage: node_proof.py tedious|mssql SIMULATOR NODE_MODULES_FOLDER    (exit 77: not installed)"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import DATABASE, LOGIN, PASSWORD, Failure, dump, run_against_simulator  # noqa: E402

EXPECTED_OUTPUT = ["batch 0", "rpc 0", "dmy 8114", "done"]
EXPECTED_STORE = ["lote 1", "lote 2", "mantida", "por rpc"]  # no rolled-back call, none after tedious's save point


def main():
    name, simulator, folder = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if not shutil.which("node") or not os.path.exists(os.path.join(folder, "node_modules", name)):
        print("node or %s is not installed (scripts/install-node-clients)" % name)
        return 77
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_proof.js")

    def run_client(port, workdir):
        env = dict(os.environ, NODE_PATH=os.path.join(folder, "node_modules"))
        return subprocess.run(["node", script, name, str(port), LOGIN, PASSWORD, DATABASE],
                              capture_output=True, text=True, timeout=90, env=env)

    def check(run, store):
        if run.stdout.splitlines() != EXPECTED_OUTPUT:
            raise Failure("%s printed:\n%s%s" % (name, run.stdout, run.stderr[-3000:]))
        rows = dump(simulator, store)
        stored = [row[8] for row in rows]
        if stored != EXPECTED_STORE:
            raise Failure("the store holds %r, expected %r" % (stored, EXPECTED_STORE))
        if rows[-1][5] != "2027/01/15 08:00":
            raise Failure("the call by RPC kept the send date %r" % rows[-1][5])

    return run_against_simulator(name, simulator, run_client, check)


if __name__ == "__main__":
    sys.exit(main())
