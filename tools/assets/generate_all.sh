#!/usr/bin/env bash
# Regenerates every asset of the resource table that this project makes or collects, into
# assets/ (the model weight files in assets/models/ come from the model training tools), then
# the contact sheet of all images and the plot of the impulse responses (docs/); then the two
# skins of the packed archive (assets/skin/) and their previews (docs/screenshots/skin/).
# Needs the packages of setup/install-tool-deps.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tools="$root/tools/assets"
assets="$root/assets"
python=/usr/bin/python3   # Debian's interpreter, with Debian's numpy, scipy, cairo and PIL

bash "$tools/fetch_fonts.sh" "$assets/fonts"
"$python" "$tools/make_metronome_sounds.py" "$assets/sounds"
"$python" "$tools/make_impulse_responses.py" "$assets/impulse_responses"
"$python" "$tools/make_images.py" "$assets/images" "$assets/fonts"
"$python" "$tools/make_contact_sheet.py" "$assets/images" "$assets/fonts" "$assets/contact-sheet.png"
"$python" "$tools/plot_impulse_responses.py" "$assets/impulse_responses" "$assets/fonts" "$root/docs/impulse-responses.png"
"$python" "$tools/make_skins.py" "$assets/skin" "$assets/fonts"
"$python" "$tools/render_skin_previews.py" "$assets/skin" "$root/docs/screenshots/skin"
