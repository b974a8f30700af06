#!/usr/bin/python3
"""The app as assistive technology sees it.

Runs the real host program against the local service stand-in, finds controls over AT-SPI by
role and accessible name, presses them through their action interface, and checks what opens.
Each row of ROWS is one case; later screens add their rows. Runs with Debian's /usr/bin/python3
(pyatspi is not visible to other interpreters), inside a private D-Bus session under the Xvfb
fixture. Every process it starts is stopped by its PID.
"""

import argparse
import base64
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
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
    Row("login, terms of service page, English", "en", "link", "Terms of Service", "heading", "Terms of Use",
        steps=(("push button", "Start"),)),
]

# Whole flows, each in a fresh app: a name, the stored language, then steps in order. A step is
# (what, role, name, ...):
#   ("press", role, name)                  press it through its action interface
#   ("type", role, name, text)             give it the keyboard focus over AT-SPI, then type
#   ("code", role, name)                   type the service's development sign-in code into it
#   ("web press", role, name)              a web page's button: the engine offers no press
#                                          action over AT-SPI, so Tab to it as a keyboard
#                                          user does (its focus state says when) and press Space
#   ("see", role, name, states, details)   it shows, with these states ("focused", "checked",
#                                          "selected"; "!sensitive" for one that cannot act),
#                                          and a description containing `details` when given
#   ("press in", role, name, role2, name2) press the role2 name2 inside the showing role name
#                                          (a dialog's button named like one it covers)
#   ("gone", role, name)                   it has left the tree (a closed dialog, once its
#                                          exit transition no longer holds what it covers)
#   ("phone", role, prefix)                a phone joins the relay: the address after `prefix`
#                                          in the name of the showing role is opened as a
#                                          WebSocket, held until the case ends
SIGN_IN_ZH = (
    ("press", "push button", "开始使用"),
    ("see", "text", "请输入手机号", ("focused",), None),
    ("type", "text", "请输入手机号", "13800138000"),
    ("press", "push button", "获取验证码"),
    ("web press", "push button", "I am human"),
    ("see", "push button", "重新发送", (), "秒后重新发送"),
    # The sixth digit signs in, the agreement being ticked on the landing page.
    ("code", "text", "请输入验证码"),
    # Signed in: the home, its sidebar tab reported as the current one.
    ("see", "push button", "主页", ("checked",), None),
)


# The one resume file a scenario puts in the app's home folder, and picking it there by name.
ONE_RESUME = (("resume.pdf", b"%PDF-1.4\n% a resume for the stand-in\n%%EOF\n"),)
PICK_THE_RESUME = (
    ("see", "dialog", "选择简历文件", (), None),
    ("see", "combo box", "筛选：简历文件 (*.pdf *.docx)", (), None),
    ("see", "push button", "上一级文件夹", (), None),
    ("press", "list item", "resume.pdf"),
    ("press", "push button", "打开"),
)

# The home's relay card in advanced mode, answers on the phone.
OPEN_THE_RELAY_CARD = (
    ("press", "push button", "高级模式"),
    ("press", "push button", "手机上看（转发）"),
    ("see", "heading", "在手机上连接", (), None),
)
NO_USABLE_ADDRESS = "未找到可用的 IPv4 地址，请连接 Wi-Fi 或有线网络后刷新。"
# The relay serves the one address the preferences name: a loopback one keeps the phone's
# connection on this computer; one this computer does not have leaves it no network.
RELAY_ON_LOOPBACK = ("relay_bind_address=127.0.0.2",)
RELAY_WITHOUT_NETWORK = ("relay_bind_address=198.51.100.7",)


def skipped_onboarding_then_home():
    """The top bar's skip, confirmed in its dialog, leaves through the points paywall."""
    return (
        ("press", "push button", "跳过"),
        ("see", "dialog", "跳过新手引导？", (), None),
        # The dialog's own skip, the top bar's being held under it.
        ("press in", "dialog", "跳过新手引导？", "push button", "跳过"),
        ("gone", "dialog", "跳过新手引导？"),
        ("see", "dialog", "充值点数", (), None),
        ("press in", "dialog", "充值点数", "push button", "关闭"),
        ("gone", "dialog", "充值点数"),
        SIGN_IN_ZH[-1],
    )


# The onboarding of an account whose resumes the stand-in has emptied, to each step.
ONBOARDING_AFTER_A_PICKED_RESUME = SIGN_IN_ZH[:-1] + (
    ("see", "progress bar", "第 1 步，共 3 步", (), None),
    ("press", "push button", "导入简历"),
) + PICK_THE_RESUME + (
    ("see", "progress bar", "第 2 步，共 3 步", (), None),
)
ONBOARDING_AT_THE_READY_STEP = ONBOARDING_AFTER_A_PICKED_RESUME + (
    ("press", "push button", "后端开发"),
    ("press", "push button", "开始准备"),
    ("see", "heading", "先看看面试官可能问你什么", (), None),
    # The stand-in prepares the questions at once: the bar offers the mock interview, says so,
    # and takes the press made as soon as that is heard, while the bar before it fades out.
    ("see", "alert", "可以开始模拟面试了", (), None),
    ("press", "push button", "可以开始模拟面试了"),
    ("see", "progress bar", "第 3 步，共 3 步", (), None),
)


@dataclass(frozen=True)
class Scenario:
    case: str
    language: str
    steps: tuple
    files: tuple = ()  # (name, bytes) put in the app's home folder, where its pickers open
    service: tuple = ()  # stand-in test paths POSTed before the app starts
    preferences: tuple = ()  # "key=value" lines of the app's preferences besides the language


# An account with no resume is offered the onboarding, as the service offers it to a new user:
# the cases about something else hide it first.
HIDE_ONBOARDING = "/api/test/onboarding/hide"

SCENARIOS = [
    Scenario("sign in with an SMS code through the captcha page, Chinese", "zh", SIGN_IN_ZH, service=(HIDE_ONBOARDING,)),
    Scenario("open the materials and reach the resume import, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "资料"),
        ("see", "push button", "资料", ("checked",), None),
        ("see", "push button", "主页", ("!checked",), None),
        ("see", "push button", "导入简历", (), None),
    ), service=(HIDE_ONBOARDING,)),
    Scenario("switch the language from Chinese to English", "zh", SIGN_IN_ZH + (
        ("press", "push button", "设置"),
        ("press", "push button", "语言"),
        ("see", "radio button", "中文", ("checked",), None),
        ("see", "radio button", "English", ("!checked",), None),
        ("press", "radio button", "English"),
        ("see", "push button", "Settings", ("checked",), None),
    ), service=(HIDE_ONBOARDING,)),
    # The stand-in service plays one question and its answer once the session starts.
    Scenario("follow a live interview by name and role, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "开始面试"),
        ("press", "push button", "跳过检测"),
        ("see", "label", "进行中", (), None),
        ("see", "list item", "面试官: 请介绍一下你自己。", (), None),
        ("see", "heading", "请介绍一下你自己", (), None),
        ("see", "label", "我有五年后端开发经验。", (), None),
        ("see", "alert", "新问题：请介绍一下你自己 回答：我有五年后端开发经验。", (), None),
        # Ending a session billed by the minute asks first.
        ("press", "push button", "结束面试"),
        ("see", "dialog", "结束面试", (), None),
        ("see", "label", "确定要结束当前面试吗？", (), None),
        ("press", "push button", "结束"),
        ("see", "push button", "开始面试", (), None),
    ), service=(HIDE_ONBOARDING,)),
    # A dialog is named on the bus, and what it covers takes no press while it is open.
    Scenario("the country picker is a named dialog that holds the page under it, Chinese", "zh", (
        ("press", "push button", "开始使用"),
        ("press", "push button", "选择国家/地区 +86"),
        ("see", "dialog", "选择国家/地区", (), None),
        ("press", "page tab", "密码登录"),
        ("press", "push button", "关闭"),
        ("see", "page tab", "密码登录", ("!checked",), None),
        ("see", "push button", "获取验证码", (), None),
    )),
    # The knowledge base: an item added from the materials card's starter topic, then its page
    # with the import button (the file picker opens and is left) and the item's editor.
    Scenario("the knowledge base from the materials card to its page, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "资料"),
        ("press", "push button", "自我介绍"),
        ("see", "dialog", "添加知识条目", (), None),
        ("type", "text", "参考答案", "I build backend services."),
        ("press", "push button", "保存"),
        ("gone", "dialog", "添加知识条目"),
        ("press", "link", "全部 1 条"),
        ("see", "heading", "知识库", (), None),
        ("press", "push button", "导入文件"),
        ("see", "dialog", "选择要导入的文件", (), None),
        ("press", "push button", "取消"),
        ("gone", "dialog", "选择要导入的文件"),
        ("press", "push button", "自我介绍"),
        ("see", "dialog", "知识条目", (), None),
        ("press", "push button", "取消"),
        ("gone", "dialog", "知识条目"),
        ("press", "push button", "资料"),
        ("see", "push button", "添加岗位", (), None),
    ), service=(HIDE_ONBOARDING,)),
    # The JD analysis's create form, reached from the materials hub.
    Scenario("create a JD analysis from its form, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "资料"),
        ("press", "push button", "添加岗位"),
        ("press", "push button", "上传截图"),
        ("see", "dialog", "选择截图", (), None),
        ("press", "push button", "取消"),
        ("gone", "dialog", "选择截图"),
        ("type", "text", "岗位 JD", "Backend engineer: Go, Kubernetes, PostgreSQL and on-call duty."),
        ("press", "push button", "开始分析"),
        # The stand-in keeps this report in progress, however slowly the walk reads it.
        ("see", "heading", "报告生成中", (), None),
        ("see", "progress bar", "分析中", (), None),
        ("see", "push button", "Backend engineer: Go, Kubernetes, Postgr", (), None),
    ), service=(HIDE_ONBOARDING, "/api/test/jd-analysis/hold")),
    # The home's relay card: answers on the phone, the steps beside it with the download codes,
    # then a relay on a loopback address that a phone joins, and stopped.
    Scenario("relay to the phone from the home card, Chinese", "zh", SIGN_IN_ZH + OPEN_THE_RELAY_CARD + (
        ("press", "link", "还没装手机 App？扫码下载"),
        ("see", "image", "iPhone 下载二维码", (), None),
        ("press", "push button", "关闭"),
        ("gone", "dialog", "用手机扫码下载Kestrova"),
        ("see", "label", "lo · 127.0.0.2", (), None),
        ("press", "push button", "开始转发"),
        # Serving: the code, the address, and the phone that joins over it.
        ("see", "image", "连接二维码", (), None),
        ("see", "label", "等待手机连接", (), None),
        ("phone", "label", "连接地址 "),
        ("see", "label", "手机已连接", (), None),
        ("press", "link", "复制"),
        ("see", "link", "已复制", (), None),
        ("press", "push button", "停止转发"),
        ("see", "push button", "开始转发", (), None),
    ), service=(HIDE_ONBOARDING,), preferences=RELAY_ON_LOOPBACK),
    # No network for the relay: the card says why, the start says it on a press, and checking
    # again is a link.
    Scenario("the relay without a network says why it cannot start, Chinese", "zh", SIGN_IN_ZH + OPEN_THE_RELAY_CARD + (
        ("see", "label", NO_USABLE_ADDRESS, (), None),
        ("see", "push button", "开始转发", (), NO_USABLE_ADDRESS),
        ("press", "push button", "开始转发"),
        ("see", "alert", NO_USABLE_ADDRESS, (), None),
        ("press", "link", "重新检查"),
        ("see", "label", NO_USABLE_ADDRESS, (), None),
    ), service=(HIDE_ONBOARDING,), preferences=RELAY_WITHOUT_NETWORK),
    # Points from the sidebar: a pack and a payment method, each a radio button of its set.
    Scenario("buy points: choose a pack and a payment method, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "购买"),
        ("see", "dialog", "充值点数", (), None),
        ("see", "radio button", "3,000 点 ¥188", ("checked",), None),
        ("press", "radio button", "1,000 点 ¥78"),
        ("see", "radio button", "1,000 点 ¥78", ("checked",), None),
        ("see", "radio button", "3,000 点 ¥188", ("!checked",), None),
        ("press", "push button", "继续"),
        ("see", "radio button", "微信支付", ("checked",), None),
        ("see", "radio button", "支付宝", ("!checked",), None),
        ("press", "radio button", "支付宝"),
        ("see", "radio button", "支付宝", ("checked",), None),
        ("see", "radio button", "微信支付", ("!checked",), None),
        ("press in", "dialog", "充值点数", "push button", "关闭"),
        ("gone", "dialog", "充值点数"),
    ), service=(HIDE_ONBOARDING,)),
    # The mock interview workbench from the sidebar: no plans yet, and on a wide window the
    # create form beside them, its missing resume analysis (the resume case below adds one)
    # leading to the materials. The JD case above may have left a job analysis.
    Scenario("the mock interview workbench and its create form, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "模拟面试"),
        ("see", "push button", "模拟面试", ("checked",), None),
        ("see", "heading", "面试计划", (), None),
        ("see", "label", "还没有面试计划", (), None),
        ("see", "combo box", "计划档位", (), None),
        ("press", "push button", "去完成简历分析"),
        ("see", "push button", "资料", ("checked",), None),
        ("see", "push button", "导入简历", (), None),
    ), service=(HIDE_ONBOARDING,)),
    # An account with no resume is offered the onboarding (before the resume case below adds
    # one); skipping it asks first, then leads home.
    Scenario("skip the onboarding of an account with no resume, Chinese", "zh", SIGN_IN_ZH[:-1] + (
        ("see", "push button", "导入简历", (), None),
        ("see", "progress bar", "第 1 步，共 3 步", (), None),
        ("press", "push button", "跳过"),
        ("see", "dialog", "跳过新手引导？", (), None),
        ("press", "push button", "继续引导"),
        ("gone", "dialog", "跳过新手引导？"),
        ("press", "push button", "跳过"),
        ("see", "dialog", "跳过新手引导？", (), None),
        # The dialog's own skip, the top bar's being held under it.
        ("press in", "dialog", "跳过新手引导？", "push button", "跳过"),
        ("gone", "dialog", "跳过新手引导？"),
        # A skipped onboarding leaves through the points paywall, bought or not.
        ("see", "dialog", "充值点数", (), None),
        ("see", "radio button", "3,000 点 ¥188", ("checked",), None),
        ("press in", "dialog", "充值点数", "push button", "关闭"),
        ("gone", "dialog", "充值点数"),
        SIGN_IN_ZH[-1],
    ), service=("/api/test/onboarding/show",)),
    # A resume imported through the file picker, analysed, then its analysis history and report.
    Scenario("import a resume and open its analysis history, Chinese", "zh", SIGN_IN_ZH + (
        ("press", "push button", "资料"),
        ("press", "push button", "导入简历"),
    ) + PICK_THE_RESUME + (
        # The free imports are used up: this one costs points.
        ("see", "dialog", "导入简历", (), None),
        ("press", "push button", "确认导入"),
        ("see", "push button", "分析历史 (0)", (), None),
        ("see", "page tab", "简历内容", ("selected",), None),
        ("press", "page tab", "面试官视角 · 尚未分析"),
        ("see", "page tab", "简历内容", ("!selected",), None),
        ("see", "heading", "分析方式与费用", (), None),
        ("press", "push button", "免费开始分析"),
        ("press", "push button", "分析历史 (1)"),
        ("see", "heading", "分析历史", (), None),
        ("press", "push button", "返回"),
        # The report the analysis left, in the resume's second tab.
        ("see", "page tab", "面试官视角 · 已有报告", ("selected",), None),
        ("see", "heading", "会被深挖的话题", (), None),
        ("see", "push button", "更新报告", (), None),
    ), files=ONE_RESUME, service=(HIDE_ONBOARDING,)),
    # Qt 6.4's bridge withholds a password field's name and describes it by its placeholder.
    Scenario("the password field is described, Chinese", "zh", (
        ("press", "push button", "开始使用"),
        ("press", "page tab", "密码登录"),
        ("see", "password text", "", (), "请输入密码"),
    )),
    # Last: the stand-in's one resume list is emptied so the account is offered the onboarding
    # again, from a picked resume through the target job page.
    Scenario("the onboarding from a picked resume to its analysis, Chinese", "zh", ONBOARDING_AFTER_A_PICKED_RESUME + (
        ("press", "push button", "后端开发"),
        ("see", "push button", "后端开发", ("selected",), None),
        ("press", "push button", "上传截图"),
        ("see", "dialog", "选择截图", (), None),
        ("press", "push button", "取消"),
        ("gone", "dialog", "选择截图"),
        ("press", "push button", "开始准备"),
        # The analysis page, the stand-in's resume report already in it.
        ("see", "heading", "先看看面试官可能问你什么", (), None),
        ("see", "page tab", "简历分析", ("selected",), None),
        ("see", "heading", "会被深挖的话题", (), None),
    ), service=("/api/test/resumes/clear", "/api/test/onboarding/show"),
       files=ONE_RESUME),
    # The onboarding is skipped from every step: the first (the case above with no resume
    # asks first and skips), the step after a picked resume, and the ready step before the end;
    # on the way, skipping and staying keeps the step.
    Scenario("skip the onboarding after a picked resume, Chinese", "zh", ONBOARDING_AFTER_A_PICKED_RESUME + (
        ("press", "push button", "跳过"),
        ("see", "dialog", "跳过新手引导？", (), None),
        ("press", "push button", "继续引导"),
        ("gone", "dialog", "跳过新手引导？"),
        ("see", "progress bar", "第 2 步，共 3 步", (), None),
    ) + skipped_onboarding_then_home(),
       service=("/api/test/resumes/clear", "/api/test/onboarding/show"), files=ONE_RESUME),
    Scenario("skip the onboarding at its ready step, Chinese", "zh", ONBOARDING_AT_THE_READY_STEP
             + skipped_onboarding_then_home(),
             service=("/api/test/resumes/clear", "/api/test/onboarding/show"), files=ONE_RESUME),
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


def secrets_service_pid():
    """The PID that owns the session's secrets service name, or None."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        return session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetConnectionUnixProcessID", GLib.Variant("(s)", ("org.freedesktop.secrets",)),
                                 GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    except GLib.Error:
        return None


def start_keyring(home, processes):
    """A secrets service of the case's own, unlocked, keeping its files in the case's home.

    The session has no display for a keyring prompt, so with a locked or missing keyring the
    app's token write waits on a prompt that never shows; and one keyring for every case would
    carry one case's sign-in into the next."""
    daemon = shutil.which("gnome-keyring-daemon")
    if daemon is None:
        return None
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    keyring = processes.start([daemon, "--replace", "--foreground", "--unlock", "--components=secrets"],
                              env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    keyring.stdin.write(b"PASS")
    keyring.stdin.close()
    if poll(10, lambda: True if secrets_service_pid() == keyring.pid else None) is None:
        processes.stop(keyring)
        raise RuntimeError("the case's keyring did not take the secrets service name")
    return keyring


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


def find_named_from(root, role, prefix):
    root.clear_cache()
    return pyatspi.findDescendant(
        root, lambda a: a.getRoleName() == role and a.name.startswith(prefix) and is_showing(a))


def find_present(root, role, name):
    root.clear_cache()
    return pyatspi.findDescendant(root, lambda a: a.getRoleName() == role and a.name == name)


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


def states_match(accessible, wanted):
    states = accessible.getState()
    for state in wanted:
        negate = state.startswith("!")
        code = getattr(pyatspi, "STATE_" + state.lstrip("!").upper())
        if states.contains(code) == negate:
            return False
    return True


def find_in_state(root, role, name, states=(), details=None):
    root.clear_cache()
    return pyatspi.findDescendant(
        root, lambda a: a.getRoleName() == role and a.name == name and is_showing(a)
        and states_match(a, states) and (details is None or details in (a.description or "")))


def do_action(accessible, wanted):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == wanted.lower():
            return action.doAction(i)
    raise AssertionError(f"{accessible.getRoleName()} {accessible.name!r} has no {wanted} action")


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def development_code(service_log):
    with open(service_log, "rb") as f:
        found = re.search(rb"Development sign-in code[^0-9]*([0-9]+)", f.read())
    return found.group(1).decode() if found else None


# The phones of the case under way: sockets that joined a relay, closed when the case ends.
PHONES = []


def join_relay(address):
    """Opens a WebSocket to host:port as a phone would; None when refused, else the socket."""
    host, _, port = address.rpartition(":")
    phone = socket.create_connection((host, int(port)), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    phone.sendall((f"GET / HTTP/1.1\r\nHost: {address}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = phone.recv(1024)
        if not chunk:
            break
        head += chunk
    if not head.startswith(b"HTTP/1.1 101"):
        phone.close()
        return None
    return phone


def run_step(step, application, service_log):
    """None when the step passed, else what went wrong."""
    what, role, name = step[:3]
    if what == "phone":
        shown = poll(FIND_SECONDS, lambda: find_named_from(application, role, name))
        if shown is None:
            return f"no showing {role} named {name!r}...; the app shows:\n" + "\n".join(describe(application))
        phone = join_relay(shown.name[len(name):])
        if phone is None:
            return f"the relay at {shown.name[len(name):]!r} refused the phone"
        PHONES.append(phone)
        return None
    if what == "gone":
        # Gone from the tree: a modal dialog stops showing when its exit transition starts,
        # but holds what it covers until that ends and it leaves the tree.
        if poll(FIND_SECONDS, lambda: None if find_present(application, role, name) else True) is None:
            return f"the {role} {name!r} is still there; the app shows:\n" + "\n".join(describe(application))
        return None
    if what == "see":
        states, details = step[3], step[4]
        if poll(FIND_SECONDS, lambda: find_in_state(application, role, name, states, details)) is None:
            return (f"no showing {role} {name!r} with states {states} and description {details!r};"
                    " the app shows:\n" + "\n".join(describe(application)))
        return None
    target = poll(FIND_SECONDS, lambda: find_showing(application, role, name))
    if target is None:
        return f"no showing {role} {name!r}; the app shows:\n" + "\n".join(describe(application))
    if what == "press in":
        inner = poll(FIND_SECONDS, lambda: find_showing(target, step[3], step[4]))
        if inner is None:
            return (f"no showing {step[3]} {step[4]!r} in the {role} {name!r}; the app shows:\n"
                    + "\n".join(describe(application)))
        press(inner)
        return None
    if what == "press":
        press(target)
    elif what in ("type", "code"):
        do_action(target, "SetFocus")
        # Keys go to whatever has the focus: wait for the field to have it (slow on a busy machine).
        def focused():
            target.clear_cache()
            return target if states_match(target, ("focused",)) else None
        if poll(FIND_SECONDS, focused) is None:
            return f"{role} {name!r} never took the keyboard focus"
        text = step[3] if what == "type" else development_code(service_log)
        if not text:
            return "the service printed no development sign-in code"
        type_text(text)
    elif what == "web press":
        for _ in range(12):
            if target.getState().contains(pyatspi.STATE_FOCUSED):
                break
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            time.sleep(0.4)
        else:
            return f"Tab never reached the web page's {role} {name!r}"
        subprocess.run(["xdotool", "key", "space"], check=True)
    else:
        raise AssertionError(f"unknown step {what}")
    return None


def write_preferences(home, language, preferences=()):
    folder = os.path.join(home, ".config", "Kestrova", "Kestrova")
    os.makedirs(folder, mode=0o700)
    path = os.path.join(folder, "preferences.ini")
    lines = ([f"app_locale={language}"] if language is not None else []) + list(preferences)
    with open(path, "w", encoding="utf-8") as f:
        if lines:
            f.write("[General]\n" + "".join(line + "\n" for line in lines))
    os.chmod(path, 0o600)


def run_scenario(scenario, args, processes, work):
    def steps(application):
        return run_steps(scenario.steps, application, args.service_log)
    tell_service(args.port, scenario.service)
    return run_app(scenario.language, args, processes, work, steps, scenario.files, scenario.preferences)


def run_row(row, args, processes, work):
    def steps(application):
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
    return run_app(row.language, args, processes, work, steps)


def start_service(service, port, processes, work):
    """The local service stand-in on the port the app was built for; the path of its log.

    The app talks to that port, so no other may be chosen here: exits when it is taken."""
    service_log = os.path.join(work, "service.log")
    with open(service_log, "wb") as log:
        process = processes.start([service, "--port", str(port)], stdout=log, stderr=subprocess.STDOUT)
    if not wait_for_service(process, service_log, 15):
        sys.exit(f"the local service could not listen on port {port}; is another one running?")
    return service_log


def launch_app(host, language, processes, work, files=(), preferences=()):
    """The app on a home of its own (its preferences, these files, a keyring of its own), its
    accessibility always on: (the app's process, the keyring's or None, the app's log)."""
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work)
    write_preferences(home, language, preferences)
    for name, content in files:
        with open(os.path.join(home, name), "wb") as f:
            f.write(content)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and k not in ("QT_QPA_PLATFORM", "QT_ACCESSIBILITY")}
    env.update(HOME=home, TMPDIR=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log_path = os.path.join(work, "app.log")
    keyring = start_keyring(home, processes)
    with open(log_path, "wb") as log:
        app = processes.start([host], env=env, stdout=log, stderr=subprocess.STDOUT)
    return app, keyring, log_path


def run_steps(steps, application, service_log):
    """Each step in turn; the first problem, naming its step, or None."""
    for number, step in enumerate(steps, 1):
        problem = run_step(step, application, service_log)
        if problem:
            return f"step {number} {step[:3]}: {problem}"
    return None


def tell_service(port, paths):
    """Posts to each of the stand-in's test switches (HIDE_ONBOARDING…)."""
    for path in paths:
        request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=b"{}", method="POST",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            reply.read()


def sign_in_to_home(application, service_log, port):
    """From the landing page of a signed-out app in Chinese to its home, the onboarding a new
    account is offered turned off first: the problem or None."""
    tell_service(port, (HIDE_ONBOARDING,))
    return run_steps(SIGN_IN_ZH, application, service_log)


def run_app(language, args, processes, work, steps, files=(), preferences=()):
    app, keyring, log_path = launch_app(args.host, language, processes, work, files, preferences)
    problem = None
    try:
        application = poll(APP_START_SECONDS, lambda: find_application(app.pid))
        if application is None:
            problem = f"the app (PID {app.pid}) never showed up over AT-SPI"
        else:
            problem = steps(application)
    finally:
        while PHONES:
            PHONES.pop().close()
        processes.stop(app)
        if keyring is not None:
            processes.stop(keyring)
        if app.returncode not in (0, -signal.SIGTERM) or problem is not None:
            with open(log_path, "rb") as log:
                sys.stdout.write(f"app exit {app.returncode}; its log:\n"
                                 + log.read().decode(errors="replace")[-4000:])
    # Quitting is part of every case: a crash on the way out loses what was not yet saved.
    if problem is None and app.returncode not in (0, -signal.SIGTERM):
        problem = f"the app ended with status {app.returncode} when asked to quit"
    return problem


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True, help="the host program (Kestrova)")
    parser.add_argument("--service", required=True, help="the local service stand-in")
    parser.add_argument("--port", type=int, required=True,
                        help="the service port the app was built for")
    parser.add_argument("--display-file", help="file with the Xvfb display number")
    parser.add_argument("--case", default="", help="run only the cases whose name contains this text")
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

        args.service_log = start_service(args.service, args.port, processes, work)
        cases = [(row.case, lambda r=row: run_row(r, args, processes, work)) for row in ROWS] + \
            [(sc.case, lambda sc=sc: run_scenario(sc, args, processes, work)) for sc in SCENARIOS]
        cases = [(case, run) for case, run in cases if args.case in case]
        for case, run in cases:
            problem = run()
            print(("FAIL" if problem else "PASS") + f": {case}" + (f": {problem}" if problem else ""), flush=True)
            if problem:
                failures.append(case)
    finally:
        if launcher is not None and launcher.poll() is None:
            # Our bus: its registry was started by D-Bus activation, outside our process tree.
            registry = accessibility_registry_pid()
            if registry:
                processes.caused(launcher, registry)
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(f"{len(failures)} of {len(cases)} cases failed")
    print(f"{len(cases)} cases passed")


if __name__ == "__main__":
    main()
