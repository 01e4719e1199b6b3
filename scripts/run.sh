#!/usr/bin/env bash
# Builds the plug-in (Release), installs the VST3 bundle into ~/.vst3 and renders a guitar
# recording through it: scripts/run.sh [input.wav [output.wav]]. Without an input it renders the
# bundled demo DI clip. Prints the output path, its peak and RMS level and the real-time factor.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Resolve the caller's paths before changing folder.
input="$(realpath -m "${1:-$root/assets/demo/demo-di.wav}")"
output="$(realpath -m "${2:-$root/out/render.wav}")"

cd "$root"
# Paths below the checkout's parent are hashed relative, so clones share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
bash setup/install-deps.sh
build_dir="${TONEWICK_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "${TONEWICK_JOBS:-$(nproc)}" \
  --target TonewickGemel_VST3 TonewickGemel_Standalone tonewick-render

bundle="$build_dir/product/TonewickGemel_artefacts/Release/VST3/Tonewick - Gemel.vst3"
installed="$HOME/.vst3/Tonewick - Gemel.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $installed"

mkdir -p "$(dirname "$output")"
"$build_dir/tools/render/tonewick-render" --plugin "$installed" "$input" "$output"
