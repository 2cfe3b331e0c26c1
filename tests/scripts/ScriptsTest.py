#!/usr/bin/env python3
"""The project's scripts as a new user meets them, each case in a throwaway folder.

    ScriptsTest.py CASE SOURCE WORK [BUILD [I686_BUILD]]
    ScriptsTest.py gone TOKEN...

SOURCE is the checkout whose scripts are tried, WORK the case's own folder (under the build
tree, kept between runs: a wine prefix made there is made once), BUILD the x86_64 build tree
whose programs a case runs, I686_BUILD the i686 one. Every case also checks that nothing of its
own is left: processes are found by paths under WORK only (command line, working folder, open
files, wine prefix), and binfmt handlers by the name the i686 session gives a folder under WORK,
so the sessions of other trees on the machine are never looked at or touched. A case that fails
ends what it left. `gone` waits until no process carries a TOKEN in its command line (a step of
the ctest run of the ctest_run cases)."""
import fcntl
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77   # ctest's SKIP_RETURN_CODE for the case
BINFMT = "/proc/sys/fs/binfmt_misc"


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


def handler(folder):
    """The binfmt handler the i686 session registers for a build folder."""
    return "tapgrid-i386-" + hashlib.sha1(os.path.abspath(folder).encode()).hexdigest()[:12]


def left(path, handlers=()):
    """What is left of ours under path: processes and binfmt handlers."""
    mine = ancestors()
    found = ["%d %s" % (pid, line) for pid, line in processes()
             if pid not in mine and refers_to(pid, line, path)]
    return found + ["binfmt handler " + h for h in handlers
                    if os.path.exists(os.path.join(BINFMT, h))]


def left_after(path, seconds, handlers=()):
    """What is still left after waiting up to the given time for it to end."""
    end = time.monotonic() + seconds
    while True:
        found = left(path, handlers)
        if not found or time.monotonic() > end:
            return found
        time.sleep(0.3)


def clean_up(path, sessions, handlers=()):
    """Ends what a failed case left: its sessions through their scripts, then its processes."""
    for script, state in sessions:
        subprocess.run([script, "stop", state], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    mine = ancestors()
    for pid, line in processes():
        if pid not in mine and refers_to(pid, line, path):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
    for h in handlers:
        if os.path.exists(os.path.join(BINFMT, h)):
            with open(os.path.join(BINFMT, h), "w") as entry:
                entry.write("-1")


def run(command, env=None, timeout=600, **kwargs):
    """Runs a command to its end; shows its output set off from the case's own lines."""
    done = subprocess.run(command, env=env, timeout=timeout, capture_output=True, text=True,
                          **kwargs)
    print("$ " + " ".join(command))
    for line in (done.stdout + done.stderr).splitlines():
        print("  | " + line)
    return done


def environment(*prepend):
    """This environment without a display, with folders of stand-in commands first on PATH."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["PATH"] = os.pathsep.join(list(prepend) + [env.get("PATH", "/usr/bin:/bin")])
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
    """A second start of a running session adds nothing; its stop then leaves nothing. The
    session's folder has a blank in its path."""
    script = os.path.join(source, "tools", "wine-session.sh")
    state = os.path.join(work, "session dir")
    env = environment()
    try:
        check(run([script, "start", state], env).returncode == 0, "the first start failed")
        check(run([script, "start", state], env).returncode == 0, "the second start failed")
        keeper = os.path.join(state, "wine", "keeper")
        keepers = [pid for pid, line in processes() if output(pid).startswith(keeper)]
        check(len(keepers) == 1, "desktop keepers after two starts: %s" % keepers)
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
    with blanks: each reaches its command as one word."""
    root = os.path.join(work, "with blanks")
    tools = os.path.join(root, "tools dir")
    os.makedirs(tools, exist_ok=True)
    shutil.copy2(os.path.join(source, "tools", "wine-session.sh"), tools)
    session = os.path.join(tools, "wine-session.sh")
    state = os.path.join(root, "state dir")
    programs = os.path.join(root, "bin dir")
    if not os.path.islink(programs):
        os.symlink(os.path.join(build, "bin"), programs)
    words = os.path.join(root, "wine words")
    wine = stand_in(os.path.join(root, "fake wine"), "wine loader",
                    'printf "%%s\\n" "$@" > "%s"; exit 3' % words)
    helper = os.path.join(root, "helper dir", "exit code of.exe")
    screen = [sys.executable, os.path.join(source, "tests", "launcher", "screen",
                                           "DemoScreenTest.py"), "--session", session]
    env = environment()
    try:
        check(run(screen + ["--start", state], env).returncode == 0, "--start failed")
        done = run(screen + ["--wine", wine, "--wine", helper, programs, state], env)
        check(done.returncode == 1 and "the launcher ended (exit code 3)" in done.stderr,
              "the screen test did not run the wine words and fail on their exit code")
        with open(words) as given:
            seen = given.read().splitlines()
        tapgrid = "Z:" + os.path.join(programs, "Tapgrid.exe").replace("/", "\\")
        check(seen == [helper, tapgrid], "the wine words got %s" % seen)
        check(run(screen + ["--stop", state], env).returncode == 0, "--stop failed")
        found = left(work)
        check(not found, "left after --stop:\n  " + "\n  ".join(found))
    except BaseException:
        clean_up(work, [(session, state)])
        raise


def case_run_sh(source, work, build, i686):
    """run.sh leaves no session behind when its session does not start, nor when it is killed
    outright while its launcher runs (a stand-in that never ends). Its checkout has a blank in
    its path; the setup step and the build are stand-ins."""
    checkout = os.path.join(work, "checkout dir")
    copy_scripts(source, checkout, "run.sh")
    stand_in(os.path.join(checkout, "tools"), "setup.sh", "exit 0")
    programs = os.path.join(checkout, "build", "x64", "bin")
    os.makedirs(programs, exist_ok=True)
    shutil.copy2(os.path.join(build, "bin", "hang_probe.exe"),
                 os.path.join(programs, "Tapgrid.exe"))
    tools = os.path.join(work, "bin")
    stand_in(tools, "cmake", "exit 0")
    no_compositor = os.path.join(work, "no compositor")
    stand_in(no_compositor, "xcompmgr", "echo 'xcompmgr: no compositing here' >&2; exit 1")
    session = (os.path.join(checkout, "tools", "wine-session.sh"),
               os.path.join(checkout, "build", "x64", "demo"))
    run_sh = os.path.join(checkout, "run.sh")
    try:
        done = run([run_sh], environment(no_compositor, tools), timeout=300)
        check(done.returncode != 0 and "the wine session did not start" in done.stderr,
              "run.sh did not fail on the session's start")
        found = left(work)
        check(not found, "left after run.sh failed:\n  " + "\n  ".join(found))

        # The launcher's output goes where run.sh's does: a file, which nobody waits on.
        output = os.path.join(work, "run.sh output")
        with open(output, "w") as out:
            demo = subprocess.Popen([run_sh], env=environment(tools), start_new_session=True,
                                    stdout=out, stderr=subprocess.STDOUT)
        try:
            wait_for_line(output, "hang_probe  runs", demo, 180)
        finally:
            demo.kill()   # run.sh alone, as `kill -9` does
            demo.wait()
        found = left_after(work, 30)
        check(not found, "left 30 s after run.sh was killed:\n  " + "\n  ".join(found))
    except BaseException:
        clean_up(work, [session])
        raise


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


def case_ctest_run(source, work, build, arch):
    """A plain ctest run of a small tree whose tests run through the runner: the session that it
    starts on demand ends with the run, also when a test timed out (with the program that test
    ran, and under the i686 runner that program's child, before the run goes on), and when the
    run is interrupted as Ctrl-C does. Under i686 the session's binfmt handler goes with it."""
    tree = os.path.join(work, "tree dir")
    os.makedirs(tree, exist_ok=True)
    configure = ["cmake", "-S", os.path.join(HERE, "ctest_run"), "-B", tree,
                 "-DTAPGRID_SOURCE=" + source, "-DARCH=" + arch,
                 "-DPROGRAMS=" + os.path.join(build, "bin"),
                 "-DCHECK=%s;%s" % (sys.executable, os.path.abspath(__file__))]
    handlers = []
    sessions = [(os.path.join(source, "tools", "wine-session.sh"), tree)]
    if arch == "i686":
        configure.append("-DEXIT_CODE_OF=" + os.path.join(build, "tools", "exit_code_of.exe"))
        handlers = [handler(tree)]
        sessions = [(os.path.join(source, "tools", "wine-session-i686.sh"), tree)]
    try:
        check(run(configure).returncode == 0, "the small tree did not configure")
        done = run(["ctest", "--test-dir", tree, "--output-on-failure"], environment())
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
        found = left(work, handlers)
        check(not found, "left after the ctest run:\n  " + "\n  ".join(found))

        # Interrupted while its program runs, as a terminal's Ctrl-C interrupts ctest and its
        # tests (one process group).
        output = os.path.join(work, "ctest output")
        with open(output, "w") as out:
            interrupted = subprocess.Popen(["ctest", "--test-dir", tree, "-R", "^hang$", "-V"],
                                           env=environment(), start_new_session=True,
                                           stdout=out, stderr=subprocess.STDOUT)
        try:
            wait_for_line(output, "hang_probe hangprobe-", interrupted, 60)
        finally:
            os.killpg(interrupted.pid, signal.SIGINT)
            interrupted.wait()
        check(interrupted.returncode == -signal.SIGINT,
              "ctest was not interrupted (exit status %s)" % interrupted.returncode)
        found = left_after(work, 30, handlers)
        check(not found, "left 30 s after ctest was interrupted:\n  " + "\n  ".join(found))
    except BaseException:
        clean_up(work, sessions, handlers)
        raise


def wait_for_line(path, text, process, seconds):
    """Waits until the file that a process writes holds the text."""
    end = time.monotonic() + seconds
    while True:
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
    "test_sh_lock": case_test_sh_lock,
    "ctest_run_x64": case_ctest_run_x64,
    "ctest_run_i686": case_ctest_run_i686,
}


def main(argv):
    if len(argv) > 1 and argv[1] == "gone":
        return gone(argv[2:])
    if len(argv) < 4 or argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    case, source, work = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    os.makedirs(work, exist_ok=True)
    build, i686 = ([os.path.abspath(b) for b in argv[4:6]] + [None, None])[:2]
    try:
        CASES[case](source, work, build, i686)
    except Skipped as skipped:
        print("skipped: %s" % skipped)
        return SKIP
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
