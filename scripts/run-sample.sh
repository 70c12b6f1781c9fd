#!/usr/bin/env bash
# Installs the dependencies, builds the release programs and exports the bundled sample tables
# (samples/V4SourceFiles) to build/sample/KelvatropeV4Data.sql with the command-line program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
mkdir -p build/sample
./build/release/src/cli/kelvatrope export --source samples/V4SourceFiles --output build/sample/KelvatropeV4Data.sql
