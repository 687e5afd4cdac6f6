#!/usr/bin/env python3
"""Checks that every include between the plug-in's rooms points down: a room may include its
own files and those of the rooms below it, never a room above or beside it. Prints each arrow
that breaks the rule, and with --arrows the number of include arrows between rooms."""
import pathlib
import re
import sys
from collections import Counter

# Bottom to top; rooms on one line stand beside each other and may not include each other.
LAYERS = [
    ["text", "ui/window"],
    ["files", "proxy"],
    ["transfer"],
    ["session"],
    ["ui"],
    ["nsis"],
]
RANK = {room: rank for rank, rooms in enumerate(LAYERS) for room in rooms}
INCLUDE = re.compile(r'^\s*#\s*include\s+"plugin/([^"]+)/[^/"]+"', re.M)


def room_of(path):
    parts = path.split("/")
    return "ui/window" if parts[:2] == ["ui", "window"] else parts[0]


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "plugin"
    bad, arrows = [], Counter()
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        rel = source.relative_to(root).as_posix()
        if "/" not in rel:
            bad.append(f"{rel}: outside every room")
            continue
        room = room_of(rel)
        if room not in RANK:
            bad.append(f"{rel}: room {room} is not in the layer list")
            continue
        for match in INCLUDE.finditer(source.read_text(encoding="utf-8")):
            target = room_of(match.group(1) + "/x")
            if target == room:
                continue
            arrows[(room, target)] += 1
            if target not in RANK or RANK[target] >= RANK[room]:
                bad.append(f"plugin/{rel} includes plugin/{match.group(1)}/...: {room} -> {target} does not point down")
    if "--arrows" in sys.argv:
        for (src, dst), n in sorted(arrows.items()):
            print(f"{src} -> {dst}: {n}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
