#!/usr/bin/env python3
"""jTDS, the Java driver from Debian's libjtds-java, against a real message-store-sim process:
runs JtdsProof.java with the JDK's single-file launcher and checks what it printed and what the
store kept, call by call.

usage: jtds_proof.py SIMULATOR    (exit 77: java or jTDS is not installed)"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from client_proof import DATABASE, LOGIN, PASSWORD, Failure, dump, start_simulator  # noqa: E402

JAR = "/usr/share/java/jtds.jar"
EXPECTED_OUTPUT = ["long 5000", "trancount 0", "done"]
EXPECTED_STORE = [("0", "mantida 1"), ("0", "mantida 2"), ("2027/01/15 08:00", "preparada")]


def main():
    simulator = os.path.abspath(sys.argv[1])
    if not shutil.which("java") or not os.path.exists(JAR):
        print("java or jTDS is not installed")
        return 77
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "JtdsProof.java")
    workdir = tempfile.mkdtemp(prefix="sim-client-")
    proc = None
    try:
        proc, port, store = start_simulator(simulator, workdir)
        # Java ignores TMPDIR: its performance files and temporary folder would go to /tmp.
        run = subprocess.run(["java", "-XX:-UsePerfData", "-Djava.io.tmpdir=" + workdir, "-cp", JAR, source,
                              str(port), LOGIN, PASSWORD, DATABASE],
                             capture_output=True, text=True, timeout=90, cwd=workdir)
        proc.send_signal(signal.SIGTERM)
        if proc.wait(timeout=20) != 0:
            raise Failure("the simulator did not stop cleanly on SIGTERM")
        proc = None
        if run.returncode != 0 or run.stdout.split("\n")[:-1] != EXPECTED_OUTPUT:
            raise Failure("jTDS printed:\n%s%s" % (run.stdout, run.stderr[-3000:]))
        stored = [(row[5], row[8]) for row in dump(simulator, store)]
        if stored != EXPECTED_STORE:
            raise Failure("the store holds %r, expected %r" % (stored, EXPECTED_STORE))
        print("jtds: ok")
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
