#!/usr/bin/env bash
# Builds the program and runs it on the bundled media. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target engine
exec build/app/engine --media="$PWD/media" "$@"
