#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the asset tools need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # JUCE and what its modules compile against
  juce-modules-source
  libfreetype-dev libfontconfig1-dev libasound2-dev libjack-jackd2-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  # libraries of our own code
  libeigen3-dev nlohmann-json3-dev libssl-dev libkissfft-dev libfftw3-dev libzstd-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # host tests that click in the plug-in's editor (XTest), and patch for the VST3 wrapper
  libxtst-dev patch
  # the standalone application's end-to-end test: a JACK server with its dummy driver,
  # xdotool to drive the practice tools through the window, a window manager and the X tools
  # that read where it put the window, wmctrl to ask the window manager to maximise, restore and
  # close it, and gdb for the stacks of an application that stalls there
  jackd2 xdotool openbox x11-utils wmctrl gdb
  # asset tools
  python3 python3-numpy python3-scipy python3-cairo python3-pil sox
  fonts-noto-core fonts-dseg imagemagick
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
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
