#!/usr/bin/env bash
# Builds the plug-in (Release), installs the VST3 bundle into ~/.vst3 and renders a guitar
# recording through it: scripts/run.sh [input.wav [output.wav]].
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Paths below the checkout's parent are hashed relative, so clones share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
bash setup/install-deps.sh
build_dir="${TONEWICK_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "${TONEWICK_JOBS:-$(nproc)}"
bundle="$build_dir/product/TonewickGemel_artefacts/Release/VST3/Tonewick - Gemel.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tonewick - Gemel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tonewick - Gemel.vst3"
input="${1:-$root/assets/demo/demo-di.wav}"
output="${2:-$root/out/render.wav}"
mkdir -p "$(dirname "$output")"
if [ -x "$build_dir/tools/render/tonewick-render" ]; then
  "$build_dir/tools/render/tonewick-render" --plugin "$HOME/.vst3/Tonewick - Gemel.vst3" "$input" "$output"
else
  echo "The render tool is not built yet" >&2
fi
