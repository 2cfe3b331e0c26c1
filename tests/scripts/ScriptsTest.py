#!/usr/bin/env python3
"""The project's scripts as a new user meets them, each case in a throwaway folder.

    ScriptsTest.py CASE SOURCE WORK [BUILD [I686_BUILD]]
    ScriptsTest.py gone TOKEN...

SOURCE is the checkout whose scripts are tried, WORK the case's own folder (under the build
tree; made empty when the case starts and removed when it passes, kept for a look when it fails),
BUILD the x86_64 build tree whose programs a case runs, I686_BUILD the i686 one. The wine sessions
a case starts copy the prefix of that tree's own session when it has one (TAPGRID_WINE_TEMPLATE),
so their prefixes cost seconds and a few megabytes. Every case also checks that nothing of its
own is left: processes are found by paths under WORK only (command line, working folder, open
files, wine prefix), so the sessions of other trees on the machine are never looked at or
touched; the i386 handler that every i686 session shares is looked at only under its lock.
Whatever a case started ends with it, however it ends (killed outright too): a guard apart from
it then stops the sessions under WORK through their scripts, ends what else is left there and
removes WORK, unless the case failed. `gone` waits until no process carries a TOKEN in its
command line (a step of the ctest run of the ctest_run cases)."""
import fcntl
import hashlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77   # ctest's SKIP_RETURN_CODE for the case
BINFMT = "/proc/sys/fs/binfmt_misc"
SHARED = "/run/lock/tapgrid-i386"   # the shared i386 handler's lock files and record
# The finished prefix of each tree's own session, by architecture (set in main).
TEMPLATES = {}
# The case's guard (its pid), which is no leftover of the case.
GUARD = None


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as stat:
                pid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            break
    return pids


def processes():
    """(pid, command line) of every live process (not of ended ones not yet collected)."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        pid = int(name)
        try:
            with open("/proc/%d/stat" % pid) as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                line = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if state != "Z":   # ended; only not collected
            yield pid, line


def within(target, path):
    """Whether a path is the folder path or lies below it (not merely starts with its name)."""
    return target == path or target.startswith(path + "/")


def refers_to(pid, line, path):
    """Whether the process names the folder path (or something in it) in its command line,
    working folder, open files or wine prefix."""
    if re.search(re.escape(path) + r"(/|\s|$)", line):
        return True
    try:
        if within(os.readlink("/proc/%d/cwd" % pid), path):
            return True
        for fd in os.listdir("/proc/%d/fd" % pid):
            if within(os.readlink("/proc/%d/fd/%s" % (pid, fd)), path):
                return True
        with open("/proc/%d/environ" % pid, "rb") as environ:
            for item in environ.read().split(b"\0"):
                if item.startswith(b"WINEPREFIX=") and \
                        within(item[len(b"WINEPREFIX="):].decode(errors="replace"), path):
                    return True
    except OSError:
        pass
    return False


def output(pid):
    """Where the process's standard output goes."""
    try:
        return os.readlink("/proc/%d/fd/1" % pid)
    except OSError:
        return ""


def left(path):
    """What is left of ours under path: processes."""
    mine = ancestors() | {GUARD}
    return ["%d %s" % (pid, line) for pid, line in processes()
            if pid not in mine and refers_to(pid, line, path)]


def left_after(path, seconds):
    """What is still left after waiting up to the given time for it to end."""
    end = time.monotonic() + seconds
    while True:
        found = left(path)
        if not found or time.monotonic() > end:
            return found
        time.sleep(0.3)


def check_nothing_left(path, after):
    """Fails naming what of ours is left under path 30 s after what after says."""
    found = left_after(path, 30)
    check(not found, "left 30 s after %s:\n  " % after + "\n  ".join(found))


def handler_left_unused():
    """Whether the shared i386 handler is registered while no session uses it (looked at under
    the lock that its registration and removal take)."""
    if not os.path.exists(SHARED + ".lock"):
        return False
    with open(SHARED + ".lock") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(BINFMT, "tapgrid-i386")):
            return False
        with open(SHARED + ".users") as users:
            try:
                fcntl.flock(users, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                return False   # in use
            fcntl.flock(users, fcntl.LOCK_UN)
            return True


def free(lock):
    """Whether nobody holds the lock file (a missing one is free)."""
    if not os.path.exists(lock):
        return True
    with open(lock) as held:
        try:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return False
        fcntl.flock(held, fcntl.LOCK_UN)
        return True


def clean_up(path, sessions):
    """Ends what a case left: its sessions through their scripts (at once), then its processes."""
    stops = [subprocess.Popen([script, "stop", state], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL) for script, state in sessions]
    for stop in stops:
        stop.wait()
    mine = ancestors() | {GUARD}
    for pid, line in processes():
        if pid not in mine and refers_to(pid, line, path):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def run(command, env=None, timeout=600, **kwargs):
    """Runs a command to its end; shows its output set off from the case's own lines."""
    done = subprocess.run(command, env=env, timeout=timeout, capture_output=True, text=True,
                          **kwargs)
    print("$ " + " ".join(command))
    for line in (done.stdout + done.stderr).splitlines():
        print("  | " + line)
    return done


def environment(*prepend, arch="x64"):
    """This environment without a display, with folders of stand-in commands first on PATH and
    the tree's prefix as the template of the sessions' prefixes."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["PATH"] = os.pathsep.join(list(prepend) + [env.get("PATH", "/usr/bin:/bin")])
    if TEMPLATES.get(arch):
        env["TAPGRID_WINE_TEMPLATE"] = TEMPLATES[arch]
    env["CHILD"] = CHILD
    return env


def stand_in(folder, name, body):
    """A command that stands in for a real one: a shell script."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as script:
        script.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)
    return path


def fresh(folder):
    """An empty folder."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def copy_scripts(source, checkout, *names):
    """A checkout of the named files of SOURCE only (its tools/*.sh always)."""
    os.makedirs(os.path.join(checkout, "tools"), exist_ok=True)
    for name in os.listdir(os.path.join(source, "tools")):
        if name.endswith(".sh"):
            shutil.copy2(os.path.join(source, "tools", name), os.path.join(checkout, "tools"))
    for name in names:
        os.makedirs(os.path.dirname(os.path.join(checkout, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(checkout, name))


# The cases.

MIRROR_CASES = [
    # (what, {file under the apt folder: text}, mirror or None)
    ("deb822 as Debian 12 installs it, with the security suite beside",
     {"sources.list.d/debian.sources":
      "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\n"
      "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
      "Types: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\n"
      "Components: main\n"},
     "http://deb.debian.org/debian"),
    ("deb822: field names in any case, suites before the URIs, a disabled stanza first",
     {"sources.list.d/a.sources":
      "Types: deb\nURIs: http://disabled.example/debian\nSuites: bookworm\nEnabled: no\n\n"
      "# the mirror\nsuites: bookworm\nTYPES: deb-src deb\nuris: https://mirror.example/debian\n"
      "Components: main\n"},
     "https://mirror.example/debian"),
    ("deb822: the suite on a continuation line, two URIs",
     {"sources.list.d/b.sources":
      "Types: deb\nURIs: cdrom:/media/ http://second.example/debian\nSuites: trixie\n"
      " bookworm\nComponents: main\n"},
     "http://second.example/debian"),
    ("one-line without options",
     {"sources.list": "deb http://ftp.example.org/debian bookworm main contrib\n"},
     "http://ftp.example.org/debian"),
    ("one-line with signed-by",
     {"sources.list":
      "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
      "http://signed.example/debian bookworm main\n"},
     "http://signed.example/debian"),
    ("one-line with options and blanks inside the brackets, in sources.list.d",
     {"sources.list": "# deb http://commented.example/debian bookworm main\n",
      "sources.list.d/debian.list":
      "deb-src http://source.example/debian bookworm main\n"
      "deb [ arch=amd64 signed-by=/etc/apt/keyrings/k.gpg ] http://arch.example/debian "
      "bookworm main # nearest\n"},
     "http://arch.example/debian"),
    ("only other suites, sources, a cdrom and a disabled stanza",
     {"sources.list":
      "deb http://security.debian.org/debian-security bookworm-security main\n"
      "deb-src http://deb.debian.org/debian bookworm main\n"
      "deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main\n",
      "sources.list.d/c.sources":
      "Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nEnabled: no\n"},
     None),
    ("no sources at all", {}, None),
]


def case_mirror(source, work, build, i686):
    """tools/debian-mirror.sh, which tools/setup.sh asks for the mirror of the emulator fetch."""
    script = os.path.join(source, "tools", "debian-mirror.sh")
    faults = []
    for what, files, mirror in MIRROR_CASES:
        etc = fresh(os.path.join(work, "apt"))
        os.makedirs(os.path.join(etc, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(etc, name), "w") as out:
                out.write(text)
        done = subprocess.run([script, etc], capture_output=True, text=True)
        found = done.stdout.strip() if done.returncode == 0 else None
        if found != mirror:
            faults.append("%s: %r, expected %r (%s)" % (what, found, mirror, done.stderr.strip()))
        elif mirror is None and not all(
                word in done.stderr for word in ("bookworm", "sources.list.d/*.sources",
                                                 "sources.list.d/*.list", etc + "/sources.list")):
            faults.append("%s: the message does not say where it looked: %r" %
                          (what, done.stderr))
    check(not faults, "\n  ".join(["mirrors:"] + faults))


def case_session_repeat(source, work, build, i686):
    """A second start of a running session adds nothing; its stop then leaves nothing, the
    watch on the first start's owner included. The script and the session's folder have blanks
    in their paths."""
    tools = os.path.join(work, "tools dir")
    os.makedirs(tools)
    shutil.copy2(os.path.join(source, "tools", "wine-session.sh"), tools)
    script = os.path.join(tools, "wine-session.sh")
    state = os.path.join(work, "session dir")
    env = environment()
    try:
        check(run([script, "start", state, str(os.getpid())], env).returncode == 0,
              "the first start failed")
        check(run([script, "start", state], env).returncode == 0, "the second start failed")
        keeper = os.path.join(state, "wine", "keeper")
        keepers = [pid for pid, line in processes() if output(pid).startswith(keeper)]
        check(len(keepers) == 1, "desktop keepers after two starts: %s" % keepers)
        watchers = [pid for pid, line in processes() if " _watch %s " % state in line + " "]
        check(len(watchers) == 1, "watchers of the owner after two starts: %s" % watchers)
        check(run([script, "stop", state], env).returncode == 0, "the stop failed")
        found = left(work)
        check(not found, "left after the stop:\n  " + "\n  ".join(found))
    except BaseException:
        clean_up(work, [(script, state)])
        raise


def case_failed_start(source, work, build, i686):
    """A start whose compositing manager does not come up fails and stops what it started."""
    script = os.path.join(source, "tools", "wine-session.sh")
    state = os.path.join(work, "session dir")
    bin_dir = os.path.join(work, "bin")
    stand_in(bin_dir, "xcompmgr", "echo 'xcompmgr: no compositing here' >&2; exit 1")
    try:
        done = run([script, "start", state], environment(bin_dir))
        check(done.returncode != 0, "the start did not fail")
        found = left(work)
        check(not found, "left after the failed start:\n  " + "\n  ".join(found))
    except BaseException:
        clean_up(work, [(script, state)])
        raise


def case_screen_paths(source, work, build, i686):
    """The demo's screen test with its session script, state, programs and wine words in paths
    with blanks: each reaches its command as one word, and the session's variables reach the
    wine words. The session script is a stand-in that records its words and answers env as the
    real one does for that state, which has no display (session_repeat and run_sh start the real
    one from paths with blanks)."""
    root = os.path.join(work, "with blanks")
    state = os.path.join(root, "state dir")
    calls = os.path.join(root, "session calls")
    session = stand_in(os.path.join(root, "tools dir"), "wine-session.sh",
                       'printf "%%s\\t" "$@" >> "%s"; echo >> "%s"\n'
                       '[ "$1" = env ] && "%s" "$@"\nexit 0'
                       % (calls, calls, os.path.join(source, "tools", "wine-session.sh")))
    programs = os.path.join(root, "bin dir")
    os.symlink(os.path.join(build, "bin"), programs)
    words = os.path.join(root, "wine words")
    wine = stand_in(os.path.join(root, "fake wine"), "wine loader",
                    'printf "%%s\\n" "$@" "$WINEPREFIX" > "%s"; exit 3' % words)
    helper = os.path.join(root, "helper dir", "exit code of.exe")
    screen = [sys.executable, os.path.join(source, "tests", "launcher", "screen",
                                           "DemoScreenTest.py"), "--session", session]
    env = environment()
    check(run(screen + ["--start", state], env).returncode == 0, "--start failed")
    done = run(screen + ["--wine", wine, "--wine", helper, programs, state], env)
    check(done.returncode == 1 and "the launcher ended (exit code 3)" in done.stderr,
          "the screen test did not run the wine words and fail on their exit code")
    check(run(screen + ["--stop", state], env).returncode == 0, "--stop failed")
    with open(words) as given:
        seen = given.read().splitlines()
    tapgrid = "Z:" + os.path.join(programs, "Tapgrid.exe").replace("/", "\\")
    prefix = os.path.join(state, "wine", "prefix")
    check(seen == [helper, tapgrid, prefix], "the wine words and WINEPREFIX got %s" % seen)
    with open(calls) as made:
        got = [line.split("\t")[:-1] for line in made.read().splitlines()]
    owner = str(os.getpid())
    expected = [["start", state, owner], ["ensure", state, owner], ["env", state],
                ["stop", state]]
    check(got == expected, "the session script got %s, expected %s" % (got, expected))
    found = left(work)
    check(not found, "left after --stop:\n  " + "\n  ".join(found))


# A build that records its calls in $TEST_CALLS and, for the arguments $TEST_HANG names, runs
# until it is ended, with a child in a process group of its own (as ninja's compilers are).
BUILD_STAND_IN = """echo "cmake $*" >> "$TEST_CALLS"
case " $* " in
    *" ${TEST_HANG:-(none)} "*)
        "%s" -c "$CHILD" "the build runs" &
        sleep 300 ;;
esac
exit 0""" % sys.executable
# The child of those stand-ins: in a process group of its own, it says its word and waits.
CHILD = "import os, sys, time; os.setpgid(0, 0); print(sys.argv[1], flush=True); time.sleep(300)"
# df as it answers on a disk with a megabyte free.
FULL_DISK = "echo 'Filesystem 1024-blocks Used Available Capacity Mounted on'; " \
            "echo '/dev/full 100000000 99999000 1000 100% /'"


def interrupt(command, env, output, marker, sig, whom="process", also=(), ready=None):
    """Runs the command (in a session of its own, its output to a file) until its output holds
    the marker (and each (file, text) of also holds its text, and ready() holds when given), then
    sends it the signal: to its process or to its process group. Returns its exit status, None
    when it did not end within 60 s after the signal, and its output."""
    with open(output, "w") as out:
        process = subprocess.Popen(command, env=env, start_new_session=True, stdout=out,
                                   stderr=subprocess.STDOUT)
    try:
        for path, text in ([(output, marker)] if marker else []) + list(also):
            wait_for_line(path, text, process, 120)
        end = time.monotonic() + 180
        while ready and not ready():
            check(process.poll() is None and time.monotonic() < end,
                  "%s did not get to the point of the signal" % command[0])
            time.sleep(0.3)
        if whom == "group":
            os.killpg(process.pid, sig)
        else:
            process.send_signal(sig)
        try:
            status = process.wait(60)
        except subprocess.TimeoutExpired:
            status = None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(output, errors="replace") as written:
        text = written.read()
    print("$ %s (%s to its %s at %r)" % (" ".join(command), signal.Signals(sig).name, whom, marker))
    for line in text.splitlines():
        print("  | " + line)
    return status, text


def own_display(work):
    """An Xvfb of the case's own (its log under work): the process and its display."""
    log = open(os.path.join(work, "xvfb.log"), "w")
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp"],
                            stdout=log, stderr=log, pass_fds=[write])
    os.close(write)
    with os.fdopen(read) as numbers:
        number = numbers.readline().strip()
    check(number, "the case's Xvfb did not start")
    return xvfb, ":" + number


def free_display():
    """A display that no X server serves."""
    return ":%d" % next(n for n in range(4000, 5000)
                        if not os.path.exists("/tmp/.X11-unix/X%d" % n))


def case_run_sh(source, work, build, i686):
    """run.sh refuses an argument (with its usage line), a bad TAPGRID_SHOT_DELAY, a display it
    cannot reach, a disk without room for the demo and a TMPDIR that is not there before it builds;
    fails when its session does not start and when the launcher ends without its main window
    having shown (the launcher's exit code is 0 after a start that failed: the stand-in is a
    program that ends at once with 0); and leaves nothing running when it is killed outright or
    gets SIGTERM during its build (a stand-in that runs until ended, holding
    build/x64/build.lock) and when it is killed outright while its launcher runs (a stand-in
    that never ends). Its checkout has a blank in its path; the setup step and the build are
    stand-ins."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "run.sh")
    calls = os.path.join(work, "calls")
    stand_in(os.path.join(checkout, "tools"), "setup.sh", 'echo setup >> "$TEST_CALLS"')
    programs = os.path.join(checkout, "build", "x64", "bin")
    os.makedirs(programs, exist_ok=True)
    launcher = os.path.join(programs, "Tapgrid.exe")
    hang_probe = os.path.join(build, "bin", "hang_probe.exe")
    ends_at_once = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/hostname.exe"
    tools = os.path.join(work, "bin")
    stand_in(tools, "cmake", BUILD_STAND_IN)
    no_compositor = os.path.join(work, "no compositor")
    stand_in(no_compositor, "xcompmgr", "echo 'xcompmgr: no compositing here' >&2; exit 1")
    full_disk = os.path.join(work, "full disk")
    stand_in(full_disk, "df", FULL_DISK)
    session = (os.path.join(checkout, "tools", "wine-session.sh"),
               os.path.join(checkout, "build", "x64", "demo"))
    build_lock = os.path.join(checkout, "build", "x64", "build.lock")
    run_sh = os.path.join(checkout, "run.sh")
    output = os.path.join(work, "run.sh output")

    def env(*prepend, **settings):
        with open(calls, "w"):
            pass
        e = environment(*prepend, tools)
        e.update(TEST_CALLS=calls, **settings)
        return e

    def called():
        with open(calls) as made:
            return made.read()

    xvfb = None
    try:
        # Refused before anything starts.
        refusals = [
            # (what, arguments, stand-in folders, settings, what run.sh says, what did not run
            #  yet)
            ("an argument", ["extra-arg"], [], {}, "usage: ", "setup"),
            ("a bad TAPGRID_SHOT_DELAY", [], [], {"TAPGRID_SHOT_DELAY": "abc"},
             "TAPGRID_SHOT_DELAY", "setup"),
            ("a display that nothing serves", [], [], {"DISPLAY": free_display()},
             "cannot reach the display", "cmake"),
            ("a full disk", [], [full_disk], {}, "free some space", "cmake"),
            ("a TMPDIR that does not exist", [], [],
             {"TMPDIR": os.path.join(work, "no such folder")}, "TMPDIR", "setup"),
        ]
        faults = []
        for what, arguments, prepend, settings, says, not_run in refusals:
            done = run([run_sh] + arguments, env(*prepend, **settings), timeout=120)
            if done.returncode == 0 or says not in done.stderr or not_run in called():
                faults.append("%s: exit status %d, %r not said or %s ran:\n%s" %
                              (what, done.returncode, says, not_run, called()))
        check(not faults, "\n  ".join(["refusals:"] + faults))

        done = run([run_sh], env(no_compositor), timeout=300)
        check(done.returncode != 0 and "the wine session did not start" in done.stderr,
              "run.sh did not fail on the session's start")
        found = left(work)
        check(not found, "left after run.sh failed:\n  " + "\n  ".join(found))

        shutil.copy2(ends_at_once, launcher)
        xvfb, display = own_display(work)
        done = run([run_sh], env(DISPLAY=display), timeout=300)
        check(done.returncode != 0 and "before its main window showed" in done.stderr,
              "run.sh did not fail on a launcher that ended without its window")
        xvfb.terminate()
        xvfb.wait()
        xvfb = None
        shutil.copy2(hang_probe, launcher)

        # Ended during its build.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            status, text = interrupt([run_sh], env(TEST_HANG="--build --preset x64"), output,
                                     "the build runs", sig)
            name = signal.Signals(sig).name
            if sig != signal.SIGKILL:
                check(status == 128 + sig and "interrupted by %s" % name in text
                      and "stopped the build of build/x64" in text,
                      "run.sh did not end at %s during its build, saying so (exit status %s)"
                      % (name, status))
            check_nothing_left(work, "run.sh got %s during its build" % name)
            check(free(build_lock), "build/x64/build.lock held after %s" % name)

        # The launcher's output goes where run.sh's does: a file, which nobody waits on.
        interrupt([run_sh], env(), output, "hang_probe  runs", signal.SIGKILL)
        check_nothing_left(work, "run.sh was killed")
    except BaseException:
        if xvfb:
            xvfb.kill()
        clean_up(work, [session])
        raise


def case_run_sh_demo(source, work, build, i686):
    """run.sh with the launcher and sample of the x86_64 tree, taking its screenshot: interrupted
    during its wait before the screenshot (TAPGRID_SHOT_DELAY) it ends that wait and holds no lock,
    so the run right after succeeds, which goes through a symlink to its checkout: it works in the
    checkout's own path (its build is not configured anew under the link's) and leaves nothing
    running. The setup step and the build are stand-ins (the build records where it ran)."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "run.sh")
    stand_in(os.path.join(checkout, "tools"), "setup.sh", "exit 0")
    os.makedirs(os.path.join(checkout, "build", "x64"))
    os.symlink(os.path.join(build, "bin"), os.path.join(checkout, "build", "x64", "bin"))
    link = os.path.join(work, "link to it")
    os.symlink(checkout, link)
    calls = os.path.join(work, "calls")
    tools = stand_ins(os.path.join(work, "bin"),
                      {"cmake": 'echo "cmake $* (in $PWD)" >> "$TEST_CALLS"'})
    shot = os.path.join(checkout, "build", "screenshot.png")
    output = os.path.join(work, "run.sh output")

    def env(**settings):
        with open(calls, "w"):
            pass
        e = environment(tools)
        e.update(TEST_CALLS=calls, **settings)
        return e

    def shows(what, done):
        """What is wrong with a run that should have taken the screenshot."""
        problems = [] if done.returncode == 0 and os.path.exists(shot) else \
            ["%s: exit status %d, no screenshot" % (what, done.returncode)]
        found = left_after(work, 30)
        problems += ["%s: left 30 s after it:\n    %s" % (what, "\n    ".join(found))] if found \
            else []
        return problems

    faults = []
    # Interrupted during the wait before the screenshot (its sleep runs), then once more.
    delay = env(TAPGRID_SHOT_DELAY="300")

    def waiting():
        return any(line.split()[:2] == ["sleep", "300"] and refers_to(pid, line, checkout)
                   for pid, line in processes())
    status, _ = interrupt([os.path.join(checkout, "run.sh")], delay, output, None,
                          signal.SIGINT, whom="group", ready=waiting)
    if status != 130:
        faults.append("SIGINT during the wait: exit status %s" % status)
    # Right after, through the symlink.
    faults += shows("the run right after, through a symlink",
                    run([os.path.join(link, "run.sh")], env(), timeout=240))
    with open(calls) as made:
        builds = made.read().splitlines()
    if not builds or any("(in %s)" % checkout not in line for line in builds):
        faults.append("through a symlink: the build ran elsewhere than in %s:\n    %s" %
                      (checkout, "\n    ".join(builds)))
    check(not faults, "\n  ".join(["the demo:"] + faults))


# What a checkout's path may hold besides letters: a blank, $, a backquote, a single quote and a
# letter beyond ASCII.
ODD_FOLDER = "p$x 'q' `b` \u00fc"
# What CMake cannot configure under, which both commands refuse in the checkout's path: (how
# they name it, the character).
REFUSED = [("a double quote", '"'), ("a backslash", "\\")]
# Resource types that the build's resource scripts give the launcher and Portwalk.dll.
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def copy_sources(source, checkout):
    """A copy of SOURCE's files without its build trees, emulator and git data."""
    def left_out(folder, names):
        return [n for n in names if folder == source and n in ("build", ".tools", ".git")]
    shutil.copytree(source, checkout, symlinks=True, ignore=left_out)


def case_checkout_paths(source, work, build, i686):
    """A checkout whose path holds a blank, $, a backquote, a single quote and a letter beyond
    ASCII: run.sh configures the x86_64 tree there, builds the demo (the launcher with its
    resource script, the sample application and picrw with their .def files, the sample skin's
    command) and shows it, taking its screenshot; Portwalk.dll (its resource script) and
    Fitcheck.dll build there too, and the resources of the launcher and Portwalk.dll are those of
    the tree's own build. A checkout whose path holds a double quote or a backslash, under which
    CMake cannot configure, both commands refuse before their set-up step, naming the character.
    The set-up steps are stand-ins; the build is real."""
    calls = os.path.join(work, "calls")
    faults = []
    for what, character in REFUSED:
        refused = os.path.join(work, "refused %s dir" % character)
        copy_scripts(source, refused, "run.sh", "test.sh")
        stand_in(os.path.join(refused, "tools"), "setup.sh", 'echo setup >> "$TEST_CALLS"; exit 1')
        for command in ("run.sh", "test.sh"):
            with open(calls, "w"):
                pass
            env = environment()
            env["TEST_CALLS"] = calls
            done = run([os.path.join(refused, command)], env, timeout=120)
            with open(calls) as made:
                ran = made.read()
            if done.returncode == 0 or what not in done.stderr or ran:
                faults.append("%s with %s in its path: exit status %d, %r not said, or it ran: %r"
                              % (command, what, done.returncode, what, ran))

    checkout = os.path.join(work, ODD_FOLDER, "checkout")
    copy_sources(source, checkout)
    stand_in(os.path.join(checkout, "tools"), "setup.sh", "exit 0")
    session = (os.path.join(checkout, "tools", "wine-session.sh"),
               os.path.join(checkout, "build", "x64", "demo"))
    try:
        done = run([os.path.join(checkout, "run.sh")], environment(), timeout=1000)
        if done.returncode != 0 or not os.path.exists(
                os.path.join(checkout, "build", "screenshot.png")):
            faults.append("run.sh: exit status %d, no screenshot" % done.returncode)
        else:
            done = run(["cmake", "--build", "--preset", "x64", "--target", "Portwalk",
                        "Fitcheck"], environment(), timeout=150, cwd=checkout)
            if done.returncode != 0:
                faults.append("the build of Portwalk and Fitcheck failed")
            else:
                faults += resources_differ(source, os.path.join(checkout, "build", "x64", "bin"),
                                           os.path.join(build, "bin"))
        found = left_after(work, 30)
        if found:
            faults.append("left 30 s after run.sh:\n    " + "\n    ".join(found))
    except BaseException:
        clean_up(work, [session])
        raise
    check(not faults, "\n  ".join(["checkout paths:"] + faults))


def resources_differ(source, programs, theirs):
    """What differs between the resources of the launcher and Portwalk.dll in two bin folders
    (those of the second must be there)."""
    sys.path.insert(0, os.path.join(source, "tools"))
    import pecheck
    differ = []
    for name, kinds in (("Tapgrid.exe", (RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST)),
                        ("Portwalk.dll", (RT_VERSION,))):
        ours, expected = (pecheck.Pe(os.path.join(folder, name)) for folder in (programs, theirs))
        for kind in kinds:
            found, wanted = ours.resources(kind), expected.resources(kind)
            if not wanted or found != wanted:
                differ.append("%s: resources of type %d: %d (%s bytes), expected %d (%s bytes)"
                              % (name, kind, len(found), [len(f) for f in found], len(wanted),
                                 [len(w) for w in wanted]))
    return differ


def case_test_sh_lock(source, work, build, i686):
    """A second test.sh in the same checkout says so and ends before its set-up step; the first
    one's lock gone, test.sh goes on to it. The set-up step is a stand-in that fails."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "test.sh")
    ran = os.path.join(checkout, "setup ran")
    stand_in(os.path.join(checkout, "tools"), "setup.sh", 'touch "%s"; exit 1' % ran)
    test_sh = os.path.join(checkout, "test.sh")
    lock = os.path.join(checkout, "build", "test.lock")
    os.makedirs(os.path.dirname(lock), exist_ok=True)
    if os.path.exists(ran):
        os.remove(ran)
    with open(lock, "w") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        done = run([test_sh], environment(), timeout=120)
    check(done.returncode != 0, "the second test.sh did not fail")
    check("another test.sh" in done.stderr, "the second test.sh did not say why")
    check(not os.path.exists(ran), "the second test.sh ran the set-up step")
    done = run([test_sh], environment(), timeout=120)
    check(os.path.exists(ran), "test.sh did not get to the set-up step once the lock was free")
    found = left(work)
    check(not found, "left after test.sh:\n  " + "\n  ".join(found))


# A suite that records its calls and, when $TEST_HANG is "suites", runs until it is ended, with a
# child in a process group of its own (as a test's programs may be).
SUITE_STAND_IN = """echo "ctest $*" >> "$TEST_CALLS"
if [ "${TEST_HANG:-}" = suites ]; then
    "%s" -c "$CHILD" "the $2 suite runs" &
    sleep 300
fi
exit 0""" % sys.executable
# A user without root whose sudo wants a password.
NOT_ROOT = {"id": 'case "$1" in -u) echo 1000 ;; *) exec /usr/bin/id "$@" ;; esac',
            "sudo": 'echo "sudo: a password is required" >&2; exit 1'}


def stand_ins(folder, commands):
    for name, body in commands.items():
        stand_in(folder, name, body)
    return folder


def case_test_sh_signals(source, work, build, i686):
    """test.sh ends at SIGINT, SIGTERM and SIGHUP, to its process or to its process group, during
    the builds and during the suites: it ends what runs (a build or suite that runs until ended,
    with a child in a process group of its own), says so (with the i686 suite's report so far),
    stops the sessions and exits with the signal's status. Killed outright it leaves nothing
    running and no lock held, and a run right after goes through. The set-up step, the builds, the
    suites, the session scripts and the runners are stand-ins."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "test.sh")
    checkout_tools = os.path.join(checkout, "tools")
    stand_in(checkout_tools, "setup.sh", "exit 0")
    for name in ("wine-session.sh", "wine-session-i686.sh"):
        stand_in(checkout_tools, name, 'echo "%s $1 $2" >> "$TEST_CALLS"' % name)
    for tree in ("x64", "i686"):
        stand_in(os.path.join(checkout, "build", tree), "wine-run.sh", "exit 0")
    tools = stand_ins(os.path.join(work, "bin"), {"cmake": BUILD_STAND_IN,
                                                   "ctest": SUITE_STAND_IN})
    calls = os.path.join(work, "calls")
    output = os.path.join(work, "test.sh output")
    i686_log = os.path.join(checkout, "build", "i686", "ctest.log")
    locks = [os.path.join(checkout, "build", "test.lock"),
             os.path.join(checkout, "build", "x64", "build.lock")]
    test_sh = os.path.join(checkout, "test.sh")

    def env(hang=""):
        with open(calls, "w"):
            pass
        e = environment(tools)
        e.update(TEST_CALLS=calls, TEST_HANG=hang)
        return e

    builds, suites = ("--build --preset x64", "the build runs", "the build of build/x64"), \
        ("suites", "the x64 suite runs", "the suites")
    rows = [
        # (during, signal, to whom)
        (builds, signal.SIGINT, "process"),
        (builds, signal.SIGTERM, "group"),
        (builds, signal.SIGKILL, "process"),
        (suites, signal.SIGHUP, "process"),
        (suites, signal.SIGINT, "group"),
        (suites, signal.SIGKILL, "process"),
    ]
    faults = []
    for (hang, marker, step), sig, whom in rows:
        name = signal.Signals(sig).name
        also = [(i686_log, "the i686 suite runs")] if hang == "suites" else []
        if os.path.exists(i686_log):
            os.remove(i686_log)
        status, text = interrupt([test_sh], env(hang), output, marker, sig, whom, also)
        problems = []
        found = left_after(work, 30)
        if found:
            problems.append("left 30 s after it:\n    " + "\n    ".join(found))
        if not all(free(lock) for lock in locks):
            problems.append("a lock is held")
        if sig == signal.SIGKILL:
            try:
                again = run([test_sh], env(), timeout=60)
                if again.returncode != 0:
                    problems.append("the run right after failed")
            except subprocess.TimeoutExpired:
                problems.append("the run right after did not end within 60 s")
        else:
            with open(calls) as made:
                stopped = "wine-session.sh stop build/x64" in made.read()
            expected = ["interrupted by " + name, "stopped " + step]
            if hang == "suites":
                expected += ["the i686 suite, cut short", "the i686 suite runs"]
            problems += ["exit status %s" % status] if status != 128 + sig else []
            problems += ["did not say %r" % e for e in expected if e not in text]
            problems += ["did not stop the sessions"] if hang == "suites" and not stopped else []
        if problems:
            faults.append("%s to its %s during %s: %s" % (name, whom, step, "; ".join(problems)))
            clean_up(work, [])
    check(not faults, "\n  ".join(["signals:"] + faults))


def case_test_sh_checks(source, work, build, i686):
    """test.sh says what it needs and cannot get before it builds anything: root or sudo without
    a password (the i686 suite registers the emulator's handler), room on the disk for a full run
    and a temporary folder (TMPDIR) that is there. The user without root is a stand-in id whose sudo wants a password; the full disk a
    stand-in df; the set-up step, the build and the x86_64 session script are stand-ins."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "test.sh")
    calls = os.path.join(work, "calls")
    stand_in(os.path.join(checkout, "tools"), "wine-session.sh", "exit 0")
    stand_in(os.path.join(checkout, "tools"), "setup.sh", 'echo setup >> "$TEST_CALLS"')
    tools = stand_ins(os.path.join(work, "bin"), {"cmake": BUILD_STAND_IN})
    rows = [
        # (what, stand-ins, settings, what test.sh says)
        ("a user without root whose sudo wants a password", NOT_ROOT, {}, ["root", "sudo"]),
        ("a full disk", {"df": FULL_DISK}, {}, ["free some space"]),
        ("a TMPDIR that does not exist", {}, {"TMPDIR": os.path.join(work, "no such folder")},
         ["TMPDIR", "no such folder"]),
    ]
    faults = []
    for what, commands, settings, says in rows:
        with open(calls, "w"):
            pass
        env = environment(stand_ins(os.path.join(work, what), commands), tools)
        env.update(TEST_CALLS=calls, **settings)
        try:
            done = run([os.path.join(checkout, "test.sh")], env, timeout=120)
        except subprocess.TimeoutExpired:
            faults.append("%s: test.sh did not end within 120 s" % what)
            clean_up(work, [])
            continue
        with open(calls) as made:
            ran = made.read()
        if done.returncode == 0 or not all(w in done.stderr for w in says) or "cmake" in ran:
            faults.append("%s: exit status %d, %s not all said, or it built:\n%s" %
                          (what, done.returncode, says, ran))
    found = left(work)
    check(not faults and not found,
          "\n  ".join(["up-front checks:"] + faults + ["left: " + f for f in found]))


def test_sh_checkout(source, work, commands):
    """A checkout with test.sh and its scripts whose set-up step, session scripts and window
    probes are stand-ins, and stand-ins of the commands given (name: body) first on PATH: the
    checkout and the environment test.sh runs in."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "test.sh", "CMakePresets.json", "cmake/desktops.json")
    for name in ("setup.sh", "wine-session.sh", "wine-session-i686.sh"):
        stand_in(os.path.join(checkout, "tools"), name, "exit 0")
    for tree in ("x64", "i686"):
        stand_in(os.path.join(checkout, "build", tree), "wine-run.sh", "exit 0")
    return checkout, environment(stand_ins(os.path.join(work, "bin"), commands))


def run_merged(command, env, timeout):
    """Runs a command to its end with its standard output and error in one stream, as a terminal
    shows them; returns its exit status and that output's lines."""
    done = subprocess.run(command, env=env, timeout=timeout, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    print("$ " + " ".join(command))
    lines = done.stdout.splitlines()
    for line in lines:
        print("  | " + line)
    return done.returncode, lines


def case_test_sh_verdict(source, work, build, i686):
    """The last lines of test.sh say the verdict of the whole run: which suite failed with the
    names of its failed tests, for both suites, and a non-zero exit status; or that it passed. The
    suites are real ctest runs of a small tree of commands that pass or fail; the builds are
    stand-ins."""
    checkout, env = test_sh_checkout(source, work, {"cmake": "exit 0"})
    project = os.path.join(work, "suite")
    os.makedirs(project)
    # Each suite's second test fails when the run asks it to (TEST_FAILING), so each tree is
    # configured once for both rows.
    with open(os.path.join(project, "CMakeLists.txt"), "w") as lists:
        lists.write("cmake_minimum_required(VERSION 3.25)\nproject(Suite NONE)\nenable_testing()\n"
                    "add_test(NAME passes COMMAND true)\n"
                    "add_test(NAME ${SECOND} COMMAND sh -c \"test -z \\\"\\$TEST_FAILING\\\"\")\n")
    for tree in ("x64", "i686"):
        done = run(["cmake", "-S", project, "-B", os.path.join(checkout, "build", tree),
                    "-DSECOND=fails_in_" + tree])
        check(done.returncode == 0, "the small tree did not configure")
    rows = [
        # (what, the failing test of each suite)
        ("a test of each suite fails", {"x64": "fails_in_x64", "i686": "fails_in_i686"}),
        ("every test passes", {}),
    ]
    faults = []
    for what, failing in rows:
        env["TEST_FAILING"] = "1" if failing else ""
        status, lines = run_merged([os.path.join(checkout, "test.sh")], env, 300)
        end = "\n".join(lines[-3:])
        if failing:
            problems = ["exit status 0"] if status == 0 else []
            problems += ["%s not in the last lines" % name for name in failing.values()
                         if name not in end]
            problems += ["the last lines say it passed"] if "passed" in end.lower() else []
        else:
            problems = ["exit status %d" % status] if status != 0 else []
            problems += ["the last line does not say it passed"] if "passed" not in lines[-1] \
                else []
        if problems:
            faults.append("%s: %s; the last lines:\n%s" % (what, "; ".join(problems), end))
    check(not faults, "\n  ".join(["verdict:"] + faults))


# A suite that is a scripts case holding a session (the x86_64 one) or nothing (the i686 one).
HOLDING_SUITE = """case " $* " in
    *" x64 "*) exec "%s" "%s" hold "$TEST_SOURCE" "$TEST_WORK" "$TEST_BUILD" "$TEST_I686" ;;
esac
exit 0""" % (sys.executable, os.path.abspath(__file__))


def hold(source, work, build, i686):
    """Not a case: a case that starts an i686 session (x86_64 without the i686 tree), says so and
    waits until it is ended."""
    if i686 and os.path.exists(os.path.join(source, ".tools", "qemu-i386")):
        script, env = os.path.join(source, "tools", "wine-session-i686.sh"), \
            environment(arch="i686")
    else:
        script, env = os.path.join(source, "tools", "wine-session.sh"), environment()
    check(run([script, "start", os.path.join(work, "tree")], env).returncode == 0,
          "the session did not start")
    print("the session is up", flush=True)
    time.sleep(600)


def case_test_sh_killed(source, work, build, i686):
    """test.sh killed outright while a scripts case has its session up: 30 s later nothing of the
    case runs (its session, and under i686 its user of the shared handler, which is then not left
    registered for nobody) and its folder is gone. The suite is that case; the set-up step, the
    builds and the test.sh's own sessions are stand-ins."""
    checkout, env = test_sh_checkout(source, work, {"cmake": "exit 0", "ctest": HOLDING_SUITE})
    inner = os.path.join(work, "case dir")
    env.update(TEST_SOURCE=source, TEST_WORK=inner, TEST_BUILD=build, TEST_I686=i686 or "")
    output = os.path.join(work, "test.sh output")
    status, text = interrupt([os.path.join(checkout, "test.sh")], env, output,
                             "the session is up", signal.SIGKILL)
    check_nothing_left(work, "test.sh was killed")
    check(not handler_left_unused(), "the shared i386 handler was left with no session")
    check(not os.path.exists(inner), "the case's folder was left: %s" % inner)


def case_setup(source, work, build, i686):
    """tools/setup.sh needs root only to install: as a user without root or sudo it goes through
    when nothing is missing, and when something is it names what and that root or sudo without a
    password is needed, before it asks apt for anything; as root it installs. A dpkg that an
    install cut short left half done is finished first (dpkg --configure -a), or, without root,
    that command is named. dpkg-query, dpkg's audit and repair, apt-get, id and sudo are
    stand-ins."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout)
    setup = os.path.join(checkout, "tools", "setup.sh")
    calls = os.path.join(work, "calls")
    apt = stand_ins(os.path.join(work, "apt"), {
        "dpkg-query": 'for p; do :; done; [ "$p" = "$TEST_MISSING" ] && exit 1\n'
                      'printf "install ok installed"',
        "dpkg": 'case "$1" in\n'
                '    --audit) [ -n "$TEST_HALF_DONE" ] && echo "The following packages are only'
                ' half configured"; exit 0 ;;\n'
                '    --configure) echo "dpkg $*" >> "$TEST_CALLS"; exit 0 ;;\n'
                'esac\nexec /usr/bin/dpkg "$@"',
        "apt-get": 'echo "apt-get $*" >> "$TEST_CALLS"'})
    user = stand_ins(os.path.join(work, "user"), NOT_ROOT)
    root = stand_ins(os.path.join(work, "root"), {
        "id": 'case "$1" in -u) echo 0 ;; *) exec /usr/bin/id "$@" ;; esac'})
    repair = "dpkg --configure -a"
    rows = [
        # (what, whose stand-ins, missing package, dpkg half done, exit status 0, what it says,
        #  what it runs in that order, what it does not run)
        ("a user, nothing missing", user, "", "", True, [], [], ["apt-get"]),
        ("a user without sudo, xdotool missing", user, "xdotool", "", False,
         ["xdotool", "root", "sudo"], [], ["apt-get"]),
        ("root, xdotool missing", root, "xdotool", "", True, [], ["install", "xdotool"], []),
        ("a user without sudo, xdotool missing, dpkg half done", user, "xdotool", "1", False,
         ["xdotool", "root", "sudo", repair], [], ["apt-get", "dpkg"]),
        ("root, xdotool missing, dpkg half done", root, "xdotool", "1", True, [],
         [repair, "install", "xdotool"], []),
    ]
    faults = []
    for what, who, missing, half_done, passes, says, runs, not_run in rows:
        with open(calls, "w"):
            pass
        env = environment(who, apt)
        env.update(TEST_CALLS=calls, TEST_MISSING=missing, TEST_HALF_DONE=half_done)
        done = run([setup, "demo"], env, timeout=60)
        with open(calls) as made:
            ran = made.read()
        places = [ran.find(word) for word in runs]
        if (done.returncode == 0) != passes or not all(w in done.stderr for w in says) \
                or -1 in places or places != sorted(places) or any(w in ran for w in not_run):
            faults.append("%s: exit status %d, %s not all said, or it ran: %r" %
                          (what, done.returncode, says, ran))
    check(not faults, "\n  ".join(["setup:"] + faults))


def case_i686_handler(source, work, build, i686):
    """Every i686 session shares one binfmt handler: the sessions of two trees with the same
    qemu-i386 both use it, and when one stops, the other's programs go on running under that
    emulator (its own, by content); a checkout whose qemu-i386 differs does not start a session
    while the handler is in use, and says why. Its qemu-i386 is the same program with a byte
    more."""
    programs = os.path.join(i686 or "", "bin")
    exit_code_of = os.path.join(i686 or "", "tools", "exit_code_of.exe")
    qemu = os.path.join(source, ".tools", "qemu-i386")
    if not (i686 and os.path.exists(exit_code_of) and
            os.path.exists(os.path.join(programs, "hang_probe.exe")) and os.path.exists(qemu)):
        raise Skipped("the i686 tree %s is not built or %s is missing" % (i686, qemu))
    ours, theirs = os.path.join(work, "checkout dir"), os.path.join(work, "other checkout")
    for checkout in (ours, theirs):
        copy_scripts(source, checkout)
        os.makedirs(os.path.join(checkout, ".tools"))
    os.link(qemu, os.path.join(ours, ".tools", "qemu-i386"))
    shutil.copy2(qemu, os.path.join(theirs, ".tools", "qemu-i386"))
    with open(os.path.join(theirs, ".tools", "qemu-i386"), "ab") as longer:
        longer.write(b"\0")
    script, other_script = [os.path.join(c, "tools", "wine-session-i686.sh")
                            for c in (ours, theirs)]
    first, second, other = [os.path.join(c, "build", name) for c, name in
                            ((ours, "first tree"), (ours, "second tree"), (theirs, "tree"))]
    sessions = [(script, first), (script, second), (other_script, other)]
    env = environment(arch="i686")
    token = "hangprobe-" + hashlib.sha1(work.encode()).hexdigest()[:12]
    output = os.path.join(work, "hang_probe output")
    try:
        for tree in (first, second):
            check(run([script, "start", tree], env, timeout=300).returncode == 0,
                  "the session of %s did not start" % tree)
        done = run([other_script, "start", other], env, timeout=300)
        check(done.returncode != 0 and "qemu-i386" in done.stderr,
              "a checkout with another qemu-i386 started a session while the handler was in use")
        check(run([script, "stop", first], env).returncode == 0, "the first stop failed")

        session_env = dict(env)
        words = subprocess.run([script, "env", second], env=env, capture_output=True,
                               text=True).stdout
        for word in shlex.split(words):
            if "=" in word:
                key, value = word.split("=", 1)
                session_env[key] = value
        probe = "Z:" + os.path.join(programs, "hang_probe.exe").replace("/", "\\")
        with open(output, "w") as out:
            hanging = subprocess.Popen(
                ["setarch", "-R", "/usr/lib/wine/wine64", exit_code_of,
                 probe, token], env=session_env, stdout=out, stderr=subprocess.STDOUT)
        try:
            wait_for_line(output, "hang_probe %s runs" % token, hanging, 120)
            emulators = set()
            for pid, line in processes():
                if token in line.split():
                    try:
                        with open("/proc/%d/exe" % pid, "rb") as exe:
                            emulators.add(hashlib.sha256(exe.read()).hexdigest())
                    except OSError:
                        pass
            with open(qemu, "rb") as own:
                check(hashlib.sha256(own.read()).hexdigest() in emulators,
                      "the second tree's program does not run under its checkout's qemu-i386")
        finally:
            hanging.kill()
            hanging.wait()
        check(run([script, "stop", second], env).returncode == 0, "the second stop failed")
        check_nothing_left(work, "the stops")
        check(not handler_left_unused(), "the shared i386 handler was left with no session")
    except BaseException:
        clean_up(work, sessions)
        raise


def case_ctest_run(source, work, build, arch):
    """A plain ctest run of a small tree (its path holds a blank, $, a quote and a letter beyond
    ASCII) whose tests run through the runner: the session that it starts on demand ends with the
    run, also when a test timed out (with the program that test ran, and under the i686 runner
    that program's child, before the run goes on), and when the run is interrupted as Ctrl-C
    does. Under i686 the session stops using the shared handler."""
    tree = os.path.join(work, "tree $dir 'quoted' \u00fc")
    os.makedirs(tree, exist_ok=True)
    configure = ["cmake", "-S", os.path.join(HERE, "ctest_run"), "-B", tree,
                 "-DTAPGRID_SOURCE=" + source, "-DARCH=" + arch,
                 "-DPROGRAMS=" + os.path.join(build, "bin"),
                 "-DCHECK=%s;%s" % (sys.executable, os.path.abspath(__file__))]
    sessions = [(os.path.join(source, "tools", "wine-session.sh"), tree)]
    if arch == "i686":
        configure.append("-DEXIT_CODE_OF=" + os.path.join(build, "tools", "exit_code_of.exe"))
        sessions = [(os.path.join(source, "tools", "wine-session-i686.sh"), tree)]
    env = environment(arch=arch)
    try:
        check(run(configure).returncode == 0, "the small tree did not configure")
        done = run(["ctest", "--test-dir", tree, "--output-on-failure"], env)
        results = {}
        for line in done.stdout.splitlines():
            for name in ("probe", "hang", "hang_ended", "wine.session_end"):
                if (" %s ." % name) in line:
                    results[name] = line.split()[-3]
        check(results.get("probe") == "Passed", "probe: %s" % results.get("probe"))
        check("Timeout" in results.get("hang", ""), "hang: %s" % results.get("hang"))
        check(done.stdout.count("hang_probe hangprobe-") == (2 if arch == "i686" else 1),
              "the hanging programs did not run before the time limit")
        check(results.get("hang_ended") == "Passed",
              "the timed-out test's programs outlived it: %s" % results.get("hang_ended"))
        check(results.get("wine.session_end") == "Passed",
              "wine.session_end: %s" % results.get("wine.session_end"))
        check(os.path.isdir(os.path.join(tree, "wine", "prefix")),
              "the session's prefix is not in the tree's folder: %s" % os.listdir(work))
        found = left(work)
        check(not found, "left after the ctest run:\n  " + "\n  ".join(found))

        # Interrupted while its program runs, as a terminal's Ctrl-C interrupts ctest and its
        # tests (one process group); the hanging test starts the session on demand itself.
        output = os.path.join(work, "ctest output")
        with open(output, "w") as out:
            interrupted = subprocess.Popen(["ctest", "--test-dir", tree, "-R", "^hang$",
                                            "-V"], env=env, start_new_session=True,
                                           stdout=out, stderr=subprocess.STDOUT)
        try:
            wait_for_line(output, "hang_probe hangprobe-", interrupted, 120)
        finally:
            if interrupted.poll() is None:
                os.killpg(interrupted.pid, signal.SIGINT)
            interrupted.wait()
        check(interrupted.returncode == -signal.SIGINT,
              "ctest was not interrupted (exit status %s)" % interrupted.returncode)
        check_nothing_left(work, "ctest was interrupted")
        check(not handler_left_unused(), "the shared i386 handler was left with no session")
    except BaseException:
        clean_up(work, sessions)
        raise


def wait_for_line(path, text, process, seconds):
    """Waits until the file that a process writes holds the text."""
    end = time.monotonic() + seconds
    while True:
        seen = ""
        if os.path.exists(path):
            with open(path, errors="replace") as written:
                seen = written.read()
        if text in seen:
            return
        check(process.poll() is None and time.monotonic() < end,
              "no %r from %s:\n%s" % (text, process.args[0], seen))
        time.sleep(0.3)


def gone(tokens):
    """Waits up to 20 s until no process carries one of the tokens in its command line."""
    mine = ancestors()
    end = time.monotonic() + 20
    while True:
        found = ["%d %s" % (pid, line) for pid, line in processes()
                 if pid not in mine and any(t in line.split() for t in tokens)]
        if not found:
            return 0
        if time.monotonic() > end:
            print("still running:\n  " + "\n  ".join(found))
            return 1
        time.sleep(0.3)


def case_ctest_run_x64(source, work, build, i686):
    case_ctest_run(source, work, build, "x64")


def case_ctest_run_i686(source, work, build, i686):
    if not (i686 and os.path.exists(os.path.join(i686, "tools", "exit_code_of.exe")) and
            os.path.exists(os.path.join(i686, "bin", "hang_probe.exe"))):
        raise Skipped("the i686 tree %s is not built" % i686)
    case_ctest_run(source, work, i686, "i686")


CASES = {
    "mirror": case_mirror,
    "session_repeat": case_session_repeat,
    "failed_start": case_failed_start,
    "screen_paths": case_screen_paths,
    "run_sh": case_run_sh,
    "run_sh_demo": case_run_sh_demo,
    "checkout_paths": case_checkout_paths,
    "test_sh_lock": case_test_sh_lock,
    "test_sh_signals": case_test_sh_signals,
    "test_sh_checks": case_test_sh_checks,
    "test_sh_verdict": case_test_sh_verdict,
    "test_sh_killed": case_test_sh_killed,
    "setup": case_setup,
    "i686_handler": case_i686_handler,
    "ctest_run_x64": case_ctest_run_x64,
    "ctest_run_i686": case_ctest_run_i686,
}


def sessions_under(source, path):
    """The wine sessions whose build folders lie under path (each has its state in <build>/wine),
    with the script that stops each (an i686 session's state has its lock, i686.lock)."""
    found = []
    for top, folders, files in os.walk(path):
        if os.path.basename(top) == "wine":
            script = "wine-session-i686.sh" if "i686.lock" in files else "wine-session.sh"
            found.append((os.path.join(source, "tools", script), os.path.dirname(top)))
            folders[:] = []   # the prefix
    return found


def guard(source, work):
    """Starts the case's guard: a process in a session of its own (what ends the case's process
    group leaves it), whose output goes nowhere (ctest waits for nothing of it), that waits until
    the case's process ends, however it ends, then ends what the case left under WORK and removes
    WORK, unless the case kept it (a "k" on the returned pipe)."""
    global GUARD
    read, write = os.pipe()
    pid = os.fork()
    if pid:
        os.close(read)
        GUARD = pid
        return write
    try:
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.closerange(3, read)
        os.closerange(read + 1, 1 << 16)
        told = b""
        while True:
            chunk = os.read(read, 64)
            if not chunk:
                break
            told += chunk
        # Twice: a start that the first round cut short may have left what its stop ends.
        for _ in range(2):
            clean_up(work, sessions_under(source, work))
        if b"k" not in told:
            shutil.rmtree(work, ignore_errors=True)
    finally:
        os._exit(0)


# What the cases run as a suite of their own, with a case's folder and guard.
STAND_IN_CASES = {"hold": hold}


def main(argv):
    if len(argv) > 1 and argv[1] == "gone":
        return gone(argv[2:])
    if len(argv) < 4 or argv[1] not in dict(CASES, **STAND_IN_CASES):
        print(__doc__, file=sys.stderr)
        return 2
    case, source, work = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    fresh(work)
    told = guard(source, work)
    build, i686 = ([os.path.abspath(b) for b in argv[4:6]] + [None, None])[:2]
    for arch, tree in (("x64", build), ("i686", i686)):
        if tree:
            TEMPLATES[arch] = os.path.join(tree, "wine", "prefix")
    try:
        dict(CASES, **STAND_IN_CASES)[case](source, work, build, i686)
    except Skipped as skipped:
        shutil.rmtree(work, ignore_errors=True)
        print("skipped: %s" % skipped)
        return SKIP
    except BaseException as failure:
        what = failure if isinstance(failure, Failure) else repr(failure)
        print("FAILED: %s\n(its folder is kept for a look: %s)" % (what, work), file=sys.stderr)
        os.write(told, b"k")
        if not isinstance(failure, Failure):
            raise
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
