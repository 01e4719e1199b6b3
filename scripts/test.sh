#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite through ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Paths below the checkout's parent are hashed relative, so clones share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
bash setup/install-deps.sh
build_dir="${TONEWICK_BUILD_DIR:-build}"
jobs="${TONEWICK_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs"
# Tests that open windows need a display; xvfb-run gives them one. The server does not reset
# when its last client leaves: on a busy machine a test connecting during a reset was refused.
xvfb_server_args="-screen 0 1280x1024x24 -noreset"
xvfb-run -a -s "$xvfb_server_args" \
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 900

# Sanitizer jobs, each in a build folder of its own that builds only its test: the state, audio
# and settings fuzzers, the fuzzer of audio files whose sizes lie, the XML reader's differential
# fuzzer, the JACK device against a private server that stops a hundred times, and hosts that
# remove instances or deliver blocks longer than prepared
# (through the bundle, built with the sanitizers too) under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread-safety test under ThreadSanitizer, and the skin
# re-sampler's stress test under both. TONEWICK_SANITIZER_JOBS=0 skips them.
if [ "${TONEWICK_SANITIZER_JOBS:-1}" != 0 ]; then
  sanitizer_build() { # <build folder> <sanitizers> <target>...
    local dir="$1" sanitizers="$2"
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEWICK_SANITIZE="$sanitizers" \
      -DTONEWICK_BUILD_BENCHMARKS=OFF
    cmake --build "$dir" --target "$@" --parallel "$jobs"
  }

  sanitizer_build build-asan address,undefined,float-cast-overflow StateFuzzTests XmlReaderFuzzTests AudioFuzzTests \
    SettingsFuzzTests AudioFileFuzzTests SkinResamplerStressTests JackDeviceTests HostInstanceLifetimeTest HostBlockTest
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_STATE_FUZZ_CASES="${TONEWICK_STATE_FUZZ_CASES:-1000}" \
    build-asan/tests/state_fuzz/StateFuzzTests
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_XML_FUZZ_CASES="${TONEWICK_XML_FUZZ_CASES:-20000}" \
    build-asan/tests/state_fuzz/XmlReaderFuzzTests
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_AUDIO_FUZZ_CASES="${TONEWICK_AUDIO_FUZZ_CASES:-24}" \
    build-asan/tests/audio_fuzz/AudioFuzzTests
  # The application's start on generated settings files (each value of .settings, encodings):
  # about a third of a second per file.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_SETTINGS_FUZZ_CASES="${TONEWICK_SETTINGS_FUZZ_CASES:-200}" \
    build-asan/tests/standalone/SettingsFuzzTests
  # Each file is read or refused within a second and 300 MB at every entry point, checked per file.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_AUDIO_FILE_FUZZ_CASES="${TONEWICK_AUDIO_FILE_FUZZ_CASES:-3000}" \
    build-asan/tests/audio_files/AudioFileFuzzTests
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    xvfb-run -a -s "$xvfb_server_args" build-asan/tests/ui_loader/SkinResamplerStressTests
  # Bounded: about a second and a half per stop (the server's start, and a client that hears each return).
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  TONEWICK_JACK_STOPS="${TONEWICK_JACK_STOPS:-100}" \
    timeout 300 tests/standalone/with_private_shm.sh build-asan/tests/standalone/JackDeviceTests
  # Instances removed as a DAW removes them, the host going on past the longest period at which
  # anything of the plug-in acts by itself: a write into freed memory stops the run here.
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    xvfb-run -a -s "$xvfb_server_args" build-asan/tests/host/HostInstanceLifetimeTest
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    xvfb-run -a -s "$xvfb_server_args" build-asan/tests/host/HostBlockTest

  sanitizer_build build-tsan thread ThreadSafetyTests SkinResamplerStressTests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/thread_safety/tsan.supp" \
    build-tsan/tests/thread_safety/ThreadSafetyTests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/thread_safety/tsan.supp" \
    xvfb-run -a -s "$xvfb_server_args" build-tsan/tests/ui_loader/SkinResamplerStressTests
fi
