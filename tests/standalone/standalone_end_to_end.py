#!/usr/bin/env python3
"""The standalone application, end to end, as a user runs it.

Starts a JACK server with the dummy driver under a private name, then runs the application twice
with a fresh home folder:
  1. first start: the input is muted (feedback protection), so what is played in is not heard;
     the first input alone is connected;
  2. second start, with the protection switched off in the stored settings: a guitar-like signal
     played into its first input comes out at the level of an offline render of the same signal
     through the plug-in, without dropouts.
Each run ends like a session that ends (SIGTERM): the application must quit on its own, quickly,
having written its settings and state. The window is captured after each start.

Exit codes: 0 pass, 1 fail, 77 skipped (no JACK server could be started).
"""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

import numpy as np
from scipy.io import wavfile

RATE = 48000
PERIOD = 1024
APP_CLIENT = "Tonewick - Gemel"


def log(message):
    print(message, flush=True)


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


# Server xruns seen by the last playing pass: the dummy driver reports them when the machine is too
# busy to keep its schedule, which is when a failed pass is worth running again.
last_server_xruns = 0
ATTEMPTS = 3


def write_float_wav(path, channels):
    """Writes 32-bit float WAV data (channels: 2-D array, frames x channels)."""
    data = np.asarray(channels, dtype="<f4")
    frames, count = data.shape
    payload = data.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(payload)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 3, count, RATE, RATE * count * 4, count * 4, 32)
    header += b"data" + struct.pack("<I", len(payload))
    with open(path, "wb") as f:
        f.write(header + payload)


def make_guitar_signal(seconds=3.0):
    """Plucked notes with harmonics, one every 0.375 s, each ringing into the next, about -14 dBFS peak."""
    t = np.arange(int(seconds * RATE)) / RATE
    signal_out = np.zeros_like(t)
    notes = [82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 246.94, 196.0]
    for i, start in enumerate(np.arange(0.0, seconds, 0.375)):
        f0 = notes[i % len(notes)]
        local = t - start
        active = local >= 0
        tone = sum((0.6 ** k) * np.sin(2 * np.pi * f0 * (k + 1) * local) for k in range(6))
        signal_out += np.where(active, tone * np.exp(-local * 2.5), 0.0)
    fade = np.minimum(1.0, t / 0.01)
    signal_out *= fade
    return (0.2 * signal_out / np.max(np.abs(signal_out))).astype(np.float32)


def rms_db(x):
    return 20 * np.log10(np.sqrt(np.mean(np.square(x, dtype=np.float64))) + 1e-12)


class Jack:
    def __init__(self, server, env, work_dir):
        self.server = server
        self.env = env
        self.log_path = os.path.join(work_dir, "jackd.log")
        self.process = None

    def start(self):
        jackd = shutil.which("jackd")
        if jackd is None:
            return "jackd is not installed (Debian package jackd2)"
        self.process = subprocess.Popen(
            [jackd, "--no-realtime", "-n", self.server, "-t", "5000", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
            env=self.env, stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return "jackd exited with code %d (see %s)" % (self.process.returncode, self.log_path)
            if subprocess.run(["jack_lsp"], env=self.env, capture_output=True).returncode == 0:
                return None
            time.sleep(0.1)
        return "jackd did not answer within 10 s"

    def ports(self, connections=False):
        result = subprocess.run(["jack_lsp"] + (["-c"] if connections else []), env=self.env, capture_output=True, text=True)
        return result.stdout

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def connections_of(listing, port):
    """The ports connected to `port` in a `jack_lsp -c` listing."""
    result, current = [], None
    for line in listing.splitlines():
        if line.startswith("   "):
            if current == port:
                result.append(line.strip())
        else:
            current = line.strip()
    return result


class App:
    def __init__(self, path, env, work_dir, name):
        self.path, self.env = path, env
        self.log_path = os.path.join(work_dir, name + ".log")
        self.process = None
        self.start_seconds = None
        self.stop_seconds = None

    def start(self, jack):
        began = time.monotonic()
        self.process = subprocess.Popen([self.path], env=self.env, stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT)
        deadline = began + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                # The application allows one instance per user: a copy already running (for the
                # same user, whatever its home folder) makes this one quit at once with code 0.
                fail("the application exited at start with code %d (see %s)%s" % (
                    self.process.returncode, self.log_path,
                    "; is another instance of it running for this user?" if self.process.returncode == 0 else ""))
            ports = jack.ports()
            if APP_CLIENT + ":in_1" in ports and APP_CLIENT + ":out_1" in ports:
                self.start_seconds = time.monotonic() - began
                return
            time.sleep(0.05)
        self.kill()
        fail("the application did not open its JACK ports within 20 s (see %s)" % self.log_path)

    def stop(self):
        began = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.kill()
            fail("the application hung on quitting (no exit 10 s after SIGTERM)")
        self.stop_seconds = time.monotonic() - began
        if code != 0:
            fail("the application quit with code %d (see %s)" % (code, self.log_path))

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def capture_window(display_env, path, timeout_s=20.0):
    """Captures the screen once the window has drawn: the editor's first skin takes a while to decode."""
    raw = path + ".raw.png"
    deadline = time.monotonic() + timeout_s
    while True:
        if subprocess.run(["import", "-window", "root", raw], env=display_env, capture_output=True).returncode != 0:
            fail("could not capture the screen with ImageMagick's import")
        subprocess.run(["convert", raw, "-trim", "+repage", path], check=True, capture_output=True)
        os.remove(raw)
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        if width >= 200 and height >= 150:
            return width, height
        if time.monotonic() > deadline:
            fail("the captured window is only %d x %d pixels" % (width, height))
        time.sleep(0.5)


def play_and_capture(args, env, work_dir, name, signal_path):
    capture_path = os.path.join(work_dir, name + "-capture.f32")
    result = subprocess.run(
        [args.loopback, "--play-to", APP_CLIENT + ":in_1", "--capture-from", APP_CLIENT + ":out_1",
         "--capture-from", APP_CLIENT + ":out_2", "--input", signal_path, "--output", capture_path,
         "--tail", "0.5", "--timeout", "20"],
        env=env, capture_output=True, text=True, timeout=40)
    if result.returncode != 0:
        fail("the JACK loopback client failed: " + result.stderr.strip())
    stats = dict(line.split() for line in result.stdout.splitlines() if line.strip())
    capture = np.fromfile(capture_path, dtype="<f4").reshape(-1, 2)
    return capture, {k: int(v) for k, v in stats.items()}


def read_settings(path):
    if not os.path.exists(path):
        fail("the settings file was not written: " + path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return dict(re.findall(r'<VALUE name="([^"]+)" val="([^"]*)"', text)), text


def check_settings(path, expect_mute):
    values, _ = read_settings(path)
    for key in ("filterState", "windowX", "windowY", "shouldMuteInput"):
        if key not in values:
            fail("the settings file lacks \"%s\"" % key)
    if len(values["filterState"]) < 16:
        fail("the stored plug-in state is empty")
    if values["shouldMuteInput"] != ("1" if expect_mute else "0"):
        fail("the stored feedback protection is %s, expected %s" % (values["shouldMuteInput"], expect_mute))
    # A window that is not managed (Xvfb runs no window manager) still has its position.
    int(values["windowX"]), int(values["windowY"])
    return values


def align(reference, recorded, max_lag):
    """The lag (in samples) by which `recorded` trails `reference`, by cross-correlation."""
    n = min(len(reference), len(recorded) - max_lag)
    ref = reference[:n]
    best, best_lag = -np.inf, 0
    spectrum = np.fft.rfft(recorded[: n + max_lag], 2 * (n + max_lag))
    correlation = np.fft.irfft(spectrum * np.conj(np.fft.rfft(ref, 2 * (n + max_lag))))[: max_lag + 1]
    best_lag = int(np.argmax(correlation))
    return best_lag


def main():
    parser = argparse.ArgumentParser()
    for option in ("--app", "--plugin", "--render", "--loopback", "--work-dir", "--screenshot-dir"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        xvfb = shutil.which("xvfb-run")
        if xvfb is None:
            log("FAIL: no X display and no xvfb-run")
            sys.exit(1)
        os.execv(xvfb, [xvfb, "-a", "-s", "-screen 0 1920x1080x24", sys.executable] + sys.argv)

    global last_server_xruns
    for attempt in range(1, ATTEMPTS + 1):
        last_server_xruns = 0
        try:
            run_once(args)
            return
        except Failure as failure:
            log("FAIL: " + str(failure))
            if last_server_xruns == 0 or attempt == ATTEMPTS:
                sys.exit(1)
            log("the server reported %d xruns (the machine is busy): attempt %d of %d"
                % (last_server_xruns, attempt + 1, ATTEMPTS))


def run_once(args):
    global last_server_xruns

    for path in (args.app, args.render, args.loopback):
        if not os.path.exists(path):
            fail("missing " + path + " (build everything first)")

    shutil.rmtree(args.work_dir, ignore_errors=True)
    os.makedirs(args.work_dir)
    os.makedirs(args.screenshot_dir, exist_ok=True)
    home = os.path.join(args.work_dir, "home")
    os.makedirs(home)

    server = "tonewick-e2e-%d" % os.getpid()
    env = dict(os.environ, HOME=home, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1")
    env.pop("XDG_CONFIG_HOME", None)
    settings_path = os.path.join(home, ".config", "Korvane Digital", "Tonewick - Gemel", "Tonewick - Gemel.settings")

    jack = Jack(server, env, args.work_dir)
    problem = jack.start()
    if problem is not None:
        jack.stop()
        log("SKIP: the JACK server cannot start: " + problem)
        sys.exit(77)

    apps = []
    try:
        guitar = make_guitar_signal()
        signal_path = os.path.join(args.work_dir, "guitar.f32")
        guitar.tofile(signal_path)

        # 1. First start: muted input, first input alone.
        app = App(args.app, env, args.work_dir, "first-start")
        apps.append(app)
        app.start(jack)
        time.sleep(1.0)  # let the window draw
        listing = jack.ports(connections=True)
        if connections_of(listing, APP_CLIENT + ":in_2"):
            fail("a first start connected more than the first input: " + ", ".join(connections_of(listing, APP_CLIENT + ":in_2")))
        if not connections_of(listing, APP_CLIENT + ":out_1"):
            fail("the application's output is not connected to the server's playback")
        size = capture_window(env, os.path.join(args.screenshot_dir, "standalone-first-start.png"))
        muted_capture, muted_stats = play_and_capture(args, env, args.work_dir, "first-start", signal_path)
        app.stop()
        check_settings(settings_path, expect_mute=True)
        muted_level = rms_db(muted_capture)
        log("first start: ports after %.2f s, quit after %.2f s, window %d x %d, output while muted %.1f dBFS"
            % (app.start_seconds, app.stop_seconds, size[0], size[1], muted_level))
        if muted_level > -90.0:
            fail("with the input muted the output still carries %.1f dBFS" % muted_level)

        # 2. The protection switched off, as a user leaves it: what is played is heard.
        _, text = read_settings(settings_path)
        with open(settings_path, "w", encoding="utf-8") as f:
            f.write(text.replace('name="shouldMuteInput" val="1"', 'name="shouldMuteInput" val="0"'))

        app = App(args.app, env, args.work_dir, "playing")
        apps.append(app)
        app.start(jack)
        time.sleep(1.0)
        capture, stats = play_and_capture(args, env, args.work_dir, "playing", signal_path)
        last_server_xruns = stats["xruns"]
        capture_window(env, os.path.join(args.screenshot_dir, "standalone-playing.png"))
        app.stop()
        check_settings(settings_path, expect_mute=False)
        log("second start: ports after %.2f s, quit after %.2f s; server %d Hz, %d-sample periods, %d frames recorded, %d xruns"
            % (app.start_seconds, app.stop_seconds, stats["rate"], stats["buffer"], stats["frames"], stats["xruns"]))
    finally:
        for app in apps:
            app.kill()
        jack.stop()

    # The offline render of the same input, fed as the application feeds the plug-in: the device
    # opens one input channel, so the plug-in plays with a mono input and a stereo output, as the
    # render tool sets it up for a mono file.
    render_in = os.path.join(args.work_dir, "guitar.wav")
    render_out = os.path.join(args.work_dir, "guitar-rendered.wav")
    write_float_wav(render_in, guitar[:, None])
    result = subprocess.run([args.render, "--plugin", args.plugin, "--rate", str(RATE), "--block", str(PERIOD), render_in, render_out],
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        fail("the offline render failed: " + (result.stderr or result.stdout).strip())
    _, rendered = wavfile.read(render_out)
    if rendered.dtype.kind == "i":
        rendered = rendered.astype(np.float64) / float(2 ** (8 * rendered.dtype.itemsize - 1))
    rendered = rendered.astype(np.float64)

    lag = align(rendered[:, 0], capture[:, 0].astype(np.float64), max_lag=8 * PERIOD)
    # Compare from 0.5 s on (both sides settled) to the end of the signal.
    begin, end = RATE // 2, len(guitar) - RATE // 10
    app_out = capture[begin + lag:end + lag].astype(np.float64)
    ref_out = rendered[begin:end]
    levels = []
    for channel in range(2):
        app_db, ref_db = rms_db(app_out[:, channel]), rms_db(ref_out[:, channel])
        levels.append((app_db, ref_db))
        log("channel %d: application %.2f dBFS, offline render %.2f dBFS, difference %.2f dB"
            % (channel + 1, app_db, ref_db, app_db - ref_db))

    # Dropouts: 10 ms windows in which the render is clearly audible and the application is more
    # than 20 dB quieter.
    window = RATE // 100
    dropouts = 0
    for start in range(0, len(ref_out) - window, window):
        ref_db = rms_db(ref_out[start:start + window, 0])
        app_db = rms_db(app_out[start:start + window, 0])
        if ref_db > -60.0 and app_db < ref_db - 20.0:
            dropouts += 1
    # A lost or repeated block would move the end of the recording against the render.
    tail = RATE
    end_lag = align(rendered[end - tail:end, 0], capture[end - tail:, 0].astype(np.float64), max_lag=8 * PERIOD)
    log("latency through the server %d samples at the start, %d at the end; dropouts %d; server xruns %d"
        % (lag, end_lag, dropouts, stats["xruns"]))
    if end_lag != lag:
        dropouts += 1

    for app_db, ref_db in levels:
        if ref_db < -60.0:
            fail("the offline render is nearly silent (%.1f dBFS): nothing to compare" % ref_db)
        if abs(app_db - ref_db) > 0.5:
            fail("the application's level differs from the offline render by %.2f dB (limit 0.5 dB)" % (app_db - ref_db))
    # The dummy driver is not a real-time server: on a busy machine it reports late cycles as
    # xruns, but every cycle still runs and no audio is lost; what a listener hears as a dropout is
    # what the two checks above catch.
    if dropouts > 0:
        fail("%d dropouts while playing (server xruns %d)" % (dropouts, stats["xruns"]))
    log("PASS")


if __name__ == "__main__":
    main()
