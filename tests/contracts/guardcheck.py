#!/usr/bin/env python3
"""Checks that the i686 launcher carries its guard around the calls into the hosted library.

    guardcheck.py PECHECK Tapgrid.exe

- The image accepts handler frames: no NO_SEH flag, and no SafeSEH table in a load
  configuration (the system would refuse a handler that such a table leaves out).
- The guard links its handler frame into fs:[0], with the handler, and unlinks it on both
  ways out (one unlink, which both the return and the resume point reach).
- Every kind of call into the library goes through it: the load commands, the other commands,
  the idle function and the message hook each have their guarded thunk; so do the launcher's
  reads of the library's status text and window list, the message loop's turn and the
  dispatch inside a message box's modal loop.
Every fault is printed as one line; the exit code is 1 when there is any."""
import importlib.util
import re
import struct
import sys

NO_SEH = 0x0400
LOAD_CONFIG = 10

origin = importlib.util.spec_from_file_location("pecheck", sys.argv[1])
pecheck = importlib.util.module_from_spec(origin)
origin.loader.exec_module(pecheck)
path = sys.argv[2]
faults = []

pe = pecheck.Pe(path)
if pe.machine != 0x14C:
    faults.append("not an i386 image")
opt = struct.unpack_from("<I", pe.data, 0x3C)[0] + 24
dll_characteristics = struct.unpack_from("<H", pe.data, opt + 70)[0]
if dll_characteristics & NO_SEH:
    faults.append("the image is marked NO_SEH: handler frames are refused")
rva, size = pe.dirs[LOAD_CONFIG]
if rva:
    config = pe.off(rva)
    length = struct.unpack_from("<I", pe.data, config)[0]
    if length >= 72 and struct.unpack_from("<II", pe.data, config + 64) != (0, 0):
        faults.append("the load configuration has a SafeSEH table")

symbols = {}
nm = pecheck.subprocess.run(["i686-w64-mingw32-nm", path], capture_output=True, text=True).stdout
for line in nm.splitlines():
    parts = line.split()
    if len(parts) == 3:
        symbols[parts[2]] = int(parts[0], 16)

guard, handler = symbols.get("_TapgridGuardedInvoke"), symbols.get("_TapgridGuardHandler")
resume = symbols.get("_TapgridGuardResume")
if guard is None or handler is None or resume is None:
    faults.append("the guard, its resume point or its handler is missing")
else:
    blocks = pecheck.function_blocks(path)   # split at the resume label
    body = "\n".join(blocks.get(guard, []) + blocks.get(resume, []))
    if not re.search(r"push\s+\$0x%x\b" % handler, body):
        faults.append("the guard does not register its handler")
    if not re.search(r"mov\s+%esp,%fs:0x0", body):
        faults.append("the guard does not link its frame into fs:[0]")
    if len(re.findall(r"mov\s+%e[a-d]x,%fs:0x0", body)) != 1:
        faults.append("the guard does not unlink its frame once for both ways out")

thunks = {
    "load commands": r"GuardedCall.*_GLOBAL__N_\d+SendERK8_AppData",
    "commands": r"GuardedCall.*_GLOBAL__N_\d+SendEPK8_AppData",
    "idle function": r"GuardedCall.*Lattice6OnIdle",
    "message hook": r"GuardedCall.*Lattice9OnMessage",
    "status text": r"GuardedCall.*ReceiveStatusEPK10StatusInfo",
    "window list": r"GuardedCall.*ReadWindowsEPK8_AppData",
    "message loop's turn": r"GuardedCall.*TApplication10RunGuardedIZNS0_13HandleMessage",
    "message box's loop": r"GuardedCall.*TApplication10RunGuardedIZNS0_15DispatchGuarded",
}
for call, pattern in thunks.items():
    if not any(re.search(pattern, name) for name in symbols):
        faults.append("no guarded thunk for the " + call)

for fault in faults:
    print(path.rsplit("/", 1)[-1] + ": " + fault)
if not faults:
    print(path.rsplit("/", 1)[-1] + ": the guard is in it")
sys.exit(1 if faults else 0)
