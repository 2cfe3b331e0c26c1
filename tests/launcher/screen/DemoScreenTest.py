#!/usr/bin/env python3
"""The launcher with its sample application, as the screen shows it.

    DemoScreenTest.py [--wine WORD]... [--session SCRIPT] BIN STATE
    DemoScreenTest.py [--session SCRIPT] --start STATE | --stop STATE

Runs BIN/Tapgrid.exe (the demo setup and the sample skin beside it) in the wine session kept in
STATE: an Xvfb with a compositing manager and a wineserver of its own, so no other program draws
on that screen or takes its pointer. Captures the screen as run.sh does, checks sampled pixels
against values computed from the skin's pictures in BIN/image, presses the sample's Dim button
and checks the dimming, clicks the mask away, closes the launcher with its close button and
checks its exit code. --start and --stop bring the session up (its first start makes the wine
prefix) and down; a session that this script starts also ends when the process that ran it ends
(ctest: a run cut short leaves no session). SCRIPT is the session script (start|ensure|stop|env
STATE [OWNER]). The WORDs, one per --wine, are the wine loader that runs BIN's programs and any
words that come before the program (which is given as a Windows path); the default is wine64
alone."""
import argparse
import os
import shlex
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.normpath(os.path.join(HERE, "..", "..", "..", "tools", "wine-session.sh"))
WINE = "/usr/lib/wine/wine64"

MAIN_W, MAIN_H, CAPTION_H = 1020, 558, 26
HOSTED_W, HOSTED_H = 600, 400            # the sample's window without a plan
DIM_BUTTON = (16 + 48, HOSTED_H - 44 + 14)   # the centre of the sample's Dim button
TOLERANCE = 2
WAIT = 180   # seconds for the screen to reach a state: a hang guard, room for the emulated launcher


class Session:
    def __init__(self, script, state):
        self.script = [script]
        self.state = state
        # Always an own Xvfb, also when the caller has a display.
        self.base = {k: v for k, v in os.environ.items() if k != "DISPLAY"}

    def run(self, action, owner=None):
        owner = [] if owner is None else [str(owner)]
        return subprocess.run(self.script + [action, self.state] + owner,
                              env=self.base).returncode

    def env(self):
        out = subprocess.run(self.script + ["env", self.state], env=self.base, check=True,
                             capture_output=True, text=True).stdout
        env = dict(self.base)
        for word in shlex.split(out):
            if "=" in word:
                key, value = word.split("=", 1)
                env[key] = value
        return env


class Picture:
    """A picture's 8-bit channels, read through ImageMagick's stream."""

    def __init__(self, path, channels):
        size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                              capture_output=True, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.channels = len(channels)
        self.data = subprocess.run(["stream", "-map", channels, "-storage-type", "char", path,
                                    "-"], check=True, capture_output=True).stdout
        if len(self.data) != self.width * self.height * self.channels:
            raise RuntimeError("short read of " + path)

    def at(self, x, y):
        i = (y * self.width + x) * self.channels
        return tuple(self.data[i:i + self.channels])


def over(source, target):
    """A straight-alpha RGBA pixel laid over an opaque RGB one, as the launcher's blends do."""
    a = source[3]
    return tuple(round(s * a / 255 + t * (255 - a) / 255) for s, t in zip(source[:3], target))


def capture(env, path):
    # The way run.sh takes its screenshot.
    subprocess.run(["import", "-silent", "-window", "root", path], env=env, check=True)
    return Picture(path, "rgb")


def x_windows(env, name):
    """Visible X windows with that name: [(x, y, width, height)]."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                           capture_output=True, text=True).stdout.split()
    windows = []
    for window in found:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                               capture_output=True, text=True).stdout
        g = dict(line.split("=", 1) for line in shell.split())
        windows.append((int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
    return windows


def wait_for(what, attempt, process):
    """Calls attempt() until it returns no faults; raises with the last faults after WAIT s or
    when the process has ended."""
    end = time.monotonic() + WAIT
    while True:
        faults = attempt()
        if not faults:
            return
        if process.poll() is not None:
            raise AssertionError("%s: the launcher ended (exit code %d):\n  %s" %
                                 (what, process.returncode, "\n  ".join(faults)))
        if time.monotonic() > end:
            raise AssertionError(what + ":\n  " + "\n  ".join(faults))
        time.sleep(0.3)


class Demo:
    def __init__(self, bin_dir, state, env):
        self.env = env
        self.state = state
        image = os.path.join(bin_dir, "image")
        rgba = lambda *p: Picture(os.path.join(image, *p), "rgba")
        self.background = rgba("Monitor", "big_bg02_for_tuning.png")
        self.left = rgba("left_bg01.png")
        self.right = rgba("right_bg01.png")
        self.logo = rgba("AppFrame", "KELV_logo01.png")
        self.info = rgba("AppFrame", "APInfoLine.png")
        self.close = rgba("Monitor", "x", "x_n.png")
        self.minimise = rgba("Monitor", "x", "small_n.png")
        self.mask = rgba("Monitor", "popup_black_bg.png")
        self.main = None

    # Where things are, in the main window's coordinates.
    hosted = ((MAIN_W - HOSTED_W) // 2 - 2, (MAIN_H - CAPTION_H - HOSTED_H) // 2 + 28)

    def bg(self, x, y):
        return self.background.at(x, y)[:3]

    def hosted_pixel(self, x, y):
        """The sample's window at (x, y): the background under it, the side strip over that."""
        hx, hy = self.hosted
        pixel = self.bg(hx + x, hy + y)
        strip = self.left if x < self.left.width else self.right
        sx = x if x < self.left.width else x - self.left.width
        if x < self.left.width + self.right.width and y < self.left.height and sx < strip.width \
                and y < strip.height:
            pixel = over(strip.at(sx, y), pixel)
        return pixel

    def expected(self):
        """(what, x, y, rgb) in the main window's coordinates, for the undimmed launcher."""
        hx, hy = self.hosted
        points = []
        for x, y in [(120, 300), (950, 500), (1000, 540), (300, 530), (500, 60), (15, 100)]:
            points.append(("background", x, y, self.bg(x, y)))
        for x, y in [(600, 12), (900, 20), (400, 26), (700, 27), (940, 3)]:
            points.append(("caption strip", x, y, self.bg(x, y)))
        for x, y in [(0, 0), (599, 0), (0, 399), (599, 399), (300, 200), (590, 390), (45, 300),
                     (40, 50), (10, 100), (500, 60), (200, 340)]:
            points.append(("hosted window", hx + x, hy + y, self.hosted_pixel(x, y)))
        for x, y in [(0, 0), (10, 50), (19, 99), (20, 0), (30, 50), (39, 99)]:
            points.append(("side strip", hx + x, hy + y, self.hosted_pixel(x, y)))
        for x, y in [(0, 0), (40, 10), (self.logo.width - 1, self.logo.height - 1)]:
            points.append(("logo", 5 + x, 5 + y, over(self.logo.at(x, y), self.bg(5 + x, 5 + y))))
        w, h = self.info.width, self.info.height
        for x, y in [(w - 1, 0), (w - 12, h // 2), (w - 1, h - 1), (20, 0), (20, h - 1)]:
            points.append(("information line", 150 + x, 10 + y,
                           over(self.info.at(x, y), self.bg(150 + x, 10 + y))))
        for button, left, top in [(self.close, 990, 8), (self.minimise, 955, 5)]:
            name = "close button" if button is self.close else "minimise button"
            for x, y in [(0, 0), (button.width // 2, button.height // 2),
                         (button.width - 1, button.height - 1)]:
                points.append((name, left + x, top + y,
                               over(button.at(x, y), self.bg(left + x, top + y))))
        return points

    def dimmed(self, points):
        # The mask's picture is one colour stretched over the window; its centre stands for all.
        m = self.mask.at(self.mask.width // 2, self.mask.height // 2)
        return [(what + " dimmed", x, y, over(m, rgb)) for what, x, y, rgb in points]

    def find_main(self):
        # The main window and the sample's window both carry the caption "Sampler".
        windows = x_windows(self.env, "^Sampler$")
        main = [w for w in windows if w[2:] == (MAIN_W, MAIN_H)]
        hosted = [w for w in windows if w[2:] == (HOSTED_W, HOSTED_H)]
        if len(main) != 1 or len(hosted) != 1:
            return ["windows named Sampler: %s" % windows]
        self.main = main[0][:2]
        where = (main[0][0] + self.hosted[0], main[0][1] + self.hosted[1])
        if hosted[0][:2] != where:
            return ["the sample's window is at %s, expected %s" % (hosted[0][:2], where)]
        return []

    def check(self, points, shot_name, caption=True):
        shot = capture(self.env, os.path.join(self.state, shot_name))
        mx, my = self.main
        faults = []
        for what, x, y, rgb in points:
            seen = shot.at(mx + x, my + y)
            if any(abs(s - e) > TOLERANCE for s, e in zip(seen, rgb)):
                faults.append("%s at (%d, %d): %s, expected %s" % (what, x, y, seen, rgb))
        return faults + (self.caption_faults(shot) if caption else [])

    def caption_faults(self, shot):
        """The title (white, from x 90) and the status text (grey) are both there and apart."""
        mx, my = self.main
        title, status = [], []
        for y in range(5, 27):
            for x in range(86, 420):
                r, g, b = shot.at(mx + x, my + y)
                if min(r, g, b) > 0xB0:
                    title.append(x)
                elif max(abs(c - 0x8A) for c in (r, g, b)) <= 3:   # not the title's edges
                    status.append(x)
        if not title or not status:
            return ["caption texts: title %s, status %s" % (bool(title), bool(status))]
        if min(status) - max(title) < 3:
            return ["caption texts touch: title to x %d, status from x %d" %
                    (max(title), min(status))]
        return []

    def click(self, x, y):
        mx, my = self.main
        subprocess.run(["xdotool", "mousemove", str(mx + x), str(my + y), "click", "1"],
                       env=self.env, check=True)

    def park_pointer(self):
        # Off the window, so that no control shows its hovered picture.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=self.env, check=True)


def run_demo(args):
    session = Session(args.session, args.state)
    if session.run("ensure", owner=os.getppid()) != 0:
        return "the wine session did not start"
    env = session.env()
    demo = Demo(args.bin, args.state, env)
    log = open(os.path.join(args.state, "launcher.log"), "wb")
    # Without address randomisation, as the test runner starts programs (wine maps its shared
    # data at a fixed address).
    program = "Z:" + os.path.join(args.bin, "Tapgrid.exe").replace("/", "\\")
    launcher = subprocess.Popen(["setarch", "-R"] + args.wine + [program],
                                cwd=args.bin,
                                env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT)
    try:
        wait_for("the launcher's windows", demo.find_main, launcher)
        demo.park_pointer()
        normal = demo.expected()
        wait_for("the launcher as the screen shows it",
                 lambda: demo.check(normal, "shot.png"), launcher)
        print("checked %d points and the caption texts" % len(normal))

        hx, hy = demo.hosted
        demo.click(hx + DIM_BUTTON[0], hy + DIM_BUTTON[1])
        demo.park_pointer()
        dimmed = demo.dimmed(normal)
        wait_for("the launcher dimmed", lambda: demo.check(dimmed, "dimmed.png", False),
                 launcher)
        print("checked %d dimmed points" % len(dimmed))

        demo.click(hx + DIM_BUTTON[0], hy + DIM_BUTTON[1])   # on the mask: the sample undims
        demo.park_pointer()
        wait_for("the launcher undimmed", lambda: demo.check(normal, "undimmed.png"), launcher)

        demo.click(990 + demo.close.width // 2, 8 + demo.close.height // 2)
        try:
            code = launcher.wait(WAIT)
        except subprocess.TimeoutExpired:
            return "the close button did not end the launcher"
        if code != 0:
            return "the launcher ended with exit code %d" % code
        if x_windows(env, "^Sampler$"):
            return "windows named Sampler are left after the launcher ended"
        print("closed by its close button, exit code 0")
        return None
    except AssertionError:
        subprocess.run(["xwininfo", "-root", "-tree"], env=env)   # the windows as they stand
        raise
    finally:
        if launcher.poll() is None:
            launcher.kill()
            launcher.wait()
        log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", action="append", metavar="WORD")
    parser.add_argument("--session", default=SESSION)
    parser.add_argument("--start", action="store_true")
    parser.add_argument("--stop", action="store_true")
    parser.add_argument("paths", nargs="+", metavar="BIN STATE | STATE")
    args = parser.parse_args()
    args.wine = args.wine or [WINE]
    if args.start or args.stop:
        args.bin, args.state = None, args.paths[-1]
    elif len(args.paths) == 2:
        args.bin, args.state = args.paths
    else:
        parser.error("BIN and STATE are needed")
    args.state = os.path.abspath(args.state)
    args.bin = args.bin and os.path.abspath(args.bin)
    os.makedirs(args.state, exist_ok=True)
    if args.start:
        return Session(args.session, args.state).run("start", owner=os.getppid())
    if args.stop:
        return Session(args.session, args.state).run("stop")
    try:
        fault = run_demo(args)
    except AssertionError as error:
        fault = str(error)
    if fault:
        print("FAILED: " + fault + "\n(screenshots in " + args.state + ")", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
