#!/usr/bin/env bash
# Regenerates every neural model file under assets/models/ from nothing but this repository:
# builds the reference renderer, renders the synthetic DI and the circuits' responses, trains
# the amplifier, pedal and speaker-drive networks, then checks them all on held-out audio
# (assets/models/model_metrics.json, tools/training/palm_muted_riff.png).
#
# Runs three training processes at a time, one thread each. TONEWICK_TRAIN_MINUTES caps the
# amplifier models' training time (default 75 minutes); the pedal chain shares it.
# With --amp-only, only the two amplifier models are retrained (after a change of the reference
# amplifier); the pedal and speaker-drive models stay as they are.
# Needs the packages of setup/install-tool-deps.sh. Never part of the build or CI.
set -euo pipefail

amp_only=false
case "${1:-}" in
  --amp-only) amp_only=true ;;
  "") ;;
  *) echo "usage: $0 [--amp-only]" >&2; exit 2 ;;
esac

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
export OMP_NUM_THREADS=1
python=/usr/bin/python3
minutes="${TONEWICK_TRAIN_MINUTES:-75}"
# The pedal chain (four models, the first from scratch) fits into the same time.
pedal_first_minutes=$((minutes * 24 / 100))
pedal_minutes=$((minutes * 18 / 100))
logs=build/training-logs

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target render_training --parallel 3
rm -rf build/training-data
mkdir -p "$logs" assets/models

train=tools/training/train_recurrent.py
models=assets/models

"$python" $train amp --hidden 40 --steps 30000 --minutes "$minutes" --tone-seconds 5 > "$logs/Sable64_hs40.log" 2>&1 &
"$python" $train amp --hidden 32 --steps 30000 --minutes "$minutes" > "$logs/Sable64_perf32.log" 2>&1 &
$amp_only || (
  "$python" tools/training/train_speaker.py --steps 20000
  "$python" $train pedal --rate 48000 --steps 12000 --minutes "$pedal_first_minutes"
  "$python" $train pedal --rate 44100 --steps 9000 --minutes "$pedal_minutes" \
      --init $models/Brightdrive_Pedal_v3_Gain02_EQv2_48.json
  "$python" $train pedal --rate 96000 --steps 9000 --minutes "$pedal_minutes" \
      --init $models/Brightdrive_Pedal_v3_Gain02_EQv2_48.json
  "$python" $train pedal --rate 88200 --steps 9000 --minutes "$pedal_minutes" \
      --init $models/Brightdrive_Pedal_v3_Gain02_EQv2.json
) > "$logs/pedal_and_speaker.log" 2>&1 &
wait

"$python" tools/training/verify_models.py
