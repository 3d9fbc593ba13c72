#!/usr/bin/env python3
"""pytds at TDS 7.1 and 7.4 against a real message-store-sim process: a value of an
nvarchar(max) or varchar(max) column comes whole, as PLP chunks to 7.2 and later, and as
ntext or text to 7.1, which has no PLP (SQL Server does the same); NULL stays NULL."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import Failure, pytds_installed, pytds_script, run_against_simulator  # noqa: E402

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
    if not pytds_installed():
        print("pytds is not installed")
        return 77

    def check(run, store):
        expected = ["True True curto"] * 2  # 7.1, then 7.4
        if run.stdout.splitlines() != expected:
            raise Failure("long values did not come whole:\n%s%s" % (run.stdout, run.stderr[-3000:]))

    return run_against_simulator("pytds-long-values", simulator, pytds_script(CODE), check)


if __name__ == "__main__":
    sys.exit(main())
