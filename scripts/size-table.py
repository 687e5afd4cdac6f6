#!/usr/bin/env python3
"""Where the bytes of a DLL come from, read from the GNU linker's map file.

Usage: size-table.py MAP [STRIPPED_DLL]

Every input section that the linker kept in a loaded output section is charged to the library its
object came from. Code, read-only data and unwind tables are shown apart. With the stripped DLL,
the last line gives the file's size and what the map cannot charge (headers, relocations, padding).
"""
import os
import re
import sys

# Output sections that take no bytes in the file, or none at all after stripping.
UNCOUNTED = re.compile(r"^(\.debug|\.bss|\.stab|/\d+|\.comment|\.gnu|\.drectve)")
KINDS = {".text": "code", ".rdata": "data", ".data": "data", ".eh_frame": "unwind",
         ".pdata": "unwind", ".xdata": "unwind"}
COLUMNS = ("code", "data", "unwind", "other")
INPUT = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")

LIBRARIES = (
    ("plug-in", re.compile(r"(^|/)(plugin/|libcorvane_plugin_[a-z]+\.a)")),
    ("AOTL", re.compile(r"(^|/)libaotl\.a\(")),
    ("hftp", re.compile(r"(^|/)libhftp\.a\(")),
    ("Tools", re.compile(r"(^|/)libtools\.a\(")),
    ("libcurl", re.compile(r"(^|/)libcurl\.a\(")),
    ("zlib", re.compile(r"(^|/)libz\.a\(")),
    ("Boost.Thread", re.compile(r"(^|/)libboost_thread\.a\(")),
    ("C/C++ runtime", re.compile(r"(^|/)(libstdc\+\+|libsupc\+\+|libgcc|libgcc_eh|libmingw\w*|libmoldname"
                                 r"|libmsvcrt\w*|libwinpthread|libpthread)\.a\(|(^|/)(dllcrt2|crt\w*)\.o$")),
    ("resources", re.compile(r"\.res$")),
    ("imports", re.compile(r"(^|/)lib\w+\.a\(")),
)


def library_of(source):
    for name, pattern in LIBRARIES:
        if pattern.search(source):
            return name
    return "linker"


def charge(table, output, source, size):
    if size == 0 or not output or UNCOUNTED.match(output):
        return
    kind = KINDS.get(output, "other")
    row = table.setdefault(library_of(source), dict.fromkeys(COLUMNS, 0))
    row[kind] += size


def read_map(path):
    table = {}
    output = None
    pending = None  # an input section whose name filled its own line
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("Linker script and memory map"):
                break
        for line in lines:
            line = line.rstrip("\n")
            if line and not line[0].isspace():
                output = line.split()[0]
                pending = None
                continue
            fields = line.split()
            if len(fields) == 1 and line.startswith(" ") and not line.startswith("  "):
                pending = fields[0]
                continue
            match = INPUT.match(line)
            if match and pending is not None:
                charge(table, output, match.group(2), int(match.group(1), 16))
            elif len(fields) >= 4 and line.startswith(" ") and not line.startswith("  ") \
                    and fields[1].startswith("0x") and fields[2].startswith("0x"):
                charge(table, output, " ".join(fields[3:]), int(fields[2], 16))
            pending = None
    return table


def print_table(table, dll):
    order = [name for name, _ in LIBRARIES] + ["linker"]
    print("%-14s %9s %9s %9s %9s %9s" % ("from", "code", "data", "unwind", "other", "total"))
    charged = 0
    for name in order:
        row = table.get(name)
        if not row:
            continue
        total = sum(row.values())
        charged += total
        print("%-14s %9d %9d %9d %9d %9d" % ((name,) + tuple(row[c] for c in COLUMNS) + (total,)))
    if dll:
        size = os.path.getsize(dll)
        print("%-14s %49d" % ("uncharged", size - charged))
        print("%-14s %49d" % (os.path.basename(os.path.dirname(dll)) or dll, size))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2])
    print_table(read_map(sys.argv[1]), sys.argv[2] if len(sys.argv) == 3 else None)


if __name__ == "__main__":
    main()
