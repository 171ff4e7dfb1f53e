#!/usr/bin/env python3
"""Fails when a source file includes a folder of a higher layer than its own.

Layers, lowest first. A file may include its own folder and any folder of a lower rank; folders of
the same rank (the stand-ins bridge and phone, say) do not include each other. Include paths start
at the repository root, so the first path segment of a quoted include names its folder. Tests and
fuzz targets and benchmarks (*_test.*, *_fuzz.*, *_bench.*) may also include the shared fixtures
in testing/.
"""
import pathlib
import re
import sys

# The first folder of a path names its layer ("startup" composes the managers of every subsystem
# at start-up and quit, above every system folder).
RANKS = {
    "engine": 0,
    "bridge": 1, "phone": 1,
    "foundation": 2,
    "app": 3,
    "assets": 4,
    "schema": 5,
    "net": 6,
    "ui": 7,
    "update": 8,
    "widgets": 9,
    "platform": 10,
    "gamedata": 11,
    "rpc": 12,
    "startup": 15,
    "main": 20, "tools": 20,
    "testing": 30, "bench": 30,
}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(parts) -> str | None:
    """The layer of a path's folders: its first folder, when that is a layer."""
    return parts[0] if parts and parts[0] in RANKS else None


def check(root: pathlib.Path) -> list[str]:
    errors = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(root)
        if rel.parts[0].startswith(("build", ".")):
            continue
        own = layer_of(rel.parts[:-1])
        if own is None:
            continue
        for lineno, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = layer_of(m.group(1).split("/")[:-1])
            if target is None or target == own:
                continue
            if target == "testing" and path.stem.endswith(("_test", "_fuzz", "_bench")):
                continue  # tests, fuzz targets and benchmarks use the shared fixtures
            if RANKS[target] >= RANKS[own]:
                errors.append(f"{rel}:{lineno}: '{own}' (layer {RANKS[own]}) includes "
                              f"'{m.group(1)}' of '{target}' (layer {RANKS[target]})")
    return errors


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    errors = check(root)
    for e in errors:
        print(e)
    if errors:
        print(f"layering: {len(errors)} include(s) break the layer order")
        return 1
    print("layering: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
