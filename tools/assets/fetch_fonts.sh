#!/usr/bin/env bash
# Collects the typefaces of the resource table from openly licensed packages, unmodified:
#   Montserrat Bold, Light, Medium, Regular (SIL OFL 1.1): the npm package @expo-google-fonts/montserrat
#   Noto Music Regular (SIL OFL 1.1): Debian's fonts-noto-core
#   DSEG7 Classic Regular as the tuner's seven-segment face (SIL OFL 1.1, reserved name "DSEG"):
#   Debian's fonts-dseg
# and writes their licence texts and a provenance list (package versions, SHA-256 checksums).
#
#   fetch_fonts.sh <fonts folder>
set -euo pipefail

out="$1"
montserrat_version="0.4.2"
mkdir -p "$out/licences"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@expo-google-fonts/montserrat@${montserrat_version}" > /dev/null)
tarball="$(ls "$work"/expo-google-fonts-montserrat-*.tgz)"
tar -xzf "$tarball" -C "$work"

cp "$work/package/700Bold/Montserrat_700Bold.ttf" "$out/Montserrat_Bold.ttf"
cp "$work/package/300Light/Montserrat_300Light.ttf" "$out/Montserrat_Light.ttf"
cp "$work/package/500Medium/Montserrat_500Medium.ttf" "$out/Montserrat_Medium.ttf"
cp "$work/package/400Regular/Montserrat_400Regular.ttf" "$out/Montserrat_Regular.ttf"
cp "$work/package/LICENSE_FONT" "$out/licences/Montserrat-OFL.txt"

cp /usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf "$out/NotoMusic_Regular.ttf"
cp /usr/share/doc/fonts-noto-core/copyright "$out/licences/fonts-noto-core-copyright.txt"

cp /usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf "$out/tuner_digital_font.ttf"
cp /usr/share/doc/fonts-dseg/copyright "$out/licences/fonts-dseg-copyright.txt"

deb_version() { dpkg-query -W -f='${Version}' "$1"; }
sum() { sha256sum "$1" | cut -d' ' -f1; }

{
  echo "# Typefaces of the resource table: where each file comes from (unmodified copies)."
  echo "# file | source | original file | licence | SHA-256"
  for pair in "Montserrat_Bold.ttf:700Bold/Montserrat_700Bold.ttf" "Montserrat_Light.ttf:300Light/Montserrat_300Light.ttf" \
              "Montserrat_Medium.ttf:500Medium/Montserrat_500Medium.ttf" "Montserrat_Regular.ttf:400Regular/Montserrat_400Regular.ttf"; do
    file="${pair%%:*}"; original="${pair#*:}"
    echo "$file | npm @expo-google-fonts/montserrat ${montserrat_version} ($(basename "$tarball"), SHA-256 $(sum "$tarball")) | package/$original | OFL-1.1, licences/Montserrat-OFL.txt | $(sum "$out/$file")"
  done
  echo "NotoMusic_Regular.ttf | Debian fonts-noto-core $(deb_version fonts-noto-core) | /usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf | OFL-1.1, licences/fonts-noto-core-copyright.txt | $(sum "$out/NotoMusic_Regular.ttf")"
  echo "tuner_digital_font.ttf | Debian fonts-dseg $(deb_version fonts-dseg) | /usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf (DSEG7 Classic Regular, reserved font name DSEG) | OFL-1.1, licences/fonts-dseg-copyright.txt | $(sum "$out/tuner_digital_font.ttf")"
} > "$out/PROVENANCE"
