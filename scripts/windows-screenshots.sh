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
# Windows' own faces (Tahoma, its bitmap "MS Sans Serif", Marlett: Debian's fonts-wine) in the prefix's
# font folder, so that the window is drawn and measured in them, not in this machine's DejaVu.
if ! ls /usr/share/wine/fonts/tahoma.ttf >/dev/null 2>&1; then
    echo "fonts-wine is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
wineserver -w
shots=$build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
KV_SCREENSHOT_DIR="Z:${shots//\//\\}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$build/tests/windows/kv_window_tests.exe" >"$shots/log" 2>&1 || true
# The window on screens of 120, 144 and 192 pixels per inch, each the system's density for a new start
# of Wine.
for dpi in 120 144 192; do
    xvfb-run -a wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    KV_SCREENSHOT_DIR="Z:${shots//\//\\}" xvfb-run -a -s "-screen 0 1280x1024x24" \
        wine "$build/tests/windows/kv_window_tests.exe" --gtest_filter='WindowTest.DrawnForTheScreensDensity' \
        >>"$shots/log" 2>&1 || true
done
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
