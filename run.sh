#!/usr/bin/env bash
# Builds the program and runs it on the bundled media. Installs what it needs first.
# With a display, the program's window stays open until it is closed. Without one, a virtual
# X server is started, the program runs for a few seconds, a screenshot of the screen is
# saved to build/screenshot.png, and the program is asked to quit. RUN_CLICKS lists clicks
# ("x,y x,y", client pixels of the window) made one a second from the second second on, so
# that, for example, RUN_CLICKS=400,206 RUN_SECONDS=6 presses the title screen's "New game"
# and the screenshot shows the demo game's first page (README.md has more).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target engine
# The bundled media are searched after the caller's own (a game's --script folder and each
# --media it gives), so that a game's files, its window file among them, come first; a script
# that lies among the bundled media finds them already.
bundled=(--media="$PWD/media")
for argument in "$@"; do
  if [[ "$argument" == --script=* && "$(realpath -m -- "${argument#--script=}")" == "$PWD/media/"* ]]; then
    bundled=()
  fi
done
engine=(build/app/engine "$@" "${bundled[@]}")

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "${engine[@]}"
fi

# No one listens either: the sound goes to OpenAL Soft's null device, so no sound card is
# probed (and none is missed aloud).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
# The server picks a free display itself and writes its number once it is ready, so the
# program never lands on another X server already on the machine.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
  [[ -s "$displayfile" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s "$displayfile" ]]; then
  echo "run: the virtual X server (Xvfb) did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$displayfile")"
echo "run: no display was set; the program runs on a virtual X server at $DISPLAY"
"${engine[@]}" &
program=$!
seconds=${RUN_SECONDS:-4}
if [[ -n "${RUN_CLICKS:-}" ]]; then
  sleep 2
  seconds=$((seconds - 2))
  window=$(xdotool search --pid "$program" | head -n 1 || true)
  for click in $RUN_CLICKS; do
    [[ -n "$window" ]] && xdotool mousemove --window "$window" "${click%,*}" "${click#*,}" click 1
    sleep 1
    seconds=$((seconds - 1))
  done
fi
sleep "$((seconds > 0 ? seconds : 0))"
if kill -0 "$program" 2>/dev/null; then
  xwd -root -silent | convert xwd:- build/screenshot.png && echo "run: screenshot saved to build/screenshot.png"
  kill -TERM "$program"  # a request to end: the program ends as when its window closes
fi
set +e
wait "$program"
code=$?
echo "run: the program ended with exit code $code"
exit "$code"
