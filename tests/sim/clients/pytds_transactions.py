#!/usr/bin/env python3
"""pytds in its default mode (autocommit off) against a real message-store-sim process: it
begins, commits and rolls back through transaction-manager requests, never through T-SQL.
What a rollback undoes must be gone from the store and what a commit keeps must be there,
once each."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import Failure, dump, pytds_installed, pytds_script, run_against_simulator  # noqa: E402

CODE = r'''
import sys, pytds
conn = pytds.connect(server="127.0.0.1", port=int(sys.argv[1]), user=sys.argv[2], password=sys.argv[3],
                     database=sys.argv[4], login_timeout=15)
cur = conn.cursor()
def call(message):
    cur.execute("exec cliente_NewDoc 12,7,0,'N','N',%s,'5511988887777','L',8,'','L','N'", (message,))
def trancount():
    cur.execute("select @@TRANCOUNT")
    return cur.fetchall()[0][0]
print("open", trancount())
call("desfeita 1")
call("desfeita 2")
conn.rollback()
call("mantida 1")
conn.commit()
call("mantida 2")
conn.commit()
call("desfeita 3")
conn.close()  # an open transaction at close is rolled back
conn = pytds.connect(server="127.0.0.1", port=int(sys.argv[1]), user=sys.argv[2], password=sys.argv[3],
                     database=sys.argv[4], autocommit=True, login_timeout=15)
cur = conn.cursor()
print("autocommit", trancount())
'''


def main():
    simulator = os.path.abspath(sys.argv[1])
    if not pytds_installed():
        print("pytds is not installed")
        return 77

    def check(run, store):
        if run.returncode != 0:
            raise Failure("pytds failed:\n%s%s" % (run.stdout, run.stderr[-3000:]))
        if run.stdout.split() != ["open", "1", "autocommit", "0"]:
            raise Failure("@@TRANCOUNT was not as SQL Server gives it:\n%s" % run.stdout)
        messages = [row[8] for row in dump(simulator, store)]
        if messages != ["mantida 1", "mantida 2"]:
            raise Failure("the store holds %r, expected the two committed calls only" % messages)

    return run_against_simulator("pytds-transactions", simulator, pytds_script(CODE), check)


if __name__ == "__main__":
    sys.exit(main())
