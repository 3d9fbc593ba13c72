#!/usr/bin/python3
"""The instant send of one generated file through the real window, the Linux remessa and
remessa.exe under Wine in turn on one Xvfb with Openbox, each against a fresh simulator:
the wall-clock seconds from the Return that accepts the file in the dialog to the final
box (the typing left out), and whether both stores hold the same calls.

usage: window-wine-bench.py WINDOWS_BUILD NATIVE_BUILD [RECIPIENTS] [RUNS]
(WINDOWS_BUILD: the windows-window preset's folder; NATIVE_BUILD: the default preset's)
"""
import os
import shutil
import sys
import time

windows_build, native_build = (os.path.abspath(a) for a in sys.argv[1:3])
recipients = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 1
here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(os.path.dirname(here))
sys.argv = [sys.argv[0], windows_build + "/bin/remessa.exe", native_build + "/src/app/remessa",
            native_build + "/tools/message-store-sim/message-store-sim", source + "/scripts/wine-run", ""]
sys.path.insert(0, os.path.join(source, "tests", "windows"))
import tempfile  # noqa: E402

import window_desktop as desk  # noqa: E402
import window_wine_e2e as e2e  # noqa: E402

temp = tempfile.mkdtemp(prefix="remessa-wine-bench-")
# The stores in memory: a store on a shared disk slows the faster window most and flatters the ratio.
stores = tempfile.mkdtemp(prefix="remessa-wine-bench-stores-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
desktop = desk.Desktop(temp)
sides = {"linux": desk.Side(os.path.join(temp, "linux"), desktop, sys.argv[2]),
         "wine": desk.Side(os.path.join(temp, "wine"), desktop, sys.argv[1], sys.argv[4])}
for side in sides.values():
    with open(os.path.join(side.work, "remessa.txt"), "wb") as out:
        out.write(e2e.batch_file(recipients))
figures = {name: [] for name in sides}
calls = {}
try:
    for run in range(runs):
        for name, side in sides.items():
            simulator = e2e.Simulator(stores)
            side.reset(simulator)
            side.start()
            side.click(e2e.EDTLOGIN)
            side.type(e2e.CELULAR)
            side.click(e2e.EDTSENHA)
            side.type(e2e.SENHA_API)
            side.click(e2e.BUTTON1)
            dialog = side.next_window()
            side.type(side.typed_path("remessa.txt"))
            started = time.monotonic()
            while side.desktop.active() == dialog:  # Return until the dialog takes the name
                side.key("Return")
                time.sleep(0.5)
            box = side.next_window(3600)
            seconds = time.monotonic() - started
            side.key("Return")
            side.gone(box)
            side.close()
            calls[name] = simulator.calls()
            figures[name].append(seconds)
            print("run %d %-5s %8.1f s  %d stored" % (run + 1, name, seconds, sum(len(s) for s in calls[name])),
                  flush=True)
finally:
    for side in sides.values():
        side.stop()
    desktop.stop()
    shutil.rmtree(stores, ignore_errors=True)
    shutil.rmtree(temp, ignore_errors=True)
for name, values in figures.items():
    values.sort()
    print("%-5s median %.1f s (%.1f-%.1f), %d recipients" % (name, values[len(values) // 2], values[0], values[-1],
                                                             recipients))
print("same calls:", calls["linux"] == calls["wine"])
