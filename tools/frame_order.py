#!/usr/bin/env python3
"""Writes main/pokerclient_frame_order.txt: the program's functions that an idle lobby frame runs,
most called first, which the link places side by side at the start of the code (CMakeLists.txt).

It builds an instrumented pokerclient (clang's -fprofile-instr-generate) in its own build folder,
runs it against the local server twice, for a short and a long stay in the lobby, and keeps the
functions whose call counts grew in the longer stay: those the idle frames and pings run. Only
names the normal build's pokerclient defines are written (the rest were inlined).

Run it after a change to what a frame calls, from a configured and built normal build:
  tools/frame_order.py [--build build] [--work build-frame-order]
It needs llvm-profdata and clang's profile runtime (libclang-rt-14-dev).

  tools/frame_order.py --check build/bin/pokerclient
checks a linked program against the list (the test main.pokerclient_frame_order): most listed
names are still defined, and they lie side by side in the list's order.
"""
import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
LOBBY_LINE = "screenshot a picture"


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(path, text, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if path.exists() and text in path.read_text(errors="replace"):
            return True
        time.sleep(0.1)
    return False


def profile_run(client, build, seconds, work, name):
    """Runs the instrumented client for `seconds` against a local server; returns its profile."""
    folder = Path(tempfile.mkdtemp(prefix=f"frame_order.{name}.", dir=work))
    server_out = folder / "server.txt"
    port = free_port()
    with open(server_out, "w") as out:
        server = subprocess.Popen([str(build / "bin/devserver"), "--port", str(port),
                                   "--https-port", "0"], stdout=out, stderr=subprocess.STDOUT)
    try:
        if not wait_for(server_out, "HTTPS on", 30):
            sys.exit("frame_order: the local server did not start")
        https = re.search(r"https:\S+", server_out.read_text()).group(0)
        (folder / "p.json").write_text(json.dumps({
            "AppConst": {"GlobalHttpAddr": https + "/api/get-server-addr"},
            "Network": {"CaFile": str(build / "test_tls/test_cert.pem")},
            "SystemInfo": {"deviceUniqueIdentifier": "frame-order"},
        }))
        raw = folder / "client.profraw"
        client_out = folder / "client.txt"
        with open(client_out, "w") as out:
            subprocess.run([str(client), "--data", str(folder / "data"), "--app",
                            str(build / "appdir"), "--profile", str(folder / "p.json"),
                            "--seconds", str(seconds)],
                           stdout=out, stderr=subprocess.STDOUT, check=True,
                           env=dict(os.environ, LLVM_PROFILE_FILE=str(raw)))
        if LOBBY_LINE not in client_out.read_text(errors="replace"):
            sys.exit(f"frame_order: the {name} run did not reach the idle lobby; see {client_out}")
    finally:
        server.terminate()
        server.wait()
    data = folder / "client.profdata"
    run(["llvm-profdata", "merge", "-o", str(data), str(raw)])
    shown = subprocess.run(["llvm-profdata", "show", "--all-functions", str(data)], check=True,
                           capture_output=True, text=True).stdout
    counts = {}
    name_ = None
    for line in shown.splitlines():
        m = re.match(r"^  (\S.*):$", line)
        if m:
            # A function of internal linkage is shown as "file.cpp:name".
            key = m.group(1)
            name_ = key.split(":", 1)[1] if ":" in key and not key.startswith("_Z") else key
            continue
        m = re.match(r"^    Function count: (\d+)", line)
        if m and name_ is not None:
            counts[name_] = counts.get(name_, 0) + int(m.group(1))
    return counts


def function_addresses(binary):
    """The functions `binary` defines, each with its (first) address."""
    out = subprocess.run(["nm", "-n", "--defined-only", str(binary)], check=True,
                         capture_output=True, text=True).stdout
    address = {}
    for parts in (l.split() for l in out.splitlines()):
        if len(parts) == 3 and parts[1] in "tTwW":
            address.setdefault(parts[2], int(parts[0], 16))
    return address


def listed_names(path):
    return [line.strip() for line in Path(path).read_text().splitlines()
            if line.strip() and not line.startswith("#")]


def check(binary, order):
    """Fails when the list has gone stale or the link did not follow it."""
    names = listed_names(order)
    address = function_addresses(binary)
    defined = [n for n in names if n in address]
    if len(defined) * 4 < len(names) * 3:
        sys.exit(f"frame_order: only {len(defined)} of the {len(names)} listed functions are "
                 "defined; the list is stale (run tools/frame_order.py)")
    # One section may hold a listed name twice (a constructor's two names) or a name the list
    # repeats under another; the order holds when each next name lies at or after the last.
    misplaced = [b for a, b in zip(defined, defined[1:]) if address[b] < address[a]]
    if misplaced:
        sys.exit(f"frame_order: {len(misplaced)} listed functions are out of the list's order, "
                 f"the first {misplaced[0]}; the link did not take the list")
    first, last = address[defined[0]], address[defined[-1]]
    # Another name of a listed function (a constructor's or destructor's twin) lies at its address.
    starts = {address[n] for n in defined}
    others = [n for n, a in address.items() if first <= a <= last and a not in starts]
    if others:
        sys.exit(f"frame_order: {len(others)} unlisted functions lie among the listed ones")
    print(f"frame_order: {len(defined)} of {len(names)} listed functions in order, "
          f"{last - first} bytes from the first to the last")


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--check", metavar="PROGRAM",
                      help="check a linked program against the list instead of writing it")
    args.add_argument("--build", default=str(SOURCE / "build"), help="the normal build folder")
    args.add_argument("--work", default=str(SOURCE / "build-frame-order"),
                      help="the instrumented build's folder")
    args.add_argument("--out", default=str(SOURCE / "main/pokerclient_frame_order.txt"))
    args.add_argument("--short", type=float, default=12, help="seconds of the short run")
    args.add_argument("--long", type=float, default=42, help="seconds of the long run")
    opts = args.parse_args()
    if opts.check:
        check(opts.check, opts.out)
        return
    build, work = Path(opts.build).resolve(), Path(opts.work).resolve()
    for tool in ("llvm-profdata", "nm", "cmake"):
        if shutil.which(tool) is None:
            sys.exit(f"frame_order: {tool} is not on PATH")
    flag = "-fprofile-instr-generate"
    run(["cmake", "-S", str(SOURCE), "-B", str(work), "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_C_COMPILER=clang",
         "-DCMAKE_CXX_COMPILER=clang++", "-DHOST_BENCH=OFF", f"-DCMAKE_C_FLAGS={flag}",
         f"-DCMAKE_CXX_FLAGS={flag}", f"-DCMAKE_EXE_LINKER_FLAGS={flag}"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(work), "--target", "pokerclient"], stdout=subprocess.DEVNULL)
    client = work / "bin/pokerclient"
    short = profile_run(client, build, opts.short, work, "short")
    long_ = profile_run(client, build, opts.long, work, "long")
    present = function_addresses(build / "bin/pokerclient")
    grown = sorted(((count - short.get(name, 0), name) for name, count in long_.items()
                    if count > short.get(name, 0) and name in present),
                   key=lambda row: (-row[0], row[1]))
    header = [
        "# The functions an idle lobby frame runs (and the pings between), most called first: the",
        "# link places them side by side at the start of pokerclient's code. Written by",
        "# tools/frame_order.py; a name the build no longer has is passed over.",
    ]
    Path(opts.out).write_text("\n".join(header + [name for _, name in grown]) + "\n")
    print(f"frame_order: {len(grown)} functions written to {opts.out}")


if __name__ == "__main__":
    main()
