#!/usr/bin/python3
"""remessa.exe under Wine on its own Xvfb with Openbox, driven as an operator drives it (real
keys and clicks through xdotool), against the message-store-sim of the Linux build, side by
side with the Linux remessa sending the same file on the same desktop: the store must
receive the same cliente_NewDoc calls, argument for argument and submission for submission,
and the delivery reports must hold the same rows. Then a send killed mid-way, which the
next start reports.

usage: window_wine_e2e.py WINDOWS_WINDOW NATIVE_WINDOW SIMULATOR WINE_RUN ZIP
(ZIP: the release zip, whose unpacked remessa.exe must start with only what it holds)
Exits 77 (skipped) without Xvfb, Openbox or xdotool.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

WINDOWS_WINDOW, NATIVE_WINDOW, SIMULATOR, WINE_RUN, ZIP = sys.argv[1:6]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulator_process  # noqa: E402
from simulator_process import CELULAR, SENHA_API  # noqa: E402


def Simulator(folder, faults=()):
    return simulator_process.Simulator(SIMULATOR, folder, faults)


TITLE = "^Vuvaz ev OZE"

# Client-area points of the controls (the window's design, pixels at 96 dpi): centres.
EDTLOGIN, EDTSENHA, BUTTON1, BUTTON3 = (181, 16), (413, 18), (575, 18), (726, 18)
CHECKBOX1, BUTTON2, BUTTON5 = (20, 50), (389, 76), (667, 300)
GRID_FIRST_ROW = (110, 125)
PANEL = (400, 50)


def batch_file(count):
    lines = [b"Layout", b"Ol\xe1 $par1$, c\xf3digo $par2$"]
    lines += [b"5511%09d;Jo\xe3o %d;%d" % (n, n, n % 7) for n in range(1, count + 1)]
    return b"\r\n".join(lines) + b"\r\n"


def wait_for(check, seconds=60, what="a condition"):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class Desktop:
    """Xvfb on a display it picks itself (-displayfd), with Openbox to give new windows the focus."""

    def __init__(self, folder):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for(lambda: b"window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 20,
                 "Openbox")

    def run(self, args):
        return subprocess.run(args, env=self.env, capture_output=True).stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def windows(self, pattern):
        return self.run(["xdotool", "search", "--onlyvisible", "--name", pattern]).split()

    def active(self):
        return self.run(["xdotool", "getactivewindow"]).strip()

    def stop(self):
        for process in (self.openbox, self.xvfb):
            process.terminate()
            process.wait(timeout=10)


class Side:
    """One window program with a settings folder and a reports folder of its own."""

    def __init__(self, root, desktop, windows):
        self.windows = windows
        self.desktop = desktop
        self.work = os.path.join(root, "work")
        os.makedirs(self.work)
        if windows:
            self.env = dict(desktop.env, WINEPREFIX=os.path.join(root, "prefix"), REMESSA_WINE_DISPLAY=desktop.display)
            shown = subprocess.run([WINE_RUN, "cmd", "/c", "echo %APPDATA%&echo %LOCALAPPDATA%"], env=self.env,
                                   capture_output=True, check=True, stdin=subprocess.DEVNULL).stdout.decode().split()
            self.config, self.data = (self.unix_path(path) for path in shown)
            self.command = [WINE_RUN, WINDOWS_WINDOW]
        else:
            self.config = os.path.join(root, "config")
            self.data = os.path.join(root, "data")
            self.env = dict(desktop.env, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, QT_QPA_PLATFORM="xcb",
                            DBUS_SESSION_BUS_ADDRESS="disabled:")
            self.command = [NATIVE_WINDOW]
        self.process = None

    def unix_path(self, windows_path):
        return subprocess.run([WINE_RUN, "winepath", "-u", windows_path], env=self.env, capture_output=True,
                              check=True, stdin=subprocess.DEVNULL).stdout.decode().strip()

    def typed_path(self, name):
        """The batch file's name as the operator types it into the file dialog."""
        path = os.path.join(self.work, name)
        return "Z:" + path.replace("/", "\\") if self.windows else path

    def reports(self):
        return os.path.join(self.data, "remessa", "entregas")

    def reset(self, simulator):
        for folder in (os.path.join(self.config, "remessa"), os.path.join(self.data, "remessa")):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(self.config, "remessa"), mode=0o700)
        settings = os.path.join(self.config, "remessa", "remessa.conf")
        with open(settings, "w") as out:
            out.write(simulator.settings())
        os.chmod(settings, 0o600)

    def start(self, box_first=False):
        self.process = subprocess.Popen(self.command, env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.seen = set()
        self.window = wait_for(self.main_window, 120, "the main window")
        # The first activation retitles it; from then on it takes clicks and keys. A box
        # that the first show opens (a send an earlier run left unreported) comes first.
        if not box_first:
            wait_for(lambda: self.desktop.active() == self.window, 60, "the window's focus")

    def stop(self):
        """Whatever a failed case left running goes, so the next one has the desktop to itself."""
        if self.process and self.process.poll() is None:
            if self.windows:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
            else:
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=60)

    def main_window(self):
        """The main window among those with its title: a box that the first show opens has the
        same title (and may be as wide), so the one of the window's own height."""
        for window in self.desktop.windows(TITLE):
            shell = self.desktop.run(["xdotool", "getwindowgeometry", "--shell", window]).decode()
            height = dict(line.split("=", 1) for line in shell.split() if "=" in line).get("HEIGHT", "0")
            if int(height) >= 600:
                return window
        return None

    def click(self, point):
        self.desktop.xdotool("mousemove", "--window", self.window.decode(), str(point[0]), str(point[1]),
                             "click", "1")

    def type(self, text):
        self.desktop.xdotool("type", "--delay", "20", text)

    def key(self, *keys):
        self.desktop.xdotool("key", "--delay", "50", *keys)

    def next_window(self, seconds=120):
        """Waits for a new dialog or box to take the focus; a window once seen never counts again."""
        def new_one():
            now = self.desktop.active()
            return now if now and now != self.window and now not in self.seen else None
        dialog = wait_for(new_one, seconds, "a dialog")
        self.seen.add(dialog)
        return dialog

    def gone(self, dialog):
        wait_for(lambda: self.desktop.active() != dialog, 60, "the dialog to close")

    def choose_file(self, name):
        dialog = self.next_window()
        self.type(self.typed_path(name))
        # The name's completion may open over the field and take the first Return, as an
        # operator sees: Return again until the dialog takes the name.
        for _ in range(20):
            self.key("Return")
            try:
                wait_for(lambda: self.desktop.active() != dialog, 3, "the dialog to close")
                return
            except AssertionError:
                continue
        self.gone(dialog)

    def answer_boxes(self):
        """Return on each box that takes the focus until the window has it back; how many."""
        answered = 0
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            now = self.desktop.active()
            if now == self.window and answered:
                return answered
            if now and now != self.window and now not in self.seen:
                self.seen.add(now)
                self.key("Return")
                answered += 1
            elif not answered or now != self.window:
                if answered:
                    self.click(PANEL)
            time.sleep(0.5)
        raise AssertionError("timed out answering the boxes (%d answered)" % answered)

    def answer_box(self, key="Return"):
        box = self.next_window()
        self.key(key)
        self.gone(box)

    def close(self):
        # After a box that came before the window had the focus, nothing may have it: a
        # click on the bare panel gives it back, as the operator's would.
        for _ in range(30):
            if self.desktop.active() == self.window:
                break
            self.click(PANEL)
            time.sleep(1)
        wait_for(lambda: self.desktop.active() == self.window, 30, "the focus back in the window")
        self.click(BUTTON3)
        self.process.wait(timeout=60)
        if self.windows:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def report_rows(self):
        """The rows of the one delivery report, without the send time that names the file."""
        csvs = [name for name in os.listdir(self.reports()) if name.endswith(".csv")]
        if len(csvs) != 1:
            raise AssertionError("reports: %r" % os.listdir(self.reports()))
        with open(os.path.join(self.reports(), csvs[0]), encoding="utf-8-sig") as text:
            return text.read().splitlines()


class WindowUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="remessa-wine-window-")
        cls.stores = os.path.join(cls.temp, "stores")
        os.makedirs(cls.stores)
        cls.desktop = Desktop(cls.temp)
        cls.linux = Side(os.path.join(cls.temp, "linux"), cls.desktop, windows=False)
        cls.win = Side(os.path.join(cls.temp, "windows"), cls.desktop, windows=True)

    def tearDown(self):
        for side in (self.linux, self.win):
            side.stop()

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.win.env, stderr=subprocess.DEVNULL)
        cls.desktop.stop()
        shutil.rmtree(cls.temp, ignore_errors=True)

    def write(self, name, data):
        for side in (self.linux, self.win):
            with open(os.path.join(side.work, name), "wb") as out:
                out.write(data)

    def both(self, drive, faults=()):
        """Each side against a fresh simulator, driven alike: [(side, its calls, its report's rows)]."""
        results = []
        for side in (self.linux, self.win):
            simulator = Simulator(self.stores, faults)
            side.reset(simulator)
            side.start()
            drive(side)
            side.close()
            results.append((side, simulator.calls(), side.report_rows()))
        return results

    def assertSameStores(self, results, recipients):
        (_, linux_calls, linux_rows), (_, win_calls, win_rows) = results
        self.assertEqual(sum(len(s) for s in win_calls), recipients)
        self.assertEqual(len(win_calls), len(linux_calls))
        for number, (got, expected) in enumerate(zip(win_calls, linux_calls), 1):
            self.assertEqual(got, expected, "submission %d" % number)
        self.assertEqual(win_rows, linux_rows)

    def log_in(self, side):
        side.click(EDTLOGIN)
        side.type(CELULAR)
        side.click(EDTSENHA)
        side.type(SENHA_API)

    def test_instant_send_stores_what_the_linux_window_stores(self):
        self.write("instantanea.txt", batch_file(250))

        def drive(side):
            self.log_in(side)
            side.click(BUTTON1)
            side.choose_file("instantanea.txt")
            side.answer_box()  # "Foram gravados 250 registros"

        results = self.both(drive)
        self.assertSameStores(results, 250)
        # a submission at each hundredth non-blank line, the two header lines included
        self.assertEqual([len(s) for s in results[1][1]], [98, 100, 52])

    def test_scheduled_send_of_two_rows_stores_what_the_linux_window_stores(self):
        self.write("programada.txt", batch_file(150))

        def drive(side):
            self.log_in(side)
            side.click(CHECKBOX1)
            side.click(BUTTON2)
            side.choose_file("programada.txt")
            side.click(GRID_FIRST_ROW)
            # the first digit starts the row in QTD; the date is typed as its digits
            side.type("120")
            side.key("Tab")
            side.type("25122030")
            side.key("Tab")
            side.type("0800")
            side.key("Tab")
            side.type("30")
            side.key("Tab")
            side.type("26122030")
            side.key("Tab")
            side.type("0930")
            side.key("Tab")
            side.click(BUTTON5)
            side.answer_box()  # "Deseja realmente enviar a vuvaz ev OZE ?": Sim is the default
            side.answer_box()  # "Registros gravados com sucesso !"

        results = self.both(drive)
        self.assertSameStores(results, 150)
        sends = sorted({field for submission in results[1][1] for call in submission for field in call
                        if "2030" in field})
        self.assertEqual(len(sends), 2, sends)

    def test_the_zip_runs_on_its_own_and_carries_qts_licence_and_source_offer(self):
        unpacked = os.path.join(self.temp, "unpacked")
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
            archive.extractall(unpacked)
        top = os.path.join(unpacked, os.path.basename(ZIP)[:-len(".zip")])
        for wanted in ("remessa.exe", "remessa-cli.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                       "platforms/qwindows.dll", "README-Windows.txt", "licencas/qt/LGPL-3.0-only.txt",
                       "licencas/qt/GPL-3.0-only.txt", "licencas/qt/QT-SOURCE.txt"):
            self.assertTrue(os.path.isfile(os.path.join(top, wanted)), (wanted, names))
        with open(os.path.join(top, "licencas", "qt", "QT-SOURCE.txt")) as offer:
            self.assertIn("apt-get source qt6-base=", offer.read())
        side = self.win
        command = side.command
        side.command = [WINE_RUN, os.path.join(top, "remessa.exe")]
        try:
            side.reset(Simulator(self.stores))
            side.start()
            side.close()
        finally:
            side.command = command
        # the remembered state went where a Windows user may write, beside the settings
        self.assertTrue(os.path.isfile(os.path.join(side.config, "remessa", "remessa.INI")))

    def held_send(self, name):
        """An instant send of 250 through remessa.exe whose first submission waits on the wire
        (the table stays locked a while): its simulator and its journal, once there."""
        self.write(name, batch_file(250))
        side = self.win
        simulator = Simulator(self.stores, ("--lock-table", "3"))
        side.reset(simulator)
        side.start()
        self.log_in(side)
        side.click(BUTTON1)
        side.choose_file(name)
        journal = wait_for(lambda: [f for f in os.listdir(side.reports()) if f.endswith(".jornal")]
                           if os.path.isdir(side.reports()) else None, 60, "the journal")
        return simulator, journal

    def test_a_send_killed_mid_way_is_reported_at_the_next_start(self):
        """As a power cut or TerminateProcess: the journal tells the truth when the window next starts."""
        side = self.win
        simulator, journal = self.held_send("morta.txt")
        side.stop()
        self.assertEqual([f for f in os.listdir(side.reports()) if f.endswith(".csv")], [])
        self.assertEqual(len(journal), 1)

        side.start(box_first=True)
        # "A remessa morta.txt foi interrompida; confira o relatorio de entrega : ..."
        self.assertGreaterEqual(side.answer_boxes(), 1)
        side.close()
        stored = {call[6] for submission in simulator.calls() for call in submission}
        rows = [line.split(";") for line in side.report_rows()[1:]]
        self.assertEqual(len(rows), 250)
        for row in rows:  # exactly once, or said so
            if row[3] == "gravado":
                self.assertIn(row[1], stored)
            elif row[3] == "nao_gravado":
                self.assertNotIn(row[1], stored)
        self.assertEqual([f for f in os.listdir(side.reports()) if f.endswith(".jornal")], [])


if __name__ == "__main__":
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed" % tool)
            sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
