#!/usr/bin/env python3
"""Gives the compiler's runtime DLLs of a Windows site folder names of their own.

    private-runtime.py FOLDER OLD=NEW...

Windows hands a DLL that imports libstdc++-6.dll whatever module of that name the process has
already loaded, from any folder: a host built with the same compiler would lend the dialog its own
copy. So every DLL and program of FOLDER (its subfolders too, and whatever else the folder carries,
such as Firebird's client) has each OLD name replaced by NEW, which has the same length, wherever it
appears: the import tables, and the name libgcc's start-up code looks for to register its unwind
tables. The runtime DLLs themselves are renamed. Fails when any file still names an OLD one.
"""
import pathlib
import sys


def main() -> int:
    folder = pathlib.Path(sys.argv[1])
    pairs = []
    for arg in sys.argv[2:]:
        old, new = arg.split("=", 1)
        if len(old) != len(new) or old.lower() == new.lower():
            print(f"private-runtime: {old} and {new} must differ and be of the same length", file=sys.stderr)
            return 2
        pairs.append((old.encode("ascii"), new.encode("ascii")))
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() in (".dll", ".exe"))
    for path in files:
        data = path.read_bytes()
        changed = data
        for old, new in pairs:
            changed = changed.replace(old, new)
        if changed != data:
            path.write_bytes(changed)
    for old, new in pairs:
        for path in list(folder.rglob("*")):
            if path.is_file() and path.name.lower() == old.decode().lower():
                path.rename(path.with_name(new.decode()))
    left = []
    for path in sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() in (".dll", ".exe")):
        lowered = path.read_bytes().lower()
        for old, _ in pairs:
            if old.lower() in lowered:
                left.append(f"{path.relative_to(folder)} still names {old.decode()}")
    for line in left:
        print(f"private-runtime: {line}", file=sys.stderr)
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
