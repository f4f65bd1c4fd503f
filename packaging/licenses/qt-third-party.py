#!/usr/bin/env python3
"""Writes the notices of the third-party code inside the Qt DLLs the Windows folder carries.

    qt-third-party.py QTBASE_SOURCE > Qt-third-party.txt

QTBASE_SOURCE is the qtbase source the cross Qt was built from (windows/build-qt.sh keeps it in
its cache). The list of parts follows that build's configuration: Qt Core, Gui, Widgets, Sql and
PrintSupport, the Windows platform and style plugins, bundled zlib, libpng, FreeType, HarfBuzz,
PCRE2 and double-conversion; no image format plugins, OpenGL, Vulkan, network or D-Bus.
"""
import json
import pathlib
import sys

PARTS = [
    "blake2", "doubleconversion", "easing", "freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf",
    "harfbuzz-ng", "icc-sRGB-color-profile", "libpng", "md4", "md4c", "md5", "pcre2", "pcre2-sljit",
    "rfc6234", "sha1", "sha3_endian", "sha3_keccak", "siphash", "tinycbor", "unicode-character-database",
    "unicode-cldr", "zlib", "grayraster", "smooth-scaling-algorithm", "xserverhelper", "aglfn", "webgradients",
]


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    found = {}
    for f in sorted(src.rglob("qt_attribution.json")):
        data = json.loads(f.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            found[entry.get("Id")] = (f.parent, entry)
    missing = [p for p in PARTS if p not in found]
    if missing:
        print("qt-third-party: not in this source: " + ", ".join(missing), file=sys.stderr)
        return 1
    out = sys.stdout
    out.write("Third-party code inside the Qt DLLs of this folder\n")
    out.write("==================================================\n\n")
    out.write("Qt itself is under the GNU Lesser General Public License version 3 (LGPL-3.0.txt, which\n")
    out.write("builds on GPL-3.0.txt). These parts of it come from others, under their own licences:\n\n")
    for part in PARTS:
        folder, e = found[part]
        out.write("-" * 78 + "\n")
        out.write(f"{e.get('Name')}{' ' + e['Version'] if e.get('Version') else ''}\n")
        if e.get("QtUsage"):
            out.write(" ".join(e["QtUsage"].split()) + "\n")
        out.write(f"License: {e.get('License', e.get('LicenseId'))}\n")
        if e.get("Copyright"):
            out.write("\n" + e["Copyright"].strip() + "\n")
        licence = e.get("LicenseFile")
        if licence:
            text = (folder / licence).read_text(encoding="utf-8", errors="replace").strip()
            out.write("\n" + text + "\n")
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
