"""The message-store-sim of the Linux build as a process, shared by the tests under Wine: one
server on 127.0.0.1 with its own store, the settings that reach it, and its --dump."""
import os
import re
import signal
import subprocess

LOGIN, PASSWORD, DATABASE = "remessa", "s3cr3t", "mensageria"
CELULAR, SENHA_API = "11999990000", "api-senha"
API_USER = "%s:%s:7:12:Ana" % (CELULAR, SENHA_API)


class Simulator:
    def __init__(self, program, folder, faults=()):
        self.program = program
        self.store = os.path.join(folder, "store-%d.sqlite" % len(os.listdir(folder)))
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--store", self.store, "--login", "%s:%s" % (LOGIN, PASSWORD),
             "--database", DATABASE, "--api-user", API_USER, "--quiet", *faults],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline()
        match = re.search(r":(\d+)\s*$", first)
        if not match:
            self.process.kill()
            raise RuntimeError("the simulator did not say its port: %r" % first)
        self.port = int(match.group(1))

    def settings(self):
        return ("db.Server=127.0.0.1\ndb.Port=%d\ndb.Database=%s\ndb.Username=%s\ndb.Password=%s\n"
                % (self.port, DATABASE, LOGIN, PASSWORD))

    def calls(self):
        """Stops the server; each call's twelve arguments, grouped by the submission that carried it."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=30)
        self.process.stdout.close()
        dump = subprocess.run([self.program, "--dump", "--store", self.store], capture_output=True, text=True,
                              check=True).stdout
        submissions, current = [], None
        for line in dump.splitlines():
            fields = line.split("\t")
            if fields[2] != current:
                submissions.append([])
                current = fields[2]
            submissions[-1].append(tuple(fields[3:]))
        return submissions
