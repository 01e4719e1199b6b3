#!/usr/bin/env bash
# Installs the Debian packages that the asset and training tools need (not the build or tests):
# Python with numpy, scipy, cairo and PIL for sounds, impulse responses and images; librsvg for
# rendering the SVG icons; optipng for the skin images; npm for the Montserrat package; the Debian font packages; PyTorch
# for the neural-network fixtures and the model trainers.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  python3 python3-numpy python3-scipy python3-cairo python3-pil
  librsvg2-bin optipng
  fonts-noto-core fonts-dseg
  python3-torch libopenblas0-pthread
)
# npm may come with another Node.js build already (which ships its own npm).
command -v npm > /dev/null || packages+=(npm)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=900 "${missing[@]}"
fi
