#!/usr/bin/env python3
"""Checks a 32-bit Windows binary against its contract table.

    pecheck.py TABLE.json BINARY

The table gives the exact export names with the bytes each export pops on return, the import
DLLs allowed, the subsystem, the version resource strings, manifest texts and whether an icon
is embedded. Every mismatch is printed as one line naming what is wrong; the exit code is 1
when there is any."""
import json
import re
import struct
import subprocess
import sys

SUBSYSTEMS = {2: "gui", 3: "console"}
RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 14, 16, 24


class Pe:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, opt_size, self.characteristics = struct.unpack_from("<HHIIIHH", d, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", d, opt)[0]
        if self.magic == 0x10B:
            self.image_base = struct.unpack_from("<I", d, opt + 28)[0]
            self.subsystem = struct.unpack_from("<H", d, opt + 68)[0]
            dirs = opt + 96
        else:
            self.image_base = struct.unpack_from("<Q", d, opt + 24)[0]
            self.subsystem = struct.unpack_from("<H", d, opt + 68)[0]
            dirs = opt + 112
        self.dirs = [struct.unpack_from("<II", d, dirs + 8 * i) for i in range(16)]
        self.sections = []
        at = opt + opt_size
        for i in range(sections):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, at + 40 * i)
            self.sections.append((va, max(vsize, rawsize), rawptr, rawsize))

    def off(self, rva):
        for va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    raise ValueError("rva %#x is not in the file" % rva)
                return rawptr + rva - va
        raise ValueError("rva %#x is in no section" % rva)

    def cstr(self, rva):
        o = self.off(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("latin-1")

    def exports(self):
        rva, size = self.dirs[0]
        if not rva:
            return {}
        o = self.off(rva)
        _, _, _, _, _, base, nfuncs, nnames, funcs, names, ordinals = struct.unpack_from("<IIHHIIIIIII", self.data, o)
        result = {}
        for i in range(nnames):
            name = self.cstr(struct.unpack_from("<I", self.data, self.off(names) + 4 * i)[0])
            ordinal = struct.unpack_from("<H", self.data, self.off(ordinals) + 2 * i)[0]
            result[name] = struct.unpack_from("<I", self.data, self.off(funcs) + 4 * ordinal)[0]
        return result

    def imports(self):
        rva, _ = self.dirs[1]
        result = []
        if not rva:
            return result
        o = self.off(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, o)
            if not any(entry):
                return result
            result.append(self.cstr(entry[3]))
            o += 20

    def resources(self, type_id):
        """The data of every resource of one type, as bytes."""
        rva, _ = self.dirs[2]
        if not rva:
            return []
        root = self.off(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, directory + 16 + 8 * i)

        found = []
        for name, target in entries(root):
            if name & 0x80000000 or name != type_id:
                continue
            stack = [root + (target & 0x7FFFFFFF)] if target & 0x80000000 else []
            while stack:
                directory = stack.pop()
                for _, child in entries(directory):
                    if child & 0x80000000:
                        stack.append(root + (child & 0x7FFFFFFF))
                    else:
                        data_rva, size = struct.unpack_from("<II", self.data, root + child)
                        o = self.off(data_rva)
                        found.append(self.data[o:o + size])
        return found


def version_strings(block):
    """The strings of a VS_VERSIONINFO block, plus its fixed file version as "_fixed"."""
    strings = {}

    def walk(at, end, depth):
        while at + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if depth == 0 and value_length >= 52:
                ms, ls = struct.unpack_from("<II", block, value_at + 8)
                strings["_fixed"] = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if depth == 3:
                raw = block[value_at:value_at + 2 * value_length]
                strings[key] = raw.decode("utf-16-le").rstrip("\0")
            else:
                children = value_at + (value_length * (2 if kind == 1 else 1))
                children = (children + 3) & ~3
                walk(children, at + length, depth + 1)
            at = (at + length + 3) & ~3

    walk(0, len(block), 0)
    return strings


def objdump(*args):
    return subprocess.run(["i686-w64-mingw32-objdump", *args], check=True, capture_output=True, text=True).stdout


def function_blocks(path):
    """Disassembly split at symbol labels: start address -> instruction lines."""
    blocks, current = {}, None
    for line in objdump("-d", "--no-show-raw-insn", path).splitlines():
        label = re.match(r"^([0-9a-f]+) <[^>]*>:$", line)
        if label:
            current = blocks.setdefault(int(label.group(1), 16), [])
        elif current is not None and re.match(r"^\s*[0-9a-f]+:\s", line):
            current.append(line.split(":", 1)[1].strip())
    return blocks


def callee_pops(blocks, address, depth=0):
    """The set of byte counts that the function at address pops on return."""
    pops = set()
    for insn in blocks.get(address, []):
        ret = re.match(r"^(?:repz? )?ret[lq]?\s*(?:\$0x([0-9a-f]+))?", insn)
        if ret:
            pops.add(int(ret.group(1) or "0", 16))
    if not pops and depth < 3:
        for insn in blocks.get(address, []):
            jump = re.match(r"^jmp\s+([0-9a-f]+)\s", insn)
            if jump:
                pops |= callee_pops(blocks, int(jump.group(1), 16), depth + 1)
    return pops


def check(table, path):
    problems = []
    pe = Pe(path)
    if pe.machine != 0x14C or pe.magic != 0x10B:
        problems.append("machine: expected i386 PE32, found machine %#x magic %#x" % (pe.machine, pe.magic))
    subsystem = SUBSYSTEMS.get(pe.subsystem, str(pe.subsystem))
    if "subsystem" in table and subsystem != table["subsystem"]:
        problems.append("subsystem: expected %s, found %s" % (table["subsystem"], subsystem))
    is_dll = bool(pe.characteristics & 0x2000)
    if "dll" in table and is_dll != table["dll"]:
        problems.append("kind: expected %s, found %s" % ("a DLL" if table["dll"] else "a program",
                                                        "a DLL" if is_dll else "a program"))

    exports = pe.exports()
    expected = table.get("exports", {})
    for name in sorted(set(expected) - set(exports)):
        decorated = [e for e in exports if re.fullmatch(r"_?%s(@\d+)?" % re.escape(name), e)]
        hint = " (decorated as %s)" % ", ".join(decorated) if decorated else ""
        problems.append("export %s: missing%s" % (name, hint))
    for name in sorted(set(exports) - set(expected)):
        problems.append("export %s: not in the table" % name)
    blocks = function_blocks(path) if expected else {}
    for name in sorted(set(expected) & set(exports)):
        pops = callee_pops(blocks, pe.image_base + exports[name])
        if not pops:
            problems.append("export %s: no return instruction found" % name)
        elif pops != {expected[name]}:
            problems.append("export %s: pops %s bytes on return, expected %d"
                            % (name, "/".join(str(p) for p in sorted(pops)), expected[name]))

    allowed = {d.lower() for d in table.get("imports", [])}
    for dll in pe.imports():
        if dll.lower() not in allowed:
            problems.append("import %s: not an allowed system DLL" % dll)

    if "version" in table:
        blocks_v = pe.resources(RT_VERSION)
        if table["version"] is False:
            if blocks_v:
                problems.append("version: expected no version resource, found one")
        elif not blocks_v:
            problems.append("version: no version resource")
        else:
            strings = version_strings(blocks_v[0])
            for key, value in table["version"].items():
                if strings.get(key) != value:
                    problems.append("version %s: expected %r, found %r" % (key, value, strings.get(key)))

    if table.get("icon") and not pe.resources(RT_GROUP_ICON):
        problems.append("icon: none embedded")

    if "manifest" in table:
        manifests = pe.resources(RT_MANIFEST)
        if table["manifest"] is False:
            if manifests:
                problems.append("manifest: expected none, found one")
        elif not manifests:
            problems.append("manifest: none embedded")
        else:
            text = manifests[0].decode("utf-8", "replace")
            for needle in table["manifest"]:
                if needle not in text:
                    problems.append("manifest: %r not found" % needle)
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    table = json.load(open(sys.argv[1]))
    try:
        problems = check(table, sys.argv[2])
    except (OSError, ValueError, struct.error) as error:
        problems = ["%s: cannot be read (%s)" % (sys.argv[2], error)]
    for p in problems:
        print("%s: %s" % (table.get("file", sys.argv[2]), p))
    if not problems:
        print("%s: matches its contract" % table.get("file", sys.argv[2]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
