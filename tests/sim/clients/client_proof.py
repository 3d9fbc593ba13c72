#!/usr/bin/python3
"""Drives one client that is not ours (tsql, bsqldb, isql over FreeTDS ODBC, pytds) against a
message-store-sim process, then checks what the store kept against SQL Server's batch rules.
isql-prepared is isql in its default mode (SQLPrepare and SQLExecute: RPCs to sp_prepexec);
pytds-params passes every value as a query parameter (RPCs to sp_executesql).

usage: client_proof.py CLIENT SIMULATOR    (exit 77: the client is not installed)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

LOGIN, PASSWORD, DATABASE = "remessa", "S3nh@:x'1", "msgstore"
API_USER = ("11999990000", "segr'edo", 7, 12, "Usuario Teste")
API_QUERY = ("select * from vexa_usuario where celular = '11999990000' and senha_api = 'segr''edo' "
             "and mestre = 'A' and bloqueado = 'N'")
NEWDOC = "exec cliente_NewDoc 12,7,0,'N','N','Oi','123','API LAYOUT ARQUIVO 2',8,'','API LAYOUT 2 : L','N';\r"


def newdoc(message, send_at="0"):
    return ("exec cliente_NewDoc 12,7,%s,'N','N','%s','5511988887777','API LAYOUT ARQUIVO 2',8,'',"
            "'API LAYOUT 2 : L','N';\r" % (send_at, message))


BATCHES = {
    "hundred": NEWDOC * 100,
    # A syntax error anywhere: nothing of the batch runs.
    "syntax": newdoc("nunca 1") + "exec cliente_NewDoc 12,7,0,,'N';\r" + newdoc("nunca 2"),
    # A statement-terminating error (argument 1 is no integer): that call fails, the batch goes on.
    "runtime": newdoc("antes a\u00e7\u00e3o \u20ac", "'2024/05/01 09:30'")
               + newdoc("falha").replace("cliente_NewDoc 12,", "cliente_NewDoc 'doze',")
               + newdoc("depois \u4e2d"),
}

# Texts the parametrised client sends, byte for byte: Windows-1252 letters, a quote, a semicolon.
PARAM_MESSAGES = ["Ol\u00e1 'n\u00ba %d'; a\u00e7\u00e3o \u20ac" % i for i in range(100)]
NEWDOC_PARAMS = "exec cliente_NewDoc %s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s"


def newdoc_values(message, send_at=0):
    return [12, 7, send_at, "N", "N", message, "5511988887777", "API LAYOUT ARQUIVO 2", 8, "", "API LAYOUT 2 : L", "N"]


EXPECTED_TAIL = [  # (send date-time, message) of the calls kept after the hundred
    ("2024/05/01 09:30", "antes a\u00e7\u00e3o \u20ac"),
    ("0", "depois ?"),  # a character outside Windows-1252 is stored as '?'
]


class Failure(Exception):
    pass


def start_simulator(simulator, workdir):
    store = os.path.join(workdir, "store.sqlite")
    args = [simulator, "--listen", "127.0.0.1:0", "--store", store, "--login", "%s:%s" % (LOGIN, PASSWORD),
            "--database", DATABASE, "--api-user", "%s:%s:%d:%d:%s" % API_USER]
    log = open(os.path.join(workdir, "simulator.log"), "w")
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=log, text=True)
    line = proc.stdout.readline()
    match = re.fullmatch(r"message-store-sim listening on 127\.0\.0\.1:(\d+)\n", line)
    if not match:
        proc.kill()
        raise Failure("unexpected first line from the simulator: %r" % line)
    return proc, int(match.group(1)), store


def client_env(workdir, port):
    conf = os.path.join(workdir, "freetds.conf")
    with open(conf, "w") as f:
        f.write("[global]\n\ttds version = auto\n\tclient charset = UTF-8\n"
                "[msgstore]\n\thost = 127.0.0.1\n\tport = %d\n" % port)
    env = dict(os.environ, FREETDSCONF=conf, LC_ALL="C.UTF-8", LANG="C.UTF-8",
               ODBCSYSINI="/etc", ODBCINI=os.path.join(workdir, "odbc.ini"))
    open(env["ODBCINI"], "w").close()
    env.pop("TDSVER", None)
    return env


def run(args, stdin, env):
    proc = subprocess.run(args, input=stdin, capture_output=True, text=True, env=env, timeout=60)
    return proc.stdout + proc.stderr


def drive_tsql(port, env, workdir):
    script = "".join(sql + "\ngo\n" for sql in [API_QUERY] + list(BATCHES.values())) + "exit\n"
    return run(["tsql", "-S", "msgstore", "-U", LOGIN, "-P", PASSWORD, "-D", DATABASE], script, env)


def drive_bsqldb(port, env, workdir):
    # bsqldb stops at the first error above severity 10, so each failing batch gets a run of its own.
    output = ""
    for i, sqls in enumerate([[API_QUERY, BATCHES["hundred"]], [BATCHES["syntax"]], [BATCHES["runtime"]]]):
        path = os.path.join(workdir, "batches%d.sql" % i)
        with open(path, "w", encoding="utf-8", newline="") as f:
            for sql in sqls:
                f.write(sql + "\ngo\n")
        output += run(["bsqldb", "-S", "msgstore", "-U", LOGIN, "-P", PASSWORD, "-D", DATABASE, "-i", path], None, env)
    return output


def drive_isql(port, env, workdir, prepared=False):
    # -n: lines are joined with a blank until one ends in ';', which runs without that ';'.
    # isql splits long lines at its buffer size, so each statement gets a line of its own,
    # the separator ";<CR>" starting the next line: the batch reaches the server whole.
    lines = ""
    for sql in [API_QUERY] + list(BATCHES.values()):
        statements = sql.rstrip("\r").rstrip(";").split(";\r")
        lines += "\n;\r".join(statements) + ";\n"
    dsn = "Driver=FreeTDS;Server=127.0.0.1;Port=%d;Database=%s;UID=%s;PWD={%s};TDS_Version=auto;ClientCharset=UTF-8" % (
        port, DATABASE, LOGIN, PASSWORD)
    return run(["isql", "-v", "-b", "-n", "-k"] + ([] if prepared else ["-e"]) + [dsn], lines, env)


def drive_isql_prepared(port, env, workdir):
    return drive_isql(port, env, workdir, prepared=True)


def drive_pytds(port, env, workdir):
    code = r'''
import sys, pytds
conn = pytds.connect(server="127.0.0.1", port=int(sys.argv[1]), user=sys.argv[2], password=sys.argv[3],
                     database=sys.argv[4], autocommit=True, login_timeout=15)
cur = conn.cursor()
for sql in sys.stdin.read().split("\n\x00\n"):
    try:
        cur.execute(sql)
        while True:
            if cur.description:
                for row in cur.fetchall():
                    print(" | ".join(str(v) for v in row))
            if not cur.nextset():
                break
    except pytds.Error as e:
        print("Msg %s: %s" % (getattr(e, "msg_no", "?"), e))
conn.close()
'''
    stdin = "\n\x00\n".join([API_QUERY] + list(BATCHES.values()))
    return run(["/usr/bin/python3", "-c", code, str(port), LOGIN, PASSWORD, DATABASE], stdin, env)


def drive_pytds_params(port, env, workdir):
    code = r'''
import json, sys, pytds
login, password, messages, newdoc, values = json.loads(sys.stdin.read())
conn = pytds.connect(server="127.0.0.1", port=int(sys.argv[1]), user=sys.argv[2], password=sys.argv[3],
                     database=sys.argv[4], autocommit=True, login_timeout=15)
cur = conn.cursor()

def run(sql, params):
    try:
        cur.execute(sql, params)
        while True:
            if cur.description:
                for row in cur.fetchall():
                    print(" | ".join(str(v) for v in row))
            if not cur.nextset():
                break
    except pytds.Error as e:
        print("Msg %s: %s" % (getattr(e, "msg_no", "?"), e))

run("select * from vexa_usuario where celular = %s and senha_api = %s and mestre = %s and bloqueado = %s",
    (login, password, "A", "N"))
for message in messages:
    run(newdoc, values[:5] + [message] + values[6:])
# a syntax error: nothing of it runs
run(newdoc.replace(",%s", ",,%s", 1), [12, 7, 0, "N", "N", "nunca", "5511988887777", "x", 8, "", "y", "N"])
# a statement-terminating error in the middle of one request (a varchar literal for an
# int): that call fails, the others are kept
run(";\r".join([newdoc, newdoc.replace("%s", "'doze'", 1), newdoc]),
    values[:2] + ["2024/05/01 09:30", "N", "N", "antes a\u00e7\u00e3o \u20ac"] + values[6:]
    + values[1:2] + [0, "N", "N", "falha"] + values[6:]
    + values[:2] + [0, "N", "N", "depois \u4e2d"] + values[6:])
conn.close()
'''
    import json
    stdin = json.dumps([API_USER[0], API_USER[1], PARAM_MESSAGES, NEWDOC_PARAMS, newdoc_values("")])
    return run(["/usr/bin/python3", "-c", code, str(port), LOGIN, PASSWORD, DATABASE], stdin, env)


CLIENTS = {
    "tsql": (["tsql"], drive_tsql),
    "bsqldb": (["bsqldb"], drive_bsqldb),
    "isql": (["isql"], drive_isql),
    "isql-prepared": (["isql"], drive_isql_prepared),
    "pytds": ([], drive_pytds),
    "pytds-params": ([], drive_pytds_params),
}


def client_installed(name):
    needs, _ = CLIENTS[name]
    if name.startswith("pytds"):
        return subprocess.run(["/usr/bin/python3", "-c", "import pytds"], capture_output=True).returncode == 0
    return all(shutil.which(tool) for tool in needs)


def dump(simulator, store):
    out = subprocess.run([simulator, "--dump", "--store", store], capture_output=True, text=True, timeout=30,
                         check=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def check_output(name, output):
    if "Usuario Teste" not in output:
        raise Failure("%s: the API-user query did not return the user:\n%s" % (name, output[-3000:]))
    for number, text in [("102", "Incorrect syntax near"), ("8114", "Error converting data type varchar to int")]:
        if text not in output:
            raise Failure("%s: error %s (%s) was not reported:\n%s" % (name, number, text, output[-3000:]))


def check_store(rows, one_session, parametrised):
    if len(rows) != 100 + len(EXPECTED_TAIL):
        raise Failure("the store holds %d calls, SQL Server would have kept %d:\n%s"
                      % (len(rows), 100 + len(EXPECTED_TAIL), "\n".join("\t".join(r[:10]) for r in rows)))
    for i, r in enumerate(rows):
        if len(r) != 15:
            raise Failure("dump line %d has %d fields" % (i + 1, len(r)))
        if int(r[0]) != i + 1:
            raise Failure("calls out of order at %d: sequence %s" % (i + 1, r[0]))
    expected_first = ["12", "7", "0", "N", "N", "Oi", "123", "API LAYOUT ARQUIVO 2", "8", "", "API LAYOUT 2 : L", "N"]
    for i, r in enumerate(rows[:100]):
        expected = newdoc_values(PARAM_MESSAGES[i]) if parametrised else expected_first
        expected = [str(v) for v in expected]
        if parametrised:
            expected[6] = "5511988887777"
        if r[3:] != expected:
            raise Failure("call %d of the hundred was stored as %r, sent as %r" % (i + 1, r[3:], expected))
    if one_session and len({r[1] for r in rows}) != 1:
        raise Failure("the calls came from more than one session: %r" % {r[1] for r in rows})
    # the hundred went in one batch, except where each call was a request of its own
    hundred_batches = len({r[2] for r in rows[:100]})
    if (hundred_batches != (100 if parametrised else 1) or rows[100][2] in {r[2] for r in rows[:100]}
            or rows[100][2] != rows[101][2]):
        raise Failure("batch numbers do not match the batches sent: %r" % [r[2] for r in rows])
    tail = [(r[5], r[8]) for r in rows[100:]]
    expected_tail = EXPECTED_TAIL
    if parametrised:  # an nvarchar parameter keeps what a varchar literal cannot hold
        expected_tail = EXPECTED_TAIL[:1] + [("0", "depois \u4e2d")]
    if tail != expected_tail:
        raise Failure("the runtime-error batch left %r, expected %r" % (tail, expected_tail))


def pytds_installed():
    # pytds is Debian's, for Debian's own Python; the first python3 on the PATH may be another.
    return subprocess.run(["/usr/bin/python3", "-c", "import pytds"], capture_output=True).returncode == 0


def pytds_script(code):
    """A run_client for run_against_simulator: the script given, run by Debian's Python with the
    simulator's port and the login as its arguments."""
    return lambda port, workdir: subprocess.run(
        ["/usr/bin/python3", "-c", code, str(port), LOGIN, PASSWORD, DATABASE],
        capture_output=True, text=True, timeout=60)


def run_against_simulator(name, simulator, run_client, check):
    """Starts the simulator in a scratch folder, runs the client against it
    (run_client(port, workdir)), stops the simulator, which must end cleanly on SIGTERM, then
    checks what the client gave and what the store holds (check(result, store)). Prints
    "<name>: ok" and returns 0, or the failure with the simulator's log and returns 1."""
    workdir = tempfile.mkdtemp(prefix="sim-client-")
    proc = None
    try:
        proc, port, store = start_simulator(simulator, workdir)
        result = run_client(port, workdir)
        proc.send_signal(signal.SIGTERM)
        if proc.wait(timeout=20) != 0:
            raise Failure("the simulator did not stop cleanly on SIGTERM")
        proc = None
        check(result, store)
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


def main():
    name, simulator = sys.argv[1], os.path.abspath(sys.argv[2])
    if not client_installed(name):
        print("%s is not installed" % name)
        return 77

    def check(output, store):
        check_output(name, output)
        check_store(dump(simulator, store), one_session=name != "bsqldb", parametrised=name == "pytds-params")

    return run_against_simulator(
        name, simulator, lambda port, workdir: CLIENTS[name][1](port, client_env(workdir, port), workdir), check)


if __name__ == "__main__":
    sys.exit(main())
