#!/usr/bin/env python3
"""jTDS, the Java driver from Debian's libjtds-java, against a real message-store-sim process:
runs JtdsProof.java with the JDK's single-file launcher and checks what it printed and what the
store kept, call by call.

usage: jtds_proof.py SIMULATOR    (exit 77: java or jTDS is not installed)"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import DATABASE, LOGIN, PASSWORD, Failure, dump, run_against_simulator  # noqa: E402

JAR = "/usr/share/java/jtds.jar"
EXPECTED_OUTPUT = ["long 5000", "trancount 0", "done"]
EXPECTED_STORE = [("0", "mantida 1"), ("0", "mantida 2"), ("2027/01/15 08:00", "preparada")]


def main():
    simulator = os.path.abspath(sys.argv[1])
    if not shutil.which("java") or not os.path.exists(JAR):
        print("java or jTDS is not installed")
        return 77
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "JtdsProof.java")

    def run_client(port, workdir):
        # Java ignores TMPDIR: its performance files and temporary folder would go to /tmp.
        return subprocess.run(["java", "-XX:-UsePerfData", "-Djava.io.tmpdir=" + workdir, "-cp", JAR, source,
                               str(port), LOGIN, PASSWORD, DATABASE],
                              capture_output=True, text=True, timeout=90, cwd=workdir)

    def check(run, store):
        if run.returncode != 0 or run.stdout.split("\n")[:-1] != EXPECTED_OUTPUT:
            raise Failure("jTDS printed:\n%s%s" % (run.stdout, run.stderr[-3000:]))
        stored = [(row[5], row[8]) for row in dump(simulator, store)]
        if stored != EXPECTED_STORE:
            raise Failure("the store holds %r, expected %r" % (stored, EXPECTED_STORE))

    return run_against_simulator("jtds", simulator, run_client, check)


if __name__ == "__main__":
    sys.exit(main())
