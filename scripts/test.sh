#!/usr/bin/env bash
# Installs the dependencies, checks the format, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
cmake --workflow --preset dev
