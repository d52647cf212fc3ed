"""Lists the sources that tools/tidy checks in each build.

    tidy_sources.py ROOT NATIVE_BUILD WINDOWS_BUILD PATTERN

Prints "native PATH" for each source of the native build and "windows PATH"
for each that the win32 build must check: those only it compiles, and
those whose own text, or a header of ours that they include, holds code for
Windows alone (an #if on _WIN32). PATTERN selects paths relative to ROOT.
"""

import json
import os
import re
import sys

WINDOWS_ONLY = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b_WIN32\b", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def sources(root, build, pattern):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        entries = json.load(file)
    paths = set()
    for entry in entries:
        path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
        if not path.startswith(("build", "..")) and path.endswith(".cpp") and re.search(pattern, path):
            paths.add(path)
    return paths


def text(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            return file.read()
    except OSError:
        return ""


def has_windows_code(root, path):
    body = text(root, path)
    return bool(WINDOWS_ONLY.search(body)) or any(
        WINDOWS_ONLY.search(text(root, header)) for header in INCLUDE.findall(body)
    )


def main():
    root, native, windows, pattern = sys.argv[1:]
    native_paths = sources(root, native, pattern)
    windows_built = sources(root, windows, pattern)
    windows_paths = windows_built - native_paths
    windows_paths |= {path for path in windows_built & native_paths if has_windows_code(root, path)}
    for path in sorted(native_paths):
        print("native", path)
    for path in sorted(windows_paths):
        print("windows", path)


if __name__ == "__main__":
    main()
