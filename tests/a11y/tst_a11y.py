#!/usr/bin/python3
"""The app as assistive technology sees it.

Runs the real host program against the local service stand-in, finds controls over AT-SPI by
role and accessible name, presses them through their action interface, and checks what opens.
Each row of ROWS is one case; later screens add their rows. Runs with Debian's /usr/bin/python3
(pyatspi is not visible to other interpreters), inside a private D-Bus session under the Xvfb
fixture. Every process it starts is stopped by its PID.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

# Imported after the session check in main(): pyatspi connects to the bus when imported.
pyatspi = None


@dataclass(frozen=True)
class Row:
    case: str
    language: str   # the stored "app_locale"; None leaves it unset (the default language)
    press_role: str  # AT-SPI role name of the control to press, e.g. "push button"
    press_name: str
    opens_role: str  # what must be showing afterwards
    opens_name: str
    steps: tuple = ()  # (role, name) pressed first, in order, each waited for


ROWS = [
    Row("landing start, default language", None, "push button", "开始使用", "page tab", "短信验证码"),
    Row("landing start, Chinese", "zh", "push button", "开始使用", "page tab", "短信验证码"),
    Row("landing start, English", "en", "push button", "Start", "page tab", "SMS code"),
    Row("login, e-mail tab, English", "en", "page tab", "Email code", "text", "Enter your email",
        steps=(("push button", "Start"),)),
    Row("login, forgot password back to SMS, Chinese", "zh", "push button", "忘记密码？", "push button", "获取验证码",
        steps=(("push button", "开始使用"), ("page tab", "密码登录"))),
    Row("login, country selector, Chinese", "zh", "push button", "选择国家/地区 +86", "heading", "选择国家/地区",
        steps=(("push button", "开始使用"),)),
    Row("login, terms of service page, English", "en", "push button", "Terms of Service", "heading", "Terms of Use",
        steps=(("push button", "Start"),)),
]

APP_START_SECONDS = 60
FIND_SECONDS = 30


def descendants(pid):
    """PIDs of the processes below pid, deepest first."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    found, level = [], [pid]
    while level:
        level = [child for parent in level for child in parents.get(parent, [])]
        found = level + found
    return found


def is_running(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stop_pid(pid):
    """Stops a process this test caused but did not start itself (so cannot wait for)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if not is_running(pid):
                return
            time.sleep(0.05)


class Processes:
    """What this test started, stopped by PID in reverse order, each after what it started."""

    def __init__(self):
        self._started = []
        self._extra = {}  # process -> PIDs it caused outside its own tree

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self._started.append(process)
        return process

    def caused(self, process, pid):
        self._extra.setdefault(process, []).append(pid)

    def stop(self, process):
        # Leaves first, so that each is reaped by its own parent.
        for pid in self._extra.pop(process, []) + descendants(process.pid):
            stop_pid(pid)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        self._started = [p for p in self._started if p is not process]

    def stop_all(self):
        for process in reversed(list(self._started)):
            self.stop(process)


def accessibility_registry_pid():
    """The PID of the AT-SPI registry that D-Bus activated on the accessibility bus."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                             GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    except GLib.Error:
        return None  # not activated
    finally:
        bus.close_sync(None)


def wait_for_service(process, log_path, seconds):
    """True once the service says it listens; False when it exits (its port is taken) or is slow."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with open(log_path, "rb") as f:
            if b"Development sign-in code" in f.read():
                return True
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return False


def is_showing(accessible):
    states = accessible.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def find_showing(root, role, name):
    root.clear_cache()
    return pyatspi.findDescendant(
        root, lambda a: a.getRoleName() == role and a.name == name and is_showing(a))


def describe(root, depth=0):
    lines = []
    try:
        lines.append("  " * depth + f"{root.getRoleName()} {root.name!r}"
                     + ("" if is_showing(root) else " (hidden)"))
        for child in root:
            if child is not None:
                lines.extend(describe(child, depth + 1))
    except Exception as error:  # a node that went away while we looked
        lines.append("  " * depth + f"<gone: {error}>")
    return lines


def poll(seconds, probe):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found is not None or time.monotonic() >= deadline:
            return found
        time.sleep(0.2)


def press(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            return action.doAction(i)
    raise AssertionError(f"{accessible.getRoleName()} {accessible.name!r} has no press action")


def write_preferences(home, language):
    folder = os.path.join(home, ".config", "Kestrova", "Kestrova")
    os.makedirs(folder, mode=0o700)
    path = os.path.join(folder, "preferences.ini")
    with open(path, "w", encoding="utf-8") as f:
        if language is not None:
            f.write(f"[General]\napp_locale={language}\n")
    os.chmod(path, 0o600)


def run_row(row, args, processes, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work)
    write_preferences(home, row.language)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and k not in ("QT_QPA_PLATFORM", "QT_ACCESSIBILITY")}
    env.update(HOME=home, TMPDIR=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log_path = os.path.join(work, "app.log")
    with open(log_path, "wb") as log:
        app = processes.start([args.host], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        application = poll(APP_START_SECONDS, lambda: find_application(app.pid))
        if application is None:
            return f"the app (PID {app.pid}) never showed up over AT-SPI"
        for role, name in row.steps:
            step = poll(FIND_SECONDS, lambda: find_showing(application, role, name))
            if step is None:
                return (f"no showing {role} named {name!r} to press first; the app shows:\n"
                        + "\n".join(describe(application)))
            press(step)
        control = poll(FIND_SECONDS, lambda: find_showing(application, row.press_role, row.press_name))
        if control is None:
            return (f"no showing {row.press_role} named {row.press_name!r}; the app shows:\n"
                    + "\n".join(describe(application)))
        press(control)
        opened = poll(FIND_SECONDS, lambda: find_showing(application, row.opens_role, row.opens_name))
        if opened is None:
            return (f"pressing {row.press_name!r} did not show the {row.opens_role} {row.opens_name!r};"
                    " the app shows:\n" + "\n".join(describe(application)))
        return None
    finally:
        processes.stop(app)
        if app.returncode not in (0, -signal.SIGTERM):
            with open(log_path, "rb") as log:
                sys.stdout.write(f"app exit {app.returncode}; its log:\n"
                                 + log.read().decode(errors="replace")[-4000:])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True, help="the host program (Kestrova)")
    parser.add_argument("--service", required=True, help="the local service stand-in")
    parser.add_argument("--port", type=int, required=True,
                        help="the service port the app was built for")
    parser.add_argument("--display-file", help="file with the Xvfb display number")
    args = parser.parse_args()

    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("needs a private D-Bus session (run the suite through scripts/test.sh)")
    if args.display_file:
        with open(args.display_file, encoding="ascii") as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display (the Xvfb fixture)")

    processes = Processes()
    work = tempfile.mkdtemp(prefix="kestrova-a11y-")
    failures = []
    launcher = None
    try:
        # The accessibility bus of this session; when one already runs, the launcher exits and
        # the bus and its registry stay as they are.
        launcher = processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        global pyatspi
        import pyatspi as atspi_module
        pyatspi = atspi_module

        service_log = os.path.join(work, "service.log")
        with open(service_log, "wb") as log:
            service = processes.start([args.service, "--port", str(args.port)],
                                      stdout=log, stderr=subprocess.STDOUT)
        if not wait_for_service(service, service_log, 15):
            # The app talks to the port it was built for, so no other may be chosen here.
            sys.exit(f"the local service could not listen on port {args.port}; is another one running?")

        for row in ROWS:
            problem = run_row(row, args, processes, work)
            print(("FAIL" if problem else "PASS") + f": {row.case}" + (f": {problem}" if problem else ""))
            if problem:
                failures.append(row.case)
    finally:
        if launcher is not None and launcher.poll() is None:
            # Our bus: its registry was started by D-Bus activation, outside our process tree.
            registry = accessibility_registry_pid()
            if registry:
                processes.caused(launcher, registry)
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(f"{len(failures)} of {len(ROWS)} cases failed")
    print(f"{len(ROWS)} cases passed")


if __name__ == "__main__":
    main()
