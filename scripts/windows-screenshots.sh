#!/usr/bin/env bash
# Takes the native window's screenshots for the README: runs the window's tests under Wine on a virtual
# display (Xvfb) with KV_SCREENSHOT_DIR set, so they save the window and each box as they show them, and
# writes them as PNG files into docs/. Run after bash scripts/test-windows.sh has built the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/windows
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# Without a window manager on the virtual display, Wine draws the title bars and frames itself only for
# windows it does not hand to one.
# (The change is made on the display too: a Wine started without one would leave its desktop without it.)
xvfb-run -a wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
shots=$build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
KV_SCREENSHOT_DIR="Z:${shots//\//\\}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$build/tests/windows/kv_window_tests.exe" >"$shots/log" 2>&1 || true
# The window on a screen of 144 pixels per inch (150 %), the system's density for a new start of Wine.
xvfb-run -a wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w
KV_SCREENSHOT_DIR="Z:${shots//\//\\}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$build/tests/windows/kv_window_tests.exe" --gtest_filter='WindowTest.DrawnForTheScreensDensity' \
    >>"$shots/log" 2>&1 || true
xvfb-run -a wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
wineserver -w
python3 - "$shots" docs <<'PY'
"""Each 24-bit bottom-up BMP of the folder as an RGB PNG of the same name in the target folder."""
import pathlib, struct, sys, zlib

source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for bmp in sorted(source.glob("*.bmp")):
    data = bmp.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + width * 3]
        rows.append(b"\0" + bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i])))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    (target / (bmp.stem + ".png")).write_bytes(png)
    print(target / (bmp.stem + ".png"))
PY
