#!/usr/bin/env python3
"""Checks every #include of the modules against the module graph.

The graph is read from CONTRIBUTING.md, where it is stated once: the fenced
block marked `module-graph`. A header is named from the top of the tree,
"dbf/table.h", and is found in its module's include/ folder (what the other
modules may use: the engine's face is dbf/include/dbf/) or in the module's
own folder (its internals). A module may include its own headers, the
headers of the modules its line names, and the system's; `dbf` on a line
means the engine's face only, `dbf/*` any of its headers. The modules named
`qt-free` include no Qt header. The face holds what the other modules
include, no more. A header named without a folder must be a generated one
(`korvane_version.h`).

The build refuses most of this by itself (each module is given only the
include/ folders of what it links); this check also holds the lines of the
graph that linking does not (a module reaching a library it only gets
through another), and Qt out of the modules without it.

    tools/check_includes.py [ROOT]

Prints one line per forbidden include and exits 1 when there is one.
"""
import pathlib
import re
import sys

GENERATED = {"korvane_version.h"}
SOURCE_SUFFIXES = {".h", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def fenced_block(text, tag):
    match = re.search(r"^```" + re.escape(tag) + r"\n(.*?)^```", text, re.S | re.M)
    if match is None:
        sys.exit(f"CONTRIBUTING.md : pas de bloc « {tag} »")
    return [line.strip() for line in match.group(1).splitlines() if line.strip()]


def read_rules(root):
    text = (root / "CONTRIBUTING.md").read_text(encoding="utf-8")
    graph = {}
    qt_free = set()
    for line in fenced_block(text, "module-graph"):
        if line.startswith("qt-free:"):
            qt_free.update(line.split(":", 1)[1].split())
            continue
        module, _, uses = line.partition("→")
        graph[module.strip()] = uses.split()
    face = {f"dbf/{path.name}" for path in (root / "dbf" / "include" / "dbf").glob("*.h")}
    return graph, face, qt_free


def header_file(root, header):
    """The file that an include names, public or internal; None if none."""
    folder = header.split("/", 1)[0]
    for candidate in (root / folder / "include" / header, root / header):
        if candidate.is_file():
            return candidate
    return None


def allowed(module, header, graph, face):
    folder = header.split("/", 1)[0]
    if folder == module:
        return True
    for use in graph[module]:
        if use == folder + "/*":
            return True
        if use == folder:
            return folder != "dbf" or header in face
    return False


def check(root):
    graph, face, qt_free = read_rules(root)
    used_face = set()
    for module in graph:
        for path in sorted((root / module).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            where = path.relative_to(root)
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                quote, header = match.groups()
                if quote == "<":
                    if module in qt_free and re.match(r"Q[A-Za-z]", header):
                        yield f"{where}:{number}: {module} n'utilise pas Qt, mais inclut <{header}>"
                    continue
                if "/" not in header:
                    if header not in GENERATED:
                        yield f"{where}:{number}: « {header} » doit être nommé depuis le haut de l'arbre"
                    continue
                if header_file(root, header) is None:
                    yield f"{where}:{number}: « {header} » n'existe pas dans l'arbre"
                    continue
                if module != "dbf" and header in face:
                    used_face.add(header)
                if allowed(module, header, graph, face):
                    continue
                folder = header.split("/", 1)[0]
                if folder == "dbf" and "dbf" in graph[module]:
                    why = "un en-tête interne du moteur"
                elif not graph[module]:
                    why = f"{module} n'utilise aucun autre module"
                else:
                    why = f"{module} n'utilise pas {folder}"
                yield f"{where}:{number}: inclut « {header} » : {why}"
    # The face is what the other modules really include, directly or through
    # another header of the face, no more.
    pending = sorted(used_face)
    while pending:
        text = header_file(root, pending.pop()).read_text(encoding="utf-8", errors="replace")
        for line in text.splitlines():
            match = INCLUDE.match(line)
            if match and match.group(2) in face and match.group(2) not in used_face:
                used_face.add(match.group(2))
                pending.append(match.group(2))
    for header in sorted(face - used_face):
        yield f"dbf/include/{header} : dans la face du moteur, mais aucun autre module ne l'inclut"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    faults = list(check(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} écart(s) au graphe des modules (CONTRIBUTING.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
