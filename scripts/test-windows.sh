#!/usr/bin/env bash
# Builds the Windows executables (the windows preset: Debian's mingw-w64) and runs their tests under Wine:
# the core's test binary, the native window's tests on a virtual display (Xvfb), then the command-line program kelvatrope.exe on every golden export folder
# (the script byte for byte, CR LF included; a folder that must fail: exit 1 and no script), then the
# cases only Windows has: a drive root, upper-case file names, folder names beyond the ANSI code page, a
# folder named like a table file, a script or a table held open by another program, a full disk.
# Needs g++-mingw-w64-x86-64-posix, wine and xvfb (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build/windows

# A prefix of our own in the build folder, 64-bit, quiet, without the Mono and Gecko installers.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads this machine's file names in the locale's encoding: UTF-8.
export LC_ALL=C.UTF-8

cmake --preset windows
cmake --build --preset windows -j2
# The window's tests need a display: a virtual one (Xvfb) for the whole ctest run, with a Wine started on
# it (one still running from an earlier start without a display would keep its desktop without one).
wineserver -w 2>/dev/null || true
# With no window manager there, Wine draws the windows' frames itself (and does not wait for one).
xvfb-run -a wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
# Windows' own faces (Tahoma, its bitmap "MS Sans Serif", Marlett: Debian's fonts-wine) in the prefix's
# font folder, so that the window is drawn and measured in them, not in this machine's DejaVu.
if ! ls /usr/share/wine/fonts/tahoma.ttf >/dev/null 2>&1; then
    echo "fonts-wine is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
wineserver -w 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows
# ... and once more on screens of 120, 144 and 192 pixels per inch (125 %, 150 %, 200 %), each the
# system's density for a new start of Wine.
at_dpi() {
    if [ "$1" = 96 ]; then
        xvfb-run -a wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
    else
        xvfb-run -a wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    fi
    wineserver -w 2>/dev/null || true
}
for dpi in 120 144 192; do
    at_dpi "$dpi"
    dpi_rc=0
    xvfb-run -a -s "-screen 0 1280x1024x24" wine "$build/tests/windows/kv_window_tests.exe" \
        --gtest_filter='WindowTest.DrawnForTheScreensDensity' >"$build/window-at-$dpi-dpi.log" 2>&1 || dpi_rc=$?
    at_dpi 96
    if [ "$dpi_rc" -ne 0 ]; then
        cat "$build/window-at-$dpi-dpi.log" >&2
        echo "FAILED (Windows): the window on a screen of $dpi pixels per inch" >&2
        exit 1
    fi
done

exe=$build/src/cli/kelvatrope.exe
holder=$build/tests/windows/kv_hold_file.exe
if [ ! -f "$exe" ]; then
    echo "kelvatrope.exe was not built (no command-line sources yet): the Windows export checks are skipped"
    exit 0
fi
fixtures=$(sed -n 's/^KV_FIXTURES_DIR:PATH=//p' "$build/CMakeCache.txt")
if [ ! -d "$fixtures/exports" ]; then
    echo "no fixture folder at '$fixtures': the Windows export checks are skipped"
    exit 0
fi

work=$build/checks
umount "$work/full-disk/small" 2>/dev/null || true # left mounted by a run that was stopped
rm -rf "$work"
mkdir -p "$work"
passed=0
failed=0

# The Windows path of a path on this machine: Wine's drive Z: is the root folder.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

pass() { passed=$((passed + 1)); }
fail() {
    failed=$((failed + 1))
    echo "FAILED (Windows): $1" >&2
    [ -f "$2" ] && sed 's/^/    /' "$2" >&2
    return 0
}

# 0. Each program runs on Windows 7 SP1 and later: its header says 6.1, and it imports only functions of
# the written list of those it may import (tests/windows/allowed-imports.txt, each one in Windows 7), so a
# call of a newer Windows (an "entry point not found" there) or of a DLL that Windows lacks fails here.
# (The DLLs' names and the list are lower case: Windows looks them up regardless of case.)
imports() {
    x86_64-w64-mingw32-objdump -p "$1" | awk '
        /DLL Name:/ { dll = tolower($3); next }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $3 }' | sort -u
}
allowed=$top/tests/windows/allowed-imports.txt
for program in src/app/win32/kelvatrope-convert.exe src/cli/kelvatrope.exe; do
    [ -f "$build/$program" ] || continue
    imports "$build/$program" >"$work/imports.list"
    unlisted=$(grep -v '^#' "$allowed" | sort -u | comm -13 - "$work/imports.list")
    if [ -z "$unlisted" ] && [ -s "$work/imports.list" ]; then
        pass
    else
        echo "$unlisted" >"$work/imports.log"
        fail "$program imports functions that are not in tests/windows/allowed-imports.txt" "$work/imports.log"
    fi
    subsystem=$(x86_64-w64-mingw32-objdump -p "$build/$program" \
        | awk '/^MajorSubsystemVersion/ { major = $2 } /^MinorSubsystemVersion/ { minor = $2 } END { print major "." minor }')
    if [ "$subsystem" = 6.1 ]; then
        pass
    else
        fail "$program states subsystem version $subsystem, not 6.1 (Windows 7)" /dev/null
    fi
done

# The package the users unzip: both programs beside each other at its top (no folder around them), the
# README.txt for them, the licences.
package_complete() {
    local zip=$1 name
    [ -f "$zip" ] && unzip -Z1 "$zip" >"$work/package.list" || return 1
    for name in kelvatrope-convert.exe kelvatrope.exe README.txt licences/gcc-runtime.txt; do
        grep -q "^$name\$" "$work/package.list" || return 1
    done
}
cmake --build --preset windows --target package >"$work/package.log" 2>&1 || true
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if package_complete "$build/packages/kelvatrope-$version-windows-x64.zip"; then
    pass
else
    fail "the package kelvatrope-$version-windows-x64.zip: both programs, README.txt and the licences" \
        "$work/package.log"
fi

# A copy of a folder of tables that the checks may change (the fixtures are read-only, and read in place).
copy_tables() {
    cp -r "$1" "$2"
    chmod -R u+w "$2"
}

# Runs kelvatrope.exe under Wine with the rest of the arguments; its stderr goes to $1, its exit code to $rc.
run() {
    local log=$1
    shift
    rc=0
    wine "$exe" "$@" >"$log" 2>&1 </dev/null || rc=$?
}

# No script and no temporary file beside it.
nothing_written() {
    local folder=$1
    [ -z "$(find "$folder" -maxdepth 1 -iname 'KelvatropeV4Data*' -print -quit)" ]
}

# 1. Every golden folder, from a copy of its V4SourceFiles.
for set_dir in "$fixtures"/exports/*/; do
    name=$(basename "$set_dir")
    case_dir=$work/golden/$name
    mkdir -p "$case_dir/out"
    copy_tables "$set_dir/V4SourceFiles" "$case_dir/V4SourceFiles"
    script=$case_dir/out/KelvatropeV4Data.sql
    run "$case_dir/log" export --source "$(winpath "$case_dir/V4SourceFiles")" --output "$(winpath "$script")"
    if [ -f "$set_dir/expected/KelvatropeV4Data.sql" ]; then
        if [ "$rc" -eq 0 ] && cmp -s "$script" "$set_dir/expected/KelvatropeV4Data.sql"; then
            pass
        else
            fail "$name: exit $rc, or the script differs from expected/KelvatropeV4Data.sql" "$case_dir/log"
        fi
    elif [ -f "$set_dir/expected/FAIL.txt" ]; then
        if [ "$rc" -eq 1 ] && nothing_written "$case_dir/out"; then
            pass
        else
            fail "$name: must fail with exit 1 and no script; exit $rc" "$case_dir/log"
        fi
    fi
done

# Windows' own help switch: /? is --help, for the program and for a command.
help_shown() {
    if [ "$rc" -eq 0 ] && grep -q '^Usage: kelvatrope' "$work/help.log" && grep -q '^Exit codes:' "$work/help.log"; then
        pass
    else
        fail "kelvatrope.exe $1: exit $rc, or no help with its exit codes" "$work/help.log"
    fi
}
run "$work/help.log" '/?'
help_shown '/?'
run "$work/help.log" export '/?'
help_shown 'export /?'

good=$fixtures/exports/blobs # upper-case file names: APPACC.DB satisfies appacc.db
expected=$good/expected/KelvatropeV4Data.sql

# 2. The program in a drive's root, run there without options: D:\V4SourceFiles in, D:\KelvatropeV4Data.sql
# out, and nothing doubled at the root's backslash.
root=$work/drive-root
mkdir -p "$root"
cp "$exe" "$root/kelvatrope.exe"
copy_tables "$good/V4SourceFiles" "$root/V4SourceFiles"
wine cmd /c exit >/dev/null 2>&1 || true # the prefix exists before its drive list is changed
rm -f "$WINEPREFIX/dosdevices/d:"
ln -s "$root" "$WINEPREFIX/dosdevices/d:"
rc=0
wine cmd /c 'cd /d D:\ && D:\kelvatrope.exe export' >"$work/drive-root.log" 2>&1 </dev/null || rc=$?
if [ "$rc" -eq 0 ] && cmp -s "$root/KelvatropeV4Data.sql" "$expected"; then
    pass
else
    fail "a drive root (D:\\kelvatrope.exe, D:\\V4SourceFiles): exit $rc, or the script differs" "$work/drive-root.log"
fi
rm -f "$WINEPREFIX/dosdevices/d:"

# ... and the window's way to its folders (GetExePath of D:\convert.exe, the folder made at the first start,
# the export into the root), in the core's test binary on an empty drive.
mkdir -p "$work/empty-drive"
rm -f "$WINEPREFIX/dosdevices/e:"
ln -s "$work/empty-drive" "$WINEPREFIX/dosdevices/e:"
rc=0
KV_TEST_EMPTY_DRIVE=E: wine "$build/tests/kv_tests.exe" --gtest_filter='WindowsDriveRoot.*' \
    >"$work/empty-drive.log" 2>&1 </dev/null || rc=$?
if [ "$rc" -eq 0 ] && grep -q '^\[  PASSED  \] 1 test' "$work/empty-drive.log" \
    && ! grep -q 'SKIPPED' "$work/empty-drive.log"; then
    pass
else
    fail "the window's folders in a drive root (E:\\): exit $rc" "$work/empty-drive.log"
fi
rm -f "$WINEPREFIX/dosdevices/e:"

# 3. Folders named in letters that no one ANSI code page holds: the arguments reach the program as UTF-8.
case_dir=$work/$'\xd0\x9a\xd0\xb5\xd0\xbb\xd1\x8c\xd0\xb2 \xc3\xa9\xe2\x82\xac' # Cyrillic, e acute, euro
mkdir -p "$case_dir/out"
copy_tables "$good/V4SourceFiles" "$case_dir/V4SourceFiles"
run "$case_dir/log" export --source "$(winpath "$case_dir/V4SourceFiles")" \
    --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")"
if [ "$rc" -eq 0 ] && cmp -s "$case_dir/out/KelvatropeV4Data.sql" "$expected"; then
    pass
else
    fail "a folder with a non-ANSI name: exit $rc, or the script differs" "$case_dir/log"
fi
# ... and so they do where the system knows no UTF-8 code page (Windows 7 and 8.1): the program without
# the manifest's code-page entry reads its arguments and opens its files by the wide calls alone.
rm -f "$case_dir/out/KelvatropeV4Data.sql"
rc=0
wine "$build/tests/windows/kv_kelvatrope_ansi.exe" export --source "$(winpath "$case_dir/V4SourceFiles")" \
    --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")" >"$case_dir/ansi.log" 2>&1 </dev/null || rc=$?
if [ "$rc" -eq 0 ] && cmp -s "$case_dir/out/KelvatropeV4Data.sql" "$expected"; then
    pass
else
    fail "a folder with a non-ANSI name, without the UTF-8 code page: exit $rc, or the script differs" \
        "$case_dir/ansi.log"
fi

# 4. A folder named like a table file does not count as the file: exit 1, the file named, no script.
case_dir=$work/folder-named-like-a-table
mkdir -p "$case_dir/out"
copy_tables "$fixtures/exports/scalar-types/V4SourceFiles" "$case_dir/V4SourceFiles"
rm "$case_dir/V4SourceFiles/appres.db"
mkdir "$case_dir/V4SourceFiles/appres.db"
run "$case_dir/log" export --source "$(winpath "$case_dir/V4SourceFiles")" \
    --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")"
if [ "$rc" -eq 1 ] && grep -q 'appres\.db' "$case_dir/log" && nothing_written "$case_dir/out"; then
    pass
else
    fail "a folder named appres.db: must fail naming appres.db, with no script; exit $rc" "$case_dir/log"
fi

# 5. An earlier script held open by another program (share mode 0): the export fails clearly and the
# earlier script stays as it was.
case_dir=$work/script-held-open
mkdir -p "$case_dir/out"
script=$case_dir/out/KelvatropeV4Data.sql
printf 'the earlier script\r\n' >"$script"
if [ -f "$holder" ]; then
    rm -f "$case_dir/held" "$case_dir/release"
    wine "$holder" "$(winpath "$script")" "$(winpath "$case_dir/held")" "$(winpath "$case_dir/release")" \
        >"$case_dir/holder.log" 2>&1 </dev/null &
    holder_pid=$!
    for _ in $(seq 300); do [ -f "$case_dir/held" ] && break; sleep 0.2; done # up to a minute
    run "$case_dir/log" export --source "$(winpath "$good/V4SourceFiles")" --output "$(winpath "$script")"
    touch "$case_dir/release"
    wait "$holder_pid" || true
    if [ ! -f "$case_dir/held" ]; then
        fail "the script held open: the holding program did not start" "$case_dir/holder.log"
    elif [ "$rc" -eq 1 ] && [ "$(cat "$script")" = $'the earlier script\r' ] \
        && grep -q 'KelvatropeV4Data.sql' "$case_dir/log" \
        && [ -z "$(find "$case_dir/out" -name '*.tmp*' -print -quit)" ]; then
        pass
    else
        fail "the script held open: must fail naming the script, which stays intact; exit $rc" "$case_dir/log"
    fi
else
    fail "the script held open: $holder was not built" /dev/null
fi

# 5b. The live temporary of another export (open without delete sharing, as every export holds its own;
# its process id means nothing here): the export leaves it alone, and once it is let go it is stale and
# the next export removes it.
case_dir=$work/live-temporary
mkdir -p "$case_dir/out"
live=$case_dir/out/KelvatropeV4Data.sql.999999.tmp
printf 'half a script of a live export\r\n' >"$live"
if [ -f "$holder" ]; then
    rm -f "$case_dir/held" "$case_dir/release"
    wine "$holder" "$(winpath "$live")" "$(winpath "$case_dir/held")" "$(winpath "$case_dir/release")" \
        >"$case_dir/holder.log" 2>&1 </dev/null &
    holder_pid=$!
    for _ in $(seq 300); do [ -f "$case_dir/held" ] && break; sleep 0.2; done # up to a minute
    run "$case_dir/log" export --source "$(winpath "$good/V4SourceFiles")" \
        --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")"
    first_rc=$rc
    live_kept=no
    [ -f "$live" ] && live_kept=yes
    touch "$case_dir/release"
    wait "$holder_pid" || true
    run "$case_dir/log2" export --source "$(winpath "$good/V4SourceFiles")" \
        --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")"
    if [ ! -f "$case_dir/held" ]; then
        fail "a live temporary: the holding program did not start" "$case_dir/holder.log"
    elif [ "$first_rc" -eq 0 ] && [ "$live_kept" = yes ] && [ "$rc" -eq 0 ] && [ ! -e "$live" ]; then
        pass
    else
        fail "a live temporary: kept while held ($live_kept, exit $first_rc), removed after (exit $rc)" "$case_dir/log"
    fi
else
    fail "a live temporary: $holder was not built" /dev/null
fi

# 6. A table that its program holds open without sharing: the export fails naming the table, with the
# sharing violation's code, and writes no script.
case_dir=$work/table-held-open
mkdir -p "$case_dir/out"
copy_tables "$good/V4SourceFiles" "$case_dir/V4SourceFiles"
if [ -f "$holder" ]; then
    wine "$holder" "$(winpath "$case_dir/V4SourceFiles/APPCLOSE.DB")" "$(winpath "$case_dir/held")" \
        "$(winpath "$case_dir/release")" >"$case_dir/holder.log" 2>&1 </dev/null &
    holder_pid=$!
    for _ in $(seq 300); do [ -f "$case_dir/held" ] && break; sleep 0.2; done # up to a minute
    run "$case_dir/log" export --source "$(winpath "$case_dir/V4SourceFiles")" \
        --output "$(winpath "$case_dir/out/KelvatropeV4Data.sql")"
    touch "$case_dir/release"
    wait "$holder_pid" || true
    if [ "$rc" -eq 1 ] && grep -q 'APPCLOSE.DB.*another program holds the file open' "$case_dir/log" && nothing_written "$case_dir/out"; then
        pass
    else
        fail "a table held open: must fail naming APPCLOSE.DB held by another program, no script; exit $rc" "$case_dir/log"
    fi
fi

# 7. A full disk: a small memory file system as the output folder. The earlier script stays intact.
case_dir=$work/full-disk
mkdir -p "$case_dir/small"
if mount -t tmpfs -o size=64k tmpfs "$case_dir/small" 2>/dev/null; then
    printf 'the earlier script\r\n' >"$case_dir/small/KelvatropeV4Data.sql"
    run "$case_dir/log" export --source "$(winpath "$fixtures/exports/large/V4SourceFiles")" \
        --output "$(winpath "$case_dir/small/KelvatropeV4Data.sql")"
    if [ "$rc" -eq 1 ] && grep -q 'the disk is full' "$case_dir/log" \
        && [ "$(cat "$case_dir/small/KelvatropeV4Data.sql")" = $'the earlier script\r' ] \
        && [ "$(ls "$case_dir/small")" = "KelvatropeV4Data.sql" ]; then
        pass
    else
        fail "a full disk: must fail with \"the disk is full\", the earlier script intact; exit $rc" "$case_dir/log"
    fi
    umount "$case_dir/small"
else
    echo "a full disk: skipped, this machine does not let us mount a small file system"
fi

echo "Windows exports under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
