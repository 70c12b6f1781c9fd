#!/usr/bin/env bash
# clang-tidy over src/ with the checks .clang-tidy names, every finding an error, on the compile commands
# of the dev build (configure and build the dev preset first: the window's generated Qt files must exist).
# The files run in parallel: one clang-tidy a core, or as many as CMAKE_BUILD_PARALLEL_LEVEL says, as the
# build does.
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/dev
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: no $build/compile_commands.json; run: cmake --preset dev && cmake --build --preset dev" >&2
    exit 1
fi
# run-clang-tidy always colours its output: plain text for logs. clang-tidy's counts of the warnings it
# left out (of system headers) and the command lines are noise.
run-clang-tidy -p "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -quiet "$(pwd)/src/" 2>&1 \
    | sed 's/\x1b\[[0-9;]*m//g' \
    | grep -Ev '^[0-9]+ warnings( and [0-9]+ errors?)? generated\.$|^clang-tidy(-[0-9]+)? .* -quiet '
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    echo "tidy: clang-tidy found problems (above)" >&2
    exit 1
fi
echo "tidy: no findings"
