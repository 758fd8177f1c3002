#!/usr/bin/env python3
"""Holds the documents to what they show. The documents are README.md,
CONTRIBUTING.md, tests/README.md and every docs/*.md.

  check_docs.py commands --build DIR [--keep]
      Runs every shell block (```sh) of the documents, each as one bash
      script with 'set -euo pipefail', in a scratch folder of its own: there
      'build' holds the build's files, but its 'ffglhost' makes every call
      small in one stated way (tests/docs/small_ffglhost.py), HOME is the
      block's own 'home', and 'frames/' (two PNG frames), 'song.wav'
      and 'dance.mp4' are there to be read. A block that calls 'ffglhost
      preview' runs on a virtual display (xvfb-run). A block that is not to
      run has '<!-- not run: REASON -->' on the line before it; a reason
      that begins with "CI:" is checked: CI's script, .ci/run, holds each of
      the block's commands. --keep leaves the scratch folder.
  check_docs.py links
      Every relative link and picture of the documents leads to a file, and
      every #anchor to a heading of its document.
  check_docs.py --self-test
      The checks of links and blocks find faults planted in a scratch copy.
  check_docs.py pictures --build DIR
      Renders two of the pictures of the parameters again (PICTURES, with
      scripts/parameter-pictures.py) and compares them with the committed
      ones in docs/parameters within 2/255 per channel (scripts/png-diff.py):
      a change of the look fails here until the pictures are made anew.
  check_docs.py help --build DIR [--write]
      The option reference in the plug-in authors' guide is the output of
      'ffglhost help' (its only source, as for the manual page); --write
      puts the current output there.

Exit codes: 0 all held, 1 a document is wrong (each fault is listed), 2 a
mistake on the command line or a missing build.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
HERE = os.path.dirname(os.path.realpath(__file__))
SHELL = ("sh", "bash", "shell")
NOT_RUN = re.compile(r"^<!--\s*not run:\s*(.*?)\s*-->$")
FENCE = re.compile(r"^(\s*)```\s*([\w+-]*)\s*$")
AUTHOR_GUIDE = os.path.join("docs", "plugin-author-guide.md")
HELP_BEGIN, HELP_END = "<!-- ffglhost help: begin -->", "<!-- ffglhost help: end -->"


def documents(root=ROOT):
    names = ["README.md", "CONTRIBUTING.md", os.path.join("tests", "README.md")]
    names += sorted(os.path.join("docs", n) for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    return [n for n in names if os.path.exists(os.path.join(root, n))]


class Block:
    def __init__(self, document, line, language, text, not_run):
        self.document, self.line, self.language, self.text, self.not_run = document, line, language, text, not_run

    def where(self):
        return f"{self.document}:{self.line}"

    def commands(self):
        """The block's commands: its lines without comments, continuations joined."""
        joined, current = [], ""
        for raw in self.text.splitlines():
            line = raw.rstrip()
            if line.endswith("\\"):
                current += line[:-1] + " "
                continue
            current += line
            command = re.sub(r"(^|\s)#.*$", "", current).strip()
            if command:
                joined.append(" ".join(command.split()))
            current = ""
        return joined


def blocks(document, faults, root=ROOT):
    lines = open(os.path.join(root, document), encoding="utf-8").read().splitlines()
    found, i = [], 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        start, language = i, match.group(2).lower()
        end = i + 1
        while end < len(lines) and not lines[end].strip().startswith("```"):
            end += 1
        previous = next((lines[j].strip() for j in range(start - 1, -1, -1) if lines[j].strip()), "")
        marker = NOT_RUN.match(previous)
        if not language:
            faults.append(f"{document}:{start + 1}: a block without a language: 'sh' for commands, 'text' for output")
        found.append(Block(document, start + 1, language, "\n".join(lines[start + 1:end]),
                           marker.group(1) if marker else None))
        if marker and not marker.group(1):
            faults.append(f"{document}:{start + 1}: '<!-- not run: -->' needs its reason")
        i = end + 1
    return found


def write_png(path, width, height, shade):
    """A small RGBA frame: a band of opaque colour (the person) between transparent sides."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            inside = width // 3 < x < 2 * width // 3
            raw += bytes((shade, (x * 5) % 256, (y * 9) % 256, 255 if inside else 0))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def prepare_shared(scratch, build):
    """What every block's folder links to: a build folder whose ffglhost makes calls small, and inputs to read."""
    scratch = os.path.join(scratch, "shared")
    small = os.path.join(scratch, "build")
    os.makedirs(small)
    for name in os.listdir(build):
        if name != "ffglhost":
            os.symlink(os.path.join(build, name), os.path.join(small, name))
    wrapper = os.path.join(small, "ffglhost")
    with open(wrapper, "w") as f:
        f.write(f'#!/bin/sh\nexec python3 "{os.path.join(HERE, "small_ffglhost.py")}" "$@"\n')
    os.chmod(wrapper, 0o755)
    for name in ("scripts", "tests", "docs", "CMakeLists.txt"):
        os.symlink(os.path.join(ROOT, name), os.path.join(scratch, name))
    os.makedirs(os.path.join(scratch, "frames"))
    for n in range(2):
        write_png(os.path.join(scratch, "frames", f"frame_{n:05d}.png"), 64, 36, 60 + 100 * n)
    with wave.open(os.path.join(scratch, "song.wav"), "wb") as song:
        song.setnchannels(1)
        song.setsampwidth(2)
        song.setframerate(44100)
        song.writeframes(b"".join(struct.pack("<h", int(12000 * ((n // 50) % 2 * 2 - 1))) for n in range(22050)))
    if shutil.which("ffmpeg"):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=10",
                        "-t", "1", "-pix_fmt", "yuv420p", os.path.join(scratch, "dance.mp4")], check=True)
    env = dict(os.environ)
    env.update(PATH=small + os.pathsep + env.get("PATH", ""),
               KIV_REAL_FFGLHOST=os.path.join(build, "ffglhost"),
               KIV_DOCS_FIXTURE=os.path.join(build, "fixture_plugins", "fixture_sdk_style_effect.so"),
               KIV_DOCS_CALLS=os.path.join(os.path.dirname(scratch), "calls.log"), BUILD_DIR=small)
    return scratch, env


def block_folder(shared, scratch, number, env):
    """A folder of the block's own (with its own HOME), holding links to what is shared."""
    folder = os.path.join(scratch, f"block_{number:02d}")
    os.makedirs(os.path.join(folder, "home"))
    for name in os.listdir(shared):
        os.symlink(os.path.join(shared, name), os.path.join(folder, name))
    return folder, dict(env, HOME=os.path.join(folder, "home"))


def ci_commands(root=ROOT):
    text = open(os.path.join(root, ".ci", "run"), encoding="utf-8").read()
    return Block(".ci/run", 1, "sh", text, None).commands()


def shell_blocks(root=ROOT):
    """The documents' shell blocks, and the faults of their marking (no language, no reason, not in CI)."""
    faults, shell = [], []
    for document in documents(root):
        shell += [b for b in blocks(document, faults, root) if b.language in SHELL]
    ci = ci_commands(root)
    for block in shell:
        if block.not_run and block.not_run.startswith("CI:"):
            missing = [c for c in block.commands() if c not in ci]
            if missing:
                faults.append(f"{block.where()}: marked as run by .ci/run, which does not run: {'; '.join(missing)}")
    return faults, shell


def run_commands(build, keep):
    if not os.path.exists(os.path.join(build, "ffglhost")):
        print(f"check_docs: no {build}/ffglhost; build first (bash scripts/build.sh)", file=sys.stderr)
        return 2
    faults, shell = shell_blocks()

    scratch = tempfile.mkdtemp(prefix="kiv-docs-")
    ran = skipped = 0
    try:
        shared, env = prepare_shared(scratch, build)
        for number, block in enumerate(shell):
            if block.not_run:
                skipped += len(block.commands())
                print(f"not run  {block.where()}  ({len(block.commands())} commands): {block.not_run}")
                continue
            folder, block_env = block_folder(shared, scratch, number, env)
            script = os.path.join(folder, "block.sh")
            with open(script, "w") as f:
                f.write("set -euo pipefail\n" + block.text + "\n")
            command = ["bash", script]
            if re.search(r"ffglhost\s+preview", block.text) and "xvfb-run" not in block.text:
                command = ["xvfb-run", "-a", "-s", "-screen 0 640x480x24"] + command
            started = time.monotonic()
            try:
                result = subprocess.run(command, cwd=folder, env=block_env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, timeout=180)
                failed = result.returncode != 0
                output = result.stdout
            except subprocess.TimeoutExpired:
                failed, output = True, "(stopped after 180 s)"
            ran += len(block.commands())
            print(f"{'FAILED' if failed else 'ran'}      {block.where()}  ({len(block.commands())} commands, "
                  f"{time.monotonic() - started:.1f} s)", flush=True)
            if failed:
                tail = "\n".join(output.splitlines()[-25:])
                faults.append(f"{block.where()}: the block failed:\n{block.text}\n--- its output (last lines):\n{tail}")
        calls = os.path.join(scratch, "calls.log")
        if os.path.exists(calls):
            print("ffglhost calls, as shown and as run:\n" + open(calls).read())
    finally:
        if keep:
            print(f"scratch folder kept: {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    print(f"{ran} shown commands ran, {skipped} are marked as not run")
    return report(faults)


def slug(heading):
    text = re.sub(r"[`*_]|!\[[^\]]*\]\([^)]*\)", lambda m: "" if m.group(0) in "`*" else m.group(0), heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen, result, fenced = {}, set(), False
    for line in open(path, encoding="utf-8"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
        if fenced:
            continue
        match = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if match:
            base = slug(match.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
        for name in re.findall(r'<a (?:name|id)="([^"]+)"', line):
            result.add(name)
    return result


def link_faults(root=ROOT):
    faults, count = [], 0
    for document in documents(root):
        path = os.path.join(root, document)
        text, fenced, lines = [], False, open(path, encoding="utf-8").read().splitlines()
        for number, line in enumerate(lines, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced:
                continue
            line = re.sub(r"`[^`]*`", "", line)
            targets = re.findall(r"\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", line)
            targets += re.findall(r'<img [^>]*src="([^"]+)"', line)
            for target in targets:
                if re.match(r"^[a-z]+:", target):
                    continue
                count += 1
                file, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
                if not os.path.exists(resolved):
                    faults.append(f"{document}:{number}: '{target}' leads to no file")
                elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                    faults.append(f"{document}:{number}: '{target}': no heading with the anchor #{anchor}")
    return faults, count


def check_links():
    faults, count = link_faults()
    print(f"{count} links checked in {len(documents())} documents")
    return report(faults)


# Planted faults, each of which the checks above must name.
SELF_TEST_README = """# Planted

## A heading: `with code`

[a good link](#a-heading-with-code), [a good file](docs/guide.md#the-guide),
[no such file](docs/missing.md), [no such anchor](docs/guide.md#nowhere),
![no such picture](docs/missing.png), `[inside code](docs/ignored.md)`

<!-- not run: -->
```sh
echo no reason
```

<!-- not run: CI: .ci/run runs it -->
```sh
bash scripts/in-ci.sh   # a comment
bash scripts/not-in-ci.sh
```

```
a block without a language
```
"""
SELF_TEST_FAULTS = [
    "README.md:6: 'docs/missing.md' leads to no file",
    "README.md:6: 'docs/guide.md#nowhere': no heading with the anchor #nowhere",
    "README.md:7: 'docs/missing.png' leads to no file",
    "README.md:10: '<!-- not run: -->' needs its reason",
    "README.md:15: marked as run by .ci/run, which does not run: bash scripts/not-in-ci.sh",
    "README.md:20: a block without a language: 'sh' for commands, 'text' for output",
]


def self_test():
    """The checks name every planted fault, and nothing else."""
    with tempfile.TemporaryDirectory(prefix="kiv-docs-self-test-") as root:
        os.makedirs(os.path.join(root, "docs"))
        os.makedirs(os.path.join(root, ".ci"))
        with open(os.path.join(root, "README.md"), "w") as f:
            f.write(SELF_TEST_README)
        with open(os.path.join(root, "docs", "guide.md"), "w") as f:
            f.write("# The guide\n\n[back](../README.md#planted)\n")
        with open(os.path.join(root, ".ci", "run"), "w") as f:
            f.write("#!/usr/bin/env bash\nbash scripts/in-ci.sh\n")
        found = link_faults(root)[0] + shell_blocks(root)[0]
    missed = [f for f in SELF_TEST_FAULTS if f not in found]
    extra = [f for f in found if f not in SELF_TEST_FAULTS]
    for fault in found:
        print(f"caught: {fault}")
    return report([f"missed the planted fault: {f}" for f in missed] + [f"named a fault not planted: {f}" for f in extra])


def check_help(build, write):
    host = os.path.join(build, "ffglhost")
    if not os.path.exists(host):
        print(f"check_docs: no {host}; build first (bash scripts/build.sh)", file=sys.stderr)
        return 2
    help_text = subprocess.run([host, "help"], capture_output=True, text=True, check=True).stdout.rstrip("\n")
    # The manual page is made from --help: the same text.
    dashed = subprocess.run([host, "--help"], capture_output=True, text=True, check=True).stdout.rstrip("\n")
    if dashed != help_text:
        return report(["'ffglhost --help' (the manual page's source) differs from 'ffglhost help'"])
    path = os.path.join(ROOT, AUTHOR_GUIDE)
    text = open(path, encoding="utf-8").read()
    pattern = re.compile(re.escape(HELP_BEGIN) + r"\n```text\n(.*?)\n```\n" + re.escape(HELP_END), re.S)
    match = pattern.search(text)
    if not match:
        return report([f"{AUTHOR_GUIDE}: no option reference between '{HELP_BEGIN}' and '{HELP_END}'"])
    if match.group(1) == help_text:
        print(f"{AUTHOR_GUIDE}: the option reference is the output of 'ffglhost help'")
        return 0
    if write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:match.start(1)] + help_text + text[match.end(1):])
        print(f"{AUTHOR_GUIDE}: the option reference is now the output of 'ffglhost help'")
        return 0
    shown, real = match.group(1).splitlines(), help_text.splitlines()
    first = next((i for i, (a, b) in enumerate(zip(shown, real)) if a != b), min(len(shown), len(real)))
    return report([f"{AUTHOR_GUIDE}: the option reference differs from 'ffglhost help' from its line {first + 1}:\n"
                   f"  guide:    {shown[first] if first < len(shown) else '(ends)'}\n"
                   f"  ffglhost: {real[first] if first < len(real) else '(ends)'}\n"
                   "  after changing a help text run: python3 tests/docs/check_docs.py help --build build --write"])


PICTURES = "Mask_Source,Debris"  # the effect on the person from alpha and from the luma key; debris
PICTURE_TOLERANCE = "2"  # of 255: llvmpipe runs agree within it; a change of the look does not


def check_pictures(build):
    with tempfile.TemporaryDirectory(prefix="kiv-pictures-") as folder:
        made = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "parameter-pictures.py"),
                               "--only", PICTURES, "--out", folder, "--build", build])
        if made.returncode != 0:
            return report([f"scripts/parameter-pictures.py --only {PICTURES} failed (exit {made.returncode})"])
        compared = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "png-diff.py"), folder,
                                   os.path.join(ROOT, "docs", "parameters"), "--tolerance", PICTURE_TOLERANCE])
        if compared.returncode != 0:
            return report(["the pictures of the parameters differ from the committed ones in docs/parameters: "
                           "if the look changed on purpose, make them anew (python3 scripts/parameter-pictures.py "
                           "--overwrite), look at them and commit them"])
    return 0


def report(faults):
    for fault in faults:
        print(f"FAULT {fault}")
    return 1 if faults else 0


def main(argv):
    if not argv or argv[0] in ("-h", "--help") or argv[0] not in ("commands", "links", "help", "pictures",
                                                                  "--self-test"):
        print(__doc__.strip(), file=sys.stderr if argv and argv[0] not in ("-h", "--help") else sys.stdout)
        return 0 if argv and argv[0] in ("-h", "--help") else 2
    build = None
    if "--build" in argv:
        i = argv.index("--build")
        if i + 1 >= len(argv):
            print("check_docs: --build needs a folder", file=sys.stderr)
            return 2
        build = os.path.abspath(argv[i + 1])
    if argv[0] == "links":
        return check_links()
    if argv[0] == "--self-test":
        return self_test()
    if build is None:
        print(f"check_docs: {argv[0]} needs --build DIR", file=sys.stderr)
        return 2
    if argv[0] == "help":
        return check_help(build, "--write" in argv)
    if argv[0] == "pictures":
        return check_pictures(build)
    return run_commands(build, "--keep" in argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
