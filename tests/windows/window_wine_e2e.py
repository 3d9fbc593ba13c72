#!/usr/bin/python3
"""remessa.exe under Wine on its own Xvfb with Openbox, driven as an operator drives it (real
keys and clicks through xdotool), against the message-store-sim of the Linux build, side by
side with the Linux remessa sending the same file on the same desktop: the store must
receive the same cliente_NewDoc calls, argument for argument and submission for submission,
and the delivery reports must hold the same rows. Then a send killed mid-way, which the
next start reports, and a log-off during a send, which ends the window as SIGTERM does.

usage: window_wine_e2e.py WINDOWS_WINDOW NATIVE_WINDOW SIMULATOR WINE_RUN ZIP
(ZIP: the release zip, whose unpacked remessa.exe must start with only what it holds)
Exits 77 (skipped) without Xvfb, Openbox or xdotool.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

WINDOWS_WINDOW, NATIVE_WINDOW, SIMULATOR, WINE_RUN, ZIP = sys.argv[1:6]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simulator_process  # noqa: E402
from held_link import HeldLink  # noqa: E402
from window_desktop import (BUTTON1, BUTTON2, BUTTON5, CHECKBOX1, EDTLOGIN, EDTSENHA,  # noqa: E402
                            GRID_FIRST_ROW, Desktop, Side, wait_for)
from simulator_process import CELULAR, SENHA_API  # noqa: E402


def Simulator(folder, faults=()):
    return simulator_process.Simulator(SIMULATOR, folder, faults)


def batch_file(count):
    lines = [b"Layout", b"Ol\xe1 $par1$, c\xf3digo $par2$"]
    lines += [b"5511%09d;Jo\xe3o %d;%d" % (n, n, n % 7) for n in range(1, count + 1)]
    return b"\r\n".join(lines) + b"\r\n"


class WindowUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="remessa-wine-window-")
        cls.stores = os.path.join(cls.temp, "stores")
        os.makedirs(cls.stores)
        cls.desktop = Desktop(cls.temp)
        cls.linux = Side(os.path.join(cls.temp, "linux"), cls.desktop, NATIVE_WINDOW)
        cls.win = Side(os.path.join(cls.temp, "windows"), cls.desktop, WINDOWS_WINDOW, WINE_RUN)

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
        """An instant send of 250 through remessa.exe whose first submission is stored and its
        reply held on the wire: its simulator, the link that holds the reply, and the journal."""
        self.write(name, batch_file(250))
        side = self.win
        simulator = Simulator(self.stores)
        link = HeldLink(simulator.port)
        self.addCleanup(link.close)
        side.reset(simulator, link.settings_port(simulator.settings()))
        side.start()
        self.log_in(side)
        side.click(BUTTON1)
        side.choose_file(name)
        self.assertTrue(link.holding.wait(120), "the first submission's reply never came")
        journal = [f for f in os.listdir(side.reports()) if f.endswith(".jornal")]
        return simulator, link, journal

    def end_session(self, side):
        """wineboot --end-session, as Windows logs off: WM_QUERYENDSESSION, then WM_ENDSESSION."""
        ended = subprocess.run([WINE_RUN, "wineboot", "--end-session"], env=side.env, capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=120)
        return ended.returncode

    def test_log_off_ends_the_window_as_sigterm_does(self):
        """Mid-send the session is told to wait, the submission on the wire finishes, the rest is
        not sent, the report is written and the window closes by itself, its state saved; with
        the send's last box open, the box closes and so does the window. The next start then
        has nothing to tell."""
        side = self.win
        for moment in ("mid-send", "last box open"):
            with self.subTest(moment):
                # Held first either way: keys the file dialog took late land on the window, not the box.
                simulator, link, _ = self.held_send("sessao.txt")
                stored = [98]
                if moment == "last box open":
                    link.release()
                    wait_for(lambda: [f for f in os.listdir(side.reports()) if f.endswith(".csv")], 60, "the report")
                    side.next_window()  # "Foram gravados 250 registros"
                    stored = [98, 100, 52]
                ended = self.end_session(side)
                # With a round trip on the wire the session must wait; with none the window may
                # be gone before Wine has every answer, which Wine counts as a yes.
                if moment == "mid-send":
                    self.assertNotEqual(ended, 0, "the session was not kept waiting")
                link.release()
                self.assertEqual(side.process.wait(timeout=120), 0)
                subprocess.run(["wineserver", "-w"], env=side.env, timeout=60)
                self.assertEqual([len(s) for s in simulator.calls()], stored)
                rows = [line.split(";") for line in side.report_rows()[1:]]
                self.assertEqual(len(rows), 250)
                self.assertEqual(sum(row[3] == "gravado" for row in rows), sum(stored))
                self.assertTrue(all(row[3] == "gravado" or (row[3], row[4]) == ("nao_gravado",
                                    "nao enviado (interrompido)") for row in rows), rows)
                self.assertEqual([f for f in os.listdir(side.reports()) if f.endswith(".jornal")], [])
                self.assertTrue(os.path.isfile(os.path.join(side.config, "remessa", "remessa.INI")))
                # As on Linux, the next start finds the send reported: no box, and Sair ends it.
                side.start()
                side.close()

    def test_a_send_killed_mid_way_is_reported_at_the_next_start(self):
        """As a power cut or TerminateProcess: the journal tells the truth when the window next starts."""
        side = self.win
        simulator, link, journal = self.held_send("morta.txt")
        side.stop()
        link.close()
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
