#!/bin/bash
# Captures the standalone application's two refusal messages, as a user meets them, into
# docs/screenshots/standalone/: a settings file nested too deep (set aside at start-up), and
# Options > Load given a PNG image. Runs the built application under Xvfb in a scratch home and
# drives it with xdotool; the pictures are the application's window, cropped from the screen.
#   bash tools/screenshots/capture-standalone-refusals.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
app="$root/build/product/TonewickGemel_artefacts/Release/Standalone/Tonewick - Gemel"
out="$root/docs/screenshots/standalone"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
config="$home/.config/Korvane Digital/Tonewick - Gemel"
mkdir -p "$config" "$out"

# Starts the application, waits for its window and prints its geometry (X Y WIDTH HEIGHT).
start_app() {
  HOME="$home" XDG_CONFIG_HOME= "$app" >/dev/null 2>&1 &
  app_pid=$!
  for _ in $(seq 60); do
    window=$(xdotool search --name "^Tonewick - Gemel$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
  done
  sleep 4 # the editor's first paint
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

capture_window() {
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1"
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# 1. A settings file nested 20,000 deep: set aside at start-up, and the user is told.
python3 -c "import sys; d=20000; sys.stdout.write('<PROPERTIES>' + '<VALUE>' * d + '</VALUE>' * d + '</PROPERTIES>')" \
  > "$config/Tonewick - Gemel.settings"
start_app
capture_window standalone-settings-refused.png
stop_app

# 2. Options > Load with a PNG image: refused, and the user is told why.
cp "$root/assets/contact-sheet.png" "$home/photo.png"
start_app
main_x=$X main_y=$Y main_w=$WIDTH main_h=$HEIGHT
xdotool mousemove $((X + 35)) $((Y + 10)) click 1        # Options
sleep 1
xdotool mousemove $((X + 120)) $((Y + 93)) click 1       # Load a saved state...
sleep 2
dialog=$(xdotool search --name "Load a saved state" | head -1)
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 63)) click 1 # the file name box
sleep 0.5
xdotool type --delay 20 "$home/photo.png"
xdotool key Return
sleep 1
xdotool key Return
sleep 2
X=$main_x Y=$main_y WIDTH=$main_w HEIGHT=$main_h
capture_window standalone-load-refused.png
stop_app
