#!/usr/bin/python3
"""The window as a screen reader reads it over AT-SPI.

atspi_window_check.py TABLE-FOLDER

Run on the private session bus and X display that atspi_window.sh sets up,
with korvane started on TABLE-FOLDER/ANNUAIRE.DBF beside a damaged
ABIME.DBF. Reads the tree (names, descriptions, the meter), reaches the
drop-down lists by their Alt letters, rests the mouse on the file list for its
balloon, runs the transformation with Alt+T and follows the meter and the run
line, then moves to the damaged table for its message box. Prints the tree it
read and one line per failed check; exits 1 on any failure.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Korvane"
WINDOW_TITLE = "Transformation des Korvane"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, flush=True)
    return condition


def pump(seconds):
    """Lets the bus deliver its events for `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if predicate():
                return True
        except Exception:  # the tree may change under a look-up
            pass
        pump(0.1)
    return False


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None):
    for accessible in descendants(root):
        if accessible.getRole() == role and (name is None or accessible.name == name):
            return accessible
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP_NAME:
            return app
    return None


def has_state(accessible, state):
    return accessible.getState().contains(state)


def dump(accessible, depth=0):
    """One line per object, as the note shows the tree: role, name, description."""
    line = f"{'  ' * depth}{accessible.getRoleName()} «{accessible.name}»"
    if accessible.description:
        line += f" — {accessible.description}"
    print(line)
    # The lists' items say nothing of the window's controls.
    if accessible.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE):
        return
    for child in accessible:
        if child is not None:
            dump(child, depth + 1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.strip()


# What every control that takes the focus, and the meter, must say.
EXPECTED = [
    (pyatspi.ROLE_PUSH_BUTTON, "Transformer...", "Lance la transformation des préfixes"),
    (pyatspi.ROLE_PUSH_BUTTON, "Quitter", "Sortie du programme"),
    (pyatspi.ROLE_LIST, "Répertoire", "Répertoire qui contient les annuaires"),
    (pyatspi.ROLE_COMBO_BOX, "Disque", "Disque où se trouvent les annuaires"),
    (pyatspi.ROLE_LIST, "Annuaire", "Nom de l'annuaire à transformer"),
    (pyatspi.ROLE_COMBO_BOX, "Numéro :", "Nom du champ sur lequel va porter la transformation du préfixe"),
    (pyatspi.ROLE_COMBO_BOX, "Avant :",
     "Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre"),
    (pyatspi.ROLE_COMBO_BOX, "Après :", "Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro"),
    (pyatspi.ROLE_PROGRESS_BAR, "Progression", ""),
]


def main():
    events = []

    def record(event):
        events.append(event)

    pyatspi.Registry.registerEventListener(
        record,
        "object:property-change:accessible-value",
        "object:property-change:accessible-name",
        "object:state-changed:showing",
        "object:state-changed:focused",
        "object:state-changed:sensitive",
    )

    if not check(wait_for(lambda: application() is not None, 30), f"no application «{APP_NAME}» on the bus"):
        return
    app = application()
    if not check(wait_for(lambda: find(app, pyatspi.ROLE_FRAME, WINDOW_TITLE) is not None, 20),
                 f"no frame «{WINDOW_TITLE}»"):
        dump(app)
        return
    window = find(app, pyatspi.ROLE_FRAME, WINDOW_TITLE)
    # The start-up listing has enabled the Transformer button.
    check(wait_for(lambda: has_state(find(window, pyatspi.ROLE_PUSH_BUTTON, "Transformer..."),
                                     pyatspi.STATE_SENSITIVE), 10), "the table given at start was not listed")
    print("--- the tree at start")
    dump(window)
    print("---")

    controls = {}
    for role, name, description in EXPECTED:
        found = find(window, role, name)
        if check(found is not None, f"no {role.value_nick if hasattr(role, 'value_nick') else role} named «{name}»"):
            controls[name] = found
            check(found.description == description,
                  f"«{name}» is described as «{found.description}», not «{description}»")
    # Nothing that takes the focus is left without a name.
    for accessible in descendants(window):
        if accessible.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_COMBO_BOX):
            check(accessible.name != "", f"a {accessible.getRoleName()} without a name")
    for name in ("Numéro :", "Avant :", "Après :"):
        if name in controls:
            labels = [target for relation in controls[name].getRelationSet()
                      if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                      for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
            check([label.name for label in labels] == [name], f"«{name}» is not labelled by its caption")

    meter = controls.get("Progression")
    if meter is not None:
        value = meter.queryValue()
        check((value.minimumValue, value.maximumValue) == (0, 100),
              f"the meter runs from {value.minimumValue} to {value.maximumValue}, not 0 to 100")
        check(not has_state(meter, pyatspi.STATE_SHOWING), "the meter shows before a run")

    # The keyboard: the window takes the focus as a window manager would give
    # it, then each Alt letter reaches its list.
    xid = xdotool("search", "--sync", "--onlyvisible", "--name", WINDOW_TITLE).splitlines()[0]
    xdotool("windowfocus", "--sync", xid)
    for key, name in (("alt+v", "Avant :"), ("alt+p", "Après :"), ("alt+n", "Numéro :")):
        if name in controls:
            xdotool("key", key)
            check(wait_for(lambda: has_state(controls[name], pyatspi.STATE_FOCUSED), 5),
                  f"{key} does not give the focus to «{name}»")
    # The field that holds the numbers, chosen by its first letter: the list
    # says which by the item selected in its pop-up list.
    fields = controls.get("Numéro :")
    if fields is not None:
        xdotool("key", "t")
        check(wait_for(lambda: [item.name for item in descendants(fields)
                                if has_state(item, pyatspi.STATE_SELECTED)] == ["TEL"], 5),
              "typing T in the field list does not choose TEL")

    # The balloon: the mouse rests on the file list.
    files = controls.get("Annuaire")
    if files is not None:
        extents = files.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        xdotool("mousemove", str(x - 5), str(y - 5))
        pump(0.2)
        xdotool("mousemove", str(x), str(y))

        def balloon():
            tip = find(app, pyatspi.ROLE_TOOL_TIP, "Nom de l'annuaire à transformer")
            return tip is not None and has_state(tip, pyatspi.STATE_SHOWING)

        check(wait_for(balloon, 10),
              "no tooltip «Nom de l'annuaire à transformer» after the mouse rested on the file list")
        # Two moves take the balloon down; the mouse then leaves the window.
        xdotool("mousemove", str(x + 2), str(y + 2))
        pump(0.2)
        xdotool("mousemove", "0", "0")
        pump(0.3)

    # The run, with Alt+T as a user of the keyboard starts it.
    events.clear()
    xdotool("windowfocus", "--sync", xid)
    xdotool("key", "alt+t")

    def status_line():
        return find(window, pyatspi.ROLE_NOTIFICATION)

    check(wait_for(lambda: status_line() is not None and status_line().name != "", 30),
          "no notification with the run's line after the run")
    pump(0.5)
    line = status_line()
    if line is not None:
        print("run line:", line.name)
        check(line.name.startswith("ANNUAIRE.DBF : ") and "numéros changés" in line.name,
              f"the run line reads «{line.name}»")
        # A screen reader speaks a notification as it is shown.
        announced = [e for e in events if e.type == "object:state-changed:showing" and e.detail1 == 1
                     and e.source.getRole() == pyatspi.ROLE_NOTIFICATION]
        check(len(announced) >= 1, "the run line was not announced (the notification was never shown)")
    # Frozen for the run, then given back: each control tells its own state
    # twice, and the widgets inside them (viewports, scroll bars, pop-ups)
    # nothing. Orca drops notifications while over a hundred events wait, as
    # a run's freezing of every inner widget used to make them.
    sensitive = [e for e in events if e.type == "object:state-changed:sensitive"]
    named = {(role, name) for role, name, _ in EXPECTED}
    inner = [f"{e.source.getRoleName()} «{e.source.name}»" for e in sensitive
             if (e.source.getRole(), e.source.name) not in named]
    check(not inner, f"the run told the state of widgets inside the controls: {inner[:5]}")
    print(f"run: {len(events)} events told, {len(sensitive)} of them sensitivity changes")
    check(len(events) < 60, f"the run told {len(events)} events, a flood for a screen reader")
    if meter is not None:
        values = [e for e in events if e.type == "object:property-change:accessible-value"
                  and e.source.getRole() == pyatspi.ROLE_PROGRESS_BAR]
        shown = [e for e in events if e.type == "object:state-changed:showing"
                 and e.source.getRole() == pyatspi.ROLE_PROGRESS_BAR]
        print(f"meter: {len(values)} value changes, {len(shown)} showing changes")
        # One change per tenth the percentage enters, and no more: a screen
        # reader queues each, and reads the value when it wants.
        check(10 <= len(values) <= 11, f"the meter told {len(values)} value changes during the run, not one a tenth")
        check([e.detail1 for e in shown] == [1, 0],
              f"the meter was not shown then hidden ({[e.detail1 for e in shown]})")
        check(meter.queryValue().currentValue == 100,
              f"the meter ends the run at {meter.queryValue().currentValue}, not 100")

    # A damaged table: the listing's message box is an alert.
    if files is not None:
        # From the field list, the file list is the previous control.
        xdotool("windowfocus", "--sync", xid)
        xdotool("key", "alt+n")
        xdotool("key", "shift+Tab")
        check(wait_for(lambda: has_state(files, pyatspi.STATE_FOCUSED), 5), "the file list does not take the focus")
        xdotool("key", "Home")

        def alert():
            return find(app, pyatspi.ROLE_ALERT)

        if not check(wait_for(lambda: alert() is not None and has_state(alert(), pyatspi.STATE_SHOWING), 10),
                     "no alert after the damaged table was chosen"):
            for top in app:
                print("top-level:", top.getRoleName(), f"«{top.name}»", has_state(top, pyatspi.STATE_SHOWING))
        else:
            box = alert()
            print("--- the message box")
            dump(box)
            print("---")
            texts = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL]
            check(any("ABIME.DBF" in text for text in texts), f"the alert does not name the table: {texts}")
            xdotool("key", "Return")
            check(wait_for(lambda: alert() is None or not has_state(alert(), pyatspi.STATE_SHOWING), 5),
                  "the alert stays up after Return")

    print("--- the tree at the end")
    dump(window)
    print("---")


if __name__ == "__main__":
    main()
    print(f"{len(failures)} failure(s)")
    sys.exit(1 if failures else 0)
