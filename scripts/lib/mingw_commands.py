"""Writes a compile database for clang-tidy of the sources that only the Windows build compiles.

Usage: mingw_commands.py WINDOWS_BUILD OUTPUT_FOLDER

The commands are those of the MinGW build, turned into Clang's: the MinGW target, the MinGW compiler's own C++
library headers, and without the options that only GCC knows.
"""
import json
import pathlib
import re
import shlex
import subprocess
import sys

GCC_ONLY = ("-fno-keep-inline-dllexport", "-Wno-restrict")


def library_headers(compiler):
    """The folders of the C++ library that the MinGW compiler searches, in its order."""
    report = subprocess.run([compiler, "-x", "c++", "-E", "-v", "-"], input="", capture_output=True, text=True,
                            check=True).stderr
    listed = report.split("#include <...> search starts here:")[1].split("End of search list.")[0]
    return [folder.strip() for folder in listed.splitlines() if "/c++" in folder]


def main(build, output):
    commands = json.loads((pathlib.Path(build) / "compile_commands.json").read_text())
    wanted = [entry for entry in commands if re.search(r"/windows/[^/]*$", entry["file"])]
    headers = {}
    for entry in wanted:
        words = shlex.split(entry["command"])
        compiler, rest = words[0], words[1:]
        is_cxx = "g++" in pathlib.Path(compiler).name
        if is_cxx and compiler not in headers:
            headers[compiler] = library_headers(compiler)
        clang = ["clang++" if is_cxx else "clang", "--target=x86_64-w64-mingw32"]
        if is_cxx:
            clang.append("-nostdinc++")
            for folder in headers[compiler]:
                clang += ["-isystem", folder]
        kept = [word for word in rest if word not in GCC_ONLY and not word.startswith(("-Wa,", "-Wshadow="))]
        entry["command"] = shlex.join(clang + kept)
    folder = pathlib.Path(output)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "compile_commands.json").write_text(json.dumps(wanted, indent=1))
    for entry in wanted:
        print(entry["file"])


if __name__ == "__main__":
    main(*sys.argv[1:])
