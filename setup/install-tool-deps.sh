#!/usr/bin/env bash
# Installs the Debian packages that the asset and training tools need on top of
# setup/install-deps.sh (which covers the build and the tests). Training never runs in the
# build or in CI. Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # model training (tools/training): PyTorch on the CPU, one thread per process
  python3 python3-torch libopenblas0-pthread python3-numpy
  # the palm-muted riff picture
  python3-pil
)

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
