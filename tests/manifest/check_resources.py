"""Reads the Windows resources back from a built program and checks each of them.

Usage: check_resources.py <program.exe> <icons dir>. Exits non-zero with a list of faults.
"""
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033
# (id, pixel size) of the icon group's images, in their order.
ICON_IMAGES = [(1, 32), (2, 16), (3, 24), (4, 48), (5, 64), (6, 256)]
VERSION_STRINGS = [
    ("CompanyName", "Sparvel"),
    ("FileDescription", "Sparvel"),
    ("FileVersion", "1.0.1"),
    ("ProductName", "Sparvel"),
    ("ProductVersion", "1.0.1"),
]
ASM = "{urn:schemas-microsoft-com:asm.v1}"

faults = []


def check(condition, message):
    if not condition:
        faults.append(message)
    return condition


def resources(pe):
    """{type id: {name or id: {language: bytes}}}"""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            key = name.id if name.id is not None else str(name.name)
            for lang in name.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                found.setdefault(kind.id, {}).setdefault(key, {})[lang.id] = pe.get_data(rva, size)
    return found


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour


def check_icons(found, icons_dir):
    groups = found.get(RT_GROUP_ICON, {})
    check(list(groups) == [32512], f"icon groups {list(groups)}, expected only 32512")
    group = groups.get(32512, {}).get(LANG_EN_US)
    if not check(group is not None, "icon group 32512 has no language 1033"):
        return
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check((reserved, kind, count) == (0, 1, 6), f"group header {(reserved, kind, count)}")
    icons = found.get(RT_ICON, {})
    check(sorted(icons) == [1, 2, 3, 4, 5, 6], f"icon resources {sorted(icons)}")
    for index, (want_id, size) in enumerate(ICON_IMAGES[:count]):
        w, h, colours, _, planes, bits, length, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * index)
        dim = 0 if size == 256 else size
        check((icon_id, w, h, colours, planes, bits) == (want_id, dim, dim, 0, 1, 32),
              f"group entry {index}: id {icon_id} {w}x{h} colours {colours} planes {planes} "
              f"bits {bits}")
        image = icons.get(icon_id, {}).get(LANG_EN_US)
        if not check(image is not None, f"icon {icon_id} has no language 1033"):
            continue
        check(length == len(image), f"icon {icon_id}: group says {length} bytes, has {len(image)}")
        check(png_size(image) == (size, size, 8, 6), f"icon {icon_id}: PNG {png_size(image)}")
    first = icons.get(1, {}).get(LANG_EN_US)
    largest = icons.get(6, {}).get(LANG_EN_US)
    check(first == (icons_dir / "32x32.png").read_bytes(), "icon 1 differs from 32x32.png")
    check(largest == (icons_dir / "128x128@2x.png").read_bytes(),
          "icon 6 differs from 128x128@2x.png")


def check_version(pe, found):
    check(list(found.get(RT_VERSION, {})) == [1], "version block is not resource 1")
    check(list(found.get(RT_VERSION, {}).get(1, {})) == [LANG_EN_US], "version language")
    fixed = pe.VS_FIXEDFILEINFO[0]
    got = (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
           fixed.ProductVersionLS, fixed.FileFlags, fixed.FileOS, fixed.FileType)
    check(got == (0x00010000, 0x00010000, 0x00010000, 0x00010000, 0, 0x40004, 1),
          f"fixed version info {[hex(v) for v in got]}")
    tables, translations = [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            tables = info.StringTable
        elif info.Key == b"VarFileInfo":
            translations = [var.entry for var in info.Var]
    check([t.LangID for t in tables] == [b"000004b0"], f"string tables {[t.LangID for t in tables]}")
    if tables:
        strings = [(k.decode(), v.decode()) for k, v in tables[0].entries.items()]
        check(strings == VERSION_STRINGS, f"version strings {strings}")
    check(translations == [{b"Translation": "0x0000 0x04b0"}], f"translation {translations}")


def check_manifest(found):
    manifests = found.get(RT_MANIFEST, {})
    check(list(manifests) == [1], f"manifest resources {list(manifests)}")
    text = manifests.get(1, {}).get(LANG_EN_US)
    if not check(text is not None, "manifest 1 has no language 1033"):
        return
    root = ET.fromstring(text)
    check(root.tag == ASM + "assembly" and root.get("manifestVersion") == "1.0", "assembly root")
    check([child.tag for child in root] == [ASM + "dependency"], "manifest holds only a dependency")
    identities = root.findall(f"{ASM}dependency/{ASM}dependentAssembly/{ASM}assemblyIdentity")
    want = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}
    check([dict(i.attrib) for i in identities] == [want], f"assembly identity {identities}")


def check_languages(found):
    for kind, names in found.items():
        for name, langs in names.items():
            check(list(langs) == [LANG_EN_US], f"resource {kind}/{name} languages {list(langs)}")


def main():
    pe = pefile.PE(sys.argv[1])
    found = resources(pe)
    check(sorted(found) == [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST],
          f"resource types {sorted(found)}")
    check_icons(found, Path(sys.argv[2]))
    check_version(pe, found)
    check_manifest(found)
    check_languages(found)
    for fault in faults:
        print("FAULT:", fault)
    print(f"{len(faults)} faults in the resources of {sys.argv[1]}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
