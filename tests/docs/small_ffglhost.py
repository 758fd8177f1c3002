#!/usr/bin/env python3
"""Stands in for ffglhost while the documents' commands run: it makes each
call small, the same way for every call, and then runs the real ffglhost
($KIV_REAL_FFGLHOST) with the changed arguments. What it changes:

  sizes      every --size and --texture-size is divided by 8 (at least 8
             pixels a side); render, sheet, bench and preview without --size
             get 80x45 (640x360 / 8); bench measures at its --size only (its
             --sizes, checked to be sizes, become that one)
  frames     --seconds S becomes --frames 2, --frames N at most 2, --warmup 1;
             render and preview without either get --frames 2; sheet shows
             the moment 0.1 s (--at)
  validate   --level 1 and only the library checks (--only library); every
             --only the command names must still select a check
  soak       3 s (--minutes 0.05) with a sample every 0.25 s, of the
             fixture below in place of the plug-in named, with the wide
             tolerances of CI's short soak (256 MiB and 8 objects a minute)
  PLUGIN     the placeholders PLUGIN and build/MyPlugin.so stand for a
             plug-in written on the common SDK classes (a fixture)

Every call is appended to $KIV_DOCS_CALLS, before and after, so the runner
can say what ran.
"""
import os
import re
import subprocess
import sys

SCALE = 8
SIZE_OPTIONS = ("--size", "--sizes", "--texture-size")
PLACEHOLDERS = ("PLUGIN", "build/MyPlugin.so", "MyPlugin.so")


def smaller(sizes):
    def one(match):
        w, h = int(match.group(1)), int(match.group(2))
        return f"{max(8, w // SCALE)}x{max(8, h // SCALE)}"
    return re.sub(r"(\d+)x(\d+)", one, sizes)


def option_value(args, name):
    return args[args.index(name) + 1] if name in args and args.index(name) + 1 < len(args) else None


def known_checks(real, plugin):
    """The validator's own list of checks and groups, from its answer to an --only that selects none."""
    answer = subprocess.run([real, "validate", plugin, "--only", "kiv-docs-none"], capture_output=True, text=True)
    match = re.search(r"the checks are: ([^\n(]*)", answer.stderr)
    if not match:
        sys.exit(f"small_ffglhost: cannot read the validator's list of checks from:\n{answer.stderr}")
    checks = match.group(1).split()
    return set(checks) | {c.split(".")[0] for c in checks} | {"contract", "hardening", "reported"}


def rewrite(real, args, fixture):
    if not args or args[0].startswith("-") or args[0] == "help" or "--help" in args:
        return args
    command, args = args[0], list(args[1:])
    if args and args[0] in PLACEHOLDERS:
        args[0] = fixture
    for name in SIZE_OPTIONS:
        if name in args:
            i = args.index(name) + 1
            args[i] = smaller(args[i])
    if command in ("render", "sheet", "bench", "preview") and "--size" not in args:
        args += ["--size", "80x45"]
    if command == "bench":
        if "--sizes" in args:
            i = args.index("--sizes") + 1
            if not re.fullmatch(r"\d+x\d+(,\d+x\d+)*", args[i]):
                sys.exit(f"small_ffglhost: --sizes {args[i]} is no list of sizes WxH,WxH")
            del args[i - 1:i + 1]
        args += ["--sizes", option_value(args, "--size")]
    if "--seconds" in args:
        i = args.index("--seconds")
        args[i:i + 2] = ["--frames", "2"]
    if "--frames" in args:
        i = args.index("--frames") + 1
        args[i] = str(min(2, int(args[i])))
    elif command in ("render", "preview"):
        args += ["--frames", "2"]
    if "--warmup" in args:
        args[args.index("--warmup") + 1] = "1"
    if command == "sheet":
        if "--at" in args:
            args[args.index("--at") + 1] = "0.1"
        else:
            args += ["--at", "0.1"]
    if command == "validate":
        named = [args[i + 1] for i, a in enumerate(args) if a == "--only" and i + 1 < len(args)]
        if named:
            checks = known_checks(real, fixture)
            unknown = [n for n in named if n not in checks]
            if unknown:
                sys.exit(f"small_ffglhost: --only {' '.join(unknown)} selects no check of the validator")
        kept = []
        skip = False
        for a in args:
            if skip:
                skip = False
            elif a in ("--only", "--level"):
                skip = True
            else:
                kept.append(a)
        args = kept + ["--level", "1", "--only", "library"]
    if command == "soak":
        if args:
            args[0] = fixture
        for name, value in (("--minutes", "0.05"), ("--sample-seconds", "0.25"), ("--memory-tolerance", "256"),
                            ("--object-tolerance", "8")):
            if name in args:
                args[args.index(name) + 1] = value
            else:
                args += [name, value]
    return [command] + args


def main():
    real = os.environ["KIV_REAL_FFGLHOST"]
    fixture = os.environ["KIV_DOCS_FIXTURE"]
    args = rewrite(real, sys.argv[1:], fixture)
    calls = os.environ.get("KIV_DOCS_CALLS")
    if calls:
        with open(calls, "a") as log:
            log.write(f"ffglhost {' '.join(sys.argv[1:])}\n    ran as: ffglhost {' '.join(args)}\n")
    sys.stdout.flush()
    os.execv(real, [real] + args)


if __name__ == "__main__":
    main()
