#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""clang-tidy over the program's sources and every header of the program they reach.

Called by scripts/lint.sh, which says how to use it. The headers are found as the compiler
reached them (the layers' include roots in the build folder hold links to src/), from the
dependencies ninja recorded in the build; the header filter names exactly the checkout's and
the build folder's paths, so folders above the checkout (one named src, a space) change nothing.
"""

import argparse
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SOURCE_FOLDERS = ("src", "tests", "fuzz", "bench")


def ere_escape(text):
    """`text` as a POSIX extended regular expression (clang-tidy's and grep -E's) that matches
    only itself; Python's re reads it the same way."""
    return re.sub(r"([][\\.*^$+?(){}|])", r"\\\1", text)


def header_filter(source_dir, build_dir):
    """The headers to lint: the tree's own, as reached through the include roots or directly."""
    folders = "|".join(SOURCE_FOLDERS)
    return f"^({ere_escape(source_dir)}/({folders})|{ere_escape(build_dir)}/include)/"


def cache_value(build_dir, name):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].rstrip("\n")
    except OSError:
        pass
    return None


def recorded_dependencies(build_dir):
    """The files each object's compile opened, by the object's name in the build folder."""
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    deps = {}
    current = None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = deps.setdefault(line.split(": #deps", 1)[0], [])
        elif current is not None:
            path = line.strip()
            if not os.path.isabs(path):
                path = os.path.normpath(os.path.join(build_dir, path))
            current.append(path)
    return deps


def object_of(command):
    """The object file a compile command writes, as ninja names it."""
    words = command.get("arguments") or shlex.split(command["command"])
    return words[words.index("-o") + 1] if "-o" in words else ""


def file_stamp(path):
    try:
        info = os.stat(path)
        return f"{path}\0{info.st_size}\0{info.st_mtime_ns}"
    except OSError:
        return f"{path}\0missing"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--all", action="store_true", help="lint every source, clean or not")
    parser.add_argument("--print-header-filter", action="store_true")
    parser.add_argument("--source-dir", help="the checkout (default: from CMakeCache.txt)")
    parser.add_argument("folders", nargs="*", default=SOURCE_FOLDERS,
                        help="the folders whose sources to lint (default: all four)")
    args = parser.parse_args()

    build = cache_value(args.build, "CMAKE_CACHEFILE_DIR") or os.path.abspath(args.build)
    source = args.source_dir or cache_value(args.build, "CMAKE_HOME_DIRECTORY")
    if source is None:
        sys.exit(f"no {args.build}/CMakeCache.txt: configure and build first")
    filter_text = header_filter(source, build)
    if args.print_header_filter:
        print(filter_text)
        return 0
    filter_re = re.compile(filter_text)
    sources_re = re.compile(f"^{ere_escape(source)}/({'|'.join(args.folders)})/")

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as db:
        commands = [c for c in json.load(db) if sources_re.match(c["file"])]
    objects = recorded_dependencies(build)
    deps = {c["file"]: objects.get(object_of(c), []) for c in commands}
    unbuilt = [c["file"] for c in commands if c["file"] not in deps[c["file"]]]
    if unbuilt:
        sys.exit(f"lint: {unbuilt[0]} and {len(unbuilt) - 1} more are not built: build first")

    # Every header of src/ must be among those linted: reached by a source, through a name the
    # filter takes (by some source of src/ or tests/ when those are linted).
    reached = {os.path.realpath(d) for c in commands for d in deps[c["file"]]
               if d.endswith(".h") and filter_re.match(d)}
    if not reached:
        sys.exit(f"lint: the header filter {filter_text} takes none of the headers the sources "
                 "reach, so no header would be linted")
    tracked = []
    if "src" in args.folders and "tests" in args.folders:
        tracked = subprocess.run(["git", "-C", source, "ls-files", "src/*.h"], check=True,
                                 capture_output=True, text=True).stdout.split()
    missed = [h for h in tracked if os.path.realpath(os.path.join(source, h)) not in reached]
    if missed:
        sys.exit("lint: no source reaches these headers through a name the header filter takes, "
                 "so they would not be linted: " + " ".join(missed))

    tidy = ["clang-tidy", "-p", build, "--quiet", "--use-color=false",
            f"-header-filter={filter_text}"]
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True,
                             text=True).stdout
    configs = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard", ".clang-tidy",
                              "*/.clang-tidy"], check=True, capture_output=True,
                             text=True).stdout.split("\0")
    settings = version + "".join(
        file_stamp(os.path.join(source, c)) for c in configs if c) + filter_text

    # A source whose lint found nothing keeps its stamp: its command, what it reaches and the
    # settings. While they stay the same it is not linted again.
    record_path = os.path.join(build, "lint-clean.json")
    try:
        with open(record_path, encoding="utf-8") as record_file:
            clean = json.load(record_file)
    except (OSError, ValueError):
        clean = {}

    def stamp(command):
        text = settings + json.dumps(command, sort_keys=True)
        text += "".join(file_stamp(d) for d in deps[command["file"]])
        return hashlib.sha256(text.encode("utf-8", "surrogateescape")).hexdigest()

    stamps = {c["file"]: stamp(c) for c in commands}
    due = [c["file"] for c in commands if args.all or clean.get(c["file"]) != stamps[c["file"]]]

    noise = re.compile(r"^(clang-tidy|[0-9]+ warnings?( and [0-9]+ errors?)? generated|"
                       r"Suppressed [0-9]+ warnings|Use -header-filter|\s*$)")

    def lint(path):
        run = subprocess.run(tidy + [path], capture_output=True, text=True,
                             errors="surrogateescape")
        output = run.stdout + run.stderr
        found = run.returncode != 0 or re.search(r"(warning|error): ", output)
        return path, found, "\n".join(l for l in output.splitlines() if not noise.match(l))

    jobs = len(os.sched_getaffinity(0))
    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, found, text in pool.map(lint, due):
            if found:
                failed.append(path)
                clean.pop(path, None)
                print(text, file=sys.stderr)
            else:
                clean[path] = stamps[path]
    kept = {c["file"]: clean[c["file"]] for c in commands if c["file"] in clean}
    with open(record_path + ".new", "w", encoding="utf-8") as record_file:
        json.dump(kept, record_file, indent=0, sort_keys=True)
    os.replace(record_path + ".new", record_path)

    if failed:
        print(f"clang-tidy found the above in {len(failed)} of {len(due)} sources linted "
              "(see .clang-tidy for the checks and why some are off)", file=sys.stderr)
        return 1
    linted = [f + "/" for f in args.folders
              if any(c["file"].startswith(f"{source}/{f}/") for c in commands)]
    print(f"lint: clang-tidy finds nothing in {len(commands)} sources of "
          f"{', '.join(linted)} and the {len(reached)} headers they "
          f"reach ({len(due)} linted now, {len(commands) - len(due)} unchanged since a clean lint)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
