"""The desktop the window tests under Wine drive: an Xvfb with Openbox of its own, and each
window program (the Linux remessa, remessa.exe under Wine) with folders of its own, worked
through xdotool as an operator works it."""
import os
import shutil
import signal
import subprocess
import time

TITLE = "^Vuvaz ev OZE"

# Client-area points of the controls (the window's design, pixels at 96 dpi): centres.
EDTLOGIN, EDTSENHA, BUTTON1, BUTTON3 = (181, 16), (413, 18), (575, 18), (726, 18)
CHECKBOX1, BUTTON2, BUTTON5 = (20, 50), (389, 76), (667, 300)
GRID_FIRST_ROW = (110, 125)
PANEL = (400, 50)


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

    def __init__(self, root, desktop, program, wine_run=None):
        """wine_run: the script that runs a Windows program under Wine, for remessa.exe."""
        self.windows = wine_run is not None
        self.wine_run = wine_run
        self.desktop = desktop
        self.work = os.path.join(root, "work")
        os.makedirs(self.work)
        if self.windows:
            self.env = dict(desktop.env, WINEPREFIX=os.path.join(root, "prefix"), REMESSA_WINE_DISPLAY=desktop.display)
            shown = subprocess.run([wine_run, "cmd", "/c", "echo %APPDATA%&echo %LOCALAPPDATA%"], env=self.env,
                                   capture_output=True, check=True, stdin=subprocess.DEVNULL).stdout.decode().split()
            self.config, self.data = (self.unix_path(path) for path in shown)
            self.command = [wine_run, program]
        else:
            self.config = os.path.join(root, "config")
            self.data = os.path.join(root, "data")
            self.env = dict(desktop.env, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, QT_QPA_PLATFORM="xcb",
                            DBUS_SESSION_BUS_ADDRESS="disabled:")
            self.command = [program]
        self.process = None

    def unix_path(self, windows_path):
        return subprocess.run([self.wine_run, "winepath", "-u", windows_path], env=self.env, capture_output=True,
                              check=True, stdin=subprocess.DEVNULL).stdout.decode().strip()

    def typed_path(self, name):
        """The batch file's name as the operator types it into the file dialog."""
        path = os.path.join(self.work, name)
        return "Z:" + path.replace("/", "\\") if self.windows else path

    def reports(self):
        return os.path.join(self.data, "remessa", "entregas")

    def reset(self, simulator, settings=None):
        for folder in (os.path.join(self.config, "remessa"), os.path.join(self.data, "remessa")):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(self.config, "remessa"), mode=0o700)
        path = os.path.join(self.config, "remessa", "remessa.conf")
        with open(path, "w") as out:
            out.write(settings or simulator.settings())
        os.chmod(path, 0o600)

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
