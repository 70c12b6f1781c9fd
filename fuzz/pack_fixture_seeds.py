#!/usr/bin/env python3
"""Packs real tables (a .db and the .mb beside it) into fuzz inputs, for fuzzing on this machine only.

The fixture tables belong to other projects and are not ours to ship, so their packed copies go to a folder
that git ignores (fuzz/corpus-work/ by default), never into fuzz/corpus/. The input format is the fuzz
target's: u32 little-endian length of the .db, the .db's bytes, then the .mb's bytes.

    python3 fuzz/pack_fixture_seeds.py ../shared/fixtures/tables fuzz/corpus-work
    build/fuzz/fuzz/fuzz_table -max_len=65536 fuzz/corpus-work fuzz/corpus
"""
import hashlib
import pathlib
import struct
import sys

MAX_SIZE = 64 * 1024  # the -max_len the fuzz runs use


def main() -> int:
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "../shared/fixtures/tables")
    target = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "fuzz/corpus-work")
    target.mkdir(parents=True, exist_ok=True)
    packed = 0
    for db in sorted(p for p in source.rglob("*") if p.is_file() and p.suffix.lower() == ".db"):
        mbs = [p for p in db.parent.iterdir() if p.stem == db.stem and p.suffix.lower() == ".mb"]
        data = db.read_bytes()
        blob = mbs[0].read_bytes() if mbs else b""
        seed = struct.pack("<I", len(data)) + data + blob
        if len(seed) > MAX_SIZE:
            continue
        (target / ("table-" + hashlib.sha1(seed).hexdigest()[:12])).write_bytes(seed)
        packed += 1
    print(f"packed {packed} tables into {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
