#!/usr/bin/python3
"""Checks the record of what built the packages, as Debian's own tools read it.

    check_buildinfo.py RECORD PACKAGES TOOLCHAIN_LISTS...

RECORD is the .buildinfo of the packages in the folder PACKAGES; each
TOOLCHAIN_LISTS file is a program tree's toolchain-packages.cmake, whose lists,
read as CMake reads them (tests/listed.cmake), are the record's rules. Fails,
saying why, unless the record parses as deb-buildinfo(5) with python3-debian,
has every field the format requires and none it does not define (but X-
fields); names the packages' source, binary package, version and the .debs'
architectures as the .debs' names give them (NAME_VERSION_ARCHITECTURE.deb);
lists in each checksum field exactly the
five packages there with their sizes and sums; and names in
Installed-Build-Depends, sorted by name, each package of the trees'
toolchains and of what makes the packages (the lists toolchain and
packaging), each at one exact version, and no runtime that only serves the
tools (the patterns of runtimes). Prints the packages it names,
"PACKAGE VERSION" a line.
"""
import hashlib
import os
import re
import subprocess
import sys

from debian import deb822

REQUIRED = ["Format", "Source", "Binary", "Architecture", "Version", "Checksums-Md5",
            "Checksums-Sha1", "Checksums-Sha256", "Build-Origin", "Build-Architecture",
            "Installed-Build-Depends"]
OPTIONAL = ["Binary-Only-Changes", "Build-Date", "Build-Kernel-Version", "Build-Path",
            "Build-Tainted-By", "Environment"]
def fail(message):
    sys.exit(f"FAIL (record): {message}")


LISTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "listed.cmake")


def list_of(path, name):
    """The list NAME of a toolchain-packages.cmake, its packages or patterns, as CMake reads it."""
    listed = subprocess.run(["cmake", f"-DLISTS={path}", f"-DNAME={name}", "-P", LISTED],
                            capture_output=True, text=True, check=False)
    if listed.returncode != 0:
        fail(f"{path} names no {name}: {listed.stderr.strip()}")
    return listed.stdout.splitlines()


def main():
    record, folder, lists = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(record, encoding="utf-8") as text:
        info = deb822.BuildInfo(text)
    fields = list(info.keys())
    missing = [field for field in REQUIRED if field not in fields]
    unknown = [field for field in fields
               if field not in REQUIRED + OPTIONAL and not field.startswith("X-")]
    if missing or unknown:
        fail(f"{record} lacks {missing} and has fields deb-buildinfo(5) does not define: {unknown}")
    if info["Format"] != "1.0":
        fail(f"{record} is of format {info['Format']}, not 1.0")

    packages = sorted(name for name in os.listdir(folder)
                      if name != "SHA256SUMS" and not name.endswith(".buildinfo"))
    if len(packages) != 5:
        fail(f"there are not five packages beside {record}: {packages}")
    debs = [name.removesuffix(".deb").split("_") for name in packages if name.endswith(".deb")]
    source, version = debs[0][0], debs[0][1]
    architectures = " ".join(sorted(architecture for _, _, architecture in debs))
    for field, value in (("Source", source), ("Binary", source), ("Version", version),
                         ("Architecture", architectures)):
        if info[field] != value:
            fail(f"{record}: its {field} is {info[field]}, not {value}")
    for field, algorithm in (("Checksums-Md5", "md5"), ("Checksums-Sha1", "sha1"),
                             ("Checksums-Sha256", "sha256")):
        listed = sorted(entry["name"] for entry in info[field])
        if listed != packages:
            fail(f"{field} lists {listed}, not the packages beside it, {packages}")
        for entry in info[field]:
            path = os.path.join(folder, entry["name"])
            with open(path, "rb") as package:
                data = package.read()
            if entry[algorithm] != hashlib.new(algorithm, data).hexdigest():
                fail(f"{field}: {entry['name']} has not the sum of the file beside the record")
            if int(entry["size"]) != len(data):
                fail(f"{field}: {entry['name']} has not the size of the file beside the record")

    named = {}
    for alternatives in info.relations["installed-build-depends"]:
        relation = alternatives[0]
        name = relation["name"] + (":" + relation["archqual"] if relation["archqual"] else "")
        if len(alternatives) != 1 or not relation["version"] or relation["version"][0] != "=":
            fail(f"Installed-Build-Depends names {name} with no one exact version")
        named[name] = relation["version"][1]
    if not named:
        fail(f"{record} names no package")
    wanted, runtimes = set(), []
    for path in lists:
        wanted.update(list_of(path, "toolchain") + list_of(path, "packaging"))
        runtimes += list_of(path, "runtimes")
    served = sorted(name for name in named if name not in wanted and any(
        re.fullmatch(runtime, name.split(":")[0]) for runtime in runtimes))
    if served:
        fail(f"{record} names runtimes that only serve the tools: {served}")
    absent = sorted(wanted - named.keys())
    if absent:
        fail(f"{record} does not name {absent}")
    if list(named) != sorted(named):
        fail(f"{record}: Installed-Build-Depends is not sorted by name: {list(named)}")
    for name, version in sorted(named.items()):
        print(name, version)


if __name__ == "__main__":
    main()
