#!/usr/bin/env bash
# Installs the dependencies, checks the format, builds with warnings as errors, runs every test (also under
# the sanitizers) and clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
cmake --workflow --preset dev
# The same tests under the address and undefined-behaviour sanitizers, the fuzz corpus's replay included:
# a read past a block or a value, or an overflow in a decoding, fails here though the debug build passes.
cmake --workflow --preset asan
bash scripts/tidy.sh
# The Windows executables, built with mingw-w64 and tested under Wine, where both are installed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    bash scripts/test-windows.sh
else
    echo "mingw-w64 or Wine is not installed: the Windows build and its tests are skipped"
fi
