#!/usr/bin/python3
# What a screen reader finds in the running dialog, read through Debian's AT-SPI stack (pyatspi)
# as one reads it: the objects, their names, roles and states, and the events they send while the
# keyboard drives the dialog (xdotool). Run by e2e_a11y.sh on a private session bus and X server.
#   a11y_client.py dialog   the dialog over the sample database: names, the query, the chart's
#                           keys, the warning box, the save dialog, the lookup dialog; leaves by 離開
#   a11y_client.py error    a query that finds no definitions file: the error box; leaves by 離開
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402

TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "20"))
MAIN = "收入費用分析"


def fail(message):
    print("a11y: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def say(message):
    print("a11y: " + message, flush=True)


# --- events -------------------------------------------------------------------------------------

class Event:
    def __init__(self, ev):
        self.type = ev.type
        self.detail1 = ev.detail1
        try:
            self.role = ev.source.getRoleName()
            self.name = ev.source.name
            self.description = ev.source.description
        except Exception:  # the object went meanwhile
            self.role = self.name = self.description = None


EVENTS = []


def record(ev):
    EVENTS.append(Event(ev))


for kind in ("focus:", "object:state-changed:focused", "window:activate", "object:property-change:accessible-value"):
    pyatspi.Registry.registerEventListener(record, kind)

CONTEXT = GLib.MainContext.default()


def pump(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while CONTEXT.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(predicate, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while CONTEXT.iteration(False):
            pass
        try:
            found = predicate()
        except Exception:  # objects come and go while a window opens
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def since(mark, kind):
    return [e for e in EVENTS[mark:] if e.type == kind]


def focus_events(mark):
    return since(mark, "focus:")


# --- the keyboard -------------------------------------------------------------------------------

def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=True)
    pump(0.4)


def focus_window(title):
    # There is no window manager to give the keyboard back to a window once another has closed.
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        fail("no window %r to give the keyboard to" % title)
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True)
    pump(0.3)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)
    pump(0.3)


# --- the tree -----------------------------------------------------------------------------------

def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def find(root, role, name):
    for acc in walk(root):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


def need(root, role, name):
    acc = find(root, role, name)
    if acc is None:
        fail("no %s named %r in %r" % (role, name, root.name))
    return acc


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "Vantrel":
            return a
    return None


def window(role, name):
    a = app()
    for w in a or []:
        if w is not None and w.getRoleName() == role and w.name == name and "showing" in states(w):
            return w
    return None


def focused_in(root):
    return [acc for acc in walk(root) if "focused" in states(acc)]


def describe(acc):
    return "%s %r" % (acc.getRoleName(), acc.name)


def only_focus_is(root, role, name):
    f = focused_in(root)
    return len(f) == 1 and f[0].getRoleName() == role and f[0].name == name


def labelled_by(acc):
    out = []
    for r in acc.getRelationSet():
        if r.getRelationType() == Atspi.RelationType.LABELLED_BY:
            out += [r.getTarget(i).name for i in range(r.getNTargets())]
    return out


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def intersect(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def all_shown(root, skip=()):
    """Every object under root is showing and has a size, but those under the roles in skip
    (a combo box's list pops up from it; a table's cells scroll into view)."""
    def check(acc):
        role = acc.getRoleName()
        s = states(acc)
        if "showing" not in s or "visible" not in s:
            fail("%s is there but not shown (%s)" % (describe(acc), ",".join(sorted(s))))
        x, y, w, h = extents(acc)
        if w <= 0 or h <= 0:
            fail("%s is there with no size" % describe(acc))
        if role in skip:
            return
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                check(child)
    check(root)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def alert_says(role, name, message, button, starts=False):
    """The alert that came up last: its role, name and message; the message also as a label; one
    object with the focus, its button; nothing in it that is not shown."""
    alert = wait_for(lambda: window(role, name), "the %s %r" % (role, name))
    desc = alert.description
    if not (desc.startswith(message) if starts else desc == message):
        fail("the alert %r says %r, not %r" % (name, desc, message))
    labels = [a.name for a in walk(alert) if a.getRoleName() == "label"]
    if desc not in labels:
        fail("the alert %r shows its message in no label: %r" % (name, labels))
    wait_for(lambda: only_focus_is(alert, "push button", button),
             "one focused object in the alert %r, its button %r (focused: %s)"
             % (name, button, [describe(a) for a in focused_in(alert)]), timeout=5)
    all_shown(alert)
    return alert


# --- the dialog ---------------------------------------------------------------------------------

def main_dialog():
    return wait_for(lambda: window("dialog", MAIN), "the dialog %r" % MAIN)


def names_roles_states(dlg):
    year = need(dlg, "text", "查詢年度")
    code = need(dlg, "text", "會計科目")
    name = need(dlg, "text", "科目名稱")
    for box, label in ((year, "查詢年度"), (code, "會計科目")):
        if "editable" not in states(box):
            fail("%s is not editable" % describe(box))
        if labelled_by(box) != [label]:
            fail("%s is labelled by %r" % (describe(box), labelled_by(box)))
    s = states(name)
    if "read only" not in s or "editable" in s:
        fail("the account name box is %s, not read-only and not editable" % ",".join(sorted(s)))
    need(dlg, "push button", "查詢")
    need(dlg, "push button", "離開")
    table = need(dlg, "table", "各月收支金額")
    chart = need(dlg, "chart", "各月收支金額圖表")
    all_shown(dlg)
    wait_for(lambda: only_focus_is(dlg, "text", "查詢年度"),
             "the focus in the year box alone (focused: %s)" % [describe(a) for a in focused_in(dlg)])
    say("names, roles and states: year %r, account %r, name %r (read only, not editable), table %r, chart %r"
        % (year.name, code.name, name.name, table.name, chart.name))
    return year, code, name, table, chart


def amount_cells(table):
    cells = [c for c in walk(table) if c.getRoleName() == "table cell"]
    return cells[1::2]  # month, amount, month, amount …


def query(dlg, name_box, table):
    type_text("2025")
    keys("Return")
    type_text("4101")
    keys("Return")
    account = wait_for(lambda: text_of(name_box), "the account's name in its box")
    keys("Return")
    wait_for(lambda: only_focus_is(dlg, "push button", "查詢"), "the focus on 查詢")
    mark = len(EVENTS)
    keys("space")
    wait_for(lambda: len([e for e in since(mark, "object:property-change:accessible-value")
                          if e.role == "table cell"]) >= 12, "the twelve totals heard as new values")
    pump(1.0)
    cell_focus = [e for e in EVENTS[mark:] if e.role == "table cell"
                  and (e.type == "focus:" or (e.type == "object:state-changed:focused" and e.detail1 == 1))]
    if cell_focus:
        fail("the query moved the focus to %d grid cells (%s …)" % (len(cell_focus), cell_focus[0].name))
    if focus_events(mark):
        fail("the query moved the focus: %r" % [e.name for e in focus_events(mark)])
    if not only_focus_is(dlg, "push button", "查詢"):
        fail("the focus left 查詢 during the query")
    values = [e.name for e in since(mark, "object:property-change:accessible-value") if e.role == "table cell"]
    amounts = [c.name for c in amount_cells(table)]
    if values != amounts:
        fail("the totals heard %r are not the grid's %r" % (values, amounts))
    say("query for 4101 (%s): no focus events for the grid's cells while 查詢 keeps the focus; twelve value changes %s"
        % (account, " ".join(values)))
    return amounts


def chart_keys(dlg, chart, amounts):
    mark = len(EVENTS)
    keys("Tab", "Tab", "Tab")
    wait_for(lambda: any(e.role == "chart" for e in focus_events(mark)), "the focus on the chart")
    heard = []
    for key, month in (("Right", 1), ("Right", 2), ("End", 12), ("Right", None), ("Home", 1), ("Left", None),
                       ("Down", 2), ("Up", 1)):
        mark = len(EVENTS)
        keys(key)
        pump(0.3)
        events = focus_events(mark)
        if month is None:
            if events:
                fail("%s at the end of the bars said %r" % (key, [e.name for e in events]))
            heard.append("%s: (nothing)" % key)
            continue
        label = "%02d月" % month
        if len(events) != 1:
            fail("%s was heard %d times: %r" % (key, len(events), [(e.role, e.name) for e in events]))
        e = events[0]
        if e.role != "image" or e.name != label or e.description != amounts[month - 1]:
            fail("%s: heard %s %r %r, not the bar %s %s" % (key, e.role, e.name, e.description, label, amounts[month - 1]))
        if "月" in e.description:
            fail("the month is said twice: %r, %r" % (e.name, e.description))
        heard.append("%s: %s %s" % (key, e.name, e.description))
    area = extents(chart)
    bars = [b for b in walk(chart) if b.getRoleName() == "image"]
    if len(bars) != 12:
        fail("the chart has %d bars" % len(bars))
    boxes = [extents(b) for b in bars]
    for i, box in enumerate(boxes):
        if not inside(box, area) or box[2] <= 0 or box[3] <= 0:
            fail("bar %d lies at %r, outside the chart %r" % (i + 1, box, area))
        if i and intersect(box, boxes[i - 1]):
            fail("bars %d and %d overlap: %r %r" % (i, i + 1, boxes[i - 1], box))
    say("chart keys, each step heard once: " + "; ".join(heard))
    say("bars' areas (x, y, w, h), none over another: " + " ".join("%d,%d,%dx%d" % b for b in boxes[:3]) + " …")


def save_dialog(dlg):
    # The chart's menu (Shift+F10), 另存圖表…: Qt's own dialog, in Traditional Chinese.
    keys("shift+F10")
    pump(0.5)
    keys("Down", "Down", "Return")
    files = wait_for(lambda: window("dialog", "另存圖表"), "the save dialog 另存圖表")
    labels = [a.name for a in walk(files) if a.getRoleName() == "label"]
    if "尋找於：" not in labels or "Look in:" in labels:
        fail("the save dialog's labels are %r" % labels)
    say("save dialog: labels %s" % " ".join(sorted(set(l for l in labels if l))))
    keys("Escape")
    wait_for(lambda: window("dialog", "另存圖表") is None, "the save dialog to close")
    focus_window(MAIN)


def warning(dlg):
    mark = len(EVENTS)
    keys("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
    wait_for(lambda: only_focus_is(dlg, "text", "會計科目"), "the focus back in the account box")
    type_text("1")
    mark = len(EVENTS)
    keys("Return")
    alert_says("alert", "警告", "科目不合法..!", "確定")
    if not any(e.role == "alert" and e.name == "警告" for e in since(mark, "window:activate")):
        fail("the warning box came up without window:activate")
    say("warning box: alert '警告' saying '科目不合法..!', one focused object (push button '確定')")
    keys("Return")
    wait_for(lambda: only_focus_is(dlg, "text", "會計科目"), "the focus back in the account box after the warning")


def lookup():
    mark = len(EVENTS)
    keys("F4")
    dlg = wait_for(lambda: window("dialog", "資料查詢擷取"), "the lookup dialog")
    wait_for(lambda: focus_events(mark) and focus_events(mark)[-1].role == "combo box", "the focus on the field chooser")
    opened_on = focus_events(mark)[-1]
    if opened_on.name != "搜尋欄位選擇":
        fail("the lookup opens on an unnamed chooser: %r" % opened_on.name)
    chooser = need(dlg, "combo box", "搜尋欄位選擇")
    if labelled_by(chooser) != ["搜尋欄位選擇"]:
        fail("the chooser is labelled by %r" % labelled_by(chooser))
    need(dlg, "text", "搜尋文字")
    need(dlg, "table", "資料清單")
    buttons = sorted(a.name for a in walk(dlg) if a.getRoleName() == "push button")
    for b in ("確定", "取消", "開始尋找", "條件重設"):
        if b not in buttons:
            fail("no button %r in the lookup: %r" % (b, buttons))
    all_shown(dlg, skip=("combo box", "table"))
    english = [describe(a) + " " + repr(a.description) for a in walk(dlg)
               if a.getRoleName() not in ("table cell", "list item")
               and any(c.isascii() and c.isalpha() for c in a.name + a.description)]
    if english:
        fail("the lookup has English names or descriptions: %r" % english)
    say("lookup dialog: opens on combo box %r (labelled by %r); text %r, table %r; buttons %s; nothing hidden"
        % (chooser.name, labelled_by(chooser)[0], "搜尋文字", "資料清單", " ".join(buttons)))
    keys("Escape")
    wait_for(lambda: window("dialog", "資料查詢擷取") is None, "Esc in the chooser to close the lookup")
    focus_window(MAIN)


def leave(dlg):
    press(need(dlg, "push button", "離開"))
    wait_for(lambda: window("dialog", MAIN) is None, "離開 to close the dialog")


def run_dialog():
    wait_for(app, "the host on the accessibility bus")
    dlg = main_dialog()
    _, _, name_box, table, chart = names_roles_states(dlg)
    amounts = query(dlg, name_box, table)
    chart_keys(dlg, chart, amounts)
    save_dialog(dlg)
    warning(dlg)
    lookup()
    leave(dlg)


def run_error():
    wait_for(app, "the host on the accessibility bus")
    dlg = main_dialog()
    # Esc in the year box wraps to the grid; back from there: 離開, then 查詢.
    keys("Escape", "shift+Tab", "shift+Tab")
    wait_for(lambda: only_focus_is(dlg, "push button", "查詢"), "the focus on 查詢")
    mark = len(EVENTS)
    keys("space")
    alert = alert_says("alert", MAIN, "Driver/Connection Registry File '", "確定", starts=True)
    if not any(e.role == "alert" for e in since(mark, "window:activate")):
        fail("the error box came up without window:activate")
    say("error box: alert %r saying %r, one focused object (push button '確定')" % (alert.name, alert.description))
    keys("Return")
    wait_for(lambda: window("alert", MAIN) is None, "Return to close the error box")
    focus_window(MAIN)
    wait_for(lambda: only_focus_is(dlg, "push button", "查詢"), "the focus back on 查詢 after the error box")
    leave(dlg)


if __name__ == "__main__":
    if sys.argv[1:] == ["dialog"]:
        run_dialog()
    elif sys.argv[1:] == ["error"]:
        run_error()
    else:
        fail("usage: a11y_client.py dialog|error")
