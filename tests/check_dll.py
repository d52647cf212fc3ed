#!/usr/bin/env python3
"""Reads a built DLL with objdump and checks its format, its exports against
its .def file (exactly those names, undecorated, at their ordinals) and that it
imports only from the DLLs it is allowed to."""
import argparse
import re
import subprocess
import sys


def def_exports(path):
    exports = {}
    in_exports = False
    for line in open(path, encoding="utf-8"):
        line = line.split(";", 1)[0].strip()
        if not line:
            continue
        if re.match(r"^(LIBRARY|EXPORTS)\b", line, re.I):
            in_exports = line.upper().startswith("EXPORTS")
            continue
        if in_exports:
            m = re.match(r"^([A-Za-z_][\w@]*)(?:\s*=\s*\S+)?\s*(?:@(\d+))?", line)
            if m:
                exports[m.group(1).split("@")[0]] = int(m.group(2)) if m.group(2) else None
    return exports


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--format", required=True)
    ap.add_argument("--def", dest="deffile", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--allow", nargs="*", default=[])
    args = ap.parse_args()

    out = subprocess.run([args.objdump, "-p", args.dll], capture_output=True, text=True, check=True).stdout
    errors = []
    if f"file format {args.format}" not in out:
        errors.append(f"not a {args.format} file")

    table = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\n|\Z)", out, re.S)
    found = {}
    if table:
        for m in re.finditer(r"\[\s*(\d+)\]\s+(\S+)", table.group(1)):
            found[m.group(2)] = int(m.group(1))
    base = re.search(r"Ordinal Base\s+(\d+)", out)
    base = int(base.group(1)) if base else 1
    wanted = def_exports(args.deffile)
    if set(found) != set(wanted):
        errors.append(f"exports {sorted(found)} instead of {sorted(wanted)}")
    for name, ordinal in wanted.items():
        if ordinal is not None and name in found and found[name] + base != ordinal and found[name] != ordinal:
            errors.append(f"{name} at ordinal {found[name] + base}, not {ordinal}")
    decorated = [n for n in found if "@" in n or n.startswith("_")]
    if decorated:
        errors.append(f"decorated names {decorated}")

    allowed = {a.lower() for a in args.allow}
    imported = {m.group(1).lower() for m in re.finditer(r"DLL Name: (\S+)", out)}
    foreign = sorted(imported - allowed)
    if foreign:
        errors.append(f"imports from {foreign}")

    for e in errors:
        print(f"{args.dll}: {e}")
    if not errors:
        print(f"{args.dll}: {len(found)} exports, imports {sorted(imported)}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
