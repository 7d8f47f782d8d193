#!/usr/bin/python3
"""Reads the import table of each Windows binary and fails on any DLL that does not come with
Windows itself (a MinGW runtime DLL beside the program, say, which a user's machine lacks), checks
that each links the threads library tools/windows/deps.sh builds with its correction (not the
compilers' own: a DLL that is loaded and freed again must give back its thread-local storage
index), and that the VST3 module exports its entry points and nothing else.

    check_binaries.py OBJDUMP VST3_MODULE PROGRAM.exe ...

Exit status 0 when every check passes, 1 otherwise."""

import re
import subprocess
import sys

# DLLs that every 64-bit Windows 10 and 11 has in System32.
WINDOWS_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "d3d11.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "setupapi.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll", "winhttp.dll",
    "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "dsound.dll", "avrt.dll",
}

VST3_ENTRY_POINTS = {"GetPluginFactory", "InitDll", "ExitDll"}

# A symbol of the corrected winpthreads that the compilers' own lacks.
CORRECTED_WINPTHREADS_SYMBOL = "__xi_pthread_release"

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def private_headers(objdump, binary):
    return subprocess.run([objdump, "-p", binary], check=True, capture_output=True, text=True).stdout


def imported_dlls(headers):
    return sorted(set(re.findall(r"^\s*DLL Name: (\S+)", headers, re.MULTILINE)))


def exported_names(headers):
    """The names in the export table's name pointer table."""
    table = headers.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", table[1].split("\n\n", 1)[0], re.MULTILINE))


def symbol_names(objdump, binary):
    table = subprocess.run([objdump, "-t", binary], check=True, capture_output=True, text=True).stdout
    return set(re.findall(r"\s(\S+)$", table, re.MULTILINE))


def main():
    objdump, vst3, programs = sys.argv[1], sys.argv[2], sys.argv[3:]

    for binary in [vst3] + programs:
        headers = private_headers(objdump, binary)
        dlls = imported_dlls(headers)
        print("%s imports %s" % (binary, ", ".join(dlls)))
        check(dlls, "%s imports nothing: not a Windows binary?" % binary)
        for dll in dlls:
            check(dll.lower() in WINDOWS_DLLS, "%s needs %s, which is not part of Windows" % (binary, dll))
        check(CORRECTED_WINPTHREADS_SYMBOL in symbol_names(objdump, binary),
              "%s does not link the corrected winpthreads (no %s): is it in the sysroot?"
              % (binary, CORRECTED_WINPTHREADS_SYMBOL))

    exports = exported_names(private_headers(objdump, vst3))
    print("%s exports %s" % (vst3, ", ".join(sorted(exports))))
    check(exports == VST3_ENTRY_POINTS,
          "the VST3 module exports %s, not just %s" % (sorted(exports), sorted(VST3_ENTRY_POINTS)))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
