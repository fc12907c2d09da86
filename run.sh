#!/usr/bin/env bash
# Builds the program and runs it on the bundled media. Installs what it needs first.
# With a display, the program's window stays open until it is closed. Without one, a virtual
# X server is started, the program runs for a few seconds, a screenshot of the screen is
# saved to build/screenshot.png, and the program is asked to quit.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target engine
engine=(build/app/engine --media="$PWD/media" "$@")

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "${engine[@]}"
fi

# No one listens either: the sound goes to OpenAL Soft's null device, so no sound card is
# probed (and none is missed aloud).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
"${engine[@]}" &
program=$!
sleep "${RUN_SECONDS:-4}"
if kill -0 "$program" 2>/dev/null; then
  xwd -root -silent | convert xwd:- build/screenshot.png && echo "run: screenshot saved to build/screenshot.png"
  kill -TERM "$program"  # SDL turns this into a quit request: the frame loop ends normally
fi
set +e
wait "$program"
code=$?
echo "run: the program ended with exit code $code"
exit "$code"
