#!/bin/bash
# Regenerates docs/screenshots/ from the registered scenes.
#   bash tools/screenshots/make-screenshots.sh [--only <text>] [--scale <s>]
# The product editor's scenes ask the desktop for its displays: without a display the tool runs
# under xvfb-run. Its settings go to a scratch folder, so the user's settings file is untouched.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cmake --build "$root/build" --target tonewick-screenshots --parallel "${TONEWICK_JOBS:-2}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
run=("$root/build/tools/screenshots/tonewick-screenshots" "$root/docs/screenshots" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}")
fi
XDG_CONFIG_HOME="$scratch" "${run[@]}"
