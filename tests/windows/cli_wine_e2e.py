#!/usr/bin/python3
"""remessa-cli.exe under Wine against the message-store-sim of the Linux build, side by side
with the Linux remessa-cli sending the same file: the store must receive the same
cliente_NewDoc calls, argument for argument and submission for submission, and the log,
the messages and the exit code must be the same. Then what is Windows' own: the settings
file and the password file refused by their access list, with the icacls fix, and the
delivery report under %LOCALAPPDATA%.

usage: cli_wine_e2e.py WINDOWS_CLI NATIVE_CLI SIMULATOR WINE_RUN ZIP
(ZIP: the release zip, whose unpacked remessa-cli.exe must run with only what it holds)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import zipfile

WINDOWS_CLI, NATIVE_CLI, SIMULATOR, WINE_RUN, ZIP = sys.argv[1:6]
COMMANDS = ("conferir", "enviar", "programar", "testar", "bloquear", "desbloquear", "bloqueados")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulator_process  # noqa: E402
from simulator_process import CELULAR, PASSWORD, SENHA_API  # noqa: E402


def Simulator(folder, faults=()):
    return simulator_process.Simulator(SIMULATOR, folder, faults)


STAMP = re.compile(r"^\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?> ")
ACCENTED = "remessa a\u00e7\u00e3o \u00fc"  # "remessa ação ü"


def batch_file(count, blank_every=0):
    lines = [b"Layout", b"Ol\xe1 $par1$, c\xf3digo $par2$"]
    for n in range(1, count + 1):
        lines.append(b"5511%09d;Jo\xe3o %d;%d" % (n, n, n % 7))
        if blank_every and n % blank_every == 0:
            lines.append(b"")
    return b"\r\n".join(lines) + b"\r\n"


UTF8_BATCH = "Layout\r\nOlá $par1$\r\n5511900000001;João\r\n\r\n5511900000002;Conceição\r\n".encode()


class Run:
    def __init__(self, completed, file_shown, reports):
        self.code = completed.returncode
        self.out = completed.stdout.decode("utf-8").replace("\r\n", "\n")
        self.err = completed.stderr.decode("utf-8").replace("\r\n", "\n")
        self.file_shown = file_shown
        self.reports = reports

    def messages(self, text=None):
        """The log's messages with their timestamps checked and taken off, paths named by role."""
        out = []
        for line in (self.out if text is None else text).splitlines():
            match = STAMP.match(line)
            message = line[match.end():] if match else "no timestamp: " + line
            message = message.replace(self.file_shown, "{file}")
            if message.startswith("Relatorio de entrega : " + self.reports):
                message = "Relatorio de entrega : {report}"
            if message.startswith("Pendentes : " + self.reports):
                message = "Pendentes : {pendentes}"
            out.append(message)
        return out

    def errors(self):
        """Standard error with the pendentes file named by role, as the log's lines are."""
        return "\n".join("Pendentes : {pendentes}" if line.startswith("Pendentes : " + self.reports) else line
                         for line in self.err.split("\n"))


class Side:
    """One remessa-cli with a settings folder and a reports folder of its own."""

    def __init__(self, root, windows):
        self.windows = windows
        self.root = root
        if windows:
            self.env = dict(os.environ, WINEPREFIX=os.path.join(root, "prefix"))
            shown = self.wine_output(["cmd", "/c", "echo %APPDATA%&echo %LOCALAPPDATA%"]).split()
            self.config_shown = shown[0]
            self.config = self.unix_path(shown[0])
            self.data = self.unix_path(shown[1])
            self.reports_shown = shown[1] + "\\remessa\\entregas\\"
        else:
            self.config = os.path.join(root, "config")
            self.data = os.path.join(root, "data")
            self.env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data)
            self.reports_shown = os.path.join(self.data, "remessa", "entregas") + "/"
        self.env["REMESSA_SENHA"] = SENHA_API
        self.work = os.path.join(root, "work")
        os.makedirs(self.work, exist_ok=True)

    def wine_output(self, args):
        return subprocess.run([WINE_RUN, *args], env=self.env, capture_output=True, check=True,
                              stdin=subprocess.DEVNULL).stdout.decode("utf-8", "replace")

    def unix_path(self, windows_path):
        return self.wine_output(["winepath", "-u", windows_path]).strip()

    def reports_folder(self):
        return os.path.join(self.data, "remessa", "entregas")

    def reset(self, simulator, settings_mode=0o600):
        for folder in (os.path.join(self.config, "remessa"), os.path.join(self.data, "remessa")):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(self.config, "remessa"), mode=0o700)
        settings = os.path.join(self.config, "remessa", "remessa.conf")
        with open(settings, "w") as out:
            out.write(simulator.settings())
        os.chmod(settings, settings_mode)

    def shown(self, unix_path):
        """A path as this side's remessa-cli prints it."""
        if not self.windows:
            return unix_path
        return "Z:" + unix_path.replace("/", "\\")

    def run(self, args, file_name):
        command = [WINE_RUN, WINDOWS_CLI] if self.windows else [NATIVE_CLI]
        # No terminal and no standard input, as under a scheduler: nothing can wait for a user.
        completed = subprocess.run(command + args, env=self.env, cwd=self.work, capture_output=True,
                                   stdin=subprocess.DEVNULL, start_new_session=True, timeout=180)
        return Run(completed, self.shown(os.path.join(self.work, file_name)), self.reports_shown)


class CliUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="remessa-wine-e2e-")
        cls.linux = Side(os.path.join(cls.temp, "linux"), windows=False)
        cls.win = Side(os.path.join(cls.temp, "windows"), windows=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.win.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(cls.temp, ignore_errors=True)

    def write(self, name, data):
        for side in (self.linux, self.win):
            with open(os.path.join(side.work, name), "wb") as out:
                out.write(data)

    def both(self, args, file_name, faults=()):
        """Each side against a fresh simulator: (linux run, its calls), (windows run, its calls)."""
        results = []
        for side in (self.linux, self.win):
            simulator = Simulator(self.temp, faults)
            side.reset(simulator)
            run = side.run(args, file_name)
            results.append((run, simulator.calls()))
        return results

    def assertSameSend(self, args, file_name, code, faults=()):
        (linux, linux_calls), (win, win_calls) = self.both(args, file_name, faults)
        self.assertEqual(win.code, code, win.err)
        self.assertEqual(linux.code, code, linux.err)
        self.assertTrue(win_calls, "nothing reached the store")
        self.assertEqual(len(win_calls), len(linux_calls))
        for number, (got, expected) in enumerate(zip(win_calls, linux_calls), 1):
            self.assertEqual(got, expected, "submission %d" % number)
        self.assertEqual(win.messages(), linux.messages())
        self.assertEqual(win.errors(), linux.errors())
        return win, win_calls

    def test_conferir_reads_an_accented_file_name_as_linux_does(self):
        name = ACCENTED + ".txt"
        self.write(name, batch_file(30, blank_every=7))
        for extra in ([], ["--json"]):
            with self.subTest(extra=extra):
                linux = self.linux.run(["conferir", name, *extra], name)
                win = self.win.run(["conferir", name, *extra], name)
                self.assertEqual(win.code, 0, win.err)
                self.assertEqual((win.code, win.out, win.err), (linux.code, linux.out, linux.err))
                self.assertIn(name, win.out)

    def test_conferir_reads_standard_input_byte_for_byte(self):
        data = batch_file(12, blank_every=5) + b"\x1a" + b"5511999;depois do Ctrl-Z\r\n"
        runs = []
        for side in (self.linux, self.win):
            command = [WINE_RUN, WINDOWS_CLI] if side.windows else [NATIVE_CLI]
            completed = subprocess.run(command + ["conferir", "-", "--json"], env=side.env, cwd=side.work, input=data,
                                       capture_output=True, start_new_session=True, timeout=120)
            runs.append((completed.returncode, completed.stdout, completed.stderr))
        self.assertEqual(runs[1], runs[0])
        # Read as text, the C runtime would have ended at the Ctrl-Z and dropped every CR.
        self.assertIn(b'"codigo":"ctrl_z_antes_do_fim"', runs[1][1])
        self.assertIn(b'"destinatarios":12', runs[1][1])

    def test_enviar_stores_what_linux_stores(self):
        name = ACCENTED + ".txt"
        self.write(name, batch_file(250, blank_every=40))
        win, calls = self.assertSameSend(["enviar", name, "--login", CELULAR], name, 0)
        self.assertEqual(sum(len(s) for s in calls), 250)
        self.assertEqual(len(calls), 3)
        self.assertEqual(win.messages()[-1], "Relatorio de entrega : {report}")
        # The hidden helpers beside the reports (the folder's lock, the sent index and its receipts) aside.
        reports = sorted(f for f in os.listdir(self.win.reports_folder()) if not f.startswith("."))
        self.assertEqual(len(reports), 1, reports)
        self.assertTrue(reports[0].endswith("-" + ACCENTED + ".csv"), reports)
        self.assertEqual(os.stat(self.win.reports_folder()).st_mode & 0o007, 0)

    def test_enviar_converts_utf8_when_told(self):
        self.write("utf8.txt", UTF8_BATCH)
        _, calls = self.assertSameSend(["enviar", "utf8.txt", "--login", CELULAR, "--converter"], "utf8.txt", 0)
        self.assertEqual(sum(len(s) for s in calls), 2)

    def test_programar_stores_what_linux_stores(self):
        self.write("programada.txt", batch_file(250))
        args = ["programar", "programada.txt", "--login", CELULAR, "--linha", "150,25/12/2030,08:00",
                "--linha=0,27/12/2030,10:00", "--linha", "100,26/12/2030,09:30"]
        _, calls = self.assertSameSend(args, "programada.txt", 0)
        self.assertEqual(sum(len(s) for s in calls), 250)

    def test_a_refused_recipient_is_named_in_the_report(self):
        self.write("falha.txt", batch_file(250))
        phone = "5511%09d" % 150
        win, calls = self.assertSameSend(["enviar", "falha.txt", "--login", CELULAR], "falha.txt", 1,
                                         faults=("--fail-phone", phone))
        self.assertEqual(sum(len(s) for s in calls), 249)
        self.assertIn("Entrega : 249 gravado(s), 1 nao gravado(s), 0 incerto(s)", win.messages())
        report = [f for f in os.listdir(self.win.reports_folder()) if f.endswith(".csv")]
        with open(os.path.join(self.win.reports_folder(), report[0]), encoding="cp1252") as text:
            rows = [line.split(";") for line in text.read().splitlines()[1:]]
        self.assertEqual([r[3] for r in rows if r[1] == phone], ["nao_gravado"])
        self.assertEqual(sum(1 for r in rows if r[3] == "gravado"), 249)

    def test_ctrl_c_lets_the_submission_on_the_wire_finish_and_sends_nothing_more(self):
        """Wine hands a SIGINT to the console control handler as Ctrl-C; the Linux side gets the signal."""
        self.write("parar.txt", batch_file(250))
        results = []
        for side in (self.linux, self.win):
            # The table stays locked a while: the first submission waits on the wire.
            simulator = Simulator(self.temp, ("--lock-table", "3"))
            side.reset(simulator)
            command = [WINE_RUN, WINDOWS_CLI] if side.windows else [NATIVE_CLI]
            process = subprocess.Popen(command + ["enviar", "parar.txt", "--login", CELULAR], env=side.env,
                                       cwd=side.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
            log = b""
            for line in process.stdout:
                log += line
                if b"> Gravando " in line:
                    process.send_signal(signal.SIGINT)
                    break
            rest, err = process.communicate(timeout=120)
            completed = subprocess.CompletedProcess(command, process.returncode, log + rest, err)
            results.append((Run(completed, side.shown(os.path.join(side.work, "parar.txt")), side.reports_shown),
                            simulator.calls()))
        (linux, linux_calls), (win, win_calls) = results
        self.assertEqual(win.code, 130, win.err)
        self.assertEqual(linux.code, 130, linux.err)
        self.assertLessEqual(len(win_calls), 1, "a submission went out after the stop")
        self.assertEqual(win_calls, linux_calls)
        self.assertEqual(win.messages(), linux.messages())
        self.assertIn("Remessa interrompida : nada mais sera enviado", win.err)
        # What the stop kept back is in the pendentes file, named after the report.
        self.assertEqual(win.messages()[-2:], ["Relatorio de entrega : {report}", "Pendentes : {pendentes}"])

    def test_a_send_killed_mid_way_is_reported_at_the_next_start(self):
        """As a power cut or TerminateProcess: the journal tells the truth on the next run."""
        self.write("morta.txt", batch_file(250))
        simulator = Simulator(self.temp, ("--lock-table", "2"))
        self.win.reset(simulator)
        process = subprocess.Popen([WINE_RUN, WINDOWS_CLI, "enviar", "morta.txt", "--login", CELULAR],
                                   env=self.win.env, cwd=self.win.work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        for line in process.stdout:
            if b"> Gravando " in line:
                process.kill()
                break
        process.communicate(timeout=60)
        self.assertNotEqual(process.returncode, 0)
        reports = self.win.reports_folder()
        self.assertEqual([f for f in os.listdir(reports) if f.endswith(".csv")], [])
        self.assertEqual(len([f for f in os.listdir(reports) if f.endswith(".jornal")]), 1)
        self.write("nada.txt", batch_file(1))
        run = self.win.run(["conferir", "nada.txt"], "nada.txt")
        stored = {call[6] for submission in simulator.calls() for call in submission}
        self.assertIn("A remessa morta.txt foi interrompida; confira o relatorio de entrega : "
                      + self.win.reports_shown, run.err)
        report = [f for f in os.listdir(reports) if f.endswith(".csv")]
        self.assertEqual(len(report), 1, os.listdir(reports))
        with open(os.path.join(reports, report[0]), encoding="cp1252") as text:
            rows = [line.split(";") for line in text.read().splitlines()[1:]]
        self.assertEqual(len(rows), 250)
        # Exactly once, or said so: no row called stored is missing, none called not sent is there.
        for row in rows:
            if row[3] == "gravado":
                self.assertIn(row[1], stored)
            elif row[3] == "nao_gravado":
                self.assertNotIn(row[1], stored)
        self.assertEqual([f for f in os.listdir(reports) if f.endswith(".jornal")], [])

    def test_the_zip_runs_on_its_own(self):
        unpacked = os.path.join(self.temp, "unpacked")
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
            archive.extractall(unpacked)
        top = os.path.join(unpacked, os.path.basename(ZIP)[:-len(".zip")])
        for wanted in ("remessa-cli.exe", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll",
                       "remessa-cli.txt"):
            self.assertTrue(os.path.isfile(os.path.join(top, wanted)), (wanted, names))
        self.write("zip.txt", batch_file(3))
        completed = subprocess.run([WINE_RUN, os.path.join(top, "remessa-cli.exe"), "conferir", "zip.txt"],
                                   env=self.win.env, cwd=self.win.work, capture_output=True,
                                   stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertIn(b"Resultado : OK", completed.stdout)

    def test_the_zips_texts_are_windows_texts(self):
        """The man-like text and the licence in the zip: CR LF ends, Windows' places and fix, no Linux ones."""
        with zipfile.ZipFile(ZIP) as archive:
            top = os.path.basename(ZIP)[:-len(".zip")]
            text = archive.read(top + "/remessa-cli.txt")
            licence = archive.read(top + "/LICENSE")
        for name, content in (("remessa-cli.txt", text), ("LICENSE", licence)):
            with self.subTest(name=name):
                self.assertEqual(content.count(b"\n"), content.count(b"\r\n"), "every line ends in CR LF")
        words = text.decode("utf-8")
        for wanted in ("%APPDATA%\\remessa\\remessa.conf", "%LOCALAPPDATA%\\remessa\\entregas", "icacls"):
            self.assertIn(wanted, words)
        for linux in ("$XDG", "chmod", "/tmp", "~/.", "build/src"):
            self.assertNotIn(linux, words)
        # The same options as the program's own help.
        options = lambda t: set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", t))
        self.assertEqual(options(words), options(self.help_under_wine()))

    def help_under_wine(self):
        texts = []
        for args in (["--help"], *(["help", c] for c in COMMANDS)):
            completed = subprocess.run([WINE_RUN, WINDOWS_CLI, *args], env=self.win.env, capture_output=True,
                                       stdin=subprocess.DEVNULL, timeout=120)
            self.assertEqual(completed.returncode, 0, (args, completed.stderr))
            self.assertEqual(completed.stderr, b"", args)
            texts.append(completed.stdout.decode("utf-8"))
        return "\n".join(texts)

    def test_the_help_names_windows_places(self):
        """remessa-cli.exe's help as a Windows user reads it: %APPDATA%, %LOCALAPPDATA%, icacls."""
        help_text = self.help_under_wine()
        for wanted in ("%APPDATA%\\remessa\\remessa.conf", "%LOCALAPPDATA%\\remessa\\bloqueados.txt",
                       "%LOCALAPPDATA%\\remessa\\bloqueados.historico", "icacls \"ARQ\" /inheritance:r"):
            self.assertIn(wanted, help_text)
        for linux in ("$XDG", "chmod", "~/."):
            self.assertNotIn(linux, help_text)

    def test_settings_others_may_read_are_refused_with_the_icacls_fix(self):
        self.write("cinco.txt", batch_file(5))
        simulator = Simulator(self.temp)
        self.win.reset(simulator, settings_mode=0o644)
        run = self.win.run(["enviar", "cinco.txt", "--login", CELULAR], "cinco.txt")
        self.assertEqual(simulator.calls(), [])
        self.assertEqual(run.code, 2)
        settings = self.win.config_shown + "\\remessa\\remessa.conf"
        self.assertIn("ERRO: o arquivo de configuracao %s pode ser lido ou alterado por outros usuarios; deixe-o so "
                      "para o dono com icacls \"%s\" /inheritance:r /grant:r \"%%USERNAME%%:F\"" % (settings, settings),
                      run.messages())
        self.assertNotIn(PASSWORD, run.out + run.err)

    def test_password_file_by_its_access_list_and_log_file(self):
        self.write("sete.txt", batch_file(7))
        secret = os.path.join(self.win.work, "senha")
        with open(secret, "w") as out:
            out.write(SENHA_API + "\n")
        env = self.win.env
        self.win.env = dict(env)
        del self.win.env["REMESSA_SENHA"]
        try:
            # With no file, no variable and no console there is no one to ask.
            simulator = Simulator(self.temp)
            self.win.reset(simulator)
            run = self.win.run(["enviar", "sete.txt", "--login", CELULAR], "sete.txt")
            self.assertEqual(simulator.calls(), [])
            self.assertEqual(run.code, 2)
            self.assertIn("sem senha: use --senha-arquivo ARQ, --senha-stdin, --senha-fd N, a variável REMESSA_SENHA ou "
                          "rode num terminal", run.err)
            for mode, code in ((0o644, 2), (0o600, 0)):
                os.chmod(secret, mode)
                simulator = Simulator(self.temp)
                self.win.reset(simulator)
                run = self.win.run(["enviar", "sete.txt", "--login", CELULAR, "--senha-arquivo", "senha",
                                    "--log", "envio.log"], "sete.txt")
                stored = sum(len(s) for s in simulator.calls())
                with self.subTest(mode=oct(mode)):
                    self.assertEqual(run.code, code, run.err)
                    self.assertNotIn(SENHA_API, run.out + run.err)
                    if code:
                        self.assertRegex(run.err, r"o arquivo de senha senha pode ser lido ou alterado por outros "
                                         r"\(lista de acesso aberta a \w+ \(S-1-1-0\)\); use: icacls \"senha\"")
                        self.assertEqual(stored, 0)
                    else:
                        self.assertEqual(run.out, "")
                        self.assertEqual(stored, 7)
                        log = os.path.join(self.win.work, "envio.log")
                        with open(log, encoding="utf-8") as text:
                            self.assertIn("Entrega : 7 gravado(s), 0 nao gravado(s), 0 incerto(s)",
                                          run.messages(text.read()))
                        self.assertEqual(os.stat(log).st_mode & 0o007, 0)
        finally:
            self.win.env = env


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
