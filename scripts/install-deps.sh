#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian packages only (mingw-w64 and Wine for the
# Windows executables and their tests). Run as root (or with sudo).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build git ca-certificates \
    clang clang-format clang-tidy libclang-rt-14-dev \
    googletest libgtest-dev libbenchmark-dev \
    libcli11-dev nlohmann-json3-dev \
    qt6-base-dev \
    xvfb xauth unzip \
    g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
