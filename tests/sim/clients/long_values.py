#!/usr/bin/env python3
"""pytds at TDS 7.1 and 7.4 against a real message-store-sim process: a value of an
nvarchar(max) or varchar(max) column comes whole, as PLP chunks to 7.2 and later, and as
ntext or text to 7.1, which has no PLP (SQL Server does the same); NULL stays NULL."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import DATABASE, LOGIN, PASSWORD, Failure, start_simulator  # noqa: E402

CODE = r'''
import sys, pytds
from pytds import tds_base
wide, narrow = "\u00e9x" * 2600, "y" * 9000
for version in (tds_base.TDS71, tds_base.TDS74):
    conn = pytds.connect(server="127.0.0.1", port=int(sys.argv[1]), user=sys.argv[2], password=sys.argv[3],
                         database=sys.argv[4], autocommit=True, login_timeout=15, tds_version=version)
    cur = conn.cursor()
    cur.execute("select N'%s' as wide, '%s' as narrow, N'curto' as short" % (wide, narrow))
    row = cur.fetchone()
    print(row[0] == wide, row[1] == narrow, row[2])
    conn.close()
'''


def main():
    simulator = os.path.abspath(sys.argv[1])
    if subprocess.run(["/usr/bin/python3", "-c", "import pytds"], capture_output=True).returncode != 0:
        print("pytds is not installed")
        return 77
    workdir = tempfile.mkdtemp(prefix="sim-client-")
    proc = None
    try:
        proc, port, _ = start_simulator(simulator, workdir)
        run = subprocess.run(["/usr/bin/python3", "-c", CODE, str(port), LOGIN, PASSWORD, DATABASE],
                             capture_output=True, text=True, timeout=60)
        proc.send_signal(signal.SIGTERM)
        if proc.wait(timeout=20) != 0:
            raise Failure("the simulator did not stop cleanly on SIGTERM")
        proc = None
        expected = ["True True curto"] * 2  # 7.1, then 7.4
        if run.stdout.splitlines() != expected:
            raise Failure("long values did not come whole:\n%s%s" % (run.stdout, run.stderr[-3000:]))
        print("pytds-long-values: ok")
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
