#!/usr/bin/env python3
"""THIRD-PARTY-NOTICES: the licence texts of everything linked into what we ship.

  python3 scripts/notices.py --write            writes THIRD-PARTY-NOTICES from the
                                                Debian copyright files of this machine
  python3 scripts/notices.py --check BUILD...   checks the file against the copyright
                                                files and against what each build links

The check links the plug-in and ffglhost of each build folder (Linux build/ or
the mingw-w64 build-windows/) once more into a temporary folder with the
linker's --trace, so that it sees every library and archive member that really
goes in, the static C++ runtime of the Windows build included. Every input must
be our own, a system library that is not shipped with us, or a component of the
table below; and every component of the table for that kind of build must be
linked. A new library therefore fails the check until it is added here, and
'--write' brings its text in.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOTICES = os.path.join(ROOT, "THIRD-PARTY-NOTICES")
TARGETS = ("KivLumivane", "ffglhost")

# name, Debian package whose copyright file holds the licence, what it is in our
# builds, the linker inputs that are it, the builds that must link it
# ("linux", "linux-preview": only when the preview window is built, "windows",
# "macos": the bundle of scripts/package-macos.sh, read back by scripts/check-macos.sh).
COMPONENTS = [
    ("GLEW", "libglew-dev", "the OpenGL loader of the plug-in and ffglhost",
     r"(^|/)lib(GLEW|glew32s?)\.(so|a)\b", {"linux", "windows", "macos"}),
    ("zlib", "zlib1g", "compression under libpng (ffglhost)",
     r"(^|/)libz\.(so|a)\b", {"linux", "windows"}),
    ("libpng", "libpng16-16", "PNG reading and writing (ffglhost)",
     r"(^|/)libpng(16)?\.(so|a)\b", {"linux", "windows"}),
    ("Dear ImGui", "libimgui-dev", "the control panel of 'ffglhost preview', linked statically",
     r"(^|/)libimgui\.a\b", {"linux-preview"}),
    ("GLFW", "libglfw3", "the window of 'ffglhost preview'",
     r"(^|/)libglfw\.so", {"linux-preview"}),
    ("stb", "libstb-dev", "the font rasteriser of Dear ImGui",
     r"(^|/)libstb\.(so|a)\b", {"linux-preview"}),
    ("GCC runtime libraries (libstdc++, libgcc)", "gcc-mingw-w64-base",
     "the C++ runtime, linked statically into the Windows DLL and ffglhost.exe "
     "(GCC Runtime Library Exception)",
     r"^/usr/lib/gcc/x86_64-w64-mingw32/[^/]+/(lib(stdc\+\+|supc\+\+|gcc|gcc_eh|ssp)\.a|crt\w*\.o)",
     {"windows"}),
    ("MinGW-w64 runtime and winpthreads", "mingw-w64-x86-64-dev",
     "the C runtime start-up and threads, linked statically into the Windows DLL and ffglhost.exe",
     r"^/usr/x86_64-w64-mingw32/lib/(lib(winpthread|pthread|mingw32|mingwex|msvcrt|moldname)\.a|\w*crt\w*\.o)",
     {"windows"}),
    ("LLVM C++ runtime (libc++, libc++abi) and compiler-rt", "libc++1-14",
     "the C++ runtime and compiler support library that zig 0.11 builds from LLVM's sources, "
     "linked statically into the macOS bundle (Apache License 2.0 with LLVM Exceptions)",
     r"(^|/)lib(c\+\+|c\+\+abi|compiler_rt)\.a$", {"macos"}),
]

# Linker inputs that are part of the operating system and not shipped with us:
# the Linux C library, the dynamic C++ runtime, GL and EGL, the compiler's
# start-up objects (GCC Runtime Library Exception); Windows' import libraries.
SYSTEM = [
    r"^/(usr/)?lib(64)?/(x86_64-linux-gnu/)?(lib(c|m|dl|rt|pthread|mvec|c_nonshared|stdc\+\+|gcc_s|EGL|GL|GLX|OpenGL|GLdispatch)\.(so|a)|ld-linux[\w.-]*\.so)",
    r"^/usr/lib/x86_64-linux-gnu/(Scrt1|crt1|crti|crtn)\.o$",
    r"^/usr/lib/gcc/x86_64-linux-gnu/[^/]+/(crt\w*\.o|libgcc(_s)?\.(a|so)|libgcc_eh\.a|libstdc\+\+\.so)$",
    r"^/usr/x86_64-w64-mingw32/lib/lib(kernel32|user32|gdi32|opengl32|advapi32|shell32|ole32|oleaut32|uuid|"
    r"ws2_32|bcrypt|comdlg32|winspool|imm32|version|setupapi|psapi|ntdll|uxtheme|dwmapi)\.a$",
    r"^/usr/x86_64-w64-mingw32/lib/libapi-ms-win[\w.-]*\.a$",
]


def copyright_file(package):
    return f"/usr/share/doc/{package}/copyright"


def section(name, package, use):
    path = copyright_file(package)
    with open(path, encoding="utf-8") as f:
        text = f.read().rstrip() + "\n"
    rule = "=" * 78
    return f"{rule}\n{name}\n  {use}\n  (from {path})\n{rule}\n\n{text}\n"


HEADER = """Third-party notices for Kiv Lumivane

The Kiv Lumivane plug-in and ffglhost are under the MIT licence (LICENSE).
They are built with the software below, each under its own licence, whose text
follows as Debian ships it. On Linux most of them are shared libraries of the
system; ffglhost contains Dear ImGui, and a build with a static GLEW contains
GLEW. The Windows KivLumivane.dll and ffglhost.exe contain GLEW, zlib, libpng
and the GCC and MinGW-w64 runtimes. The macOS KivLumivane.bundle contains GLEW
and LLVM's C++ runtime.
This file is made by scripts/notices.py --write; scripts/notices.py --check
compares it with what the builds link.

"""


def expected_sections():
    """The text of each component, None when its package is not installed here."""
    out = {}
    for name, package, use, _, _ in COMPONENTS:
        out[name] = section(name, package, use) if os.path.exists(copyright_file(package)) else None
    return out


def write():
    sections = expected_sections()
    missing = [COMPONENTS[i][1] for i, (n, s) in enumerate(sections.items()) if s is None]
    if missing:
        sys.exit("error: install " + " ".join(missing) + " first: their copyright files hold the texts "
                 "(scripts/install-deps.sh and scripts/build-windows.sh install them)")
    with open(NOTICES, "w", encoding="utf-8") as f:
        f.write(HEADER + "".join(sections.values()))
    print(f"wrote {NOTICES}")


def split_notices(text):
    """The file's sections by component name."""
    parts = {}
    rule = "=" * 78
    chunks = text.split(rule + "\n")
    # chunks: header, title block, body, title block, body ...
    for i in range(1, len(chunks) - 1, 2):
        name = chunks[i].split("\n", 1)[0]
        parts[name] = rule + "\n" + chunks[i] + rule + "\n" + chunks[i + 1]
    return chunks[0], parts


def linked_inputs(build, target, work):
    """Every file the linker reads for `target` of `build`, by linking it again with --trace."""
    link_txt = os.path.join(build, "CMakeFiles", f"{target}.dir", "link.txt")
    if not os.path.exists(link_txt):
        sys.exit(f"error: no link command for {target} in {build}; build it first (cmake --build {build} --target {target})")
    with open(link_txt) as f:
        lines = [line.strip() for line in f if line.strip()]
    # The last command is the link; an archive step or a strip may precede it.
    args = shlex.split(lines[-1])
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-o":
            out += ["-o", os.path.join(work, os.path.basename(args[i + 1]))]
            i += 2
            continue
        if a.startswith("-Wl,--out-implib,"):
            a = "-Wl,--out-implib," + os.path.join(work, os.path.basename(a.split(",", 2)[2]))
        out.append(a)
        i += 1
    out.append("-Wl,--trace")
    result = subprocess.run(out, cwd=build, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"error: linking {target} again with --trace failed:\n{result.stderr[-2000:]}")
    inputs = set()
    for line in (result.stdout + result.stderr).splitlines():
        line = line.strip()
        if not line or ": " in line:
            continue  # the linker's own notes ("ld: mode ...", warnings)
        path = re.sub(r"\(.*\)$", "", line)  # archive(member) -> archive
        inputs.add(os.path.normpath(os.path.join(build, path)))
    return inputs


def classify(path, build):
    for name, _, _, pattern, _ in COMPONENTS:
        if re.search(pattern, path):
            return name
    if path.startswith(build + os.sep) and "/deps/" in path:
        return None  # a library built for the Windows build that no component claims
    if path.startswith((build + os.sep, ROOT + os.sep)):
        return "own"  # our objects, static libraries and link inputs (exports.def)
    if any(re.search(p, path) for p in SYSTEM):
        return "system"
    return None


def check(builds):
    errors = []
    with open(NOTICES, encoding="utf-8") as f:
        header, parts = split_notices(f.read())
    if header != HEADER:
        errors.append("the introduction of THIRD-PARTY-NOTICES differs from scripts/notices.py's; run --write")
    names = [c[0] for c in COMPONENTS]
    if list(parts) != names:
        errors.append(f"THIRD-PARTY-NOTICES lists {list(parts)}; the table has {names}; run --write")
    for (name, package, use, _, _), text in zip(COMPONENTS, expected_sections().values()):
        if text is None:
            print(f"note: {package} is not installed here, so the text of {name} is not compared")
        elif parts.get(name) != text:
            errors.append(f"the text of {name} differs from {copyright_file(package)}; run --write")

    for build in builds:
        build = os.path.abspath(build)
        cache = open(os.path.join(build, "CMakeCache.txt")).read()
        # A cross build for Windows links with the mingw-w64 compiler.
        windows = re.search(r"^CMAKE_TOOLCHAIN_FILE:FILEPATH=.*mingw", cache, re.M) is not None
        kinds = {"windows"} if windows else {"linux"}
        if not windows and re.search(r"^KIV_BUILD_PREVIEW:BOOL=ON$", cache, re.M):
            kinds.add("linux-preview")
        seen = set()
        with tempfile.TemporaryDirectory() as work:
            for target in TARGETS:
                for path in sorted(linked_inputs(build, target, work)):
                    kind = classify(path, build)
                    if kind is None:
                        errors.append(f"{target} in {build} links {path}, which THIRD-PARTY-NOTICES does not "
                                      "cover: add it to the table in scripts/notices.py and run --write")
                    elif kind not in ("own", "system"):
                        seen.add(kind)
        for name, _, _, _, where in COMPONENTS:
            if where & kinds and name not in seen:
                errors.append(f"{name} is listed for the {'/'.join(sorted(where & kinds))} build but "
                              f"{build} does not link it: remove it from the table or fix the pattern")
        print(f"{build}: links {', '.join(n for n in names if n in seen) or 'no third-party code'}")
    for e in errors:
        print("error: " + e, file=sys.stderr)
    if errors:
        sys.exit(1)
    print("THIRD-PARTY-NOTICES covers what the builds link")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true", help="write THIRD-PARTY-NOTICES")
    mode.add_argument("--check", nargs="+", metavar="BUILD", help="check it against these build folders")
    args = parser.parse_args()
    if args.write:
        write()
    else:
        check(args.check)


if __name__ == "__main__":
    main()
