#!/usr/bin/env bash
# Installs the Debian packages that the asset and training tools need (not the build or tests).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # PyTorch references for the neural-network tests (tools/neural_net_fixtures)
  python3 python3-numpy python3-torch libopenblas0-pthread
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
