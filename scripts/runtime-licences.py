#!/usr/bin/env python3
"""The licence texts of the cross tool chain's runtime, from the tool chain's own copyright files.

Usage: runtime-licences.py MINGW_COPYRIGHT GCC_COPYRIGHT GPL3 DIR

Writes DIR/mingw-w64-runtime.txt: the stanzas of mingw-w64's machine-readable copyright file that
cover the runtime library linked into programs (the whole project's licence and the crt's own
files), with the licence paragraphs they name; and DIR/gcc-runtime.txt: the GCC Runtime Library
Exception followed by the GPL it amends.
"""
import os
import sys


def stanzas(text):
    return [block.strip("\n") for block in text.split("\n\n") if block.strip()]


def field(stanza, name):
    for line in stanza.splitlines():
        if line.startswith(name + ":"):
            return line[len(name) + 1:].strip()
    return None


# The patterns of a stanza's Files field, which may go on over indented lines.
def files_of(stanza):
    lines = stanza.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("Files:"):
            patterns = [line[6:].strip()]
            for more in lines[i + 1:]:
                if not more.startswith(" "):
                    break
                patterns.append(more.strip())
            return patterns
    return []


def runtime_stanza(stanza):
    patterns = files_of(stanza)
    return any(p == "*" or p.startswith("mingw-w64-crt/") for p in patterns)


def mingw(text):
    blocks = stanzas(text)
    kept = [b for b in blocks if runtime_stanza(b)]
    named = {field(b, "License") for b in kept}
    texts = [b for b in blocks if b.startswith("License:") and field(b, "License") in named]
    return "\n\n".join(kept + texts) + "\n"


def gcc_exception(text):
    start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
    end = text.index("requirements of the license of GCC.", start) + len("requirements of the license of GCC.")
    return text[start:end] + "\n"


def main():
    mingw_file, gcc_file, gpl_file, out = sys.argv[1:5]
    read = lambda path: open(path, encoding="utf-8").read()
    with open(os.path.join(out, "mingw-w64-runtime.txt"), "w", encoding="utf-8") as f:
        f.write(mingw(read(mingw_file)))
    with open(os.path.join(out, "gcc-runtime.txt"), "w", encoding="utf-8") as f:
        f.write(gcc_exception(read(gcc_file)) + "\n\n" + read(gpl_file))


if __name__ == "__main__":
    main()
