#!/bin/bash
# Regenerates docs/screenshots/ from the registered scenes (no display needed).
#   bash tools/screenshots/make-screenshots.sh [--only <text>] [--scale <s>]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cmake --build "$root/build" --target tonewick-screenshots --parallel "${TONEWICK_JOBS:-2}"
"$root/build/tools/screenshots/tonewick-screenshots" "$root/docs/screenshots" "$@"
