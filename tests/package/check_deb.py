#!/usr/bin/python3
"""Builds the Debian package from a built tree with CPack and checks it: the control fields
(name, version, architecture, section, computed dependencies, descriptions) and the files
(where each lands, owners and modes, stripped binaries, the copyright file), and that nothing
lies outside /usr, under a home folder or in the build tree.

    check_deb.py CPACK BUILD_DIR SOURCE_DIR VERSION

Exit status 0 when every check passes, 77 when a packaging tool is missing, 1 otherwise."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def control_fields(deb):
    fields, key = {}, None
    for line in run("dpkg-deb", "-f", deb).splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line[1:]
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def check_fields(fields, version):
    arch = run("dpkg", "--print-architecture").strip()
    for key, want in (("Package", "corvane"), ("Version", version), ("Architecture", arch),
                      ("Section", "sound"), ("Priority", "optional")):
        check(fields.get(key) == want, "%s is %r, not %r" % (key, fields.get(key), want))
    check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^<>\s]+>", fields.get("Maintainer", "")),
          "Maintainer %r is not 'Name <address>'" % fields.get("Maintainer"))
    check(fields.get("Homepage", "").startswith("https://"), "no Homepage")

    synopsis, _, long = fields.get("Description", "").partition("\n")
    check(0 < len(synopsis) < 80 and not synopsis.lower().startswith("corvane"),
          "short description %r: under 80 characters, not repeating the name" % synopsis)
    check(len(long.splitlines()) >= 3, "the long description has fewer than three lines")

    # dpkg-shlibdeps gives versioned dependencies on the libraries the binaries link.
    depends = [d.strip() for d in fields.get("Depends", "").split(",")]
    names = [d.split()[0] for d in depends if d]
    for lib in ("libc6", "libstdc++6", "libfreetype6", "libasound2"):
        check(any(re.fullmatch(re.escape(lib) + r" \(>= [^)]+\)", d) for d in depends),
              "Depends has no computed, versioned %s: %s" % (lib, fields.get("Depends")))
    for lib in ("libx11-6", "libxext6"):     # opened at run time, so not found by dpkg-shlibdeps
        check(lib in names, "Depends lacks %s" % lib)
    check(len(names) == len(set(names)), "Depends names a package twice: %s" % fields.get("Depends"))


def check_files(deb, build_dir, source_dir):
    entries = {}
    for line in run("dpkg-deb", "-c", deb).splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries[path] = (mode, owner)

    vst3 = "./usr/lib/vst3/Corvane.vst3/Contents/%s-linux/Corvane.so" % os.uname().machine
    binaries = ["./usr/bin/corvane", "./usr/bin/corvane-render", vst3,
                "./usr/lib/lv2/Corvane.lv2/libCorvane.so"]
    expected = binaries + [
        "./usr/lib/lv2/Corvane.lv2/manifest.ttl",
        "./usr/lib/lv2/Corvane.lv2/dsp.ttl",
        "./usr/share/applications/corvane.desktop",
        "./usr/share/icons/hicolor/48x48/apps/corvane.png",
        "./usr/share/icons/hicolor/256x256/apps/corvane.png",
        "./usr/share/man/man1/corvane.1.gz",
        "./usr/share/man/man1/corvane-render.1.gz",
        "./usr/share/doc/corvane/copyright",
        "./usr/share/doc/corvane/changelog.gz",
    ]
    for path in expected:
        want = "-rwxr-xr-x" if path in binaries else "-rw-r--r--"
        check(path in entries, "%s is not in the package" % path)
        check(entries.get(path, (want,))[0] == want, "%s has mode %s, not %s" % (path, entries.get(path), want))

    # Relative forms of the build and source folders catch an absolute destination under them.
    home_or_build = [p.strip("/") + "/" for p in (build_dir, source_dir, os.path.expanduser("~"), "/home")]
    for path, (mode, owner) in entries.items():
        check(path.startswith("./usr/"), "%s lies outside /usr" % path)
        check(owner == "root/root", "%s belongs to %s" % (path, owner))
        check(mode[8] != "w", "%s is writable by everyone" % path)
        check(not any(fragment in path for fragment in home_or_build),
              "%s is under a home folder or the build tree" % path)
    return binaries


def check_contents(deb, binaries, workdir):
    root = os.path.join(workdir, "root")
    run("dpkg-deb", "-x", deb, root)
    for path in binaries:
        described = run("file", "-b", os.path.join(root, path))
        check(", stripped" in described, "%s is not stripped: %s" % (path, described.strip()))

    with open(os.path.join(root, "usr/share/doc/corvane/copyright")) as f:
        copyright = f.read()
    check(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
          "the copyright file is not in the machine-readable format")
    check(re.search(r"^Files: \*\nCopyright: [^\n]+\nLicense: GPL-3\+$", copyright, re.M),
          "the copyright file does not put Corvane under GPL-3+")


def main():
    cpack, build_dir, source_dir, version = sys.argv[1:5]
    missing = [tool for tool in ("dpkg-deb", "dpkg-shlibdeps", "file") if shutil.which(tool) is None]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        return 77

    workdir = tempfile.mkdtemp(prefix="corvane-deb-")
    try:
        built = subprocess.run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", workdir],
                               capture_output=True, text=True)
        if built.returncode != 0:
            print(built.stdout + built.stderr)
            print("FAIL: cpack could not build the package")
            return 1

        arch = run("dpkg", "--print-architecture").strip()
        deb = os.path.join(workdir, "corvane_%s_%s.deb" % (version, arch))
        if not os.path.isfile(deb):
            print("FAIL: no %s among %s" % (os.path.basename(deb), os.listdir(workdir)))
            return 1
        print("%s: %d bytes" % (os.path.basename(deb), os.path.getsize(deb)))

        fields = control_fields(deb)
        print("Depends: " + fields.get("Depends", ""))
        check_fields(fields, version)
        binaries = check_files(deb, build_dir, source_dir)
        check_contents(deb, binaries, workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
