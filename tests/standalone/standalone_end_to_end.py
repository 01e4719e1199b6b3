#!/usr/bin/env python3
"""The standalone application, end to end, as a user runs it.

Starts a JACK server with the dummy driver under a private name, then runs the application twice
with a fresh home folder:
  1. first start: the input is muted (feedback protection), so what is played in is not heard;
     the first input alone is connected;
  2. second start, with the protection switched off in the stored settings: a guitar-like signal
     played into its first input comes out at the level of an offline render of the same signal
     through the plug-in, without dropouts.
  3. third start, the practice tools driven through the window (xdotool): the metronome at
     97 BPM, then 10 s recorded while the guitar signal plays; the saved WAV holds what was
     played at the device's rate without a gap, and not the click, which the output carries.
  4. under openbox: three restarts bring the window back exactly, and a stored place off the
     screen comes back onto it; the save dialog closed from the keyboard leaves no image behind;
     maximised through the window manager (wmctrl), the editor shows whole and centred between
     plain bands, restoring brings back the inside area, neither starts a resize fight, and a
     quit while maximised stores the place from before; 20 starts, ended alternately by the
     window manager's close and SIGTERM, each show the window at once at the same inside area;
     21 quits (close button, SIGTERM, Ctrl+C) while the metronome
     and the amplifier play never crash and always write the settings; with a take unsaved,
     reset, load and the close button ask first and keep it, and the next start offers it.
  5. a second start ends at once and leaves the first running; the JACK server stopped while a
     take is recorded is reported, the take is kept, and the application reconnects when the
     server returns; started with no server (and no ALSA card), it says so and connects once the
     server starts.
Each run ends like a session that ends (SIGTERM): the application must quit on its own, quickly,
having written its settings and state, also when the session ends while it is still opening. The
window is captured after each start.

Every helper program runs bounded in time, the test's own JACK clients leave the server the regular
way, and the whole test runs with a /dev/shm of its own where it may (JACK names its clients'
sockets there by client and user, not by server). A failed attempt is run again once, with the
reason logged; an application that stalls at start leaves every thread's stack beside its log.

Exit codes: 0 pass, 1 fail, 77 skipped (no JACK server could be started).
"""

import argparse
import os
import re
import resource
import select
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
# Synchronous mode (-S) where output is captured and compared: the dummy driver keeps no
# real-time deadline, so the server waits for every client's cycle instead of skipping a client
# that is late on a busy machine. A skipped cycle drops a block from the captured output that the
# application itself did play and record, and would read as a block the recorder lost.
# The phases that start and quit the application again and again run on an asynchronous server:
# a synchronous one was seen to wait for the cycle of a client whose process thread libjack had
# already ended in its deactivation, for ten times its timeout (50 s), with the application's
# jack_client_close waiting for it (see docs/building.md).
SERVER_OPTIONS = ["--no-realtime", "-t", "5000"]
APP_CLIENT = "Tonewick - Gemel"


def log(message):
    print(message, flush=True)


def xdotool_waiting(command, env, seconds=10):
    """An xdotool command that waits for the window (--sync), bounded: a window manager that never
    gives the focus must not stall the whole test."""
    try:
        subprocess.run(command, env=env, capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        log("%s did not finish within %d s" % (" ".join(command[:2]), seconds))


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def run(command, timeout=20, check=False, **kwargs):
    """subprocess.run, bounded: a helper that hangs (xdotool waiting for a window, a JACK client
    stuck in libjack) fails its step with a message that names it, never the whole test at ctest's
    limit."""
    try:
        return subprocess.run(command, timeout=timeout, check=check, **kwargs)
    except subprocess.TimeoutExpired:
        fail("%s did not finish within %g s" % (" ".join(str(c) for c in command[:3]), timeout))
    except subprocess.CalledProcessError as error:
        fail("%s failed with code %d" % (" ".join(str(c) for c in command[:3]), error.returncode))



# A failed run is run again once, with the reason logged and the failed run's logs kept, and only
# when there is time for it before the deadline (ctest's limit for this test is 900 s); a real
# fault fails both attempts.
last_server_xruns = 0
diagnostics_dir = None
ATTEMPTS = 2
DEADLINE_SECONDS = 780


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
    def __init__(self, server, env, work_dir, ports_tool):
        self.server = server
        self.env = env
        self.log_path = os.path.join(work_dir, "jackd.log")
        self.ports_tool = ports_tool
        self.process = None
        self.watcher = None
        self.pending = ""
        self.synchronous = True

    def start(self):
        jackd = shutil.which("jackd")
        if jackd is None:
            return "jackd is not installed (Debian package jackd2)"
        self.process = subprocess.Popen(
            [jackd] + SERVER_OPTIONS + (["-S"] if self.synchronous else []) + ["-n", self.server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
            env=self.env, stdout=open(self.log_path, "a"), stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return "jackd exited with code %d (see %s)" % (self.process.returncode, self.log_path)
            # The ports are read through one client that stays while the server runs: a client
            # opened and closed for every look (jack_lsp) can hang libjack when it closes just as
            # the application's client comes or goes.
            watcher = subprocess.Popen([self.ports_tool], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True, bufsize=1)
            try:
                self.watcher, self.pending = watcher, ""
                self.ask("", expect_ready=True)
                return None
            except Failure:
                self.watcher = None
                watcher.kill()
                watcher.wait()
            time.sleep(0.1)
        return "jackd did not answer within 10 s"

    def ask(self, command, expect_ready=False, timeout=5.0):
        """One answer of the port lister, bounded in time."""
        if self.watcher is None or self.watcher.poll() is not None:
            fail("the JACK port lister is not running (the server is gone?)")
        if not expect_ready:
            self.watcher.stdin.write(command + "\n")
            self.watcher.stdin.flush()
        lines, deadline = [], time.monotonic() + timeout
        while True:
            while "\n" not in self.pending:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([self.watcher.stdout], [], [], remaining)[0]:
                    fail("the JACK port lister did not answer \"%s\" within %g s" % (command or "ready", timeout))
                chunk = os.read(self.watcher.stdout.fileno(), 65536)
                if not chunk:
                    fail("the JACK port lister ended (code %s)" % self.watcher.wait())
                self.pending += chunk.decode("utf-8", errors="replace")
            line, self.pending = self.pending.split("\n", 1)
            if line == ".":
                return "\n".join(lines) + ("\n" if lines else "")
            lines.append(line)

    def restart(self, synchronous=None):
        """A fresh server for the next phase: what one phase's forty client starts and stops leave
        in the server cannot reach the next phase. The mode stays unless given."""
        if synchronous is not None:
            self.synchronous = synchronous
        self.stop()
        problem = self.start()
        if problem is not None:
            fail("the JACK server did not start again: " + problem)

    def ports(self, connections=False):
        return self.ask("connections" if connections else "ports")

    def stop_with(self, sig):
        """The server ends on this signal (SIGKILL: as if it crashed); its lister goes with it."""
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.watcher is not None:
            self.watcher.kill()
            self.watcher.wait()
            self.watcher = None

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # The lister goes after the server, which it never closes its client against.
        if self.watcher is not None:
            self.watcher.kill()
            self.watcher.wait()
            self.watcher = None


def stop_client(process, seconds=5):
    """Asks a JACK client of the test to leave (SIGTERM: it deactivates and closes its client), and
    kills it only when it does not: a client killed in the middle of a cycle leaves the server
    waiting for it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            log("a JACK client of the test did not leave within %d s of SIGTERM: killed" % seconds)
            process.kill()
            process.wait()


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


def dump_stacks(pid, path, jack):
    """Every thread's stack of a stalled application and of the JACK server, for the log; gdb
    runs bounded, and without gdb the threads' kernel wait channels are written instead."""
    with open(path, "w") as out:
        for name, target in (("application", pid), ("jackd", jack.process.pid if jack.process else None)):
            if target is None:
                continue
            out.write("==== %s (pid %d)\n" % (name, target))
            out.flush()
            if shutil.which("gdb"):
                try:
                    subprocess.run(["gdb", "-p", str(target), "-batch", "-ex", "thread apply all bt"], stdout=out,
                                   stderr=subprocess.STDOUT, timeout=60)
                except subprocess.TimeoutExpired:
                    out.write("gdb did not finish within 60 s\n")
            else:
                for task in sorted(os.listdir("/proc/%d/task" % target)) if os.path.isdir("/proc/%d" % target) else []:
                    with open("/proc/%d/task/%s/wchan" % (target, task)) as wchan:
                        out.write("thread %s: %s\n" % (task, wchan.read()))
    return "; stacks in " + path


def allow_core_dump():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class App:
    def __init__(self, path, env, work_dir, name):
        self.path, self.env = path, env
        self.work_dir = work_dir
        self.log_path = os.path.join(work_dir, name + ".log")
        self.process = None
        self.jack = None
        self.start_seconds = None
        self.stop_seconds = None

    def start(self, jack):
        self.jack = jack
        self.began_at = time.time()
        began = time.monotonic()
        # Started in the work folder with core dumps allowed: a crash leaves its core there (where
        # the system writes cores to the crashing program's folder) for ended_how to read.
        self.process = subprocess.Popen([self.path], env=self.env, cwd=self.work_dir, preexec_fn=allow_core_dump,
                                        stdout=open(self.log_path, "a"), stderr=subprocess.STDOUT)
        deadline = began + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                # The application allows one instance per settings folder and display: a copy
                # already running there makes this one quit at once with code 0.
                fail("the application exited at start with code %d (see %s)%s" % (
                    self.process.returncode, self.log_path,
                    "; is another instance of it running for this user?" if self.process.returncode == 0 else ""))
            ports = jack.ports()
            if APP_CLIENT + ":in_1" in ports and APP_CLIENT + ":out_1" in ports:
                self.start_seconds = time.monotonic() - began
                return
            renamed = sorted({line.split(":")[0] for line in ports.splitlines() if line.startswith(APP_CLIENT + "-")})
            if renamed:
                self.kill()
                fail("the application's JACK client came up as %s: the server still holds a client of that name "
                     "(see %s and %s)" % (", ".join(renamed), self.log_path, jack.log_path))
            time.sleep(0.2)
        stacks = dump_stacks(self.process.pid, self.log_path + ".stacks", jack)
        self.kill()
        fail("the application did not open its JACK ports within 20 s (see %s%s)" % (self.log_path, stacks))

    def stop(self):
        began = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            stacks = dump_stacks(self.process.pid, self.log_path + ".stacks", self.jack) if self.jack else ""
            self.kill()
            fail("the application hung on quitting (no exit 10 s after SIGTERM; see %s%s)" % (self.log_path, stacks))
        self.stop_seconds = time.monotonic() - began
        if code != 0:
            fail("the application quit with code %d (see %s; %s)" % (code, self.log_path, self.ended_how()))

    def ended_how(self):
        """How an application that should still run ended, with every thread's stack from its core
        file when the system left one in the work folder."""
        code = self.process.poll()
        if code is None:
            return "it still runs"
        how = "it ended with signal %d" % -code if code < 0 else "it ended with code %d" % code
        cores = [os.path.join(self.work_dir, name) for name in os.listdir(self.work_dir)
                 if (name == "core" or name.startswith("core.")) and os.path.getmtime(os.path.join(self.work_dir, name)) >= self.began_at]
        if cores and shutil.which("gdb"):
            path = self.log_path + ".stacks"
            with open(path, "w") as out:
                try:
                    subprocess.run(["gdb", "-batch", "-ex", "thread apply all bt", self.path, cores[0]], stdout=out,
                                   stderr=subprocess.STDOUT, timeout=120)
                except subprocess.TimeoutExpired:
                    out.write("gdb did not finish within 120 s\n")
            os.remove(cores[0])
            how += "; stacks from its core in " + path
        return how

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def capture_window(display_env, path, timeout_s=20.0):
    """Captures the screen once the window has drawn: the editor's first skin takes a while to decode."""
    raw = path + ".raw.png"
    deadline = time.monotonic() + timeout_s
    while True:
        if run(["import", "-window", "root", raw], env=display_env, capture_output=True).returncode != 0:
            fail("could not capture the screen with ImageMagick's import")
        run(["convert", raw, "-trim", "+repage", path], check=True, capture_output=True)
        os.remove(raw)
        size = run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        if width >= 200 and height >= 150:
            return width, height
        if time.monotonic() > deadline:
            fail("the captured window is only %d x %d pixels" % (width, height))
        time.sleep(0.5)


def play_and_capture(args, env, work_dir, name, signal_path):
    capture_path = os.path.join(work_dir, name + "-capture.f32")
    result = run(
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
    """The lag (in samples) by which `recorded` trails `reference`: the cross-correlation's peak,
    then of the lags beside it the one that leaves the least residual in most 10 ms windows. The
    peak alone can miss by a sample on band-limited audio with loud extras in `recorded` (a click
    the reference lacks), and a sample off leaves a residual of about -30 dB."""
    n = min(len(reference), len(recorded) - max_lag)
    ref = reference[:n]
    spectrum = np.fft.rfft(recorded[: n + max_lag], 2 * (n + max_lag))
    correlation = np.fft.irfft(spectrum * np.conj(np.fft.rfft(ref, 2 * (n + max_lag))))[: max_lag + 1]
    peak = int(np.argmax(correlation))
    window = RATE // 100
    usable = (n // window) * window

    def typical_residual(lag):
        residual = recorded[lag:lag + usable] - ref[:usable]
        return float(np.median(np.sum(np.square(residual).reshape(-1, window), axis=1)))

    candidates = [lag for lag in range(peak - 2, peak + 3) if 0 <= lag <= max_lag and lag + usable <= len(recorded)]
    return min(candidates, key=typical_residual) if usable > 0 and candidates else peak


def make_phrase(seconds):
    """Plucked notes at uneven times and pitches (a fixed random sequence): no stretch of it
    repeats, so a piece of a recording has exactly one place in it."""
    rng = np.random.default_rng(97)
    t = np.arange(int(seconds * RATE)) / RATE
    out = np.zeros_like(t)
    start = 0.0
    while start < seconds:
        f0 = 82.41 * 2 ** (rng.integers(0, 24) / 12.0)
        local = t - start
        tone = sum((0.6 ** k) * np.sin(2 * np.pi * f0 * (k + 1) * local) for k in range(6))
        out += np.where(local >= 0, tone * np.exp(-np.maximum(local, 0) * rng.uniform(1.5, 4.0)) * rng.uniform(0.4, 1.0), 0.0)
        start += rng.uniform(0.15, 0.6)
    out *= np.minimum(1.0, t / 0.01)
    return (0.2 * out / np.max(np.abs(out))).astype(np.float32)


EDITOR_ASPECT = 0.71316874
METRONOME_BPM = 97


class Window:
    """The application's editor inside its top-level window, driven with xdotool."""

    def __init__(self, env):
        self.env = env
        deadline = time.monotonic() + 20
        ids = []
        while not ids and time.monotonic() < deadline:
            ids = run(["xdotool", "search", "--onlyvisible", "--name", "^" + APP_CLIENT + "$"], env=env,
                                 capture_output=True, text=True).stdout.split()
            time.sleep(0.2)
        best = None
        for wid in ids:
            geometry = run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True, text=True).stdout
            values = dict(line.split("=") for line in geometry.split() if "=" in line)
            area = int(values["WIDTH"]) * int(values["HEIGHT"])
            if best is None or area > best[0]:
                best = (area, wid, values)
        if best is None:
            fail("the application's window was not found")
        _, self.wid, values = best
        x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        # The editor fills the window's width and sits at its bottom; the menu bar is above it.
        self.left, self.width = x, w
        self.height = int(round(w * EDITOR_ASPECT))
        self.top = y + h - self.height
        log("practice: window %s at %d,%d, %d x %d; editor %d x %d at %d,%d" % (self.wid, x, y, w, h, self.width, self.height, self.left, self.top))

    def at(self, fx, fy):
        return str(int(self.left + fx * self.width)), str(int(self.top + fy * self.height))

    def click(self, fx, fy, button=1):
        x, y = self.at(fx, fy)
        run(["xdotool", "mousemove", "--sync", x, y, "click", str(button)], env=self.env, check=True, timeout=20)
        time.sleep(0.4)

    def keys(self, *names):
        run(["xdotool", "windowfocus", self.wid], env=self.env, capture_output=True)
        for name in names:
            run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=True)
            time.sleep(0.15)


def practice_run(args, env, work_dir, jack, home, apps):
    """Starts the metronome at 97 BPM and records while the guitar signal plays; returns the saved
    take (frames x channels, floats), its rate, and the output captured meanwhile."""
    app = App(args.app, env, work_dir, "practice")
    apps.append(app)
    app.start(jack)
    time.sleep(2.0)
    window = Window(env)

    metronome_button = (0.809, 0.9605)
    window.click(*metronome_button)                       # the metronome pop-up opens with the focus
    window.keys("minus", "minus", "ctrl+minus", "ctrl+minus", "ctrl+minus")  # 120 -> 97 BPM
    window.click(0.03, 0.03)                              # a click on the veil closes the pop-up
    window.click(*metronome_button, button=3)             # a right click starts the metronome
    capture_window(env, os.path.join(args.screenshot_dir, "standalone-metronome.png"))

    seconds = 10.0
    signal_path = os.path.join(work_dir, "practice.f32")
    make_phrase(seconds + 3.0).tofile(signal_path)
    capture_path = os.path.join(work_dir, "practice-capture.f32")
    loopback = subprocess.Popen(
        [args.loopback, "--play-to", APP_CLIENT + ":in_1", "--capture-from", APP_CLIENT + ":out_1",
         "--capture-from", APP_CLIENT + ":out_2", "--input", signal_path, "--output", capture_path,
         "--tail", "0.5", "--timeout", "30"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(1.0)
    window.keys("r")                                      # record
    time.sleep(seconds)
    window.keys("r")                                      # stop: the take's pop-up opens
    time.sleep(0.8)
    window.click(0.5 - 0.1378 * EDITOR_ASPECT, 0.59625)   # the take's "Save" button
    try:
        _, err = loopback.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        stop_client(loopback)
        fail("the JACK loopback client did not end within 60 s")
    if loopback.returncode != 0:
        fail("the JACK loopback client failed: " + err.strip())

    deadline = time.monotonic() + 10
    saved = []
    while time.monotonic() < deadline and not saved:
        saved = [os.path.join(root, name) for root, _, names in os.walk(home) for name in names
                 if name.startswith("riff_") and name.endswith(".wav")]
        time.sleep(0.2)
    capture_window(env, os.path.join(args.screenshot_dir, "standalone-after-recording.png"))
    window.click(*metronome_button, button=3)             # metronome off again
    app.stop()
    if not saved:
        fail("no recording was saved (see %s and the screenshots)" % app.log_path)

    rate, take = wavfile.read(saved[0])
    if take.dtype != np.int16:
        fail("the saved take is %s, not 16-bit PCM" % take.dtype)
    take = take.astype(np.float64) / 32768.0
    if take.ndim == 1:
        take = take[:, None]
    capture = np.fromfile(capture_path, dtype="<f4").reshape(-1, 2).astype(np.float64)
    return saved[0], rate, take, capture


class WindowManager:
    """Openbox on the test's display while it lives: it draws frames around windows and places
    them the way desktops do, which is what the window's stored place has to survive."""

    def __init__(self, env, work_dir):
        self.env, self.process = env, None
        self.log_path = os.path.join(work_dir, "openbox.log")

    def __enter__(self):
        openbox = shutil.which("openbox")
        if openbox is None:
            return None
        self.process = subprocess.Popen([openbox, "--sm-disable"], env=self.env, stdout=open(self.log_path, "a"), stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            check = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True, text=True)
            if "window id" in check.stdout:
                return self
            time.sleep(0.1)
        fail("openbox did not start (see %s)" % self.log_path)

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def find_window_id(env, timeout_s=20.0):
    """The application's largest visible window, once it is mapped."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        ids = run(["xdotool", "search", "--onlyvisible", "--name", "^" + APP_CLIENT + "$"], env=env,
                             capture_output=True, text=True).stdout.split()
        areas = {wid: client_geometry(env, wid) for wid in ids}
        areas = {wid: g[2] * g[3] for wid, g in areas.items() if g is not None}
        if areas:
            return max(areas, key=areas.get)
        time.sleep(0.2)
    fail("the application's window did not appear")


def client_geometry(env, wid):
    """The window's inside area on the screen (x, y, width, height), whatever frame a window
    manager drew around it (xdotool reports the frame's corner); None when it is gone or unmapped."""
    info = run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True).stdout
    if "IsViewable" not in info:
        return None
    value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


def frame_extents(env, wid):
    """left, right, top, bottom of the frame around the window (zeros without a window manager)."""
    out = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env=env, capture_output=True, text=True).stdout
    numbers = re.findall(r"\d+", out.split("=")[-1]) if "=" in out else []
    return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)


class ManagedWindow(Window):
    """The editor inside a window with a frame: placed from the inside area."""

    def __init__(self, env):
        self.env = env
        # The window is shown once it has its place; wait until the same window stays put.
        deadline = time.monotonic() + 20
        previous = None
        while True:
            self.wid = find_window_id(env)
            geometry = client_geometry(env, self.wid)
            if geometry is not None and (self.wid, geometry) == previous:
                break
            if time.monotonic() > deadline:
                fail("the application's window did not settle")
            previous = (self.wid, geometry)
            time.sleep(0.3)
        x, y, w, h = geometry
        self.left, self.width = x, w
        self.height = int(round(w * EDITOR_ASPECT))
        self.top = y + h - self.height
        self.client_top = y

    def click(self, fx, fy, button=1):
        # Without --sync: xdotool waits for ever-moving pointers, and a pointer already in place
        # (the same button in the next run) never moves.
        x, y = self.at(fx, fy)
        run(["xdotool", "mousemove", x, y, "sleep", "0.1", "click", str(button)], env=self.env, check=True)
        time.sleep(0.4)

    def keys(self, *names):
        xdotool_waiting(["xdotool", "windowactivate", "--sync", self.wid], self.env)
        super().keys(*names)

    def options_item(self, downs):
        """Opens the Options menu of the window's menu bar and picks the item `downs` down."""
        # The pointer comes to the menu from elsewhere, as a hand brings it: JUCE's menu bar can
        # miss a click on the item it opened last when the pointer has not moved since (a dialog
        # opened from that menu and closed in between, seen on a busy machine).
        shown_before = set(visible_windows(self.env))
        run(["xdotool", "mousemove", str(self.left + 25), str(self.client_top + 60), "sleep", "0.2",
             "mousemove", str(self.left + 25), str(self.client_top + 8), "sleep", "0.2", "click", "1"], env=self.env, check=True)
        deadline = time.monotonic() + 10
        while not (menu := set(visible_windows(self.env)) - shown_before):
            if time.monotonic() > deadline:
                fail("the Options menu did not open on a click on the menu bar (%s)" % screen_state(self.env, "menu-not-open"))
            time.sleep(0.1)
        time.sleep(0.3)
        for _ in range(downs):
            run(["xdotool", "key", "Down"], env=self.env, check=True)
            time.sleep(0.1)
        run(["xdotool", "key", "Return"], env=self.env, check=True)
        # A menu still open took none of the keys: the next click on the menu bar would only close it.
        deadline = time.monotonic() + 10
        while menu & set(visible_windows(self.env)):
            if time.monotonic() > deadline:
                fail("the Options menu stayed open after Return: its item was not chosen (%s)" % screen_state(self.env, "menu-open"))
            time.sleep(0.1)
        time.sleep(1.0)


def remove_settings_values(path, keys):
    _, text = read_settings(path)
    for key in keys:
        text = re.sub(r'\s*<VALUE name="%s" val="[^"]*"/>' % key, "", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def set_settings_values(path, values):
    _, text = read_settings(path)
    for key, value in values.items():
        text, count = re.subn(r'<VALUE name="%s" val="[^"]*"/>' % key, '<VALUE name="%s" val="%s"/>' % (key, value), text)
        if count == 0:
            text = text.replace("</PROPERTIES>", '  <VALUE name="%s" val="%s"/>\n</PROPERTIES>' % (key, value))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def window_restart_run(args, env, work_dir, jack, apps, settings_path):
    """Under a window manager, each start brings the window back exactly where and as large as
    it was left, also at a size of another shape the window manager gave it; a place off every
    screen comes back wholly onto the screen."""
    places = []
    for start in range(3):
        app = App(args.app, env, work_dir, "window-%d" % start)
        apps.append(app)
        app.start(jack)
        find_window_id(env)
        time.sleep(1.0)  # the window manager has drawn the frame
        places.append(client_geometry(env, find_window_id(env)))
        app.stop()
    log("window: inside area at each start %s" % ", ".join("%d,%d %dx%d" % p for p in places))
    if len(set(places)) != 1:
        fail("the window moved or changed size between starts: %s" % places)

    # A size of another shape set through the window manager comes back as it was left.
    if shutil.which("wmctrl") is not None:
        x, y, w, h = places[0]
        wanted = (w + 300, h - 5)
        for start in range(2):
            app = App(args.app, env, work_dir, "window-resized-%d" % start)
            apps.append(app)
            app.start(jack)
            wid = find_window_id(env)
            time.sleep(1.0)
            if start == 0:
                run_bounded(["wmctrl", "-i", "-r", wid, "-e", "0,-1,-1,%d,%d" % wanted], env)
                time.sleep(1.0)
            size = settled_geometry(env, find_window_id(env), still_s=1.0)[2:]
            app.stop()
            if size != wanted:
                fail("a size set through the window manager (%dx%d) is %dx%d %s" % (
                    wanted + size + ("after the resize" if start == 0 else "at the next start",)))
        log("window: a size set through the window manager, %dx%d, came back at the next start" % wanted)
        remove_settings_values(settings_path, ["windowWidth", "windowHeight"])

    set_settings_values(settings_path, {"windowX": 5000, "windowY": 3000})
    app = App(args.app, env, work_dir, "window-off-screen")
    apps.append(app)
    app.start(jack)
    find_window_id(env)
    time.sleep(1.0)
    wid = find_window_id(env)
    x, y, w, h = client_geometry(env, wid)
    left, right, top, bottom = frame_extents(env, wid)
    app.stop()
    log("window: stored off the screen, came back at %d,%d %dx%d inside a frame of %s" % (x, y, w, h, (left, right, top, bottom)))
    if x - left < 0 or y - top < 0 or x + w + right > 1920 or y + h + bottom > 1080:
        fail("a window stored off the screen is not wholly on the 1920 x 1080 screen: %d,%d %dx%d" % (x, y, w, h))


def run_bounded(command, env, timeout_s=10):
    return run(command, env=env, capture_output=True, text=True, timeout=timeout_s)


def settled_geometry(env, wid, still_s=2.0, timeout_s=15.0):
    """The window's inside area once it has stayed the same for still_s seconds; fails when it
    keeps changing, as a window and its editor fighting over the size would."""
    changes, last, since = 0, None, time.monotonic()
    deadline = since + timeout_s
    while True:
        geometry = client_geometry(env, wid)
        now = time.monotonic()
        if geometry != last:
            changes, last, since = changes + 1, geometry, now
            if geometry is None:
                fail("the window went away while it was expected to keep still")
        elif geometry is not None and now - since >= still_s:
            return geometry
        if now > deadline:
            fail("the window did not keep still for %.0f s within %.0f s: %d changes, last %s" % (still_s, timeout_s, changes, last))
        time.sleep(0.05)


def wm_maximise(env, wid, maximise):
    action = "add" if maximise else "remove"
    result = run_bounded(["wmctrl", "-i", "-r", wid, "-b", action + ",maximized_vert,maximized_horz"], env)
    if result.returncode != 0:
        fail("wmctrl could not %s the window: %s" % ("maximise" if maximise else "restore", result.stderr.strip()))


def editor_bands(png_path, geometry):
    """Widths of the plain bands left and right of the editor in the middle row of the window's
    inside area, from a screenshot of the whole screen."""
    from PIL import Image
    x, y, w, h = geometry
    image = Image.open(png_path).convert("RGB")
    row = y + h // 2
    background = image.getpixel((x + 1, row))
    plain = lambda px: max(abs(a - b) for a, b in zip(image.getpixel((px, row)), background)) <= 2
    left = next((i for i in range(w) if not plain(x + i)), w)
    right = next((i for i in range(w) if not plain(x + w - 1 - i)), w)
    return left, right, background


def closed_dialog_is_repainted(env, window, work_dir):
    """A file dialog closed from the keyboard leaves no image behind over the window, though the
    mouse does not move."""
    from PIL import Image, ImageChops

    def window_pixels(name):
        path = os.path.join(work_dir, name + ".png")
        if run_bounded(["import", "-window", "root", path], env, 20).returncode != 0:
            fail("could not capture the screen with ImageMagick's import")
        x, y, w, h = client_geometry(env, window.wid)
        # Below the menu bar and the band: the editor, idle, does not change by itself.
        return Image.open(path).convert("RGB").crop((x, y + 60, x + w, y + h))

    before = window_pixels("dialog-before")
    window.options_item(2)  # Save current state...
    dialog = window_named(env, "Save current state", 10)
    if dialog is None:
        fail("the save dialog did not open")
    wait_for_focus(env, dialog)
    time.sleep(0.3)
    run_bounded(["xdotool", "key", "Escape"], env)
    deadline = time.monotonic() + 15
    while window_named(env, "Save current state", 0.1) is not None:
        if time.monotonic() > deadline:
            fail("the save dialog did not close within 15 s of an Escape it had the keyboard for (%s)" % screen_state(env, "dialog-not-closed"))
    time.sleep(1.0)
    after = window_pixels("dialog-after")
    changed = sum(1 for v in ImageChops.difference(before, after).convert("L").getdata() if v > 40)
    log("window: %d pixels differ from before the dialog once it closed" % changed)
    if changed > 0.01 * before.width * before.height:
        fail("the closed dialog's image stays over the window (%d pixels differ)" % changed)


def maximise_restore_run(args, env, work_dir, jack, apps, settings_path):
    """Maximised by the window manager, the window shows the whole editor centred on a plain
    background; restored, it comes back to the same inside area; neither makes the window and
    the editor fight over the size; a quit while maximised stores the place and size from
    before, where the next start opens."""
    app = App(args.app, env, work_dir, "maximise")
    apps.append(app)
    app.start(jack)
    window = ManagedWindow(env)
    wid = window.wid
    before = settled_geometry(env, wid, still_s=1.0)
    closed_dialog_is_repainted(env, window, work_dir)

    wm_maximise(env, wid, True)
    maximised = settled_geometry(env, wid)
    x, y, w, h = maximised
    if w < 1800 or h < 950:
        fail("the maximised window's inside area is only %d x %d" % (w, h))
    time.sleep(0.5)  # the editor has drawn at its new size
    screenshot = os.path.join(work_dir, "maximised-screen.png")
    if run_bounded(["import", "-window", "root", screenshot], env, 20).returncode != 0:
        fail("could not capture the screen with ImageMagick's import")
    run_bounded(["convert", screenshot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                 os.path.join(args.screenshot_dir, "standalone-maximised.png")], env, 20)
    left, right, background = editor_bands(screenshot, maximised)
    log("window: maximised from %s to %s; plain bands %d and %d px beside the editor (colour %s)" % (before, maximised, left, right, background))
    if left < 100 or right < 100 or abs(left - right) > 2:
        fail("the maximised editor is not centred between two plain bands: %d px left, %d px right" % (left, right))

    wm_maximise(env, wid, False)
    restored = settled_geometry(env, wid)
    log("window: restored to %s" % (restored,))
    if restored != before:
        fail("restoring did not bring back the inside area from before: %s, was %s" % (restored, before))

    # Quit while maximised, by the window manager's close.
    wm_maximise(env, wid, True)
    settled_geometry(env, wid, still_s=1.0)
    run_bounded(["wmctrl", "-i", "-c", wid], env)
    try:
        code = app.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("the maximised window did not close on the window manager's request")
    if code != 0:
        fail("the application quit with code %d after the window manager's close" % code)

    app = App(args.app, env, work_dir, "after-maximised")
    apps.append(app)
    app.start(jack)
    again = settled_geometry(env, ManagedWindow(env).wid, still_s=1.0)
    app.stop()
    log("window: after a quit while maximised the next start opens at %s" % (again,))
    if again != before:
        fail("a quit while maximised stored another place or size: %s, was %s" % (again, before))


def first_shown_geometry(env, timeout_s=20.0):
    """The first window of the application's title that shows, the moment it shows (polled
    often): a window that shows elsewhere first, or an empty one before the real one, is seen."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        ids = run_bounded(["xdotool", "search", "--onlyvisible", "--name", "^" + APP_CLIENT + "$"], env).stdout.split()
        for wid in ids:
            geometry = client_geometry(env, wid)
            if geometry is not None:
                return wid, geometry
        time.sleep(0.01)
    fail("the application's window did not appear")


def repeated_starts_run(args, env, work_dir, jack, apps, starts=20):
    """Starts ended alternately by the window manager's close and by SIGTERM: the window shows
    where it was left, at once, and comes back to the same inside area every time."""
    places, moved_after_showing = [], []
    for start in range(starts):
        app = App(args.app, env, work_dir, "start-%d" % start)
        apps.append(app)
        app.process = subprocess.Popen([app.path], env=app.env, stdout=open(app.log_path, "w"), stderr=subprocess.STDOUT)
        first, shown = first_shown_geometry(env)
        time.sleep(0.3)
        wid = find_window_id(env)
        place = settled_geometry(env, wid, still_s=0.5)
        places.append(place)
        if first != wid or shown != place:
            moved_after_showing.append((start, shown, place))
        if start % 2 == 0:
            run_bounded(["wmctrl", "-i", "-c", wid], env)
            try:
                code = app.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                fail("start %d: the window did not close on the window manager's request" % start)
            if code != 0:
                fail("start %d: the application quit with code %d after the window manager's close" % (start, code))
        else:
            app.stop()
    distinct = sorted(set(places))
    log("window: %d starts, inside areas %s; moved after showing: %d" % (starts, ", ".join("%d,%d %dx%d" % p for p in distinct), len(moved_after_showing)))
    if len(distinct) != 1:
        fail("the window came back at %d different places over %d starts: %s" % (len(distinct), starts, places))
    if moved_after_showing:
        fail("the window showed first elsewhere and then moved: %s" % moved_after_showing[:3])


def quit_under_load_run(args, env, work_dir, jack, apps, settings_path, signal_path, rounds=21):
    """Quits by the window's close button, SIGTERM and Ctrl+C while the metronome clicks and the
    amplifier plays: none crashes, each writes the settings."""
    methods = ("close", "SIGTERM", "SIGINT")
    for round_index in range(rounds):
        method = methods[round_index % len(methods)]
        if round_index > 0 and round_index % 7 == 0:
            jack.restart()
        app = App(args.app, env, work_dir, "quit-%d" % round_index)
        apps.append(app)
        # Without a stored place the settings differ from what the application holds at its
        # end, so a quit that writes them is seen.
        remove_settings_values(settings_path, ("windowX", "windowY"))
        app.start(jack)
        window = ManagedWindow(env)
        window.click(0.809, 0.9605, button=3)  # metronome on
        loopback = subprocess.Popen(
            [args.loopback, "--play-to", APP_CLIENT + ":in_1", "--capture-from", APP_CLIENT + ":out_1",
             "--input", signal_path, "--output", os.path.join(work_dir, "quit-capture.f32"), "--tail", "0.5", "--timeout", "20"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.8)
        if method == "close":
            xdotool_waiting(["xdotool", "windowactivate", "--sync", window.wid], env)
            run(["xdotool", "key", "alt+F4"], env=env, check=True)
        else:
            app.process.send_signal(signal.SIGTERM if method == "SIGTERM" else signal.SIGINT)
        try:
            code = app.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app.kill()
            fail("quit %d (%s) under load: no exit within 10 s" % (round_index + 1, method))
        finally:
            stop_client(loopback)
        if code != 0:
            fail("quit %d (%s) under load ended with %s (see %s; %s)" % (
                round_index + 1, method, ("signal %d" % -code) if code < 0 else ("code %d" % code), app.log_path, app.ended_how()))
        values, _ = read_settings(settings_path)
        for key in ("filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY"):
            if key not in values:
                fail("quit %d (%s) under load: the settings lack \"%s\"" % (round_index + 1, method, key))
    log("quits under load: %d (%s), every one clean, settings written each time" % (rounds, ", ".join(methods)))


def early_quit_run(args, env, work_dir, jack, apps, settings_path, rounds=3):
    """A session that ends while the application is still opening (its JACK ports are up, its
    window is still being made) quits like any other: at once, with code 0, settings written."""
    for round_index in range(rounds):
        remove_settings_values(settings_path, ("windowX", "windowY"))
        app = App(args.app, env, work_dir, "early-quit-%d" % round_index)
        apps.append(app)
        app.start(jack)
        app.stop()
        values, _ = read_settings(settings_path)
        for key in ("filterState", "windowX", "windowY"):
            if key not in values:
                fail("a quit during start (%d) left the settings without \"%s\"" % (round_index + 1, key))
        if values.get("shouldMuteInput") != "0":
            fail("a quit during start (%d) changed the stored feedback protection" % (round_index + 1))
    log("quits during start: %d, each clean and with the settings written" % rounds)


def find_takes(home, prefix):
    return sorted(os.path.join(root, name) for root, _, names in os.walk(home) for name in names
                  if name.startswith(prefix) and name.endswith(".wav"))


def pending_take_run(args, env, work_dir, jack, apps, home):
    """With a take's save pop-up open, "Reset to default state", "Load a saved state" and the
    close button ask first and, cancelled, keep the take; a session's end keeps it too, and the
    next start offers it again."""
    take_folder = os.path.join(home, ".local", "share", "Korvane Digital", APP_CLIENT)
    app = App(args.app, env, work_dir, "pending-take")
    apps.append(app)
    app.start(jack)
    time.sleep(1.0)
    window = ManagedWindow(env)
    window.click(0.5, 0.6)                                # the editor takes the keyboard
    window.keys("r")
    deadline = time.monotonic() + 5
    while not find_takes(home, "TmpRec"):
        if time.monotonic() > deadline:
            fail("the record key started no take (see %s)" % app.log_path)
        time.sleep(0.1)
    time.sleep(1.5)
    window.keys("r")
    time.sleep(1.0)
    takes = find_takes(home, "TmpRec")
    if len(takes) != 1 or os.path.dirname(takes[0]) != take_folder:
        fail("the unsaved take is not the one file in %s: %s" % (take_folder, takes))
    take = takes[0]
    kept = lambda: os.path.exists(take) and (os.path.getsize(take), os.stat(take).st_mtime_ns) == before
    before = (os.path.getsize(take), os.stat(take).st_mtime_ns)

    def record_again():
        # A reset that went ahead leaves a fresh editor whose record key replaces the take.
        window.keys("r")
        time.sleep(1.0)
        window.keys("r")
        time.sleep(0.8)

    window.options_item(4)  # Reset to default state
    window.keys("Escape")
    record_again()
    if not kept():
        fail("\"Reset to default state\" with a take pending did not ask: the take was replaced or lost")

    window.options_item(3)  # Load a saved state...
    chooser = run(["xdotool", "search", "--onlyvisible", "--name", "Load a saved state"], env=env,
                             capture_output=True, text=True).stdout.split()
    window.keys("Escape")
    if chooser:
        fail("\"Load a saved state\" with a take pending opened the file chooser without asking")
    record_again()
    if not kept():
        fail("\"Load a saved state\" with a take pending lost the take")

    xdotool_waiting(["xdotool", "windowactivate", "--sync", window.wid], env)
    run(["xdotool", "key", "alt+F4"], env=env, check=True)
    time.sleep(1.5)
    if app.process.poll() is not None:
        fail("the close button with a take pending quit without asking")
    window.keys("Escape")
    app.stop()  # a session's end cannot wait for an answer: the take stays for the next start
    if not kept():
        fail("quitting with a take pending lost the take")

    saved_before = set(find_takes(home, "riff_"))
    app = App(args.app, env, work_dir, "pending-take-offered")
    apps.append(app)
    app.start(jack)
    time.sleep(2.0)
    window = ManagedWindow(env)
    window.click(0.5 - 0.1378 * EDITOR_ASPECT, 0.59625)  # the offered take's "Save" button
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not set(find_takes(home, "riff_")) - saved_before:
        time.sleep(0.2)
    app.stop()
    saved = set(find_takes(home, "riff_")) - saved_before
    if not saved:
        fail("the take left by the last run was not offered for saving at the next start")
    if os.path.getsize(saved.pop()) != before[0] or find_takes(home, "TmpRec"):
        fail("the offered take was not saved whole, or its temporary file stayed behind")
    log("pending take: reset, load and the close button asked and kept it; the next start offered it and saved it")


# When the server stops: seconds after the application started (while its client opens, its
# window is made and the device selector scans), with the audio settings open, or during a take.
SERVER_STOP_MOMENTS = [0.3, 0.5, 0.6, 0.7, "settings", "take"]


TOLD_TITLES = ("Audio device stopped", "No audio device")


def heard_or_told(args, env, work_dir, name, tone_path):
    """Just after the application's ports came back: a client plays a tone into in_1 and records
    out_1. A second after the ports the tone comes out, or the notice that the device is not back
    is still up; then, once the notice has gone, the tone comes out. Returns what was found."""
    def play(part):
        capture_path = os.path.join(work_dir, "%s-%s.f32" % (name, part))
        result = run([args.loopback, "--play-to", APP_CLIENT + ":in_1", "--capture-from", APP_CLIENT + ":out_1",
                      "--input", tone_path, "--output", capture_path, "--tail", "0", "--settle", "0.05", "--timeout", "10"],
                     env=env, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            fail("%s: the JACK loopback client failed: %s" % (name, result.stderr.strip()))
        capture = np.fromfile(capture_path, dtype="<f4")
        # The last 0.6 s of 1.5 s: from more than a second after the client came on.
        return rms_db(capture[-int(0.6 * RATE):])

    level = play("at-once")
    told = next((title for title in TOLD_TITLES if window_named(env, title, 0) is not None), None)
    if level > -60.0:
        return "heard at once (%.0f dBFS)" % level
    if told is None:
        fail("%s: the application's ports are back, a second later it plays nothing (%.0f dBFS) and tells nothing"
             % (name, level))
    deadline = time.monotonic() + 15
    while any(window_named(env, title, 0) for title in TOLD_TITLES):
        if time.monotonic() > deadline:
            fail("%s: the notice \"%s\" stayed up for 15 s after the ports came back" % (name, told))
        time.sleep(0.2)
    level = play("after-the-notice")
    if level < -60.0:
        fail("%s: the notice \"%s\" has gone and the application plays nothing (%.0f dBFS)" % (name, told, level))
    return "silent at first with \"%s\" up, heard once it went (%.0f dBFS)" % (told, level)


def server_stop_table_run(args, env, work_dir, jack, home, apps, settings_path):
    """The JACK server stops, with SIGTERM or SIGKILL, at each of SERVER_STOP_MOMENTS: every time
    the application keeps running, tells, opens the server that comes back by itself (the take
    ended by the stop is kept), plays what comes in from a second after its ports are back or
    still tells that it is not back, and quits cleanly."""
    told_titles = TOLD_TITLES
    tone_path = os.path.join(work_dir, "server-stop-tone.f32")
    t = np.arange(int(1.5 * RATE)) / RATE
    (0.1 * np.sin(2 * np.pi * 220.0 * t)).astype(np.float32).tofile(tone_path)
    outcomes = []
    for moment in SERVER_STOP_MOMENTS:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            case = "%s, %s" % ("%.1f s after the start" % moment if isinstance(moment, float) else moment,
                               signal.Signals(sig).name)
            # What comes in is heard: the feedback protection is off.
            set_settings_values(settings_path, {"shouldMuteInput": "0"})
            app = App(args.app, env, work_dir, "server-stop-%s-%s" % (moment, signal.Signals(sig).name))
            apps.append(app)
            takes_before = saved_takes(home)
            if isinstance(moment, float):
                app.jack, app.began_at = jack, time.time()
                app.process = subprocess.Popen([app.path], env=env, cwd=work_dir, preexec_fn=allow_core_dump,
                                               stdout=open(app.log_path, "a"), stderr=subprocess.STDOUT)
                time.sleep(moment)
            else:
                app.start(jack)
                time.sleep(1.5)
                window = ManagedWindow(env)
                if moment == "take":
                    window.click(0.5, 0.6)
                    window.keys("r")
                    time.sleep(1.5)
                else:
                    # The editor shows the audio settings (the device selector) in its own window.
                    window.options_item(1)  # Audio Settings...
                    capture_window(env, os.path.join(work_dir, "server-stop-settings-open.png"))
            jack.stop_with(sig)

            told, deadline = None, time.monotonic() + 15
            while told is None:
                if app.process.poll() is not None:
                    fail("%s: the application ended with the server (%s; see %s)" % (case, app.ended_how(), app.log_path))
                told = next((title for title in told_titles if window_named(env, title, 0) is not None), None)
                if told is None and time.monotonic() > deadline:
                    stacks = dump_stacks(app.process.pid, app.log_path + ".stacks", jack)
                    fail("%s: the stopped server was not reported within 15 s (see %s%s)" % (case, app.log_path, stacks))
                time.sleep(0.2)

            problem = jack.start()
            if problem is not None:
                fail("the JACK server did not start again: " + problem)
            began = time.monotonic()
            if not wait_for_app_ports(jack, 15):
                stacks = dump_stacks(app.process.pid, app.log_path + ".stacks", jack) if app.process.poll() is None else ""
                fail("%s: the application did not reconnect within 15 s of the server's return (%s; see %s%s)"
                     % (case, app.ended_how(), app.log_path, stacks))
            reconnect_seconds = time.monotonic() - began
            heard = heard_or_told(args, env, work_dir, "server-stop-%s-%s" % (moment, signal.Signals(sig).name), tone_path)

            if moment == "take":
                # The notice closes by itself once the device is back; the take's pop-up is under it.
                deadline = time.monotonic() + 5
                while any(window_named(env, title, 0) for title in told_titles) and time.monotonic() < deadline:
                    time.sleep(0.2)
                ManagedWindow(env).click(0.5 - 0.1378 * EDITOR_ASPECT, 0.59625)   # the take's "Save" button
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and not saved_takes(home) - takes_before:
                    time.sleep(0.2)
                if not saved_takes(home) - takes_before:
                    fail("%s: the take ended by the stopped server was not kept" % case)
            app.stop()
            outcomes.append("%s: told (%s), back after %.1f s, %s" % (case, told, reconnect_seconds, heard))
    log("server stops: " + "; ".join(outcomes))


def life_scenarios(args, env, work_dir, jack, home, apps, settings_path, signal_path):
    """The window's place, quitting under load and unsaved takes, under a window manager."""
    if shutil.which("xwininfo") is None or shutil.which("xprop") is None:
        log("window, quit and take scenarios not checked: xwininfo and xprop are not installed (Debian package x11-utils)")
        return
    with WindowManager(env, work_dir) as manager:
        if manager is None:
            log("window, quit and take scenarios not checked: openbox is not installed (Debian package openbox)")
            return
        jack.restart(synchronous=False)
        window_restart_run(args, env, work_dir, jack, apps, settings_path)
        if shutil.which("wmctrl") is None:
            log("maximising and closing through the window manager not checked: wmctrl is not installed (Debian package wmctrl)")
        else:
            jack.restart()
            maximise_restore_run(args, env, work_dir, jack, apps, settings_path)
            jack.restart()
            repeated_starts_run(args, env, work_dir, jack, apps)
        jack.restart()
        quit_under_load_run(args, env, work_dir, jack, apps, settings_path, signal_path)
        jack.restart()
        pending_take_run(args, env, work_dir, jack, apps, home)
        jack.restart()
        server_stop_table_run(args, env, work_dir, jack, home, apps, settings_path)


def screen_state(env, name):
    """The keyboard focus, and the screen saved beside the logs, for a failure in the window."""
    path = os.path.join(diagnostics_dir or ".", name + ".png")
    run(["import", "-window", "root", path], env=env, capture_output=True)
    return "the keyboard focus is on window %s, the screen is in %s" % (keyboard_focus(env) or "none", path)


def keyboard_focus(env):
    return run(["xdotool", "getwindowfocus"], env=env, capture_output=True, text=True).stdout.strip()


def visible_windows(env):
    return run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env, capture_output=True, text=True).stdout.split()


def wait_for_focus(env, wid, timeout_s=10.0):
    """Activates the window until it has the keyboard: a key sent before goes to another window."""
    deadline = time.monotonic() + timeout_s
    while True:
        xdotool_waiting(["xdotool", "windowactivate", "--sync", wid], env)
        focus = keyboard_focus(env)
        if focus == wid:
            return
        if time.monotonic() > deadline:
            fail("window %s did not take the keyboard within %g s (the focus is on %s)" % (wid, timeout_s, focus or "nothing"))
        time.sleep(0.2)


def window_named(env, title, timeout_s):
    """The id of a visible window with exactly this title, or None when none shows in time."""
    deadline = time.monotonic() + timeout_s
    while True:
        ids = run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"], env=env,
                             capture_output=True, text=True).stdout.split()
        if ids:
            return ids[0]
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)


def wait_for_app_ports(jack, timeout_s):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        ports = jack.ports()
        if APP_CLIENT + ":in_1" in ports and APP_CLIENT + ":out_1" in ports:
            return True
        time.sleep(0.2)
    return False


def saved_takes(home):
    return {os.path.join(root, name) for root, _, names in os.walk(home) for name in names
            if name.startswith("riff_") and name.endswith(".wav")}


def server_restart_run(args, env, work_dir, jack, home, apps, signal_path):
    """The JACK server stops mid-session while a take is being recorded, then comes back: the user
    is told, the take ends and is kept, and the application reconnects by itself and plays again."""
    app = App(args.app, env, work_dir, "server-restart")
    apps.append(app)
    app.start(jack)
    time.sleep(2.0)
    window = Window(env)
    takes_before = saved_takes(home)

    window.click(0.5, 0.6)                                # the editor takes the keyboard
    window.keys("r")                                      # record
    time.sleep(2.5)
    jack.stop()
    notice = window_named(env, "Audio device stopped", 10)
    if notice is None:
        stacks = dump_stacks(app.process.pid, app.log_path + ".stacks", jack) if app.process.poll() is None else "; " + app.ended_how()
        fail("the stopped JACK server was not reported (see %s%s)" % (app.log_path, stacks))
    if app.process.poll() is not None:
        fail("the application ended with the JACK server (code %d)" % app.process.returncode)
    time.sleep(0.5)
    capture_window(env, os.path.join(args.screenshot_dir, "standalone-device-stopped.png"))

    # The take ended with the server: its pop-up waits under the notice, which Return closes.
    xdotool_waiting(["xdotool", "windowfocus", "--sync", notice], env)
    run(["xdotool", "key", "--clearmodifiers", "Return"], env=env, check=True)
    time.sleep(0.8)
    if window_named(env, "Audio device stopped", 0) is not None:
        fail("the notice about the stopped server did not close")
    window.click(0.5 - 0.1378 * EDITOR_ASPECT, 0.59625)   # the take's "Save" button
    deadline = time.monotonic() + 10
    new_takes = set()
    while time.monotonic() < deadline and not new_takes:
        new_takes = saved_takes(home) - takes_before
        time.sleep(0.2)
    if not new_takes:
        capture_window(env, os.path.join(work_dir, "server-restart-no-take.png"))
        fail("the take recorded when the server stopped was not offered or not saved")
    rate, take = wavfile.read(sorted(new_takes)[0])
    if len(take) < 1.5 * rate:
        fail("the take ended by the stopped server holds only %.2f s (about 2.5 s were recorded)" % (len(take) / rate))

    problem = jack.start()
    if problem is not None:
        fail("the JACK server did not start again: " + problem)
    began = time.monotonic()
    if not wait_for_app_ports(jack, 15):
        fail("the application did not reconnect within 15 s of the server's return (see %s)" % app.log_path)
    reconnect_seconds = time.monotonic() - began
    capture, _ = play_and_capture(args, env, work_dir, "after-restart", signal_path)
    level = rms_db(capture[RATE // 2:])
    app.stop()
    log("server restart: reported, the take kept (%.2f s), reconnected after %.1f s, output %.1f dBFS"
        % (len(take) / rate, reconnect_seconds, level))
    if level < -60.0:
        fail("after reconnecting the application plays nothing (%.1f dBFS)" % level)


def no_server_at_start_run(args, env, work_dir, jack, apps):
    """Started with no JACK server and no ALSA card: the user is told; the server's start is found
    by itself."""
    if os.path.exists("/proc/asound/cards") and open("/proc/asound/cards").read().strip() not in ("", "--- no soundcards ---"):
        log("no server at start: not checked, this machine has an ALSA card the application may open instead")
        return
    jack.stop()
    app = App(args.app, env, work_dir, "no-server")
    apps.append(app)
    app.process = subprocess.Popen([app.path], env=env, stdout=open(app.log_path, "w"), stderr=subprocess.STDOUT)
    if window_named(env, "No audio device", 20) is None:
        fail("a start without any audio device was not reported (see %s)" % app.log_path)
    time.sleep(1.0)
    capture_window(env, os.path.join(args.screenshot_dir, "standalone-no-device.png"))
    problem = jack.start()
    if problem is not None:
        fail("the JACK server did not start: " + problem)
    if not wait_for_app_ports(jack, 15):
        fail("the application did not open the JACK server that started after it (see %s)" % app.log_path)
    # Opened as at a first start: the first input alone, so nothing on the second reaches the guitar.
    deadline = time.monotonic() + 3
    while True:
        listing = jack.ports(connections=True)
        if connections_of(listing, APP_CLIENT + ":in_1") or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if connections_of(listing, APP_CLIENT + ":in_2"):
        fail("the server that started late had every input opened: in_2 is connected to "
             + ", ".join(connections_of(listing, APP_CLIENT + ":in_2")))
    if not connections_of(listing, APP_CLIENT + ":in_1"):
        fail("the server that started late had the first input left unconnected")
    deadline = time.monotonic() + 3
    while window_named(env, "No audio device", 0) is not None:
        if time.monotonic() > deadline:
            fail("the notice stayed on screen after the device opened")
        time.sleep(0.2)
    app.stop()
    log("no server at start: reported, and connected once the server started, the first input alone")


def stacking_order(env):
    """The top-level windows' ids, bottom to top (xwininfo lists the top one first)."""
    listing = run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", listing, re.MULTILINE)][::-1]


def is_above(env, upper, lower):
    order = stacking_order(env)
    return upper in order and lower in order and order.index(upper) > order.index(lower)


def second_start_run(args, env, work_dir, jack, apps):
    """A second start ends at once, leaves the running application alone and brings its window
    to the front (checked against a window that covers it, where xmessage and xwininfo exist)."""
    app = App(args.app, env, work_dir, "first-instance")
    apps.append(app)
    app.start(jack)
    time.sleep(1.0)
    window_named(env, APP_CLIENT, 10)
    ids = run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(APP_CLIENT) + "$"], env=env,
                         capture_output=True, text=True).stdout.split()
    top_level = [int(i) for i in ids if int(i) in stacking_order(env)] if shutil.which("xwininfo") else []
    app_window = top_level[0] if top_level else 0
    cover = None
    if shutil.which("xmessage") and shutil.which("xwininfo") and app_window:
        cover = subprocess.Popen(["xmessage", "-geometry", "1920x1080+0+0", "a window over the application"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cover_window = window_named(env, "xmessage", 10)
        if cover_window is None or not is_above(env, int(cover_window), app_window):
            cover.kill()
            fail("the covering window did not come over the application's window")
    second = subprocess.Popen([args.app], env=env, stdout=open(os.path.join(work_dir, "second-instance.log"), "w"),
                              stderr=subprocess.STDOUT)
    try:
        code = second.wait(timeout=15)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        fail("a second start did not end within 15 s")
    if code != 0:
        fail("a second start ended with code %d" % code)
    if app.process.poll() is not None:
        fail("the running application ended when a second one started")
    if window_named(env, APP_CLIENT, 5) is None:
        fail("the running application's window is not on screen after a second start")
    if cover is not None:
        deadline = time.monotonic() + 5
        while not is_above(env, app_window, int(cover_window)):
            if time.monotonic() > deadline:
                cover.kill()
                fail("a second start did not bring the running application's window to the front")
            time.sleep(0.2)
        cover.kill()
        cover.wait()
    clients = {line.split(":")[0] for line in jack.ports().splitlines() if line.startswith(APP_CLIENT)}
    if len(clients) != 1:
        fail("a second start opened its own JACK client: " + ", ".join(sorted(clients)))
    app.stop()
    log("second start: ended at once with code 0, the first kept running%s"
        % (" and came to the front" if cover is not None else ""))


def server_lateness():
    """What the server's log says of clients late for their cycle."""
    server_log_path = os.path.join(diagnostics_dir or ".", "jackd.log")
    try:
        with open(server_log_path, errors="replace") as f:
            late = f.read().count("was not finished")
    except OSError:
        return "no server log"
    return "%d cycles with a client not finished, see %s" % (late, server_log_path)


def check_practice_take(path, rate, take, capture):
    """The take is the output without the click: the capture minus the aligned take leaves only
    clicks, 60 / 97 s apart."""
    seconds = len(take) / float(rate)
    log("practice: saved %s, %d Hz, %d channel(s), %.2f s" % (os.path.basename(path), rate, take.shape[1], seconds))
    if rate != RATE:
        fail("the take was saved at %d Hz, the device runs at %d Hz" % (rate, RATE))
    if not 8.0 <= seconds <= 13.0:
        fail("the take lasts %.2f s, about 10 s were recorded" % seconds)

    played = take[:, 0]
    lag = align(played[RATE:3 * RATE], capture[:, 0], max_lag=len(capture) - 2 * RATE - 1)
    start = lag - RATE  # where the take's first sample lies in the capture
    if start < 0 or start + len(played) > len(capture):
        fail("the take could not be placed in the captured output (offset %d)" % start)
    residual = capture[start:start + len(played), 0] - played

    # What the take lacks is the click: bursts at the metronome's interval, and nothing else.
    # The windows reach the take's last sample: a click that starts in its last milliseconds is a
    # burst like any other.
    window = RATE // 100
    energy = np.array([np.mean(np.square(residual[i:i + window])) for i in range(0, len(residual), window)])
    loud = energy > 0.1 * energy.max()
    onsets = [i for i in range(1, len(loud)) if loud[i] and not loud[i - 1]]
    if len(onsets) < 5:
        fail("the output carries no click beside the take (%d bursts)" % len(onsets))
    intervals = np.diff(onsets) * window / float(RATE)
    expected = 60.0 / METRONOME_BPM
    # Between the clicks (from 0.3 s after each to the next) take and output are the same samples.
    quiet = np.ones(len(residual), dtype=bool)
    for onset in onsets:
        quiet[max(0, (onset - 1) * window):(onset * window + int(0.3 * RATE))] = False
    quiet[:onsets[0] * window] = False
    # Second by second, between the clicks, take and output must be the same samples: a block the
    # recorder lost or repeated leaves every later second off its place, a block it damaged the
    # second it falls in. The server runs synchronously, so the output captured is every block
    # the application played, in order.
    seconds_off = []
    for second in range(int(len(played) // RATE)):
        part = slice(second * RATE, (second + 1) * RATE)
        if np.any(quiet[part]) and rms_db(residual[part][quiet[part]]) > rms_db(played[part]) - 30.0:
            seconds_off.append(second)
    between = rms_db(residual[quiet]) if np.any(quiet) else -999.0
    log("practice: %d clicks beside the take, %.3f s apart (expected %.3f s); take %.1f dBFS; output minus take between clicks "
        "%.1f dBFS; seconds that differ %s"
        % (len(onsets), float(np.median(intervals)), expected, rms_db(played), between, seconds_off or "none"))
    if abs(float(np.median(intervals)) - expected) > 0.02:
        fail("the click beside the take is %.3f s apart, not the %d BPM the metronome was set to"
             % (float(np.median(intervals)), METRONOME_BPM))
    if rms_db(played) < -50.0:
        fail("the take is nearly silent (%.1f dBFS): the played audio is missing" % rms_db(played))
    if seconds_off:
        fail("the take differs from the output in its seconds %s: samples were lost, repeated or changed (server: %s)"
             % (", ".join(str(second) for second in seconds_off), server_lateness()))
    if between > rms_db(played) - 30.0:
        fail("between the clicks the take differs from the output (%.1f dBFS)" % between)


def isolate_jack_files():
    """Runs the test with a /dev/shm of its own where it can. JACK keeps its shared-memory registry
    and every client's notification socket there, named by client and user but not by server: a
    client of another JACK server of the same user with the same name ("lsp" of jack_lsp, the
    application's own) replaces this test's client's socket, and the server then waits for a
    client it can no longer reach."""
    if os.environ.get("TONEWICK_E2E_PRIVATE_SHM") or os.geteuid() != 0 or shutil.which("unshare") is None:
        if not os.environ.get("TONEWICK_E2E_PRIVATE_SHM"):
            log("JACK's files in /dev/shm are shared with other JACK users of this account (no private mount here)")
        return
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o mode=1777 tmpfs /dev/shm"], capture_output=True, timeout=10)
    if probe.returncode != 0:
        log("JACK's files in /dev/shm are shared with other JACK users of this account (unshare: %s)"
            % probe.stderr.decode(errors="replace").strip())
        return
    os.environ["TONEWICK_E2E_PRIVATE_SHM"] = "1"
    os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                          'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"', "sh", sys.executable] + sys.argv)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--app", "--plugin", "--render", "--loopback", "--ports", "--work-dir", "--screenshot-dir"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    isolate_jack_files()

    # A display of its own, of a known size, whatever display the suite runs under: the window
    # checks measure against the screen, and the other tests' windows stay out of the way.
    display = start_own_display()
    try:
        run_attempts(args)
    finally:
        display.terminate()
        try:
            display.wait(timeout=10)
        except subprocess.TimeoutExpired:
            display.kill()
            display.wait()


def start_own_display():
    """An Xvfb of 1920 x 1080 on a display number the server itself picks and locks (-displayfd):
    a number chosen beforehand (xvfb-run -a) can be taken by another X user starting at the same
    moment, and this test would then run on that user's display, which goes when its user ends.
    The server does not reset when its last client leaves: on a busy machine a client connecting
    during a reset (openbox between two phases) was refused."""
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        log("FAIL: no Xvfb (Debian package xvfb)")
        sys.exit(1)
    reader, writer = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(writer), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    number, deadline = b"", time.monotonic() + 20
    while not number.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([reader], [], [], remaining)[0]:
            server.kill()
            log("FAIL: Xvfb did not report its display within 20 s")
            sys.exit(1)
        chunk = os.read(reader, 64)
        if not chunk:
            log("FAIL: Xvfb ended at start (code %s)" % server.wait())
            sys.exit(1)
        number += chunk
    os.close(reader)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    os.environ.pop("XAUTHORITY", None)
    log("own display %s (1920 x 1080)" % os.environ["DISPLAY"])
    return server


def run_attempts(args):
    global last_server_xruns
    began = time.monotonic()
    for attempt in range(1, ATTEMPTS + 1):
        last_server_xruns = 0
        attempt_began = time.monotonic()
        try:
            run_once(args)
            log("passed at attempt %d of %d after %.0f s" % (attempt, ATTEMPTS, time.monotonic() - began))
            return
        except Failure as failure:
            log("FAIL: " + str(failure))
            spent = time.monotonic() - attempt_began
            if attempt == ATTEMPTS:
                sys.exit(1)
            if time.monotonic() - began + 1.2 * spent > DEADLINE_SECONDS:
                log("no time left for another attempt (this one took %.0f s)" % spent)
                sys.exit(1)
            # The failed attempt's logs stay beside the next one's.
            kept = args.work_dir.rstrip("/") + "-attempt-%d" % attempt
            shutil.rmtree(kept, ignore_errors=True)
            if os.path.isdir(args.work_dir):
                os.rename(args.work_dir, kept)
            log("retrying after: %s (attempt %d took %.0f s; server xruns %d, load average %.1f on %d cores; its logs are in %s): "
                "attempt %d of %d" % (failure, attempt, spent, last_server_xruns, os.getloadavg()[0], os.cpu_count(), kept,
                                     attempt + 1, ATTEMPTS))


def run_once(args):
    global last_server_xruns, diagnostics_dir

    for path in (args.app, args.render, args.loopback, args.ports):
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

    jack = Jack(server, env, args.work_dir, args.ports)
    diagnostics_dir = args.work_dir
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
        jack.restart(synchronous=False)
        early_quit_run(args, env, args.work_dir, jack, apps, settings_path)
        jack.restart(synchronous=True)
        log("second start: ports after %.2f s, quit after %.2f s; server %d Hz, %d-sample periods, %d frames recorded, %d xruns"
            % (app.start_seconds, app.stop_seconds, stats["rate"], stats["buffer"], stats["frames"], stats["xruns"]))

        # 3. The practice tools, driven through the window.
        if shutil.which("xdotool") is None:
            log("practice tools not checked: xdotool is not installed (Debian package xdotool)")
        else:
            practice = practice_run(args, env, args.work_dir, jack, home, apps)
            life_scenarios(args, env, args.work_dir, jack, home, apps, settings_path, signal_path)

        # 5. The audio server: a second start, the server lost and back, no server at start.
        jack.restart(synchronous=True)
        second_start_run(args, env, args.work_dir, jack, apps)
        if shutil.which("xdotool") is not None:
            server_restart_run(args, env, args.work_dir, jack, home, apps, signal_path)
            no_server_at_start_run(args, env, args.work_dir, jack, apps)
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
    result = run([args.render, "--plugin", args.plugin, "--rate", str(RATE), "--block", str(PERIOD), render_in, render_out],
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

    if shutil.which("xdotool") is not None:
        check_practice_take(*practice)

    for app_db, ref_db in levels:
        if ref_db < -60.0:
            fail("the offline render is nearly silent (%.1f dBFS): nothing to compare" % ref_db)
        if abs(app_db - ref_db) > 0.5:
            fail("the application's level differs from the offline render by %.2f dB (limit 0.5 dB)" % (app_db - ref_db))
    # The synchronous dummy server runs every cycle of every client, late or not: the xruns it
    # reports on a busy machine lose no audio; what a listener hears as a dropout is what the two
    # checks above catch.
    if dropouts > 0:
        fail("%d dropouts while playing (server xruns %d)" % (dropouts, stats["xruns"]))
    log("PASS")


if __name__ == "__main__":
    main()
