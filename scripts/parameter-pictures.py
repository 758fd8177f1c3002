#!/usr/bin/env python3
"""Makes the pictures of Kiv Lumivane that the documents show: for each
parameter one labelled strip (an `ffglhost sheet`) of the same moment of the
built-in performer clip at a few values, and for an option parameter one
picture per option (the user guide); and the README's animation, demo.gif (4
s of the clip at the default settings, 320x180). The clock is fixed (frame
number / fps), so the pictures come out the same on every run of the same
build.

    parameter-pictures.py [--out DIR] [--only NAME,...] [--build DIR] [--overwrite]

  --out DIR       where the PNG files go (default docs/parameters); one file
                  per parameter, named after it in lower case with '-' for
                  '_' (Volume_3D -> volume-3d.png); demo.gif goes into
                  the folder that holds DIR (docs/demo.gif)
  --only NAMES    just these parameters (names as in the table below; 'demo'
                  for the animation)
  --build DIR     the build folder holding ffglhost and KivLumivane.so
                  (default $BUILD_DIR, else build/)
  --overwrite     replace pictures of these names that are already there;
                  without it an existing picture is an error (exit 1)
                  before anything is rendered

Exit codes: 0 done, 1 a failure (missing build, a picture that exists, a
parameter of the plug-in without a row here, ffglhost failed), 2 a mistake on
the command line.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))

# The moment and the clock every picture shares: 1 s into the clip, when the
# first turn has shed the most debris; 15 frames a second, the largest step
# the plug-in's clock takes as it comes (so the few frames behave like more).
AT, FPS, SIZE, COLUMNS = "1", "15", "240x135", "4"

# One row per parameter, in the host's order: the values shown, the settings
# that make them visible, and another moment where the default one shows
# nothing.
PARAMETERS = [
    ("Hue", "0,0.25,0.5,0.78", [], None),
    ("Amount", "0.2,0.5,0.8,1", [], None),
    ("Reach", "0,0.3,0.6,1", [], None),
    ("Rate", "0,2,4,12", [], None),
    ("Keep", "0,0.3,0.6,0.9", [], None),
    ("Volume_3D", "0,0.5,1", [], None),
    ("Mix", "0,0.5,1", [], None),
    ("Motion_Mode", "No Motion,Motion", [], None),
    ("Motion", "0,0.5,1", ["Motion_Mode=Motion"], None),
    ("Motion_Sens", "0.2,0.6,1", ["Motion_Mode=Motion"], None),
    ("Motion_Decay", "0,0.5,0.92,0.99", ["Motion_Mode=Motion"], None),
    ("Studio_3D", "0,0.5,1", [], None),
    ("Debris", "0,0.35,0.7,1", ["Material=Auto"], None),
    ("Collide", "0,0.5,1", ["Material=Auto", "Debris=1"], "2"),
    ("Ground", "0,1", ["Material=Auto", "Debris=1"], "2"),
    ("Material", "None,Auto,Fragment,Solid,Leaf Paper,Water,Viscous,Gas Fire,Light,Sparks,Sand Dust,Digital",
     ["Debris=1"], None),
    ("Edge_Smooth", "0,0.4,0.8,1", [], None),
    ("Inertia", "0,1,2", [], None),
    ("Scope", "Full Frame,Person", [], None),
    ("Mask_Source", "Alpha (KivAlpha),Luma Key", [], None),
    ("Luma_Key", "0.05,0.12,0.3,0.6", ["Mask_Source=Luma Key"], None),
    ("Render_Scale", "Auto,Full,75%,50%", [], None),
]


DEMO = "demo"  # the README's animation, beside the parameters' pictures


def file_name(parameter):
    return "demo.gif" if parameter == DEMO else parameter.lower().replace("_", "-") + ".png"


def fail(message, code=1):
    print(f"parameter-pictures: {message}", file=sys.stderr)
    sys.exit(code)


def parse(argv):
    options = {"out": os.path.join(ROOT, "docs", "parameters"), "only": None,
               "build": os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")), "overwrite": False}
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-h", "--help"):
            print(__doc__.strip())
            sys.exit(0)
        if arg == "--overwrite":
            options["overwrite"] = True
        elif arg in ("--out", "--only", "--build"):
            if i + 1 >= len(argv):
                fail(f"{arg} needs a value; see --help", 2)
            options[arg[2:]] = argv[i + 1]
            i += 1
        else:
            fail(f"unknown argument '{arg}'; see --help", 2)
        i += 1
    return options


def make_demo(host, plugin, path):
    """The README's animation: render's preview.gif of 4 s of the clip, made in a folder of its own."""
    with tempfile.TemporaryDirectory(prefix="kiv-demo-gif-") as folder:
        command = [host, "render", plugin, "--size", "320x180", "--fps", FPS, "--seconds", "4",
                   "--no-sheet", "--no-video", "--out", folder, "--overwrite"]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
        shutil.copyfile(os.path.join(folder, "preview.gif"), path)


def main(argv):
    options = parse(argv)
    host = os.path.join(options["build"], "ffglhost")
    plugin = os.path.join(options["build"], "KivLumivane.so")
    for path in (host, plugin):
        if not os.path.exists(path):
            fail(f"no {path}; build first (bash scripts/build.sh) or give --build DIR")

    rows = {row[0]: row for row in PARAMETERS}
    if options["only"]:
        names = [name.strip() for name in options["only"].split(",") if name.strip()]
        unknown = [name for name in names if name not in rows and name != DEMO]
        if unknown:
            fail(f"no parameter row named {', '.join(unknown)}; one of: {', '.join(rows)}", 2)
    else:
        names = list(rows)
        # Every parameter of the plug-in has its picture: a new one needs a row.
        info = subprocess.run([host, "info", plugin, "--json"], capture_output=True, text=True)
        if info.returncode != 0:
            fail(f"ffglhost info failed:\n{info.stderr}")
        declared = [p["name"] for p in json.loads(info.stdout)["parameters"]]
        if declared != names:
            fail(f"the plug-in's parameters {declared} differ from the rows here {names}: add or move a row")
        names.append(DEMO)

    outputs = [os.path.join(options["out"] if name != DEMO else os.path.dirname(options["out"].rstrip("/")) or ".",
                            file_name(name)) for name in names]
    existing = [path for path in outputs if os.path.exists(path)]
    if existing and not options["overwrite"]:
        fail(f"{existing[0]} exists ({len(existing)} of the pictures do); add --overwrite to replace them")
    os.makedirs(options["out"], exist_ok=True)

    for number, (name, path) in enumerate(zip(names, outputs), 1):
        print(f"picture {number}/{len(names)}: {name} -> {path}", file=sys.stderr, flush=True)
        if name == DEMO:
            make_demo(host, plugin, path)
            continue
        _, values, settings, at = rows[name]
        command = [host, "sheet", plugin, "--vary", f"{name}={values}", "--at", at or AT, "--fps", FPS,
                   "--size", SIZE, "--columns", COLUMNS, "--out", path, "--overwrite"]
        for setting in settings:
            command += ["--set", setting]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    total = sum(os.path.getsize(path) for path in outputs)
    print(f"{len(outputs)} pictures in {options['out']}, {total / 1024:.0f} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
