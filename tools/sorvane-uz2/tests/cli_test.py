#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""sorvane-uz2 on real files in a temporary folder, its outputs read and written by Python's
zlib from the format's notes: chunks of a 32-bit compressed size, a 32-bit uncompressed size
and one zlib stream of at most 32768 bytes.

    cli_test.py PROGRAM
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

program = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what} {detail}".strip())


def write_uz2(data):
    out = b""
    for at in range(0, len(data), 32768):
        piece = data[at:at + 32768]
        packed = zlib.compress(piece)
        out += struct.pack("<II", len(packed), len(piece)) + packed
    return out


def read_uz2(blob):
    out, at = b"", 0
    while at < len(blob):
        packed, plain = struct.unpack_from("<II", blob, at)
        assert packed <= 33096 and plain <= 32768
        piece = zlib.decompress(blob[at + 8:at + 8 + packed])
        assert len(piece) == plain
        out += piece
        at += 8 + packed
    return out


def run(*args, cwd):
    env = {"PATH": "/usr/bin:/bin", "HOME": cwd, "LC_ALL": "C"}
    return subprocess.run([program, *args], cwd=cwd, env=env, capture_output=True, text=True, timeout=60)


def listing(folder):
    return sorted(os.listdir(folder))


with tempfile.TemporaryDirectory() as box:
    rng = random.Random(3)
    sizes = {"Zero.u": 0, "One.utx": 1, "Chunk.uax": 32768, "ChunkAndOne.ut2": 32769, "Mega.usx": 1 << 20}
    plain = {}
    for name, size in sizes.items():
        data = bytes(rng.choice(b"abcdefgh\x00\x01") for _ in range(size))
        plain[name] = data
        with open(os.path.join(box, name), "wb") as f:
            f.write(data)

    # compress beside each file; Python's reader gets back every byte.
    r = run("compress", *sizes, cwd=box)
    check("compress exits 0", r.returncode == 0, r.stderr)
    for name in sizes:
        with open(os.path.join(box, name + ".uz2"), "rb") as f:
            check(f"compress {name} reads back", read_uz2(f.read()) == plain[name])

    # expand into a folder what Python's writer made.
    os.mkdir(os.path.join(box, "in"))
    os.mkdir(os.path.join(box, "out"))
    for name in sizes:
        with open(os.path.join(box, "in", name + ".uz2"), "wb") as f:
            f.write(write_uz2(plain[name]))
    r = run("expand", "-o", "out", *[os.path.join("in", n + ".uz2") for n in sizes], cwd=box)
    check("expand -o exits 0", r.returncode == 0, r.stderr)
    for name in sizes:
        with open(os.path.join(box, "out", name), "rb") as f:
            check(f"expand {name}", f.read() == plain[name])
    check("expand -o leaves only the outputs", listing(os.path.join(box, "out")) == sorted(sizes))

    # An existing output is kept without --force and replaced with it.
    with open(os.path.join(box, "out", "One.utx"), "wb") as f:
        f.write(b"kept")
    r = run("expand", "-o", "out", "in/One.utx.uz2", cwd=box)
    check("existing output: exit 1", r.returncode == 1)
    check("existing output: named", "out/One.utx" in r.stderr and "--force" in r.stderr, r.stderr)
    with open(os.path.join(box, "out", "One.utx"), "rb") as f:
        check("existing output kept", f.read() == b"kept")
    r = run("expand", "--force", "-o", "out", "in/One.utx.uz2", cwd=box)
    check("--force: exit 0", r.returncode == 0, r.stderr)
    with open(os.path.join(box, "out", "One.utx"), "rb") as f:
        check("--force replaces", f.read() == plain["One.utx"])

    # Damaged inputs: exit 1, the file and the offset named, no output and no temporary.
    good = write_uz2(plain["ChunkAndOne.ut2"])
    first = struct.unpack_from("<I", good, 0)[0] + 8
    damaged = {
        "Cut.ut2.uz2": (good[:-5], first),
        "Big.ut2.uz2": (good[:first] + struct.pack("<II", 40000, 1) + b"x" * 40000, first),
        "Wrong.ut2.uz2": (good[:first + 4] + struct.pack("<I", 2) + good[first + 8:], first),
        "Header.ut2.uz2": (good[:first] + b"\x01\x02", first),
    }
    os.mkdir(os.path.join(box, "bad"))
    for name, (blob, offset) in damaged.items():
        with open(os.path.join(box, "bad", name), "wb") as f:
            f.write(blob)
        r = run("expand", os.path.join("bad", name), cwd=box)
        check(f"{name}: exit 1", r.returncode == 1, r.stderr)
        check(f"{name}: names file and offset", name in r.stderr and f"byte {offset}" in r.stderr, r.stderr)
        check(f"{name}: no output", not os.path.exists(os.path.join(box, "bad", name[:-4])))
    check("damaged: no temporaries", listing(os.path.join(box, "bad")) == sorted(damaged), str(listing(os.path.join(box, "bad"))))

    # A batch that lasts more than a second shows its progress on standard error, and a short
    # one shows none (the runs above printed nothing there on success).
    os.mkdir(os.path.join(box, "big"))
    names = []
    for i in range(4):
        names.append(os.path.join("big", "Noise%d.u" % i))
        with open(os.path.join(box, names[-1]), "wb") as f:
            f.write(os.urandom(32 << 20))
    r = run("compress", *names, cwd=box)
    check("long batch: exit 0", r.returncode == 0, r.stderr)
    check("long batch: a progress line", "sorvane-uz2: " in r.stderr and "/4 Noise" in r.stderr, repr(r.stderr[:200]))
    r = run("compress", "--force", "One.utx", cwd=box)
    check("short batch: nothing on standard error", r.returncode == 0 and r.stderr == "", repr(r.stderr))

    # Help, version and wrong arguments.
    r = run("--help", cwd=box)
    check("--help", r.returncode == 0 and r.stdout.startswith("Usage: sorvane-uz2 compress") and not r.stderr)
    r = run("--version", cwd=box)
    check("--version", r.returncode == 0 and r.stdout.startswith("sorvane-uz2 ") and not r.stderr, r.stdout)
    for args in ([], ["squash", "x"], ["compress"], ["compress", "--fast", "x"], ["expand", "-o"]):
        r = run(*args, cwd=box)
        check(f"wrong arguments {args}: exit 2", r.returncode == 2 and "sorvane-uz2: " in r.stderr, r.stderr)
    r = run("expand", "Zero.u", cwd=box)
    check("expand of a name without .uz2: exit 1", r.returncode == 1 and "Zero.u" in r.stderr, r.stderr)

if failures:
    print("\n".join("FAIL " + f for f in failures))
    sys.exit(1)
print("sorvane-uz2: all checks passed")
