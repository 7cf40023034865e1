#!/bin/sh
# Installs from Debian's archive everything the two builds and the Wine tests need:
#   linux-sim    CMake, make, g++, and gcc's LeakSanitizer runtime for npm run test:leaks
#   windows-x64  mingw-w64 (posix thread model compilers, binutils with dlltool, tools)
#                and Wine's development headers for the UI Automation declarations
#   Wine tests   wine64, Xvfb with xvfb-run (which needs xauth)
#   npm          Node.js with npm, unless a node is installed already
# Safe to run again; asks nothing. Run as root, or through sudo.
set -eu

if [ "$(id -u)" -ne 0 ]; then
  exec sudo DEBIAN_FRONTEND=noninteractive sh "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

packages="ca-certificates cmake make g++ liblsan0 tar gzip
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine64 libwine-dev xvfb xauth"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages="$packages nodejs npm"
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -n "$missing" ]; then
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
