#!/usr/bin/python3
"""What the app costs while the user only looks: processor time and wake-ups of the real host.

Starts a private Xvfb and PulseAudio, then, with the accessibility walk's own steps
(tests/a11y), the local service stand-in on the port the app was built for and the app on a
home and keyring of its own, and signs in by SMS code through the captcha page. Then measures
from /proc: its processor time (utime + stime of the process, all threads) as a share of one
core, and its wake-ups (voluntary and involuntary context switches of all its threads) per
second. First on the home with nothing happening, then in a live interview started over
AT-SPI (the stand-in answers the session and the app streams its capture to it). Prints one
"name value" line per measure:
    idle_home_cpu_percent, idle_home_wakeups_per_s, live_interview_cpu_percent,
    live_interview_wakeups_per_s
Runs with Debian's /usr/bin/python3 (pyatspi) inside a private D-Bus session; the caller holds
the lock on the service port (scripts/bench.sh). Every process it starts is stopped by its PID.

    idle_cost.py --host KESTROVA --service SERVICE --port PORT [--seconds 60] [--settle 15]
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "a11y"))
import tst_a11y as a11y  # noqa: E402  (the AT-SPI steps and process handling of the a11y walk)

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def switches_of(status):
    with open(status, encoding="ascii") as f:
        return sum(int(line.split()[1]) for line in f
                   if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))


def threads(pid):
    """{thread id: (name, processor seconds, context switches)}"""
    found = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/comm", encoding="utf-8", errors="replace") as f:
                name = f.read().strip()
            found[os.path.basename(task)] = (name, cpu_seconds(f"{pid}/task/{os.path.basename(task)}"),
                                             switches_of(f"{task}/status"))
        except OSError:
            pass  # a thread that ended while we read
    return found


def measure(pid, seconds, label):
    """(percent of one core, wake-ups per second) over `seconds` of wall time; the busiest
    threads by name go to stderr. A thread that ends on the way takes its wake-ups along."""
    start, cpu0, before = time.monotonic(), cpu_seconds(pid), threads(pid)
    time.sleep(seconds)
    wall = time.monotonic() - start
    cpu = 100 * (cpu_seconds(pid) - cpu0) / wall
    by_name = {}
    for tid, (name, spent, switched) in threads(pid).items():
        _, spent0, switched0 = before.get(tid, (name, 0, 0))
        total = by_name.setdefault(name, [0, 0])
        total[0] += spent - spent0
        total[1] += switched - switched0
    for name, (spent, switched) in sorted(by_name.items(), key=lambda kv: -kv[1][0])[:6]:
        sys.stderr.write(f"{label}: thread {name!r} {100 * spent / wall:.2f} % of a core, {switched / wall:.1f} wake-ups/s\n")
    return cpu, sum(switched for _, switched in by_name.values()) / wall


def start_xvfb(processes):
    """A private X server on the first display number that is free from 100 on."""
    for number in range(100, 200):
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = processes.start(["Xvfb", f":{number}", "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if a11y.poll(10, lambda: True if os.path.exists(f"/tmp/.X11-unix/X{number}") or server.poll() is not None
                     else None) and server.poll() is None:
            os.environ["DISPLAY"] = f":{number}"
            return server
        processes.stop(server)
    raise RuntimeError("no free display for Xvfb")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=15, help="seconds left to the app before each measure")
    args = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("needs a private D-Bus session (dbus-run-session)")

    processes = a11y.Processes()
    launcher = None
    work = tempfile.mkdtemp(prefix="kestrova-idle-")
    pulse = os.path.join(work, "pulse")
    try:
        start_xvfb(processes)
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "pulse-fixture.sh"), "start", pulse], check=True,
                       stdout=subprocess.DEVNULL)
        os.environ["PULSE_SERVER"] = f"unix:{pulse}/native"
        launcher = processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        import pyatspi
        a11y.pyatspi = pyatspi

        service_log = a11y.start_service(args.service, args.port, processes, work)
        app, _, _ = a11y.launch_app(args.host, "zh", processes, work)

        def step(*what):
            problem = a11y.run_step(what, application, service_log)
            if problem:
                raise RuntimeError(problem)

        application = a11y.poll(a11y.APP_START_SECONDS, lambda: a11y.find_application(app.pid))
        if application is None:
            raise RuntimeError("the app never showed up over AT-SPI")
        problem = a11y.sign_in_to_home(application, service_log, args.port)
        if problem:
            raise RuntimeError(f"signing in: {problem}")
        time.sleep(args.settle)
        cpu, woke = measure(app.pid, args.seconds, "idle home")
        print(f"idle_home_cpu_percent {cpu:.2f}")
        print(f"idle_home_wakeups_per_s {woke:.1f}", flush=True)

        step("press", "push button", "开始面试")
        step("press", "push button", "跳过检测")
        step("see", "label", "进行中", (), None)
        time.sleep(args.settle)
        cpu, woke = measure(app.pid, args.seconds, "live interview")
        print(f"live_interview_cpu_percent {cpu:.2f}")
        print(f"live_interview_wakeups_per_s {woke:.1f}", flush=True)
    except Exception:
        log = os.path.join(work, "app.log")  # where launch_app writes it
        if os.path.exists(log):
            with open(log, "rb") as f:
                sys.stderr.write(f.read().decode(errors="replace")[-4000:])
        raise
    finally:
        if launcher is not None and launcher.poll() is None:
            registry = a11y.accessibility_registry_pid()  # activated outside our process tree
            if registry:
                processes.caused(launcher, registry)
        processes.stop_all()
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "pulse-fixture.sh"), "stop", pulse],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
