#!/usr/bin/env python3
"""Runs the real tarvo-player on Data folders written by tarvo-datagen and checks its output and
exit status. One case per CTest entry: PlayerEndToEnd.py --player P --datagen G --work DIR --case NAME."""
import argparse
import difflib
import filecmp
import fcntl
import functools
import hashlib
import math
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

# Both forms of the missing-script warning: the script cache's and the behaviour's, which names its object.
MISSING_SCRIPT = re.compile(r"The referenced script on this Behaviour (\(Game Object '[^']*'\) )?is missing!")
NO_MANAGERS = "No GlobalGameManagers file was found at {data}, quitting player!\n"
ENGINE_FAILED = "   engine intialization failed\n"
GFX_FAILED = "   gfx intialization failed\n"
FAILED_TO_LOAD = ("PlayerInitEngineNoGraphics settings: Failed to load {name} (internal index #{index}).\r\n"
                  "Most likely data file is corrupted, or built with mismatching\r\n"
                  "editor and platform support versions.\n")


class Failure(Exception):
    pass


def check(condition, message, output=""):
    if not condition:
        raise Failure(message + ("\n--- player output ---\n" + output if output else ""))


def player_env(args):
    # Preferences and the other standard folders go below the case's folder, never the user's home.
    env = dict(os.environ)
    home = os.path.join(args.work, "home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
    # The software driver's compiled shaders are shared by every case (their own folder, not the
    # engine's cache folder): compiling them anew cost each case about 2 s of CPU.
    env.setdefault("MESA_SHADER_CACHE_DIR", os.path.join(args.shared_work, "mesa-shader-cache"))
    # The software driver rasterizes on the presenting thread: a replay's frames are small and
    # many, and split over raster threads (the player's count, one a CPU) that mostly took turns
    # with it they cost 7-9 % more CPU for the same pixels. case_smoke_room_threads keeps
    # the player's own count.
    env.setdefault("LP_NUM_THREADS", "0")
    # Under the tsan preset: the driver's own thread handling (see the file).
    tsan = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tsan-mesa.supp")
    previous = env.get("TSAN_OPTIONS", "")
    env["TSAN_OPTIONS"] = (previous + ":" if previous else "") + "suppressions=" + os.path.normpath(tsan)
    return env


def run_datagen(args, variant, folder):
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([args.datagen, "--out", folder, "--variant", variant], capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, "tarvo-datagen --variant %s failed:\n%s%s" % (variant, result.stdout, result.stderr))


def generated(args, variant):
    # A variant is generated once per build of tarvo-datagen and shared by the cases (a generator run
    # under the sanitizers costs more than a copy); the lock makes parallel cases wait for the first.
    info = os.stat(args.datagen)
    stamp = "%s %d %d\n" % (os.path.realpath(args.datagen), info.st_size, info.st_mtime_ns)
    root = os.path.join(args.shared_work, "generated")
    os.makedirs(root, exist_ok=True)
    folder = os.path.join(root, variant)
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stamp_file = folder + ".stamp"
        if os.path.isdir(folder) and os.path.exists(stamp_file):
            with open(stamp_file) as f:
                if f.read() == stamp:
                    return folder
        if os.path.exists(stamp_file):
            os.remove(stamp_file)
        run_datagen(args, variant, folder)
        with open(stamp_file, "w") as f:
            f.write(stamp)
    return folder


def generate(args, variant, fresh=False):
    # The case's own copy (a case may change or break its data); fresh: the generator run for this call.
    folder = os.path.join(args.work, variant)
    if fresh:
        run_datagen(args, variant, folder)
    else:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(generated(args, variant), folder, symlinks=True)
    return folder


def write_replay(args, name, lines):
    # A replay file of control lines in the case's folder; its path.
    os.makedirs(args.work, exist_ok=True)
    path = os.path.join(args.work, name)
    with open(path, "w") as f:
        f.write(lines)
    return path


class HeldTo:
    # The calling thread held to the CPUs `cpus` (None: left as it is) while the block starts a
    # process, which keeps them; the thread's own set comes back after. Not through preexec_fn: a
    # case's other threads may hold a lock the forked child would wait for.
    def __init__(self, cpus):
        self.cpus, self.kept = cpus, None

    def __enter__(self):
        if self.cpus:
            self.kept = os.sched_getaffinity(0)
            os.sched_setaffinity(0, self.cpus)

    def __exit__(self, *failure):
        if self.kept is not None:
            os.sched_setaffinity(0, self.kept)


def run_player_streams(args, folder, *extra, timeout=60, settings=None, on_line=None, cpus=None):
    # on_line: called with each line of the standard output as the player writes it; cpus: the CPUs
    # the player runs on (None: the case's).
    env = player_env(args)
    env.update(settings or {})
    # Bytes, not text: the start-up failure texts hold "\r\n", which text mode would translate.
    command = [args.player] + (["--data", folder] if folder else []) + list(extra)
    if on_line is None:
        with HeldTo(cpus):
            result = subprocess.run(command, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL, env=env)
        return (result.returncode, result.stdout.decode("utf-8", errors="replace"),
                result.stderr.decode("utf-8", errors="replace"))
    import threading
    with HeldTo(cpus):
        player = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                  env=env)
    errors, expired = [], threading.Event()
    reader = threading.Thread(target=lambda: errors.append(player.stderr.read()))
    reader.start()
    timer = threading.Timer(timeout, lambda: (expired.set(), player.kill()))
    timer.start()
    out = []
    try:
        for line in player.stdout:
            out.append(line)
            on_line(line.decode("utf-8", errors="replace"))
    except BaseException:
        player.kill()
        raise
    finally:
        player.stdout.close()
        code = player.wait()
        timer.cancel()
        reader.join()
    if expired.is_set():
        raise subprocess.TimeoutExpired(command, timeout)
    return code, b"".join(out).decode("utf-8", errors="replace"), errors[0].decode("utf-8", errors="replace")


def run_player(args, folder, *extra, timeout=60, settings=None, on_line=None, cpus=None):
    code, out, err = run_player_streams(args, folder, *extra, timeout=timeout, settings=settings, on_line=on_line,
                                        cpus=cpus)
    return code, out + err


def has_egl(output):
    return "OPENGL LOG: Creating OpenGL ES" in output


def counts(pattern, output):
    return [int(m) for m in re.findall(pattern, output)]


def expect_good_run(output, frames, updates=None):
    # updates: the scene script's updates when not every frame's (a scene loaded again counts anew).
    check("FrameCounter: Start\n" in output, "the scene's script did not start", output)
    check("FrameCounter: a ray from above hits a collider at distance 4.50\n" in output,
          "the scene's box collider is not in the physics scene", output)
    check("tarvo-player: ran %d frames\n" % frames in output, "the player did not run %d frames" % frames, output)
    check("FrameCounter: OnApplicationQuit after %d updates\n" % (frames if updates is None else updates) in output,
          "Update did not run every frame", output)
    check(output.count("OnApplicationQuit") == 1, "the quit message was sent more than once", output)
    for name in ("Standard", "Unlit/Color", "Unlit/Texture", "Unlit/Transparent"):
        check('FrameCounter: Shader.Find("%s") finds it\n' % name in output, "Shader.Find misses %s" % name, output)


def expect_failure(args, variant, status, *texts):
    folder = generate(args, variant)
    code, output = run_player(args, folder, "--frames", "5")
    check(code == status, "expected exit status %d, got %d" % (status, code), output)
    for text in texts:
        text = text.format(data=os.path.join(folder, "Data"))
        check(text in output, "missing text %r" % text, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "the player crashed", output)
    check("FrameCounter: Start" not in output, "a failed start-up ran the scene", output)


def case_good(args):
    code, output, errors = run_player_streams(args, generate(args, "good"), "--frames", "20")
    check(code == 0, "exit status %d" % code, output + errors)
    expect_good_run(output, 20)
    # A run without faults says nothing on standard error, and nothing that reads like a fault.
    check(errors == "", "a good run wrote to standard error", errors)
    check("Player data archive" not in output, "loose files reported as a fault", output)
    for line in output.splitlines():
        check(len(line) <= 1023, "an overlong line", line[:80])
    check(not extension_lines(output), "the extension list printed without -verbose", output)


def extension_lines(output):
    return [line for line in output.splitlines() if line.startswith(" GL_") or line.startswith("GL_")]


def case_verbose(args):
    code, output = run_player(args, generate(args, "good"), "--frames", "2", "-verbose")
    check(code == 0, "exit status %d" % code, output)
    extensions = extension_lines(output)
    check(extensions or not has_egl(output), "-verbose printed no extension list", output)
    for line in extensions:
        check(len(line) <= 1023, "an overlong line", line[:80])
        check(all(word.startswith("GL_") for word in line.split()), "a cut extension name", line)


def case_preferences(args):
    # A home of its own: the other cases share theirs.
    home = os.path.join(args.work, "preferences-home")
    shutil.rmtree(home, ignore_errors=True)
    # The scene's script counts its runs only where the preferences already hold a count.
    prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "player.prefs"), "w") as f:
        f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"FrameCounter.runs","int":0}]}\n')
    settings = {"XDG_DATA_HOME": home}
    folder = generate(args, "good")
    for run in (1, 2):
        code, output = run_player(args, folder, "--frames", "3", settings=settings)
        check(code == 0, "exit status %d" % code, output)
        check("FrameCounter: run %d\n" % run in output, "the preference did not survive the restart", output)


def case_cloud_documents(args):
    # The cloud plugin over a container folder: the first pass sets aside a save the cloud holds and
    # uploads one it lacks; signed out at the next launch the safety copy becomes the save again.
    home = os.path.join(args.work, "cloud-home")
    shutil.rmtree(home, ignore_errors=True)
    local = os.path.join(home, "tarvo3d", "Documents")
    cloud = os.path.join(home, "container", "Documents")
    os.makedirs(local)
    os.makedirs(cloud)
    for path, text in ((os.path.join(local, "held.save"), "mine"), (os.path.join(local, "new.save"), "fresh"),
                       (os.path.join(cloud, "held.save"), "theirs")):
        with open(path, "w") as f:
            f.write(text)
    settings = {"XDG_DATA_HOME": home}
    folder = generate(args, "good")
    code, output = run_player(args, folder, "--frames", "3", "--cloud-folder", os.path.join(home, "container"),
                              settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check("iCloudPlugin iCloudURL is: %s\n" % os.path.realpath(cloud) in output or
          "iCloudPlugin iCloudURL is: %s\n" % cloud in output, "the container was not found", output)
    check("iCloudPlugin MetadataQueryDidUpdateNotification resultCount: 1\n" in output, "no sync pass ran", output)
    check(os.path.exists(os.path.join(local, "held.save_local")), "the held save was not set aside", output)
    with open(os.path.join(cloud, "held.save")) as f:
        check(f.read() == "theirs", "the held save was uploaded", output)
    with open(os.path.join(cloud, "new.save")) as f:
        check(f.read() == "fresh", "the new save was not uploaded", output)
    check(os.path.exists(os.path.join(local, "new.save_cloudBackup")), "no safety copy was left", output)
    check(not os.path.exists(os.path.join(local, "new.save")), "the uploaded save stayed local", output)
    expect_good_run(output, 3)

    code, output = run_player(args, folder, "--frames", "3", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check("iCloudPlugin iCloud is not available.\n" in output, "the cloud was not reported unavailable", output)
    with open(os.path.join(local, "new.save")) as f:
        check(f.read() == "fresh", "the safety copy did not become the save", output)
    check(os.path.exists(os.path.join(local, "held.save_local")), "the set-aside copy was touched", output)
    # "alert N" is a control line: refused when malformed, and with no alert showing it says so.
    replay = os.path.join(home, "alert.replay")
    with open(replay, "w") as f:
        f.write("1 alert 0\n")
    code, output = run_player(args, folder, "--frames", "3", "--touches", replay, settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check("tarvo-player: alert: no alert is showing\n" in output, "the alert line was not handled", output)
    with open(replay, "w") as f:
        f.write("1 alert x\n")
    code, output = run_player(args, folder, "--frames", "3", "--touches", replay, settings=settings)
    check(code == 2, "a malformed alert line gave exit status %d" % code, output)


def case_cloud_save_checkpoint(args):
    # The save check scene with a cloud container: the writer's file moves from Documents into the
    # container (a safety copy stays), and the next run reads it back through the temporary copy.
    home = os.path.join(args.work, "cloud-save-home")
    shutil.rmtree(home, ignore_errors=True)
    container = os.path.join(home, "container")
    os.makedirs(container)
    settings = {"XDG_DATA_HOME": home}
    folder = generate(args, "save-checkpoint")
    local = os.path.join(home, "tarvo3d", "Documents", "default.save")
    cloud = os.path.join(os.path.realpath(container), "Documents", "default.save")
    run = ("--frames", "20", "--fixed-frame-time", "1/30", "--cloud-folder", container)
    code, output = run_player(args, folder, *run, settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
    check("iCloudPlugin MoveFileToCloud to: %s\n" % cloud in output, "the save was not moved to the cloud", output)
    check(os.path.isfile(cloud), "no save file at %s" % cloud, output)
    check(not os.path.exists(local), "the save stayed local", output)
    check(os.path.isfile(local + "_cloudBackup"), "no safety copy", output)
    code, output = run_player(args, folder, *run, settings=settings)
    check(code == 0, "second run: exit status %d" % code, output)
    check("iCloudPlugin MoveFileToTempDirectory from: %s\n" % cloud in output, "the cloud file was not copied",
          output)
    check(output.count("SaveManager: level state loaded from '%s'" % cloud) == 1, "the save was not read back",
          output)
    check("cannot read save file" not in output, "the save file was refused", output)


def case_batchmode(args):
    code, output = run_player(args, generate(args, "good"), "--frames", "8", "-BATCHMODE")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 8)


def case_no_type_trees(args):
    code, output = run_player(args, generate(args, "no-type-trees"), "--frames", "5")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 5)


def case_deterministic(args):
    first = generate(args, "good")
    second = os.path.join(args.work, "good-again")
    shutil.rmtree(second, ignore_errors=True)
    shutil.copytree(first, second)
    generate(args, "good", fresh=True)
    for name in ("globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"):
        with open(os.path.join(first, "Data", name), "rb") as a, open(os.path.join(second, "Data", name), "rb") as b:
            check(a.read() == b.read(), "%s differs between two runs of the generator" % name)


def case_no_globalgamemanagers(args):
    expect_failure(args, "no-globalgamemanagers", 1, NO_MANAGERS, ENGINE_FAILED)


def case_old_build_version(args):
    expect_failure(args, "old-build-version", 1, "Incompatible build settings.")


def case_wrong_manager(args):
    expect_failure(args, "wrong-manager", 1, FAILED_TO_LOAD.format(name="InputManager", index=1), ENGINE_FAILED)


def case_garbage_managers(args):
    expect_failure(args, "garbage-managers", 1, FAILED_TO_LOAD.format(name="PlayerSettings", index=0), ENGINE_FAILED)


def case_truncated_managers(args):
    expect_failure(args, "truncated-managers", 1, FAILED_TO_LOAD.format(name="PlayerSettings", index=0),
                   ENGINE_FAILED)


def case_foreign_version(args):
    expect_failure(args, "foreign-version", 1, "Invalid serialized file version.", ENGINE_FAILED)


def case_no_preload_data(args):
    expect_failure(args, "no-preload-data", 1,
                   "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n", GFX_FAILED)


def expect_empty_world(args, variant, reason):
    # A first scene that does not load fails the run: no frames of an empty world, status 1; the
    # load error names why the file was refused.
    code, output, errors = run_player_streams(args, generate(args, variant), "--frames", "5")
    check(code == 1, "a broken first scene must fail the run (status %d)" % code, output + errors)
    check("Failed to load 'level0' because %s." % reason in errors, "the scene's load error is not on stderr",
          output + errors)
    check("tarvo-player: the first scene did not load\n" in errors, "the failure is not named", errors)
    check("FrameCounter: Start" not in output, "a broken scene ran its script", output)
    check("tarvo-player: ran 0 frames\n" in output, "frames ran after the failure", output)


def case_no_level(args):
    expect_empty_world(args, "no-level", "it is missing or shorter than a serialized file's header")


def case_truncated_level(args):
    expect_empty_world(args, "truncated-level", "its header promises more bytes than the file holds")


def check_pause_handshake(output):
    paused = counts(r"OnApplicationPause\(true\) after (\d+) updates", output)
    resumed = counts(r"OnApplicationPause\(false\) after (\d+) updates", output)
    check(len(paused) == 1 and len(resumed) == 1, "expected one pause and one resume message", output)
    # The pause message comes in one more frame (before its Update); then frames stop until the
    # resume message, which comes before the next frame's Update.
    check(resumed[0] == paused[0] + 1, "frames ran while paused (pause after %d, resume after %d updates)" %
          (paused[0], resumed[0]), output)
    check(output.index("OnApplicationFocus(false)") < output.index("OnApplicationPause(true)"), "focus order", output)


def case_lifecycle_replay(args):
    replay = write_replay(args, "lifecycle.txt",
                          "# resign, stay paused for a second, activate\n10 resign\n70 activate\n80 lowmem\n")
    code, output = run_player(args, generate(args, "good"), "--frames", "30", "--touches", replay)
    check(code == 0, "exit status %d" % code, output)
    check_pause_handshake(output)
    expect_good_run(output, 30)
    check("unknown control command" not in output, "a lifecycle command was not understood", output)


def wait_for(process, lines, text, deadline):
    while time.time() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        lines.append(line)
        if text in line:
            return True
    return False


def start_player(args, folder):
    return subprocess.Popen([args.player, "--data", folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, text=True, env=player_env(args))


def finish(process, lines):
    rest, _ = process.communicate(timeout=60)
    return process.returncode, "".join(lines) + rest


def case_lifecycle_signals(args):
    process = start_player(args, generate(args, "good"))
    lines = []
    deadline = time.time() + 60
    try:
        check(wait_for(process, lines, "FrameCounter: Start", deadline), "no start", "".join(lines))
        process.send_signal(signal.SIGUSR1)
        check(wait_for(process, lines, "OnApplicationPause(true)", deadline), "no pause", "".join(lines))
        time.sleep(0.5)
        process.send_signal(signal.SIGUSR2)
        check(wait_for(process, lines, "OnApplicationPause(false)", deadline), "no resume", "".join(lines))
        process.send_signal(signal.SIGTERM)
        code, output = finish(process, lines)
    finally:
        if process.poll() is None:
            process.kill()
    check(code == 0, "exit status %d" % code, output)
    check_pause_handshake(output)


def case_control_fifo(args):
    fifo = os.path.join(args.work, "control")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    process = subprocess.Popen([args.player, "--data", generate(args, "good"), "--control", fifo],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True,
                               env=player_env(args))
    lines = []
    deadline = time.time() + 60
    try:
        check(wait_for(process, lines, "FrameCounter: Start", deadline), "no start", "".join(lines))
        with open(fifo, "w") as control:
            # An overlong line is dropped whole; the lines around it still count.
            control.write("x" * 5000 + " resign\nresign\n")
            control.flush()
            check(wait_for(process, lines, "OnApplicationPause(true)", deadline), "no pause", "".join(lines))
            time.sleep(0.5)
            control.write("activate\n")
            control.flush()
            check(wait_for(process, lines, "OnApplicationPause(false)", deadline), "no resume", "".join(lines))
            control.write("bogus command\nquit\n")
            control.flush()
            code, output = finish(process, lines)
    finally:
        if process.poll() is None:
            process.kill()
    check(code == 0, "quit from the control channel must end with status 0, got %d" % code, output)
    check_pause_handshake(output)
    check("tarvo-player: unknown control command 'bogus'" in output, "an unknown command was not reported", output)
    check("unknown control command 'xxxx" not in output, "an overlong line was run", output)


def case_sigterm(args):
    process = start_player(args, generate(args, "good"))
    lines = []
    try:
        check(wait_for(process, lines, "FrameCounter: Start", time.time() + 60), "no start", "".join(lines))
        process.send_signal(signal.SIGTERM)
        process.send_signal(signal.SIGINT)  # a second request while quitting changes nothing
        code, output = finish(process, lines)
    finally:
        if process.poll() is None:
            process.kill()
    check(code == 0, "SIGTERM must end the player with status 0, got %d" % code, output)
    check(output.count("FrameCounter: OnApplicationQuit") == 1, "clean-up did not run exactly once", output)
    check("ERROR: AddressSanitizer" not in output and "LeakSanitizer" not in output, "unclean exit", output)


def wait_until_catching(pid, signum, deadline):
    while time.time() < deadline:
        try:
            with open("/proc/%d/status" % pid) as status:
                for line in status:
                    if line.startswith("SigCgt:") and int(line.split()[1], 16) & (1 << (signum - 1)):
                        return True
        except OSError:
            return False
        time.sleep(0.001)
    return False


def case_early_sigterm(args):
    # A quit signal at any moment of the start-up, the collector's first stop-the-world included,
    # ends the run through the clean quit: never by the signal itself.
    folder = generate(args, "good")
    for delay_ms in range(0, 610, 10):
        process = subprocess.Popen([args.player, "--data", folder], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=player_env(args))
        try:
            # Launched: the program runs its own code (before that only the loader and the
            # sanitizer's start-up run, which no program can guard).
            check(wait_until_catching(process.pid, signal.SIGTERM, time.time() + 30),
                  "the player never caught SIGTERM")
            time.sleep(delay_ms / 1000.0)
            process.send_signal(signal.SIGTERM)
            output, _ = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
        output = output.decode("utf-8", errors="replace")
        check(process.returncode == 0, "SIGTERM %d ms after launch: exit status %d" % (delay_ms, process.returncode),
              output)
        check("ERROR: AddressSanitizer" not in output and "LeakSanitizer" not in output,
              "SIGTERM %d ms after launch: unclean exit" % delay_ms, output)


def case_options(args):
    result = subprocess.run([args.player, "--help"], capture_output=True, text=True, timeout=30)
    check(result.returncode == 0 and "--frames N" in result.stdout, "--help", result.stdout + result.stderr)
    result = subprocess.run([args.player, "--frames"], capture_output=True, text=True, timeout=30)
    check(result.returncode == 2 and "option '--frames' needs a value" in result.stderr, "missing value",
          result.stdout + result.stderr)
    result = subprocess.run([args.player, "--nonsense"], capture_output=True, text=True, timeout=30)
    check(result.returncode == 2 and "unknown option '--nonsense'" in result.stderr, "unknown option",
          result.stdout + result.stderr)
    folder = generate(args, "good")
    code, output = run_player(args, folder, "--frames", "0")
    check(code == 0 and "tarvo-player: ran 0 frames\n" in output, "--frames 0 starts and quits", output)
    # A relative --data names a folder below the working folder.
    result = subprocess.run([args.player, "--data", os.path.basename(folder), "--frames", "2"], capture_output=True,
                            cwd=os.path.dirname(folder), stdin=subprocess.DEVNULL, timeout=60, env=player_env(args))
    output = (result.stdout + result.stderr).decode("utf-8", errors="replace")
    check(result.returncode == 0 and "FrameCounter: Start" in output, "a relative --data folder", output)


def read_float_wav(path):
    # The kit's WAV sink: 32-bit float samples (format 3), interleaved.
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file", repr(data[:16]))
    position, rate, channels, samples = 12, 0, 0, None
    while position + 8 <= len(data):
        kind, length = struct.unpack("<4sI", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"fmt ":
            form, channels, rate = struct.unpack("<HHI", body[:8])
            check(form in (3, 0xFFFE), "not a float WAV (format %d)" % form)
        elif kind == b"data":
            samples = struct.unpack("<%df" % (len(body) // 4), body[:len(body) // 4 * 4])
        position += 8 + length + (length & 1)
    check(samples is not None and channels > 0, "no samples in the WAV file")
    return rate, [samples[c::channels] for c in range(channels)]


def tone_frequency(signal, rate):
    # Rising zero crossings, interpolated between samples.
    crossings = [i + signal[i] / (signal[i] - signal[i + 1]) for i in range(len(signal) - 1)
                 if signal[i] < 0.0 <= signal[i + 1]]
    check(len(crossings) > 2, "no tone in the output")
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def case_audio(args):
    target = os.path.join(args.work, "tone.wav")
    if os.path.exists(target):
        os.remove(target)
    code, output = run_player(args, generate(args, "audio"), "--frames", "120", "--fixed-frame-time", "1/60",
                              "--audio-wav", target)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 120)
    rate, channels = read_float_wav(target)
    check(rate == 48000 and len(channels) == 2, "output format %d Hz, %d channels" % (rate, len(channels)))
    seconds = len(channels[0]) / rate
    check(1.9 <= seconds <= 2.1, "%.3f s of output for 120 frames at 60 per second" % seconds)
    # The tone starts at the first audio update; measure it once it plays.
    left = channels[0]
    start = next((i for i, x in enumerate(left) if abs(x) > 1e-4), None)
    check(start is not None and start < rate // 10, "the tone did not start in the first frames")
    body = left[start + 480:]
    frequency = tone_frequency(body, rate)
    check(abs(frequency - 440.0) <= 1.0, "tone at %.2f Hz" % frequency)
    # Half scale at 2 units with logarithmic roll-off from 1 unit: a quarter of full scale, centred.
    rms = (sum(x * x for x in body) / len(body)) ** 0.5
    expected = 0.5 * 0.5 / 2 ** 0.5
    level = 20.0 * __import__("math").log10(rms / expected)
    check(abs(level) <= 1.0, "tone level %.2f dB from the roll-off's" % level)
    right = channels[1][start + 480:]
    check(max(abs(a - b) for a, b in zip(body, right)) < 1e-3, "a source straight ahead plays on both sides alike")


def case_audio_wav_outputs(args):
    # Two equal runs write equal files, byte for byte (nothing of the time of writing goes in).
    folder = generate(args, "audio")
    run = ["--frames", "30", "--fixed-frame-time", "1/60", "--audio-wav"]
    written = []
    for name in ("first.wav", "second.wav"):
        target = os.path.join(args.work, name)
        code, output = run_player(args, folder, *run, target)
        check(code == 0, "exit status %d" % code, output)
        with open(target, "rb") as wav:
            written.append(wav.read())
    check(len(written[0]) > 44 and written[0] == written[1], "two equal runs wrote different WAV files")
    # A file that cannot be made, or whose blocks stop fitting (a full disk: here a file size
    # limit of 64 KiB, the limit's signal ignored), fails the run with the reason.
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))

    limited = os.path.join(args.work, "limited.wav")
    for target, text, preexec in (("/dev/full", "--audio-wav: cannot open '/dev/full'", None),
                                  (args.work, "--audio-wav: cannot open '%s'" % args.work, None),
                                  (limited, "--audio-wav: cannot write '%s'" % limited, limit_file_size)):
        result = subprocess.run([args.player, "--data", folder] + run + [target], capture_output=True, timeout=60,
                                stdin=subprocess.DEVNULL, env=player_env(args), preexec_fn=preexec)
        out = result.stdout.decode("utf-8", errors="replace")
        err = result.stderr.decode("utf-8", errors="replace")
        check(result.returncode == 1, "%s: exit status %d" % (target, result.returncode), out + err)
        check(text in err, "%s: the reason is not on stderr" % target, out + err)


def case_animation(args):
    # The clip turns the cube 90 degrees per second from the scene's load. Over 15 frames of 1/30 s
    # the game clock stands still in the first frame after the load and moves by the nominal 0.02 s
    # in the second, so the last frame sees 0.02 + 13/30 s: 40.8 degrees, within one step (3).
    code, output = run_player(args, generate(args, "animation"), "--frames", "15", "--fixed-frame-time", "1/30")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 15)
    found = re.search(r"FrameCounter: the cube turned (-?[0-9.]+) degrees about Y\n", output)
    check(found is not None, "the cube's angle was not reported", output)
    angle = float(found.group(1))
    expected = 90.0 * (0.02 + 13.0 / 30.0)
    check(abs(angle - expected) <= 3.0, "the cube turned %.1f degrees, not %.1f within 3" % (angle, expected), output)


def case_graph_start(args):
    # The check graph on the master object's start events: its start line, its late-start line,
    # then, a second (30 frames) later, its delay line; each once, in that order, in the runtime's
    # log format. The texts are the graph's own literals.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "GraphStart.graph")
    with open(graph, encoding="utf-8") as f:
        literals = dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))
    code, output = run_player(args, generate(args, "graph-start"), "--frames", "40", "--fixed-frame-time", "1/30")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 40)
    lines = ["[Graphs] " + literals[key] + "\n" for key in ("Started", "LateStarted", "Delayed")]
    for line in lines:
        check(output.count(line) == 1, "%r logged %d times" % (line, output.count(line)), output)
    places = [output.index(line) for line in lines]
    check(places == sorted(places), "the graph's lines are out of order", output)

def case_hud_pickup(args):
    # The hud scene's plain pickup (a green cube at (133, 320) of the 640 x 360 screen, rows from
    # the top) under real touches: once the red item's prompt is closed, a tap on the pickup shows
    # its prompt, and the tap that dismisses it raises PickedUp; the cube is gone from the room and
    # the green icon fills slot 2 of the strip (64 x 64 at (220, 180)). On the way the chime's clip
    # event has triggered the bell's clip, recorded forwards by the bell's saver.
    replay = write_replay(args, "hud-pickup.txt", "140 touch 1 began 320 180\n144 touch 1 ended 320 180\n"
                                                  "170 touch 2 began 133 320\n174 touch 2 ended 133 320\n"
                                                  "340 touch 3 began 320 180\n344 touch 3 ended 320 180\n")
    target = os.path.join(args.work, "hud-pickup.png")
    frames = os.path.join(args.work, "hud-pickup-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, "hud"), "--fixed-frame-time", "1/60", "--touches", replay,
                              "--frames", "240", "--screenshot", target, "--frames-out", frames)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 240)
    check("Exception" not in output, "a script failed", output)
    check("could not be loaded" not in output, "a component was not written", output)
    events = [(what, int(n)) for what, n in re.findall(r"\[Graphs\] (.+) at frame (\d+)\n", output)]
    names = [e[0] for e in events]
    shown = [n for w, n in events if w == "item prompt shown"]
    closed = [n for w, n in events if w == "item prompt closed"]
    check(len(shown) == 2 and len(closed) == 2, "the prompts came and went %s" % events, output)
    check(85 <= shown[1] <= 90, "the tap on the pickup showed its prompt at frame %d" % shown[1], output)
    check(names.count("PickedUp") == 1, "PickedUp was logged %d times" % names.count("PickedUp"), output)
    picked = [n for w, n in events if w == "PickedUp"][0]
    check(picked == closed[1], "PickedUp came at frame %d, the prompt closed at %d" % (picked, closed[1]), output)
    check(names.count("bell rings forward") == 1, "the chime's event did not ring the bell: %s" % events, output)

    def pixels(n):
        with open(os.path.join(frames, "frame-%06d.png" % n), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])

    before = pixels(shown[1] - 4)
    check(near(before(133, 40), (0, 255, 0), 4), "the pickup was not drawn before the tap: %s" % (before(133, 40),),
          output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    shot = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    check(near(shot(133, 40), (40, 40, 40), 4), "the taken pickup is still drawn: %s" % (shot(133, 40),), output)
    check(near(shot(195, 40), (255, 255, 0), 4), "the repeat pickup is not drawn: %s" % (shot(195, 40),), output)
    check(near(shot(220, 180), (0, 255, 0), 4), "slot 2 does not show the green icon: %s" % (shot(220, 180),),
          output)
    for x, y in ((192, 152), (248, 208)):
        check(near(shot(x, y), (40, 40, 40), 4), "the icon's corner is not clear at (%d, %d): %s" % (x, y, shot(x, y)),
              output)


def lzf_decompress(data):
    # The LZF block format: a control byte below 32 starts a literal run of control + 1 bytes; any
    # other is a back-reference (length in its top 3 bits, 7 meaning one more length byte).
    out, i = bytearray(), 0
    while i < len(data):
        control = data[i]
        i += 1
        if control < 32:
            out += data[i:i + control + 1]
            i += control + 1
            continue
        length = control >> 5
        if length == 7:
            length += data[i]
            i += 1
        ref = len(out) - ((control & 0x1F) << 8) - 1 - data[i]
        i += 1
        check(ref >= 0, "a back-reference before the start", repr(data[:32]))
        for k in range(length + 2):
            out.append(out[ref + k])
    return bytes(out)


def checkpoint_id(name):
    # The checkpoint identifier save files hold: h = h * 31 + unit over the UTF-16 units, 32-bit signed.
    h = 0
    units = [int.from_bytes(name.encode("utf-16-le")[k:k + 2], "little") for k in range(0, len(name) * 2, 2)]
    for unit in units:
        h = (h * 31 + unit) & 0xFFFFFFFF
    return h - (1 << 32) if h >= 1 << 31 else h


def case_save_checkpoint(args):
    # The save check graph reaches a checkpoint and asks for a save at its late start; the save
    # manager's writer writes "default.save" (no slot is selected) into the player's Documents
    # folder. The file is one LZF block: the 16-byte header, the slot record holding the checkpoint,
    # and the level's state with the hint manager's record. A second run on the same home restores
    # the level state from that file on its first frame.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "SaveCheck.graph")
    with open(graph, encoding="utf-8") as f:
        literals = dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))
    home = os.path.join(args.work, "save-home")
    shutil.rmtree(home, ignore_errors=True)
    settings = {"XDG_DATA_HOME": home}
    folder = generate(args, "save-checkpoint")
    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    code, output = run_player(args, folder, "--frames", "20", "--fixed-frame-time", "1/30", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 20)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check(output.count("[Graphs] " + literals["Asked"] + "\n") == 1, "the graph did not ask once", output)
    check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
    check(os.path.isfile(save), "no save file at %s" % save, output)
    with open(save, "rb") as f:
        content = lzf_decompress(f.read())
    version, progress_length, state_length, offset = struct.unpack("<4i", content[:16])
    check(version == 2, "save version %d" % version)
    check(offset == 16 + progress_length, "level-state offset %d, progress %d" % (offset, progress_length))
    check(offset + state_length == len(content), "the parts do not fill the file")
    progress = content[16:offset].decode("utf-8")
    state = content[offset:].decode("utf-8")
    check("<int>%d</int>" % checkpoint_id(literals["Checkpoint"]) in progress, "the checkpoint is not saved",
          progress)
    check("<LevelStateDocument" in state and "<objectName>Hints</objectName>" in state and
          "<typeName>HintManager</typeName>" in state, "the hint manager's record is not saved", state)
    # The second run reads the file back on its first frame.
    code, output = run_player(args, folder, "--frames", "5", "--fixed-frame-time", "1/30", settings=settings)
    check(code == 0, "second run: exit status %d" % code, output)
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
          output)
    check("cannot read save file" not in output, "the save file was refused", output)


def decode_png_rgba(data):
    # Just enough PNG for the frame sink's files: 8-bit RGBA, not interlaced, the five row filters.
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file", repr(data[:16]))
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, color, _, _, interlace = header
    check((depth, color, interlace) == (8, 6, 0), "unexpected PNG format", repr(header))
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        # The frame sink writes unfiltered rows: taken as they are, not byte by byte.
        for x in range(stride if kind else 0):
            a = line[x - 4] if x >= 4 else 0
            b, c = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def case_screenshot(args):
    target = os.path.join(args.work, "shot.png")
    if os.path.exists(target):
        os.remove(target)
    code, output = run_player(args, generate(args, "good"), "--frames", "2", "--screenshot", target)
    if not has_egl(output):
        # No EGL on this machine: the null device presents nothing, and a screenshot asked for and
        # not written fails the run.
        check(code == 1, "a missing screenshot must fail the run (status %d)" % code, output)
        check("Frame sink: no frame to write to" in output, "the missing frame was not reported", output)
        check(not os.path.exists(target), "a screenshot file appeared without a presented frame")
        return
    check(code == 0, "exit status %d" % code, output)
    check("tarvo-player: wrote %s\n" % target in output, "the screenshot was not written", output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (640, 360), "screenshot size %dx%d" % (width, height), output)
    # Nothing draws yet (no cameras): the frame is the untouched back buffer, one colour throughout.
    check(all(row == rows[0][:4] * width for row in rows), "the frame is not one colour", repr(rows[0][:16]))


def near(pixel, expected, tolerance=2):
    # A plain loop: the frame checks ask this millions of times, and all() over a generator cost
    # twice as much.
    for a, b in zip(pixel, expected):
        if not -tolerance <= a - b <= tolerance:
            return False
    return True


def case_cameras(args):
    # 320x240 on the real device: a camera clears its rectangle to its background colour.
    target = os.path.join(args.work, "cameras.png")
    settings = {"TARVO_SCREEN_SIZE": "320x240"}
    code, output = run_player(args, generate(args, "camera"), "--frames", "1", "--screenshot", target,
                              settings=settings)
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    pixel = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    for x, y in [(80, 60), (160, 120), (239, 179)]:
        check(near(pixel(x, y), (0, 255, 0)), "inside the camera's rectangle at (%d, %d): %r" % (x, y, pixel(x, y)))
    outside = pixel(5, 5)
    check(not near(outside, (0, 255, 0)), "the clear left the camera's rectangle: %r" % (outside,))
    for x, y in [(79, 120), (240, 120), (160, 59), (160, 180), (315, 235)]:
        check(pixel(x, y) == outside, "outside the camera's rectangle at (%d, %d): %r" % (x, y, pixel(x, y)))
    # A depth-only camera over the right half keeps the first camera's colour on both halves.
    code, output = run_player(args, generate(args, "two-cameras"), "--frames", "1", "--screenshot", target,
                              settings=settings)
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    for x, y in [(0, 0), (100, 100), (159, 239), (160, 0), (250, 120), (319, 239)]:
        check(near(pixel(x, y), (255, 0, 0)), "at (%d, %d): %r" % (x, y, pixel(x, y)))


def case_pillarbox(args):
    # A 16:9 pillarbox camera (red) over a full-screen one (blue): on a 2:1 screen the red band is the
    # centred 0.889 of the width with blue bars at the sides; on 4:3 the red fills the whole width.
    folder = generate(args, "pillarbox")
    target = os.path.join(args.work, "pillarbox.png")
    for size, blue, red in (("720x360", [20, 700], [45, 360, 675]), ("640x480", [], [0, 20, 320, 620, 639])):
        code, output = run_player(args, folder, "--screen-size", size, "--frames", "2", "--screenshot", target)
        if not has_egl(output):
            return
        check(code == 0, "exit status %d" % code, output)
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check("%dx%d" % (width, height) == size, "screenshot size %dx%d" % (width, height), output)
        pixel = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
        for x in blue:
            check(near(pixel(x, height // 2), (0, 0, 255)), "%s: a side bar at x = %d: %r" % (size, x, pixel(x, height // 2)),
                  output)
        for x in red:
            check(near(pixel(x, height // 2), (255, 0, 0)), "%s: the band at x = %d: %r" % (size, x, pixel(x, height // 2)),
                  output)


def case_device_profiles(args):
    # The game controller applies the device settings once a run. Without a profile file the detected
    # values hold (30 frames a second); a profile of this device's model in the persistent data
    # folder's file brings 60 and its size, capped at the native width. The empty download changes
    # nothing, and no run logs the device's identifier.
    home = os.path.join(args.work, "device-profiles-home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    settings = {"XDG_DATA_HOME": home, "TARVO_SCREEN_SIZE": "320x240"}
    folder = generate(args, "device-profiles")
    code, output = run_player(args, folder, "--frames", "3", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check(output.count("Device: frame rate ") == 1, "the settings were not applied exactly once", output)
    check("Device: frame rate 30, resolution 320x240" in output, "the detected values were not applied", output)
    check(output.count("Device profiles: the download brought nothing") == 1, "the download ran other than once", output)
    check("identifier" not in output.replace("graphics device identifier", "").replace(
        "graphics vendor identifier", ""), "a device identifier was logged", output)
    path = re.search(r"Device: no profile file at (\S+)", output)
    model = re.search(r"Device: model (.*)", output)
    check(path is not None and model is not None, "the profile file's path or the model was not logged", output)
    profile = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceProfiles><DeviceProfile><Model>%s</Model>"
               "<OverrideShaderLod>true</OverrideShaderLod><OverrideResolution>true</OverrideResolution>"
               "<Settings><ShaderLod>300</ShaderLod><Width>%d</Width><Height>150</Height>"
               "<HighFrameRate>true</HighFrameRate></Settings></DeviceProfile></DeviceProfiles>\n")
    with open(path.group(1), "w") as f:
        f.write(profile % (model.group(1).strip(), 200))
    code, output = run_player(args, folder, "--frames", "3", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check("Device: frame rate 60, resolution 200x150" in output, "the profile was not applied", output)
    check(output.count("Device: frame rate ") == 1, "the settings were applied more than once", output)
    # A width past the native one is capped; a hostile width is refused and the detected values hold.
    for width, expected in ((4000, "Device: frame rate 60, resolution 320x240"),
                            (9000, "Device: frame rate 30, resolution 320x240")):
        with open(path.group(1), "w") as f:
            f.write(profile % (model.group(1).strip(), width))
        code, output = run_player(args, folder, "--frames", "2", settings=settings)
        check(code == 0, "exit status %d" % code, output)
        check(expected in output, "width %d: not %s" % (width, expected), output)


def case_device_profiles_builtin(args):
    # The built-in list holds a profile of this host's model (300, 240x180, 60 frames a second). With no
    # profile file, or one that cannot be read as a list, the list comes from the resource and its profile
    # applies; a readable file is the list, and the resource is not read.
    home = os.path.join(args.work, "device-profiles-builtin-home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    settings = {"XDG_DATA_HOME": home, "TARVO_SCREEN_SIZE": "320x240"}
    folder = generate(args, "device-profiles-builtin")
    builtin = "Device: frame rate 60, resolution 240x180"
    code, output = run_player(args, folder, "--frames", "2", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    path = re.search(r"Device: no profile file at (\S+)", output)
    model = re.search(r"Device: model (.*)", output)
    check(path is not None and model is not None, "a missing file or the model was not reported", output)
    check("Device: loading the built-in profiles" in output, "the resource was not read", output)
    check(builtin in output, "no file: the built-in profile was not applied", output)
    unreadable = [("not XML", "<DeviceProfiles><DeviceProfile>"),
                  ("another document", "<?xml version=\"1.0\"?>\n<Settings><Width>100</Width></Settings>\n"),
                  ("binary", "\x00\xff\xfe<DeviceProfiles>")]
    for what, text in unreadable:
        with open(path.group(1), "w", encoding="latin-1") as f:
            f.write(text)
        code, output = run_player(args, folder, "--frames", "2", settings=settings)
        check(code == 0, "%s: exit status %d" % (what, code), output)
        check(("Device profiles: " + path.group(1)) in output, "%s: the file's failure was not logged" % what, output)
        check(builtin in output, "%s: the built-in profile was not applied" % what, output)
        check(output.count("Device: frame rate ") == 1, "%s: not applied exactly once" % what, output)
    with open(path.group(1), "w") as f:
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceProfiles><DeviceProfile><Model>%s</Model>"
                "<OverrideResolution>true</OverrideResolution><Settings><Width>200</Width><Height>150</Height>"
                "</Settings></DeviceProfile></DeviceProfiles>\n" % model.group(1).strip())
    code, output = run_player(args, folder, "--frames", "2", settings=settings)
    check(code == 0, "exit status %d" % code, output)
    check("Device: frame rate 30, resolution 200x150" in output, "the file's profile was not applied", output)
    check("Device: loading the built-in profiles" not in output, "the resource was read beside a readable file",
          output)


def frame_pixels(args, variant, frames, *extra):
    # Runs a data variant for `frames` at 320x240 and reads its last frame: (pixel(x, y) -> RGB,
    # output), or (None, output) without EGL; a failed run or a frame of another size fails the case.
    target = os.path.join(args.work, variant + ".png")
    code, output = run_player(args, generate(args, variant), "--frames", str(frames), "--screenshot", target, *extra,
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(output):
        return None, output
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    return (lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])), output


def case_partial_clear(args):
    # A camera over the middle clears nothing itself; its script's GL.Clear clears its viewport
    # alone, over the first camera's red.
    pixel, output = frame_pixels(args, "partial-clear", 2)
    if pixel is None:
        return
    for x, y in [(80, 60), (160, 120), (239, 179)]:
        check(near(pixel(x, y), (0, 255, 0)), "inside the viewport at (%d, %d): %r" % (x, y, pixel(x, y)), output)
    for x, y in [(0, 0), (79, 120), (240, 120), (160, 59), (160, 180), (319, 239)]:
        check(near(pixel(x, y), (255, 0, 0)), "outside the viewport at (%d, %d): %r" % (x, y, pixel(x, y)), output)


def case_image_filter(args):
    # A camera clears the screen red; its script's OnRenderImage inverts the frame through a blit,
    # so the frame the sink writes is cyan everywhere.
    pixel, output = frame_pixels(args, "image-filter", 2)
    if pixel is None:
        return
    for x, y in [(0, 0), (160, 120), (319, 239), (5, 230)]:
        check(near(pixel(x, y), (0, 255, 255)), "at (%d, %d): %r" % (x, y, pixel(x, y)), output)


def case_image_filter_order(args):
    # A script adds a red camera to an object whose inverting (order 10) and halving (order -10)
    # effects joined before it: the camera runs both, the halving first, so red becomes
    # (0.5, 0, 0) and then (0.5, 1, 1). Joining order would give (0, 0.5, 0.5).
    pixel, output = frame_pixels(args, "image-filter-order", 3)
    if pixel is None:
        return
    check("LateCamera: camera added" in output, "the camera was not added", output)
    for x, y in [(0, 0), (160, 120), (319, 239), (5, 230)]:
        check(near(pixel(x, y), (128, 255, 255)), "at (%d, %d): %r" % (x, y, pixel(x, y)), output)


def case_quality_switch(args):
    # A script sets the quality level to 5 at frame 1 (a run starts at the level the last one left),
    # then 0, 5 and 0 at frames 3, 6 and 9: each change of anti-aliasing rebuilds the main surface
    # with the level's samples as the context reports them (-verbose prints each build; the
    # surface's count after a switch is the last build before the next one), and the frames after
    # it still present (the camera's green rectangle in the middle).
    pixel, output = frame_pixels(args, "quality-switch", 12, "-verbose")
    if pixel is None:
        return
    # A switch to the level the run started at rebuilds nothing: its count is the start's.
    chunks = re.split(r"QualitySwitch: frame \d+ level \d+[^\n]*\n", output)
    start = re.findall(r"Main display surface: 320x240, (\d+) samples", chunks[0])
    after = []
    for chunk in chunks[1:]:
        counts = re.findall(r"Main display surface: 320x240, (\d+) samples", chunk)
        earlier = after[-1] if after else (int(start[-1]) if start else None)
        after.append(int(counts[-1]) if counts else earlier)
    check(None not in after, "no surface build reported before a switch %r" % after, output)
    check(len(after) == 4, "four switches, got %d" % len(after), output)
    check(after[0] >= 2 and after[1] == 0 and after[2] == after[0] and after[3] == 0,
          "sample counts after the switches %r" % after, output)
    check(near(pixel(160, 120), (0, 255, 0)), "the centre after the last switch: %r" % (pixel(160, 120),), output)
    check(near(pixel(5, 5), (0, 0, 0)), "a corner after the last switch: %r" % (pixel(5, 5),), output)


def case_room_samples(args):
    # The rooms on the game library draw without multisampling (the default data, the tutorial, as
    # the player finds it next to itself; a Lab corner), while the game-library room whose case
    # measures edges by their coverage keeps the level's 2 samples (the driver may give more; the
    # engine's probes keep them too, as the quality switch shows). -verbose prints each build of the
    # main surface.
    rooms = [("the default data", None, False), ("lab-cabinet", "lab-cabinet", False),
             ("ui-forms", "ui-forms", True)]
    for name, variant, multisampled in rooms:
        folder = generate(args, variant) if variant else None
        code, output = run_player(args, folder, "--frames", "1", "-verbose")
        if not has_egl(output):
            return
        check(code == 0, "%s: exit status %d" % (name, code), output)
        builds = counts(r"Main display surface: \d+x\d+, (\d+) samples", output)
        check(builds, "%s: no surface build reported" % name, output)
        drawn = all(n >= 2 for n in builds) if multisampled else all(n == 0 for n in builds)
        check(drawn, "%s: sample counts %r" % (name, builds), output)

def case_canvas(args):
    # A script's overlay canvas: an 80x80 quad at the screen's centre (x 120..200, y 80..160 from
    # the bottom) made through CreateUIVertexStream, textured with a 4x4 point-filtered script
    # texture whose texel (i, j) is (64i + 32, 64j + 32, 0), over a camera clearing to blue. Each
    # texel covers its 20x20 square (edges within 2 pixels), the clear shows 2 pixels outside.
    pixel, output = frame_pixels(args, "canvas", 3)
    if pixel is None:
        return
    check("CanvasCheck: 6 vertices, material \"Default UI Material\"" in output, "the script did not run", output)
    check("centre (160, 120) inside true, (201, 120) inside false" in output,
          "RectTransformUtility did not find the quad's centre inside and the pixel past its edge outside", output)
    for j in range(4):
        for i in range(4):
            want = (64 * i + 32, 64 * j + 32, 0)
            x0, y0 = 120 + 20 * i, 80 + 20 * j
            for x in range(x0 + 2, x0 + 18):
                for y in range(y0 + 2, y0 + 18):
                    check(near(pixel(x, y), want), "texel (%d, %d) at (%d, %d) is %r, not %r" %
                          (i, j, x, y, pixel(x, y), want), output)
    for x, y in [(117, 120), (203, 120), (160, 77), (160, 163), (0, 0), (319, 239)]:
        check(near(pixel(x, y), (0, 0, 255)), "outside the quad at (%d, %d): %r" % (x, y, pixel(x, y)), output)


def case_text_generator(args):
    # A script lays "Tarvo" out with a TextGenerator (the built-in font at 24, centred in 200 x 60) and
    # draws the vertices with the font's material on an overlay canvas whose element sits at the
    # screen's centre (160, 120), over a camera clearing to black. Every lit pixel lies within a
    # pixel of a character rectangle the generator reported, and every rectangle holds lit pixels.
    pixel, output = frame_pixels(args, "text-generator", 3)
    if pixel is None:
        return
    check('TextGeneratorCheck: populated true, 5 characters drawn, material "Font Material"' in output,
          "the script did not lay the text out and draw it with the font's material", output)
    number = r"(-?[0-9.e+-]+)"
    rects = [tuple(float(v) for v in m) for m in
             re.findall(r"TextGeneratorCheck: character \d+ at \(%s, %s, %s, %s\)" % ((number,) * 4), output)]
    check(len(rects) == 5, "expected five character rectangles, got %d" % len(rects), output)
    moved = [(x0 + 160, y0 + 120, x1 + 160, y1 + 120) for x0, y0, x1, y1 in rects]
    inside = lambda x, y, r: r[0] - 1 <= x + 0.5 <= r[2] + 1 and r[1] - 1 <= y + 0.5 <= r[3] + 1
    lit = [(x, y) for y in range(240) for x in range(320) if pixel(x, y) != (0, 0, 0)]
    check(len(lit) > 0, "nothing was drawn", output)
    for x, y in lit:
        check(any(inside(x, y, r) for r in moved), "lit pixel (%d, %d) %r outside every character" %
              (x, y, pixel(x, y)), output)
    for i, r in enumerate(moved):
        check(any(r[0] <= x + 0.5 <= r[2] and r[1] <= y + 0.5 <= r[3] for x, y in lit),
              "character %d's rectangle %r holds no lit pixel" % (i, r), output)
    # The line is centred with its descent: at 24 the face's ascent (22) and descent (6) round to a
    # 28-pixel box, so the baseline, where the stem of "T" ends, lies 22 - 14 = 8 pixels below the
    # centre (11 when the font has no descent).
    stem = [y for x, y in lit if moved[0][0] <= x + 0.5 <= moved[0][2] and max(pixel(x, y)) > 128]
    check(stem and min(stem) == 120 - 8, "the baseline lies at y %s, not %d" % (min(stem) if stem else None, 112),
          output)


def case_ui_buttons(args):
    # Touches replayed on the 320 x 240 screen over two buttons of the widget layer (A at x 61..139,
    # B at x 141..219, y 100..140; B's right half clipped by its panel): a tap on A, a drag of 50
    # pixels from A (30 of them below the drag distance) released over B, a tap on B's clipped half
    # and one on its shown half. The player reports platform 8, so
    # everything arrives as touches.
    replay = write_replay(args, "ui-taps.txt",
                          "5 touch 1 began 100 120\n6 touch 1 ended 100 120\n"
                          "20 touch 2 began 120 120\n21 touch 2 moved 150 120\n22 touch 2 moved 170 120\n23 touch 2 ended 170 120\n"
                          "40 touch 3 began 200 120\n41 touch 3 ended 200 120\n50 touch 4 began 160 120\n51 touch 4 ended 160 120\n")
    code, output = run_player(args, generate(args, "ui-buttons"), "--fixed-frame-time", "1/60", "--touches", replay,
                              "--frames", "60", settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a script did not load", output)
    lines = re.findall(r"UiMessageCheck: (.+)", output)
    check("A OnClick" in lines, "the tap on A did not click: %s" % lines, output)
    tap = lines[:lines.index("A OnClick") + 1]
    check(tap == ["A OnPress True", "A OnPress False", "A OnSelect True", "A OnClick"], "the tap on A: %s" % lines,
          output)
    rest = lines[lines.index("A OnClick") + 1:]
    check("A OnDoubleClick" not in rest[:1], "a first tap made a double click: %s" % lines, output)
    drags = [l for l in rest if l.startswith("A OnDrag")]
    check(drags[:1] == ["A OnDrag (50, 0)"], "the drag's first message carries the whole movement: %s" % rest,
          output)
    check("B OnDrop A" in rest, "no drop on B with A: %s" % rest, output)
    check(rest.index(drags[0]) < rest.index("B OnDrop A"), "the drop came before the drag", output)
    # The tap on B's clipped half reaches nothing; the last tap, on its shown half, clicks B.
    after_drop = rest[rest.index("B OnDrop A") + 1:]
    check(after_drop[-4:] == ["B OnPress True", "B OnPress False", "B OnSelect True", "B OnClick"],
          "the tap on B's shown half: %s" % after_drop, output)
    check(not any(l.startswith("B ") for l in after_drop[:-4]), "the tap on B's clipped half reached B: %s" %
          after_drop, output)
    expect_good_run(output, 60)


def case_sprites(args):
    # Widget panels under an orthographic camera one unit a pixel (y from the bottom), clearing blue:
    # sprites of one atlas sliced, filled and plain, texture widgets, a hard and a soft clip and a
    # panel at half alpha (tools/datagen's "sprites" variant gives the places).
    stats_file = os.path.join(args.work, "sprites-stats.txt")
    pixel, output = frame_pixels(args, "sprites", 3, "--frame-stats", stats_file)
    if pixel is None:
        return
    check_sprite_draws(args, read_frame_stats(stats_file, output), output)
    red, green, blue, yellow = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
    white, magenta = (255, 255, 255), (255, 0, 255)
    expected = [
        # The 16 x 16 frame sliced to 100 x 40 keeps 4-pixel red bands round its green centre...
        ((11, 210), red), ((13, 210), red), ((14, 210), green), ((108, 210), red), ((105, 210), green),
        ((60, 191), red), ((60, 193), red), ((60, 194), green), ((60, 229), red), ((60, 225), green),
        ((8, 210), blue), ((112, 210), blue), ((60, 188), blue), ((60, 232), blue),
        # ...and without its centre the clear colour shows there.
        ((131, 210), red), ((228, 210), red), ((180, 191), red), ((180, 228), red), ((180, 210), blue),
        ((135, 200), blue),
        # Horizontal 0.5: the left half (inverted: the right half).
        ((12, 160), yellow), ((28, 160), yellow), ((32, 160), blue), ((48, 160), blue),
        ((62, 160), blue), ((78, 160), blue), ((82, 160), yellow), ((98, 160), yellow),
        # Radial 360 at 0.25: the top-right quadrant alone (inverted: the top-left); at 0 nothing.
        ((140, 170), yellow), ((132, 178), yellow), ((148, 162), yellow), ((120, 170), blue), ((140, 150), blue),
        ((120, 150), blue), ((170, 170), blue), ((190, 170), blue), ((170, 150), blue), ((190, 150), blue),
        ((220, 170), yellow), ((240, 170), blue), ((220, 150), blue), ((240, 150), blue),
        # Two texture widgets under one scene material (the 2 x 2 texture, 10 x 10 a texel).
        ((15, 15), red), ((25, 15), green), ((15, 25), white), ((25, 25), magenta),
        ((55, 15), red), ((65, 15), green), ((55, 25), white), ((65, 25), magenta),
        # The hard clip (x 30..90) cuts the white row x 10..110 within a pixel of its edges.
        ((28, 110), blue), ((32, 110), white), ((60, 110), white), ((88, 110), white), ((92, 110), blue),
        # The soft clip's inside and outside.
        ((60, 70), white), ((25, 70), blue), ((95, 70), blue),
    ]
    for (x, y), want in expected:
        check(near(pixel(x, y), want), "(%d, %d) is %r, not %r" % (x, y, pixel(x, y), want), output)
    # The point-filtered 2 x 2 texture over 40 x 40: four 20 x 20 quadrants of its texels.
    for (i, j), want in [((0, 0), red), ((1, 0), green), ((0, 1), white), ((1, 1), magenta)]:
        x0, y0 = 260 + 20 * i, 140 + 20 * j
        for x in range(x0 + 1, x0 + 19):
            for y in range(y0 + 1, y0 + 19):
                check(near(pixel(x, y), want), "texel (%d, %d) at (%d, %d) is %r, not %r" %
                      (i, j, x, y, pixel(x, y), want), output)
    # Softness 10: 5 pixels inside the edge at half alpha (within 10 %).
    r, g, b = pixel(35, 70)
    check(abs(r - 127.5) <= 12.75 and abs(g - 127.5) <= 12.75 and b >= 250,
          "the soft edge at (35, 70) is %r, not half white over blue" % ((r, g, b),), output)
    # Panel alpha 0.5 blends white half over the clear colour.
    check(near(pixel(180, 110), (127, 127, 255), 3), "the half-alpha panel shows %r" % (pixel(180, 110),), output)


def read_frame_stats(path, output):
    # The "name value" lines --frame-stats writes, as a dict of numbers.
    check(os.path.isfile(path), "--frame-stats wrote no file", output)
    stats = {}
    with open(path) as f:
        for line in f:
            name, value = line.split()
            stats[name] = int(value)
    return stats


def check_sprite_draws(args, third, output):
    # One draw per material: the atlas (the main panel's eight sprites, and the half-alpha panel's
    # sprite, which keeps the atlas material and joins that batch), the scene material of the two
    # texture widgets, the material the texture widget without one made itself, and the clip copies
    # of the hard and the soft panel. The camera's clear is no draw. 56 triangles: the sliced frame
    # 9 quads, without its centre 8, each shown fill and the white sprites 1, the texture widgets 3.
    want = {"drawCalls": 5, "primitives": 56, "vertices": 168}
    got = {name: third.get(name) for name in want}
    check(got == want, "the third frame's statistics are %r, not %r" % (got, want), output)
    # The counters are reset at every frame's end: the first frame (all geometry new) and the third
    # (nothing changed, nothing refilled) count the same draws, not three frames' worth.
    first_file = os.path.join(args.work, "sprites-stats-1.txt")
    code, first_output = run_player(args, os.path.join(args.work, "sprites"), "--frames", "1", "--frame-stats",
                                    first_file, settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d of the one-frame run" % code, first_output)
    first = read_frame_stats(first_file, first_output)
    for name in ("drawCalls", "primitives", "vertices", "setPassCalls"):
        check(first[name] == third[name], "%s: %d in the first frame, %d in the third" % (name, first[name],
                                                                                          third[name]), output)


def case_labels(args):
    # Labels of one bitmap font packed into an atlas, one panel under an orthographic camera one unit
    # a pixel (y from the bottom), clearing blue. Glyphs are solid blocks: "A" 5 x 8 one pixel right
    # and down of the pen advancing 8, "B" 5 x 8 one down advancing 7 and kerned -1 after "A", code
    # characters 4 x 8 advancing 6 (tools/datagen's "labels" variant gives the places).
    pixel, output = frame_pixels(args, "labels", 3)
    if pixel is None:
        return
    red, green, blue, white = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
    expected = [
        # "ABA" at (20, 220): A x 21..25, B (pen 8 - 1) 27..31, A (pen 14) 35..39, y 211..218.
        ((21, 211), white), ((25, 218), white), ((23, 215), white), ((29, 215), white), ((37, 215), white),
        ((20, 215), blue), ((26, 215), blue), ((32, 215), blue), ((34, 215), blue), ((40, 215), blue),
        ((23, 219), blue), ((23, 210), blue),
        # "[FF0000]A[-]B" in a green label: A red, B green; with codes off all 13 characters in green.
        ((23, 185), red), ((29, 185), green), ((26, 185), blue), ((33, 185), blue),
        ((121, 185), green), ((124, 185), blue), ((127, 185), green), ((151, 185), green), ((196, 185), green),
        ((200, 185), blue),
        # A shadow at (1, 1): a red copy one pixel right and down, under the white glyph.
        ((23, 155), white), ((21, 158), white), ((26, 155), red), ((23, 150), red), ((26, 158), blue),
        ((21, 150), blue), ((27, 155), blue),
        # "AB AB" at width 20 wraps into two lines one line height (10) apart.
        ((23, 125), white), ((29, 125), white), ((23, 115), white), ((29, 115), white),
        ((23, 119), blue), ((23, 120), blue), ((37, 125), blue), ((43, 125), blue),
        # "AB" centred on the odd width 21 (pivot top at x 250) lands on whole pixels.
        ((244, 215), blue), ((245, 215), white), ((249, 215), white), ((250, 215), blue), ((251, 215), white),
        ((255, 215), white), ((256, 215), blue),
    ]
    for (x, y), want in expected:
        check(near(pixel(x, y), want), "(%d, %d) is %r, not %r" % (x, y, pixel(x, y), want), output)


SMOKE_ROOM_REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "SmokeRoomReference.png")


def case_input(args):
    # One touch over three frames, then typed text and Done for the keyboard the script opened: the
    # script reports the frames' touches, reads the keyboard and quits the application.
    replay = write_replay(args, "input.txt",
                          "10 touch 1 began 100 100\n11 touch 1 moved 120 110\n12 touch 1 ended 120 110\n"
                          "20 text hi\n21 done\n")
    code, output = run_player(args, generate(args, "input"), "--frames", "120", "--fixed-frame-time", "1/60",
                              "--touches", replay)
    check(code == 0, "exit status %d" % code, output)
    check("InputCheck: keyboard open and active" in output, "the keyboard did not open", output)
    counts_seen = counts(r"InputCheck: frame \d+ touchCount (\d+)", output)
    touches = re.findall(r"InputCheck: touch 0 fingerId (\d+) phase (\d+)", output)
    check(counts_seen == [1, 1, 1], "touch counts %s" % counts_seen, output)
    check([int(p) for _, p in touches] == [0, 1, 3], "touch phases %s" % touches, output)
    check(len(set(f for f, _ in touches)) == 1, "the finger changed its number", output)
    check('InputCheck: keyboard done with text "hi"' in output, "the keyboard's text or done state", output)
    ran = counts(r"tarvo-player: ran (\d+) frames", output)
    check(len(ran) == 1 and ran[0] < 120, "Application.Quit did not end the run (%s)" % ran, output)
    check("MissingMethodException" not in output, "an internal call is not registered", output)


def case_touch_pick(args):
    # Two taps replayed on the touch screen (the player's platform, 8): one in the middle of the
    # 640 x 360 screen, where the main camera looks at a box whose object has no receiver but whose
    # parent does, and one in a corner, off every collider. With the ray mask 1 the first goes to the
    # parent's receiver; with the mask left at 0 (and for the corner) the controls' own receiver
    # takes it.
    replay = write_replay(args, "taps.txt",
                          "10 touch 1 began 320 180\n11 touch 1 ended 320 180\n20 touch 2 began 5 5\n21 touch 2 ended 5 5\n")
    for variant, first in (("touch-pick", "TouchPick.Panel"), ("touch-pick-unmasked", "TouchPick.Controller")):
        code, output = run_player(args, generate(args, variant), "--frames", "40", "--fixed-frame-time", "1/60",
                                  "--touches", replay)
        check(code == 0, "%s: exit status %d" % (variant, code), output)
        added = re.findall(r"TouchPickCheck: (\S+) OnTouchAdded", output)
        check(added == [first, "TouchPick.Controller"], "%s: the receivers picked %s" % (variant, added), output)
        check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % variant,
              output)
        expect_good_run(output, 40)


def case_mouse_events(args):
    # One tap replayed in the middle of the 320 x 240 screen, on a box collider whose script reports
    # its mouse messages; a second camera renders into the texture the quad behind the box shows.
    replay = write_replay(args, "mouse-tap.txt", "10 touch 1 began 160 120\n11 touch 1 ended 160 120\n")
    target = os.path.join(args.work, "mouse-events.png")
    code, output = run_player(args, generate(args, "mouse-events"), "--frames", "20", "--fixed-frame-time", "1/60",
                              "--touches", replay, "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    messages = re.findall(r"MouseCheck: MouseEvents\.Box (\w+)", output)
    first = [m for i, m in enumerate(messages) if m not in messages[:i]]
    # The press frame sends down before enter and over; the release frame up as a button, then up.
    check(first == ["OnMouseDown", "OnMouseEnter", "OnMouseOver", "OnMouseUpAsButton", "OnMouseUp"],
          "the box's messages %s" % messages, output)
    check(messages.count("OnMouseDown") == 1 and messages.count("OnMouseUp") == 1, "one press, one release", output)
    check("OnMouseExit" not in messages and "OnMouseDrag" not in messages, "the pointer stayed on the box", output)
    if not has_egl(output):
        return
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    middle = tuple(rows[height - 1 - 120][4 * 160:4 * 160 + 3])
    check(near(middle, (40, 160, 220), 2), "the quad shows %r, not the texture's clear colour" % (middle,), output)


def case_gui_controls(args):
    # A script's OnGUI draws a horizontal slider 0..100 at (16, 16, 200, 20) in the built-in skin
    # (trough and thumb padding 4 a side: the thumb is 8 wide, 1.84 pixels a value) and a scroll
    # view at (16, 60, 150, 90) over 20 labels of 20 rows (the fifth cut in half). A touch presses
    # the trough at x 150 (the thumb jumps so that its left edge is there) and drags 24 left: the
    # thumb ends at x 126. A later tap far from both controls is used by neither.
    replay = write_replay(args, "gui-controls-touches.txt",
                          "2 touch 1 began 150 26\n4 touch 1 moved 126 26\n6 touch 1 ended 126 26\n"
                          "8 touch 2 began 300 220\n9 touch 2 ended 300 220\n")
    folder = generate(args, "gui-controls")
    target = os.path.join(args.work, "gui-controls.png")
    code, output = run_player(args, folder, "--frames", "12", "--fixed-frame-time", "1/60", "--touches", replay,
                              "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    values = [float(v) for v in re.findall(r"GUIControlsCheck: value ([-0-9.]+)", output)]
    check(len(values) >= 2, "the press and the drag did not move the slider", output)
    final = values[-1]
    check(abs(20 + final * 1.84 - 126) <= 2, "the thumb is not at the pointer: value %.3f" % final, output)
    # Each press, drag and release reaches the script once, the unused tap's too: the queue is
    # emptied at every frame's end.
    events = re.findall(r"GUIControlsCheck: event (\w+)", output)
    check(events == ["down", "drag", "up", "down", "up"], "the script's mouse events were %r" % events, output)
    if not has_egl(output):
        return
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    at = lambda x, gy: tuple(rows[gy][4 * x:4 * x + 3])
    # The thumb's background (normal 150, hover 180 or active 60) over the trough's (70), GUI row 26.
    thumb_x = int(round(20 + final * 1.84))
    for x in range(thumb_x + 2, thumb_x + 6):
        check(any(near(at(x, 26), (g, g, g)) for g in (150, 180, 60)), "thumb at (%d, 26): %r" % (x, at(x, 26)), "")
    for x in (thumb_x - 8, thumb_x + 16):
        check(near(at(x, 26), (70, 70, 70)), "trough at (%d, 26): %r" % (x, at(x, 26)), "")
    # The labels show inside the view and are cut at its bottom edge (GUI row 150): below it every
    # pixel of the view's columns is the background, as the same column's bottom row.
    lit = sum(1 for x in range(16, 146) for gy in range(60, 150) if min(at(x, gy)) >= 150)
    check(lit > 0, "no label text inside the scroll view", "")
    cut = sum(1 for x in range(16, 146) for gy in range(140, 150) if min(at(x, gy)) >= 150)
    check(cut > 0, "the fifth label's upper half is missing", "")
    for gy in range(151, 236, 3):
        for x in range(16, 166, 5):
            check(at(x, gy) == at(x, 238), "a label beyond the view's edge at (%d, %d): %r" % (x, gy, at(x, gy)), "")


def layout_rects(output):
    # "GUILayoutCheck: rect PATH X Y W H" as {PATH: (x, y, w, h)}.
    return {m[0]: tuple(float(v) for v in m[1:]) for m in
            re.findall(r"GUILayoutCheck: rect (\S+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)", output)}


def case_gui_layout(args):
    # The developer menu's shape laid out by GUILayout at GUI depth -100 in the built-in skin: a
    # column in the window style (grey 80, padding 4 and 3) at least 200 wide holding a title box
    # (90), buttons First and Second (140) and a row of a box, a button, a text field (30) and a
    # button. The script reports the rectangles the layout gave; the screenshot shows each background
    # there, stacked in call order over the column's; a tap on Second, placed from the reported
    # rectangle, is clicked once; a tap on the field, then "text 42" and done, makes the script read 42.
    folder = generate(args, "gui-layout")
    target = os.path.join(args.work, "gui-layout.png")
    settings = {"TARVO_SCREEN_SIZE": "320x240"}
    code, output = run_player(args, folder, "--frames", "6", "--fixed-frame-time", "1/60", "--screenshot", target,
                              settings=settings)
    check(code == 0, "exit status %d" % code, output)
    rects = layout_rects(output)
    expected = {"c": 80, "c.0": 90, "c.1": 140, "c.2": 140, "c.3.0": 90, "c.3.1": 140, "c.3.2": 30, "c.3.3": 140}
    check(all(p in rects for p in list(expected) + ["c.3"]), "the reported rectangles %r" % rects, output)
    column = rects["c"]
    check(column[2] >= 200, "the column is %g wide" % column[2], output)
    # Stacked in call order: each entry of the column starts where the one before ends.
    order = ["c.0", "c.1", "c.2", "c.3"]
    for a, b in zip(order, order[1:]):
        check(abs(rects[a][1] + rects[a][3] - rects[b][1]) <= 1, "%s does not follow %s: %r" % (b, a, rects), output)
    check(rects["c.3.1"][0] >= rects["c.3.0"][0] + rects["c.3.0"][2] - 1, "the row is not horizontal", output)
    if has_egl(output):
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
        at = lambda x, gy: tuple(rows[gy][4 * x:4 * x + 3])
        for path, grey in expected.items():
            x, y, w, h = (int(round(v)) for v in rects[path])
            # The corners inside the padding show the background, not the text (within a pixel).
            for px, py in ((x + 1, y + 1), (x + w - 2, y + 1), (x + 1, y + h - 2), (x + w - 2, y + h - 2)):
                check(near(at(px, py), (grey, grey, grey)), "%s at (%d, %d): %r, not grey %d" %
                      (path, px, py, at(px, py), grey), "")
        # Outside the column: the cameras' frame, as far from it as the screen's corner.
        x, y, w, h = (int(round(v)) for v in column)
        for px, py in ((x + w + 1, y + 2), (x + 2, y + h + 1)):
            check(at(px, py) == at(319, 239), "beyond the column at (%d, %d): %r" % (px, py, at(px, py)), "")
    # A tap in the middle of Second.
    x, y, w, h = rects["c.2"]
    tap = (int(x + w / 2), int(y + h / 2))
    replay = write_replay(args, "gui-layout-touches.txt",
                          "2 touch 1 began %d %d\n4 touch 1 ended %d %d\n" % (tap + tap))
    code, output = run_player(args, folder, "--frames", "8", "--fixed-frame-time", "1/60", "--touches", replay,
                              settings=settings)
    check(code == 0, "tap: exit status %d" % code, output)
    check(output.count("GUILayoutCheck: clicked Second") == 1, "Second was not clicked once", output)
    check("GUILayoutCheck: clicked First" not in output, "First was clicked", output)
    x, y, w, h = rects["c.3.2"]
    tap = (int(x + w / 2), int(y + h / 2))
    with open(replay, "w") as f:
        f.write("2 touch 1 began %d %d\n3 touch 1 ended %d %d\n5 text 42\n7 done\n" % (tap + tap))
    code, output = run_player(args, folder, "--frames", "10", "--fixed-frame-time", "1/60", "--touches", replay,
                              settings=settings)
    check(code == 0, "field: exit status %d" % code, output)
    check(re.findall(r"GUILayoutCheck: read (-?\d+)", output) == ["42"], "the field did not read 42", output)


def case_gui_window(args):
    # A window at (20, 20, 200, 150) in the built-in skin's window style (grey 80) holding a label
    # and a horizontal slider (trough 70, thumb 150), laid out inside it; nothing is drawn outside.
    # After the third layout declaration the script moves it to (60, 50) through the window list:
    # the next declaration answers the moved rectangle, the one after the given one again.
    home = os.path.join(args.work, "gui-window-home")
    shutil.rmtree(home, ignore_errors=True)
    prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "player.prefs"), "w") as f:
        f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"PlayerCheck.guiLayoutWindow","int":1}]}\n')
    target = os.path.join(args.work, "gui-window.png")
    code, output = run_player(args, generate(args, "gui-layout"), "--frames", "8", "--fixed-frame-time", "1/60",
                              "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240", "XDG_DATA_HOME": home})
    check(code == 0, "exit status %d" % code, output)
    check("GUILayoutCheck: rect" not in output, "the preference did not reach the script", output)
    windows = re.findall(r"GUILayoutCheck: window ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)", output)
    check(windows == [("20", "20", "200", "150"), ("60", "50", "200", "150"), ("20", "20", "200", "150")],
          "the declarations answered %r" % windows, output)
    check("Exception" not in output and "GUI Error" not in output, "the window function failed", output)
    if not has_egl(output):
        return
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    at = lambda x, gy: tuple(rows[gy][4 * x:4 * x + 3])
    inside = lambda x, gy: 20 <= x < 220 and 20 <= gy < 170
    for px, py in ((21, 21), (218, 21), (21, 168), (218, 168)):
        check(near(at(px, py), (80, 80, 80)), "the window's corner (%d, %d): %r" % (px, py, at(px, py)), "")
    trough = sum(1 for x in range(20, 220) for gy in range(20, 170) if near(at(x, gy), (70, 70, 70)))
    thumb = sum(1 for x in range(20, 220) for gy in range(20, 170) if near(at(x, gy), (150, 150, 150)))
    text = sum(1 for x in range(20, 220) for gy in range(20, 170) if min(at(x, gy)) >= 180)
    check(trough > 0 and thumb > 0, "no slider inside the window (%d trough, %d thumb pixels)" % (trough, thumb), "")
    check(text > 0, "no label text inside the window", "")
    background = at(319, 239)
    for x in range(0, 320, 3):
        for gy in range(0, 240, 3):
            if not inside(x, gy):
                check(at(x, gy) == background, "drawn outside the window at (%d, %d): %r" % (x, gy, at(x, gy)), "")


def case_text_field(args):
    # A script's OnGUI draws GUI.TextField at (16, 16, 160, 28) in the built-in skin (padding 4, 4,
    # 3, 3: content x 20..171, GUI y 19..40, text grey 204). A replayed touch presses it, which opens
    # the on-screen keyboard with the field's empty text; the replay types "Tarvo" and ends with
    # done. The field returns "Tarvo" from the repaint after the typing and commits (changed) only
    # in the repaint that sees done. The last frame shows the text inside the content rectangle
    # only (2 pixels of slack), the same text as GUI.Label draws in the field's style (a second run
    # on its own data), whatever background each state gives the field.
    replay = write_replay(args, "text-field-touches.txt",
                          "2 touch 1 began 60 30\n3 touch 1 ended 60 30\n5 text Tarvo\n7 done\n")
    images = {}
    for variant, extra in (("text-field", ["--touches", replay]), ("text-field-label", [])):
        target = os.path.join(args.work, variant + ".png")
        code, output = run_player(args, generate(args, variant), "--frames", "10", "--fixed-frame-time", "1/60",
                                  "--screenshot", target, *extra, settings={"TARVO_SCREEN_SIZE": "320x240"})
        check(code == 0, "%s: exit status %d" % (variant, code), output)
        check("MissingMethodException" not in output and "Exception" not in output, "%s: an exception" % variant,
              output)
        if variant == "text-field":
            check("Keyboard input" not in output, "the replay typed into no keyboard", output)
            lines = re.findall(r'TextFieldCheck: (text "[^"]*"|changed)\n', output)
            check(lines == ['text "Tarvo"', "changed"], "the field's texts and commit %s" % lines, output)
        if not has_egl(output):
            return
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "%s: screenshot size %dx%d" % (variant, width, height), output)
        images[variant] = rows
    field, label = images["text-field"], images["text-field-label"]
    at = lambda rows, x, gy: tuple(rows[gy][4 * x:4 * x + 3])
    inside_field = lambda x, gy: 16 <= x < 176 and 16 <= gy < 44
    for x in range(0, 320, 3):
        for gy in range(0, 240, 3):
            if not inside_field(x, gy):
                check(near(at(field, x, gy), at(label, x, gy)), "outside the field at (%d, %d): %r, %r" %
                      (x, gy, at(field, x, gy), at(label, x, gy)), "")
    # The share of text grey over each run's own background, pixel by pixel.
    def coverage(rows, x, gy, background):
        return (at(rows, x, gy)[1] - background) / float(204 - background)
    background_field, background_label = at(field, 170, 39)[1], at(label, 170, 39)[1]
    text_pixels = 0
    for x in range(16, 176):
        for gy in range(16, 44):
            a, b = coverage(field, x, gy, background_field), coverage(label, x, gy, background_label)
            check(abs(a - b) <= 0.12, "the field's text differs from the label's at (%d, %d): %.2f, %.2f" %
                  (x, gy, a, b), "")
            if a > 0.1:
                check(18 <= x < 174 and 17 <= gy < 43, "text outside the content rectangle at (%d, %d)" % (x, gy),
                      "")
            if a > 0.5:
                text_pixels += 1
    check(text_pixels >= 20, "no text inside the field (%d pixels)" % text_pixels, "")


def case_ongui(args):
    # A script's OnGUI draws the built-in skin's button style at (16, 16, 96, 32) over the red camera
    # pair, active while its control is hot: a touch presses it at tick 2 and lifts at tick 5. The
    # frame after the press shows the active background (grey 40) there, the frame after the release
    # the normal one (grey 140); every other pixel is the same in both frames.
    replay = write_replay(args, "ongui-touches.txt", "2 touch 1 began 64 32\n5 touch 1 ended 64 32\n")
    folder = generate(args, "ongui")
    frames = {}
    for count in (3, 6):
        target = os.path.join(args.work, "ongui-%d.png" % count)
        code, output = run_player(args, folder, "--frames", str(count), "--fixed-frame-time", "1/60", "--touches",
                                  replay, "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240"})
        check(code == 0, "%d frames: exit status %d" % (count, code), output)
        check("IMGUI module is stripped" not in output, "the GUI module is missing", output)
        check("GUICheck: down" in output, "%d frames: the press did not reach OnGUI" % count, output)
        check("GUICheck: skin GameSkin, 2 custom styles, HEADER found, font Arial" in output,
              "%d frames: the built-in skin's data" % count, output)
        check(("GUICheck: up" in output) == (count == 6), "%d frames: the release" % count, output)
        if not has_egl(output):
            return
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
        frames[count] = (lambda rows_: lambda x, y: tuple(rows_[height - 1 - y][4 * x:4 * x + 3]))(rows)
    # GUI rows count from the top: the button covers x 16..111, GUI y 16..47.
    inside = lambda x, y: 16 <= x < 112 and 16 <= 239 - y < 48
    for x in range(18, 110, 7):
        for gy in range(18, 46, 5):
            y = 239 - gy
            check(near(frames[3](x, y), (40, 40, 40)), "pressed at (%d, %d): %r" % (x, gy, frames[3](x, y)), "")
            check(near(frames[6](x, y), (140, 140, 140)), "released at (%d, %d): %r" % (x, gy, frames[6](x, y)), "")
    for x in range(0, 320, 9):
        for y in range(0, 240, 9):
            if not inside(x, y):
                check(frames[3](x, y) == frames[6](x, y), "outside the button at (%d, %d): %r then %r" %
                      (x, y, frames[3](x, y), frames[6](x, y)), "")


def case_ongui_clip(args):
    # The ongui data with the preference PlayerCheck.onguiClip on a 128 x 128 screen: a group at
    # (32, 32, 64, 64) holding the built-in skin's button at (32, 16, 64, 32), that is GUI x 64..127,
    # y 48..79 with its right half beyond the group's edge x 96, and "Hg" at (4, 100, 60, 24): with 1
    # a label in the skin's label style (white, size 20), with 2 a text generator's mesh of the same
    # text and settings drawn directly with the font's material where the label's text starts.
    # The shaders cut the button at the group's edge (no scissor): its background (normal 140 or
    # hover 170) up to x 95 within a pixel, the cameras' colour beyond it. The label's text lies in
    # the rectangle the style reports for it, and matches the directly drawn mesh within 2.
    frames = {}
    for mode in (1, 2):
        home = os.path.join(args.work, "ongui-clip-home-%d" % mode)
        shutil.rmtree(home, ignore_errors=True)
        prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "player.prefs"), "w") as f:
            f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"PlayerCheck.onguiClip","int":%d}]}\n' %
                    mode)
        target = os.path.join(args.work, "ongui-clip-%d.png" % mode)
        code, output = run_player(args, generate(args, "ongui"), "--frames", "4", "--fixed-frame-time", "1/60",
                                  "--screenshot", target,
                                  settings={"TARVO_SCREEN_SIZE": "128x128", "XDG_DATA_HOME": home})
        check(code == 0, "mode %d: exit status %d" % (mode, code), output)
        check("Exception" not in output and "GUI Error" not in output, "mode %d: the OnGUI call failed" % mode,
              output)
        reported = re.findall(r"GUICheck: label text ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)", output)
        check(len(reported) == 1, "mode %d: the label's text rectangle was not reported once" % mode, output)
        if not has_egl(output):
            return
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (128, 128), "screenshot size %dx%d" % (width, height), output)
        frames[mode] = (lambda rows_: lambda x, gy: tuple(rows_[gy][4 * x:4 * x + 3]))(rows)
    at = frames[1]
    background = at(127, 2)
    button = lambda p: near(p, (140, 140, 140)) or near(p, (170, 170, 170))
    for gy in range(50, 78, 3):
        inside = [x for x in range(64, 128) if button(at(x, gy))]
        check(inside and abs(inside[0] - 64) <= 1 and abs(inside[-1] - 95) <= 1,
              "row %d: the button's pixels span %r, not 64..95" % (gy, inside[:1] + inside[-1:]), "")
        for x in range(97, 128):
            check(at(x, gy) == background, "beyond the group's edge at (%d, %d): %r" % (x, gy, at(x, gy)), "")
    for x in range(0, 128, 2):
        for gy in (44, 46, 81, 83):
            check(at(x, gy) == background, "above or below the button at (%d, %d): %r" % (x, gy, at(x, gy)), "")
    # The text: lit pixels only inside its reported rectangle (a pixel of slack; the descender of
    # "g" reaches up to 4 below the measured line), some of them, and every pixel of the frame as the
    # mesh drawn directly gives it (a label drawn without its font texture shows solid quads).
    tx, ty, tw, th = (float(v) for v in reported[0])
    lit = 0
    for gy in range(92, 128):
        for x in range(0, 64):
            if not near(at(x, gy), background, 8):
                check(tx - 1 <= x <= tx + tw + 1 and ty - 1 <= gy <= ty + th + 4,
                      "the label drew at (%d, %d) outside %r" % (x, gy, reported[0]), "")
                lit += 1
    check(lit >= 20, "the label lit only %d pixels" % lit, "")
    for gy in range(128):
        for x in range(128):
            check(near(at(x, gy), frames[2](x, gy)), "the label and its mesh differ at (%d, %d): %r, %r" %
                  (x, gy, at(x, gy), frames[2](x, gy)), "")


def case_receive_inventory(args):
    # Two touches replayed on a keyhole receiver item that has a message, in the middle of the
    # 640 x 360 screen: the first lands on it and slides off to a corner, so the camera side's
    # receiver takes it over and no message shows; the second is a tap, lifted over the keyhole,
    # which shows the message. Each landing raises Touched, which the check graph logs.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "ReceiverCheck.graph")
    with open(graph, encoding="utf-8") as f:
        literals = dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))
    replay = write_replay(args, "receiver.txt", "10 touch 1 began 320 180\n12 touch 1 moved 5 5\n14 touch 1 ended 5 5\n"
                                                "20 touch 2 began 320 180\n22 touch 2 ended 322 181\n")
    code, output = run_player(args, generate(args, "receive-inventory"), "--frames", "40", "--fixed-frame-time",
                              "1/60", "--touches", replay)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 40)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    touched = "[Graphs] " + literals["Touched"] + "\n"
    shown = "[Graphs] hud message: " + literals["Message"] + "\n"
    handed = "TouchPickCheck: Receiver.Camera OnTouchAdded\n"
    check(output.count(touched) == 2, "Touched logged %d times" % output.count(touched), output)
    check(output.count(handed) == 1, "the camera's receiver took %d touches" % output.count(handed), output)
    check(output.count(shown) == 1, "the message showed %d times" % output.count(shown), output)
    first = output.index(touched)
    second = output.index(touched, first + 1)
    check(first < output.index(handed) < second < output.index(shown),
          "the slide reached the camera before the tap, and the message came with the tap's lift", output)
    check("TouchPickCheck: Receiver.Controller OnTouchAdded" not in output,
          "a touch on the keyhole went to the controls' own receiver", output)


def case_slider(args):
    # A drawer slider and a push button on the 640 x 360 screen (about 31 pixels a unit). The first
    # touch lands on the drawer in the middle, drags it one unit along +x to its solved point and
    # lifts there: the drawer solves (held, it would not), and the check graph saves at a checkpoint;
    # the second taps the button. The save holds the drawer's record at its new place, solved and
    # locked. A second run on the same home reads the level state back on its first frame (the
    # game-loaded event is logged once), and a tap where the drawer started no longer reaches it.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "SliderCheck.graph")
    with open(graph, encoding="utf-8") as f:
        literals = dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))
    home = os.path.join(args.work, "slider-home")
    shutil.rmtree(home, ignore_errors=True)
    settings = {"XDG_DATA_HOME": home}
    os.makedirs(args.work, exist_ok=True)
    replay = write_replay(args, "slider.txt",
                          "10 touch 1 began 320 180\n12 touch 1 moved 330 180\n14 touch 1 moved 340 180\n"
                          "16 touch 1 moved 351 180\n24 touch 1 ended 351 180\n30 touch 2 began 445 180\n"
                          "34 touch 2 ended 445 180\n")
    folder = generate(args, "slider")
    code, output = run_player(args, folder, "--frames", "60", "--fixed-frame-time", "1/60", "--touches", replay,
                              settings=settings)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 60)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    line = lambda name: "[Graphs] " + literals[name] + "\n"
    for name in ("Solved", "Pressed", "Released"):
        check(output.count(line(name)) == 1, "%s logged %d times" % (name, output.count(line(name))), output)
    check(output.index(line("Solved")) < output.index(line("Pressed")) < output.index(line("Released")),
          "the drawer solved on its lift, before the button's press and release", output)
    check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
    check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    with open(save, "rb") as f:
        content = lzf_decompress(f.read())
    _, progress_length, _, offset = struct.unpack("<4i", content[:16])
    state = content[offset:].decode("utf-8")
    record = re.search(r'<SavedState xsi:type="PuzzleItemSlider.State">(.*?)</SavedState>', state, re.S)
    check(record is not None, "no slider record in the level state", state)
    body = record.group(1)
    check("<objectName>%s</objectName>" % literals["DrawerObject"] in body, "the record names another object", body)
    check("<Solved>true</Solved>" in body and "<State>0</State>" in body, "the drawer was not saved solved", body)
    x = float(re.search(r"<localPosition>\s*<x>([^<]*)</x>", body).group(1))
    check(abs(x - 4.0) < 0.05, "the drawer was saved at x = %r, not at its solved point 4" % x, body)
    # The second run: the state comes back, the drawer is locked where it was left.
    replay2 = os.path.join(args.work, "slider-second.txt")
    with open(replay2, "w") as f:
        f.write("10 touch 1 began 320 180\n12 touch 1 ended 320 180\n")
    code, output = run_player(args, folder, "--frames", "20", "--fixed-frame-time", "1/60", "--touches", replay2,
                              settings=settings)
    check(code == 0, "second run: exit status %d" % code, output)
    loaded = "SaveManager: level state loaded from '%s'" % save
    check(output.count(loaded) == 1, "the save was not read back", output)
    check(output.count(line("Loaded")) == 1, "the game-loaded event was logged %d times" % output.count(line("Loaded")),
          output)
    check(output.index(loaded) < output.index(line("Loaded")), "the event came before the load", output)
    check(line("Solved") not in output, "a restored solve raised the event again", output)
    check(output.count("TouchPickCheck: Game Controller OnTouchAdded") == 1,
          "the restored drawer (locked, collider off) still took the touch at its start", output)


def project(point, width=320, height=240, camera_z=-6.0, fov_degrees=60.0):
    # The smoke room's camera: at (0, 0, -6) looking along +z, 60 degrees vertically. Answers the
    # pixel (x from the left, y from the bottom).
    x, y, z = point
    half = math.tan(math.radians(fov_degrees) / 2) * (z - camera_z)
    aspect = width / height
    return (int((0.5 + 0.5 * x / (half * aspect)) * width), int((0.5 + 0.5 * y / half) * height))


def blend(source, alpha, destination):
    return tuple(s * alpha + d * (1 - alpha) for s, d in zip(source, destination))


def check_smoke_room(args, variant, output_name):
    """The smoke room's frame from the variant's data; variant None: the Data folder the build wrote
    next to the player (a run without --data)."""
    target = os.path.join(args.work, output_name)
    folder = generate(args, variant) if variant else None
    label = variant or "the default data"
    code, output = run_player(args, folder, "--frames", "3", "--screenshot", target,
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(output):
        return None
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    pixel = lambda p: tuple(rows[height - 1 - p[1]][4 * p[0]:4 * p[0] + 3])
    clear = (51, 77, 102)
    for corner in [(0, 0), (319, 239), (0, 239), (319, 0)]:
        check(near(pixel(corner), clear), "%s: corner %r is %r" % (label, corner, pixel(corner)), output)
    check(near(pixel((160, 120)), (255, 0, 0)), "%s: the cube's centre is %r" % (label, pixel((160, 120))), output)
    quad = project((-2.7, -0.9, 0.0))
    check(near(pixel(quad), (40, 200, 60), 4), "%s: the quad's centre texel is %r" % (label, pixel(quad)), output)
    # Back to front: the far (blue) glass over the clear colour, the near (yellow) one over both.
    far_only, both = (136, 186), (160, 186)
    over_far = blend((0, 0, 255), 0.5, clear)
    check(near(pixel(far_only), over_far, 4), "%s: far glass alone is %r, not %r" % (label, pixel(far_only),
                                                                                      over_far), output)
    over_both = blend((255, 255, 0), 0.5, over_far)
    check(near(pixel(both), over_both, 4), "%s: the overlap is %r, not %r" % (label, pixel(both), over_both), output)
    # The lit sphere by its silhouette, brighter towards the sun (upper left) than away from it, and
    # orange where the point light below its right side adds (red well above blue).
    sphere = project((2.7, -0.9, 0.5))
    check(not near(pixel(sphere), clear, 8), "%s: no sphere at %r" % (label, sphere), output)
    check(near(pixel((sphere[0] + 34, sphere[1])), clear), "%s: the sphere is too wide" % label, output)
    sunny, shaded = pixel((sphere[0] - 12, sphere[1] + 12)), pixel((sphere[0] + 8, sphere[1] - 16))
    check(sum(sunny) > sum(shaded) + 150, "%s: the sun side %r is not brighter than %r" % (label, sunny, shaded),
          output)
    lamp = pixel((sphere[0] + 18, sphere[1] - 14))
    check(lamp[0] > lamp[2] + 40, "%s: no point light on the sphere's lower right: %r" % (label, lamp), output)
    return rows


def differing_share(rows, reference_rows):
    differ = 0
    for row, ref in zip(rows, reference_rows):
        for x in range(0, len(row), 4):
            if any(abs(row[x + c] - ref[x + c]) > 8 for c in range(3)):
                differ += 1
    return differ / (len(rows) * len(rows[0]) // 4)


def case_smoke_room(args):
    with open(SMOKE_ROOM_REFERENCE, "rb") as f:
        _, _, reference = decode_png_rgba(f.read())
    # The default data is the tutorial now (case tutorial_replay plays it).
    for variant in ("smoke-room", "smoke-room-es2"):
        rows = check_smoke_room(args, variant, (variant or "default-data") + ".png")
        if rows is None:
            return
        share = differing_share(rows, reference)
        check(share <= 0.005, "%s: %.2f%% of the pixels differ from the reference" % (variant or "the default data",
                                                                                        100 * share))


def case_smoke_room_threads(args):
    # Held to 2 CPUs, the player's threads are sized by them: at most 2 job workers, the collector's
    # marking helpers (its markers less the collecting thread) and the software driver's raster
    # threads. The collector's first allocation comes before the runtime starts; its marker count
    # must hold all the same.
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 2:
        return
    pinned = set(allowed[:2])
    env = player_env(args)
    env.pop("GC_MARKERS", None)
    env.pop("LP_NUM_THREADS", None)
    process = subprocess.Popen([args.player, "--data", generate(args, "smoke-room"), "--screen-size", "320x240"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True,
                               env=env, preexec_fn=lambda: os.sched_setaffinity(0, pinned))
    lines = []
    try:
        check(wait_for(process, lines, "FrameCounter: Start", time.time() + 60), "no start", "".join(lines))
        time.sleep(0.5)
        names = []
        for task in os.listdir("/proc/%d/task" % process.pid):
            try:
                with open("/proc/%d/task/%s/comm" % (process.pid, task)) as f:
                    names.append(f.read().strip())
            except OSError:
                pass  # a thread that ended meanwhile
        process.send_signal(signal.SIGTERM)
        code, output = finish(process, lines)
    finally:
        if process.poll() is None:
            process.kill()
    check(code == 0, "exit status %d" % code, output)
    count = lambda prefix: sum(1 for n in names if n.startswith(prefix))
    check(1 <= count("Worker Thread") <= 2, "%d job workers on 2 CPUs" % count("Worker Thread"), repr(names))
    check(count("GC-marker") <= 1, "%d marking helpers on 2 CPUs" % count("GC-marker"), repr(names))
    if has_egl(output):
        check(count("llvmpipe") <= 2, "%d raster threads on 2 CPUs" % count("llvmpipe"), repr(names))


PARTICLE_FRAME_REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ParticleFrameReference.png")


def case_particle_frame(args):
    # Red alpha-blended billboards on the left, green cube particles on the right and blue trails
    # above, all seeded: 30 fixed frames give the reviewed reference, and two runs the same bytes.
    shots = []
    folder = generate(args, "particle-frame")
    for run in range(2):
        target = os.path.join(args.work, "particle-frame-%d.png" % run)
        code, output = run_player(args, folder, "--frames", "30", "--fixed-frame-time", "1/30", "--screenshot",
                                  target, settings={"TARVO_SCREEN_SIZE": "320x240"})
        if not has_egl(output):
            return
        check(code == 0, "exit status %d" % code, output)
        check("draw range outside the chunk" not in output, "a particle range missed its chunk", output)
        with open(target, "rb") as f:
            shots.append(f.read())
    check(shots[0] == shots[1], "two runs gave different frames")
    width, height, rows = decode_png_rgba(shots[0])
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height))
    with open(PARTICLE_FRAME_REFERENCE, "rb") as f:
        _, _, reference = decode_png_rgba(f.read())
    share = differing_share(rows, reference)
    check(share <= 0.005, "%.2f%% of the pixels differ from the reference" % (100 * share))
    pixel = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    check(max(pixel(0, 0)) <= 2 and max(pixel(319, 239)) <= 2, "a corner is not the clear colour: %r" % (pixel(0, 0),))
    # The billboards' region: red over everything else.
    cx, cy = project((-1.5, -0.5, 0.0))
    region = [pixel(x, y) for y in range(cy - 20, cy + 21) for x in range(cx - 20, cx + 21)]
    red = sum(p[0] for p in region)
    check(red > 4 * sum(p[1] + p[2] for p in region) and red > 0, "the billboards' region is not red-dominant")
    # The cubes' region holds green.
    mx, my = project((1.5, -0.5, 0.0))
    check(any(pixel(x, y)[1] > 200 for y in range(my - 40, my + 41) for x in range(mx - 40, mx + 41)),
          "no mesh particle is drawn")
    # The trails' region (particles not drawn, emitted to the right): blue strips.
    tx, ty = project((-0.5, 1.5, 0.0))
    check(any(pixel(x, y)[2] > 200 and pixel(x, y)[0] < 120 for y in range(ty - 30, ty + 31)
              for x in range(tx - 40, tx + 41)), "no trail is drawn")


def case_cutscene(args):
    # A cutscene played on start moves its track camera 2 units right over 1 s (a property track on
    # the camera's local x) and shows it at depth 10 while the track plays: the cube 10 units ahead
    # is centred at first, left of centre by 1.5 units' projection at 0.75 s, and once the track has
    # ended the main camera (clearing black instead of dark blue) shows it centred again.
    frames = os.path.join(args.work, "cutscene-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, "cutscene"), "--frames", "70", "--fixed-frame-time", "1/60",
                              "--frames-out", frames, settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    for frame, camera_x, clear in ((2, 0.0, (0, 0, 128)), (46, 1.5, (0, 0, 128)), (70, 0.0, (0, 0, 0))):
        with open(os.path.join(frames, "frame-%06d.png" % frame), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "frame %d: size %dx%d" % (frame, width, height))
        pixel = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
        check(near(pixel(2, 2), clear), "frame %d: the clear colour is %r, not %r" % (frame, pixel(2, 2), clear),
              output)
        red = [x for x in range(width) if near(pixel(x, height // 2), (255, 0, 0))]
        check(red, "frame %d: no cube on the middle row" % frame, output)
        centre = (red[0] + red[-1] + 1) / 2
        expected = project((-camera_x, 0.0, 0.0), camera_z=-10.0)[0]
        check(abs(centre - expected) <= 3, "frame %d: the cube is centred at x = %.1f, not %d" % (frame, centre, expected),
              output)


def case_builtin_resources(args):
    # The built-in resource file at work in a frame: the default spot cookie bounds a spot light
    # without one to its cone, and a shader that compiles nowhere draws with the error shader.
    at, output = frame_pixels(args, "builtin-resources", 3)
    if at is None:
        return
    check("could not be loaded from the resource file" not in output, "a built-in resource is missing", output)
    pixel = lambda p: at(p[0], p[1])
    # The spot light 3 units before the quad with a 40 degree cone: its edge 3 tan(20) from the centre.
    centre_x, distance, half_angle = -1.8, 3.0, math.radians(20.0)
    edge = distance * math.tan(half_angle)
    centre = pixel(project((centre_x, 0.0, 0.0)))
    half = pixel(project((centre_x + edge / 2, 0.0, 0.0)))
    outside = pixel(project((centre_x + edge * 1.4, 0.0, 0.0)))
    # A white light on a white quad 3 units away: the cookie's soft falloff halves it half way out.
    check(near(centre, (71, 71, 71), 3), "the spot's centre is %r" % (centre,), output)
    check(near(half, (35, 35, 35), 3), "half way to the cone's edge is %r" % (half,), output)
    check(max(outside) <= 3, "the spot lights %r outside its cone" % (outside,), output)
    magenta = pixel(project((2.0, 0.0, 0.0)))
    check(near(magenta, (255, 0, 255)), "the unsupported shader's quad is %r, not magenta" % (magenta,), output)


def case_multisampled_target(args):
    # An off-screen camera clears a 4-sample render texture; the back buffer's camera shows it on a
    # quad, which samples it resolved.
    frame, output = frame_pixels(args, "multisampled-target", 3)
    if frame is None:
        return
    pixel = lambda p: frame(p[0], p[1])
    for point in [(0.0, 0.0, 0.0), (-1.0, 0.8, 0.0), (1.2, -1.2, 0.0)]:
        at = project(point)
        check(near(pixel(at), (40, 160, 220), 3), "the quad at %r shows %r" % (at, pixel(at)), output)
    check(near(pixel((2, 2)), (0, 0, 0)), "the screen's clear is %r" % (pixel((2, 2)),), output)


def lit_quad_row(args, variant):
    # The middle row of a point-lit scene's frame, from the centre to the right edge.
    pixel, output = frame_pixels(args, variant, 3)
    if pixel is None:
        return None, output
    return [pixel(x, 120)[0] for x in range(160, 320)], output


def case_vertex_lights(args):
    # Four equal lights fill the pixel lights; a fifth equal one goes to the vertex lights and must
    # not make the quad darker.
    four, output = lit_quad_row(args, "four-lights")
    if four is None:
        return
    five, output = lit_quad_row(args, "five-lights")
    check(four[0] >= 60, "four lights give only %d" % four[0], output)
    check(five[0] >= four[0], "five equal lights (%d) are darker than four (%d)" % (five[0], four[0]), output)


def case_point_falloff(args):
    # A point light 2.5 before the quad with range 3: its range ends 1.66 units from the centre.
    # The light fades to nothing there, with no step between neighbouring pixels.
    row, output = lit_quad_row(args, "point-falloff")
    if row is None:
        return
    edge = project((math.sqrt(3.0 ** 2 - 2.5 ** 2), 0.0, 0.0))[0] - 160
    check(row[0] >= 30, "the light's centre is only %d" % row[0], output)
    steps = [row[x] - row[x + 1] for x in range(len(row) - 1)]
    check(min(steps) >= -1, "the light grows away from its centre: %r" % row[:edge + 4], output)
    check(max(steps) <= 3, "a step of %d in the light's falloff: %r" % (max(steps), row[:edge + 4]), output)
    check(max(row[edge + 2:]) <= 1, "light beyond the range: %r" % row[edge:edge + 8], output)


def case_soft_vegetation(args):
    # A pass that asks for soft vegetation draws where the current quality level has it, not where
    # it lacks it.
    for variant, colour in [("soft-vegetation", (0, 255, 0)), ("soft-vegetation-off", (0, 0, 0))]:
        pixel, output = frame_pixels(args, variant, 2)
        if pixel is None:
            return
        centre = pixel(160, 120)
        check(near(centre, colour), "%s: the quad's centre is %r, not %r" % (variant, centre, colour), output)


def case_reflective_sphere(args):
    # A sphere whose shader shows the scene's default reflection, under a sky of one colour whose
    # generated reflection is a cube map of that colour: the sphere shows the sky.
    sky = (60, 120, 200)
    pixel, output = frame_pixels(args, "reflective-sphere", 3)
    if pixel is None:
        return
    check(near(pixel(5, 5), sky, 8), "the sky is %r, not %r" % (pixel(5, 5), sky), output)
    for point in [(0.0, 0.0, -1.5), (0.8, 0.6, -1.0), (-1.0, -0.5, -1.0)]:
        at = pixel(*project(point))
        check(near(at, sky, 8), "the sphere at %r shows %r, not the sky's %r" % (point, at, sky), output)


def case_hdr_lightmap(args):
    # A quad showing its 1x1 RGBM lightmap (102, 51, 76, alpha 102): in gamma space the decode is
    # 5 x alpha x colour, twice the stored colour.
    pixel, output = frame_pixels(args, "hdr-lightmap", 3)
    if pixel is None:
        return
    scale = 5.0 * 102 / 255
    expected = tuple(min(255, round(c * scale)) for c in (102, 51, 76))
    centre = pixel(160, 120)
    check(near(centre, expected, 3), "the lightmapped quad is %r, not the decoded %r" % (centre, expected), output)
    check(max(pixel(5, 5)) <= 2, "the background is %r" % (pixel(5, 5),), output)


def case_light_scissor(args):
    # The quad's additive pass marks every pixel it draws. A point light of range 1.5 one unit before
    # the quad (5 from the camera) cuts its pass to its screen rectangle: marked at the light,
    # unmarked towards the screen's edges, and the marked run of the middle row well inside it.
    pixel, output = frame_pixels(args, "light-scissor", 3)
    if pixel is None:
        return
    mark = (0, 255, 0)
    check(near(pixel(160, 120), mark), "under the light: %r" % (pixel(160, 120),), output)
    for x, y in [(5, 120), (314, 120), (160, 5), (160, 234), (5, 5)]:
        check(max(pixel(x, y)) <= 2, "outside the light's rectangle at (%d, %d): %r" % (x, y, pixel(x, y)), output)
    row = [near(pixel(x, 120), mark) for x in range(320)]
    run = sum(row)
    # The sphere's silhouette spans 2 x 1.5 / (5 tan 30) / aspect of the width; its rectangle a bit
    # more.
    silhouette = 320 * 1.5 / (5 * math.tan(math.radians(30)) * 320 / 240)
    check(silhouette * 0.9 <= run <= silhouette * 1.6, "the marked run is %d pixels (silhouette %.0f)" %
          (run, silhouette), output)
    first = row.index(True)
    check(all(row[first:first + run]), "the marked run has holes", output)


def case_vertex_lit(args):
    # A vertex-lit camera draws the quad's "Vertex" pass with the first vertex light: a white point
    # light of range 10 one unit before the quad gives 1 / (1 + 25 / 100) at the quad's centre.
    pixel, output = frame_pixels(args, "vertex-lit", 3)
    if pixel is None:
        return
    expected = (204, 204, 204)
    centre = pixel(160, 120)
    check(near(centre, expected, 4), "the vertex-lit quad's centre is %r, not %r" % (centre, expected), output)
    # Two units to the side: the light 1 unit before the quad, sqrt(5) away at cos = 1 / sqrt(5).
    side = pixel(*project((2.0, 0.0, 0.0)))
    d2 = 5.0
    value = round(255 * (1 / math.sqrt(d2)) / (1 + d2 * 25 / 100))
    check(near(side, (value,) * 3, 4), "two units aside the quad is %r, not %r" % (side, (value,) * 3), output)


def case_vertex_lit_lightmap(args):
    # A vertex-lit camera draws a lightmapped quad through its "VertexLMRGBM" pass, with the
    # renderer's lightmap scale (0.5, 1) and offset (0.5, 0) as tarvo_LightmapMatrix: the quad shows
    # the right half of its 4x1 lightmap, the left texels' colour only blended in near its edges.
    pixel, output = frame_pixels(args, "vertex-lit-lightmap", 3)
    if pixel is None:
        return
    right = (40, 200, 40)
    for point in [(0.0, 0.0, 0.0), (-0.6, 0.5, 0.0), (0.6, -0.5, 0.0)]:
        at = pixel(*project(point))
        check(near(at, right, 3), "the quad at %r shows %r, not the lightmap's right half %r" % (point, at, right),
              output)
    check(max(pixel(5, 5)) <= 2, "the background is %r" % (pixel(5, 5),), output)


def case_light_keywords(args):
    # Each light's draw gets its own shadow-mask keywords: the base pass of the mixed directional
    # light both (and its mask channel 1) all over the quad, the realtime point light's additive
    # pass neither, within its screen rectangle. A keyword left on from the base pass, or one
    # missing there, draws red.
    pixel, output = frame_pixels(args, "light-keywords", 3)
    if pixel is None:
        return
    base, both = (0, 255, 0), (0, 255, 255)
    check(near(pixel(160, 120), both), "under the point light: %r, not %r" % (pixel(160, 120), both), output)
    for x, y in [(5, 120), (314, 120), (160, 5), (160, 234), (5, 5)]:
        check(near(pixel(x, y), base), "the base pass at (%d, %d): %r, not %r" % (x, y, pixel(x, y), base), output)


def case_occlusion_bias(args):
    # Probes that let a quarter of the sun through, the distance shadow mask and a shadow distance of
    # 20: the occlusion bias is 1 - clamp(d / 4 - 4, 0, 1) at distance d, added to the probes'
    # occlusion. The near quad (6.5 away) is lit in full, the middle one (18) by 0.75, the far one
    # (31) by the probes' quarter alone.
    pixel, output = frame_pixels(args, "occlusion-bias", 3)
    if pixel is None:
        return
    for point, factor in [((-2.5, 0.0, 0.0), 1.0), ((0.0, 0.0, 12.0), 0.75), ((9.0, 0.0, 24.0), 0.25)]:
        at = pixel(*project(point))
        expected = (round(255 * factor),) * 3
        check(near(at, expected, 3), "the quad at %r is %r, not %r" % (point, at, expected), output)
    check(max(pixel(5, 5)) <= 2, "the background is %r" % (pixel(5, 5),), output)


def case_skinned_strip(args):
    # The clip turns the upper bone 90 degrees over 0.5 s and rests; after 30 frames of 1/30 s the
    # game clock is well past it. The upper half of the strip then lies left of the joint.
    target = os.path.join(args.work, "skinned-strip.png")
    code, output = run_player(args, generate(args, "skinned-strip"), "--frames", "30", "--fixed-frame-time", "1/30",
                              "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    pixel = lambda p: tuple(rows[height - 1 - p[1]][4 * p[0]:4 * p[0] + 3])
    strip, clear = (230, 120, 20), (51, 77, 102)
    # The bent upper half, the lower half, and where the straight upper half would be.
    for point, colour, what in [((-1.0, 0.0, 0.0), strip, "the bent upper half"),
                                ((0.0, -1.0, 0.0), strip, "the lower half"),
                                ((0.0, 1.0, 0.0), clear, "the straight strip's place")]:
        at = project(point)
        check(near(pixel(at), colour, 8), "%s at %r is %r, not %r" % (what, at, pixel(at), colour), output)


def case_physics2d(args):
    # A quad with a dynamic 2D rigid body and no collider falls from y = 3 under gravity (0, -9.81).
    # Its script reports the fixed steps so far; the quad's centre row in the last frame must lie
    # within 2 pixels of the height that many semi-implicit Euler steps of 0.02 s give. Two runs
    # give the same picture. Its first frame ignores layers 8 and 9 through the scripting call:
    # the mirrored pair reads ignored, another pair not, and layer 32 logs the range error.
    frames = []
    for run in range(2):
        target = os.path.join(args.work, "physics2d-%d.png" % run)
        code, output = run_player(args, generate(args, "physics2d"), "--frames", "31", "--fixed-frame-time", "1/30",
                                  "--screenshot", target, settings={"TARVO_SCREEN_SIZE": "320x240"})
        reports = re.findall(r"Physics2DCheck: frame (\d+) fixed steps (\d+) y (\S+) vy (\S+)", output)
        check(len(reports) == 31, "the check script reported %d frames, not 31" % len(reports), output)
        check("Physics2DCheck: layers 9 8 ignored 1 8 10 ignored 0" in output,
              "the layer matrix calls did not reach the settings", output)
        check("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31" in output,
              "no range error for layer 32", output)
        steps = int(reports[-1][1])
        check(steps >= 40, "only %d fixed steps in 31 frames of 1/30 s" % steps, output)
        y, v, dt = 3.0, 0.0, 0.02
        for _ in range(steps):
            v -= 9.81 * dt
            y += v * dt
        check(abs(float(reports[-1][2]) - y) < 1e-3, "height %s after %d steps, Euler gives %f" %
              (reports[-1][2], steps, y), output)
        if not has_egl(output):
            return
        check(code == 0, "exit status %d" % code, output)
        with open(target, "rb") as f:
            frames.append(f.read())
        width, height, rows = decode_png_rgba(frames[-1])
        check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
        column = [tuple(rows[height - 1 - r][4 * 160:4 * 160 + 3]) for r in range(height)]
        covered = [r for r, pixel in enumerate(column) if near(pixel, (0, 255, 0), 8)]
        check(covered, "no quad in the middle column", output)
        centre = (covered[0] + covered[-1]) / 2.0
        expected = (0.5 + 0.5 * y / math.tan(math.radians(30.0)) / 6.0) * height
        check(abs(centre - expected) <= 2.0, "the quad's centre row is %.1f, Euler puts it at %.1f" %
              (centre, expected), output)
    check(frames[0] == frames[1], "two runs gave different pictures")


def case_particles(args):
    # A system emitting 50 a second (lifetime 10 s) with a child system, both playing on awake and
    # simulated by the player's particle steps; the check script reads them every LateUpdate
    # through the managed API, stops both at frame 12 (particles kept) and clears both at 24.
    code, output = run_player(args, generate(args, "particles"), "--frames", "30", "--fixed-frame-time", "1/30")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 30)
    # Each system keeps the renderer it got when the room was built.
    check("could not be loaded" not in output, "a component was not written", output)
    check("ParticleCheck: renderers 2\n" in output, "a system lost its renderer", output)
    check("ParticleCheck: rate 200.0\n" in output, "the emission rate set by script did not read back", output)
    reports = {int(f): (int(c), int(k), int(p)) for f, c, k, p in
               re.findall(r"ParticleCheck: frame (\d+) count (\d+) child (\d+) playing (\d)", output)}
    check(sorted(reports) == list(range(1, 31)), "the check script reported frames %r" % sorted(reports), output)
    check(reports[11][0] > reports[5][0] > 0 and reports[11][1] > reports[5][1] > 0,
          "the systems did not emit: %r" % [reports[5], reports[11]], output)
    # Frames 6 to 11 at 200 a second against 50 before: the parent gains faster than its child.
    check(reports[11][0] - reports[6][0] > reports[11][1] - reports[6][1], "the new rate did not take", output)
    for frame in range(13, 24):
        check(reports[frame][:2] == reports[12][:2], "frame %d: %r after the stop at %r" %
              (frame, reports[frame], reports[12]), output)
    check(reports[12][0] > 0 and reports[23][2] == 1, "the stop did not keep the living particles", output)
    for frame in range(24, 31):
        check(reports[frame][:2] == (0, 0), "frame %d: %r after the clear" % (frame, reports[frame]), output)


def case_screen_settings(args):
    target = os.path.join(args.work, "small.png")
    if os.path.exists(target):
        os.remove(target)
    code, output = run_player(args, generate(args, "good"), "--frames", "1", "--screenshot", target,
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    if "OPENGL LOG: Creating OpenGL ES" not in output:
        return
    with open(target, "rb") as f:
        width, height, _ = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    # The option wins over the environment; a malformed setting is refused before the engine starts.
    code, output = run_player(args, generate(args, "good"), "--frames", "1", "--screenshot", target,
                              "--screen-size", "200x100", settings={"TARVO_SCREEN_SIZE": "320x240"})
    with open(target, "rb") as f:
        width, height, _ = decode_png_rgba(f.read())
    check((width, height) == (200, 100), "screenshot size %dx%d with the option" % (width, height), output)
    code, output = run_player(args, generate(args, "good"), "--frames", "1", settings={"TARVO_SCREEN_SIZE": "big"})
    check(code == 2, "a malformed setting must be refused (status %d)" % code, output)
    check("TARVO_SCREEN_SIZE: cannot use 'big'" in output, "the refused setting is not named", output)


def case_bad_replay(args):
    replay = os.path.join(args.work, "bad-replay.txt")
    os.makedirs(args.work, exist_ok=True)
    folder = generate(args, "good")
    # Every line is read as it would be run, before the engine starts.
    for text, reason in (("10 resign\n5 activate\n", "line 2 goes back to tick 5"),
                         ("1 resign\n# a comment\n2 jump high\n", "line 3: unknown command 'jump'"),
                         ("1 touch 0 began 10\n", "line 1: the arguments of 'touch' do not fit"),
                         ("1 touch 0 sideways 10 20\n", "line 1: the arguments of 'touch' do not fit"),
                         ("1 accel 0 0 x\n", "line 1: the arguments of 'accel' do not fit"),
                         ("1 quit now\n", "line 1: the arguments of 'quit' do not fit")):
        with open(replay, "w") as f:
            f.write(text)
        code, out, err = run_player_streams(args, folder, "--frames", "2", "--touches", replay)
        check(code == 2, "%r must be refused (status %d)" % (text, code), out + err)
        check(reason in err, "%r: the replay error does not name the line" % text, out + err)
        check("FrameCounter" not in out, "the engine started on a refused replay file", out)
    # A named input that is not there: one status for each.
    missing = os.path.join(args.work, "no-such-input")
    for words in (["--data", missing], ["--data", folder, "--touches", missing],
                  ["--data", folder, "--control", missing]):
        code, out, err = run_player_streams(args, None, "--frames", "2", *words)
        check(code == 2, "%s: a missing input must end with status 2, got %d" % (words, code), out + err)
        check(missing in err, "%s: the error does not name the path" % words, out + err)
        check("FrameCounter" not in out, "%s: the engine started" % words, out)


def case_stdout_closed(args):
    folder = generate(args, "good")
    result = subprocess.run([args.player, "--data", folder, "--frames", "5"], stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, preexec_fn=lambda: os.close(1), timeout=60,
                            env=player_env(args))
    errors = result.stderr.decode("utf-8", errors="replace")
    check(result.returncode == 0, "a player without standard output must still run (status %d)" % result.returncode,
          errors)
    check("FrameCounter" not in errors, "console output went to standard error instead of the system log", errors)


def case_usage(args):
    code, out, err = run_player_streams(args, None, "-h")
    check(code == 0 and "--frames N" in out and "Exit status:" in out and err == "", "-h", out + err)
    code, out, err = run_player_streams(args, None, "--version")
    check(code == 0 and re.fullmatch(r"tarvo-player \S+\n", out) is not None, "--version", out + err)
    for words, message in ((["-bogus"], "unknown engine switch '-bogus'"),
                           (["bogus"], "unexpected argument 'bogus'"),
                           (["-stackTraceLogType", "Sometimes"], "engine switch '-stackTraceLogType' cannot use"),
                           (["--frames-every", "0"], "--frames-every needs a whole number above 0"),
                           (["--frames-at", "5,3"], "--frames-at needs ascending whole numbers above 0"),
                           (["--frames-at", "3", "--frames-every", "2"], "--frames-at and --frames-every exclude"),
                           (["--frame-digests"], "option '--frame-digests' needs a value")):
        code, out, err = run_player_streams(args, None, *words, timeout=30)
        check(code == 2, "%s must be a usage error (status %d)" % (words, code), out + err)
        check(message in err and out == "", "%s: the error is not on stderr" % words, out + err)


def case_failed_outputs(args):
    folder = generate(args, "good")
    missing = os.path.join(args.work, "no-such-folder", "shot.png")
    code, out, err = run_player_streams(args, folder, "--frames", "2", "--screenshot", missing)
    check(code == 1 and "--screenshot: cannot write into" in err, "a screenshot into a missing folder", out + err)
    check("FrameCounter" not in out, "the engine started although its output cannot be written", out)
    # --frames-out makes its folder, parents included; one under a regular file cannot be made.
    made = os.path.join(args.work, "made", "frames")
    shutil.rmtree(os.path.join(args.work, "made"), ignore_errors=True)
    code, out, err = run_player_streams(args, folder, "--frames", "2", "--frames-out", made)
    check(code == 0 and os.path.isfile(os.path.join(made, "frame-000001.png")), "--frames-out into a missing folder",
          out + err)
    # --frames-at: those frames and no other; a listed frame past the run's end is an output not
    # written, so that run fails naming it. --frame-digests: a line for every presented frame, each
    # the SHA-1 of the pixels its file holds.
    listed, digests = os.path.join(args.work, "listed"), os.path.join(args.work, "frames.digests")
    for frames, code_wanted in (("2,5", 0), ("2,5,9", 1)):
        shutil.rmtree(listed, ignore_errors=True)
        code, out, err = run_player_streams(args, folder, "--frames", "6", "--frames-out", listed, "--frames-at", frames,
                                            "--frame-digests", digests)
        check(code == code_wanted and sorted(os.listdir(listed)) == ["frame-000002.png", "frame-000005.png"],
              "--frames-at %s of 6 frames: exit %d, wrote %r" %
              (frames, code, sorted(os.listdir(listed)) if os.path.isdir(listed) else None), out + err)
        check("wrote 6 frame digests into %s" % digests in out, "--frame-digests of 6 frames", out + err)
        if has_egl(out):
            pixels = written_frame_pixels(listed, out, read_frame_digests(digests, 6, out))
            pixels(2), pixels(5)
    check("--frames-at: frame 9 was not presented" in err, "--frames-at: the missing frame not named", out + err)
    # A digest list that cannot be made fails the run before the engine starts; one that cannot be
    # written or holds no frame fails it after, and is not left behind.
    for target, extra, message in ((os.path.join(args.work, "no-such-folder", "list"), [], "cannot write into"),
                                   (listed, [], "cannot write '%s'" % listed),
                                   (digests, ["-batchmode"], "no frame was presented"),
                                   ("/dev/full", [], "cannot write '/dev/full'")):
        code, out, err = run_player_streams(args, folder, "--frames", "3", "--frame-digests", target, *extra)
        check(code == 1 and "--frame-digests: " + message in err and "frame digests into" not in out,
              "--frame-digests %s %r: status %d" % (target, extra, code), out + err)
        check(target == "/dev/full" or not os.path.isfile(target), "a failed digest list was left behind", out + err)
        check(target == "/dev/full" or extra or "FrameCounter" not in out,
              "the engine started although its digest list cannot be written", out)
    blocker = os.path.join(args.work, "a-file")
    with open(blocker, "w") as f:
        f.write("x")
    code, out, err = run_player_streams(args, folder, "--frames", "2", "--frames-out", os.path.join(blocker, "frames"))
    check(code == 1 and "--frames-out: cannot write into" in err, "--frames-out below a regular file", out + err)
    check("FrameCounter" not in out, "the engine started although its output cannot be written", out)
    code, out, err = run_player_streams(args, folder, "--frames", "2", "--audio-wav", missing + ".wav")
    check(code == 1 and "--audio-wav: cannot write into" in err, "--audio-wav into a missing folder", out + err)
    target = os.path.join(args.work, "shot.png")
    for extra in (["--frames", "0"], ["--frames", "3", "-batchmode"]):
        if os.path.exists(target):
            os.remove(target)
        code, out, err = run_player_streams(args, folder, *extra, "--screenshot", target)
        check(code == 1, "%s: no frame to write must fail the run (status %d)" % (extra, code), out + err)
        check("Frame sink: no frame to write to" in err, "%s: the reason is not on stderr" % extra, out + err)
        check(not os.path.exists(target), "%s: a screenshot appeared without a frame" % extra)
    # The frame statistics need a presented frame too, and a folder they can go into.
    code, out, err = run_player_streams(args, folder, "--frames", "2", "--frame-stats", missing + ".txt")
    check(code == 1 and "--frame-stats: cannot write into" in err, "frame statistics into a missing folder", out + err)
    stats = os.path.join(args.work, "stats.txt")
    code, out, err = run_player_streams(args, folder, "--frames", "3", "-batchmode", "--frame-stats", stats)
    check(code == 1 and "--frame-stats: no frame was presented" in err, "frame statistics in batch mode (status %d)"
          % code, out + err)
    check(not os.path.exists(stats), "frame statistics appeared without a frame")
    # A frame file that cannot be written (its name taken by a folder) fails the run: status 1, the
    # reason on stderr, no count of written frames, and no frame after the failed one written (the
    # files are written on their own thread, in order).
    blocked = os.path.join(args.work, "blocked-frames")
    shutil.rmtree(blocked, ignore_errors=True)
    os.makedirs(os.path.join(blocked, "frame-000003.png"))
    code, out, err = run_player_streams(args, folder, "--frames", "30", "--frames-out", blocked)
    check(code == 1 and "Frame sink: cannot write '%s'" % os.path.join(blocked, "frame-000003.png") in err,
          "a frame file that cannot be written (status %d)" % code, out + err)
    check("frames into" not in out, "the failed frames were counted as written", out)
    check(sorted(os.listdir(blocked)) == ["frame-000001.png", "frame-000002.png", "frame-000003.png"],
          "the frames written are %r" % sorted(os.listdir(blocked)), out + err)


def case_broken_archive(args):
    folder = generate(args, "good")
    with open(os.path.join(folder, "Data", "data.tarvo3d"), "wb") as f:
        f.write(b"not an archive" * 10)
    code, out, err = run_player_streams(args, folder, "--frames", "2")
    check("Failed to install Player data archive: " in err, "a broken archive was not reported on stderr",
          out + err)


def stack_lines(errors):
    # The lines between a report and its "(Filename: ...)" line.
    return [line for line in errors.splitlines() if line.strip() and not line.startswith(("(Filename:", "[", "tarvo-player:"))
            and "occurred while loading" not in line and "Failed to load '" not in line]


def case_stack_traces(args):
    # An error the engine raises where no script runs: its message and its place, no stack lines.
    folder = generate(args, "no-level")
    code, out, err = run_player_streams(args, folder, "--frames", "2")
    missing = "Failed to load 'level0' because it is missing or shorter than a serialized file's header."
    check(missing in err, "the error is not on stderr", err)
    check("(Filename: PersistentManager.cpp Line: " in err, "the report does not name its file", err)
    check(stack_lines(err) == [], "engine or runtime frames in an engine error's report", err)
    # The command line wins over the data's stack-trace settings.
    code, out, err = run_player_streams(args, folder, "--frames", "2", "-stackTraceLogType", "None")
    check(missing in err, "the error itself is gone", err)
    check(stack_lines(err) == [], "a stack trace although -stackTraceLogType None", err)


def run_replay(args, folder, replay, shots, stop_midway):
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    command = [args.player, "--data", folder, "--frames", "240", "--fixed-frame-time", "1/60", "--touches", replay,
               "--frames-out", shots, "--frames-every", "60", "--screenshot", os.path.join(shots, "last.png")]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               env=player_env(args))
    try:
        if stop_midway:
            # Stopped for half a second after the scene started: a real-time replay would lose ticks.
            # Straight from the descriptor: communicate() would not see what a buffered read took.
            head = b""
            while b"FrameCounter: Start" not in head:
                chunk = os.read(process.stdout.fileno(), 4096)
                check(chunk != b"", "the replay ended before its script started")
                head += chunk
            process.send_signal(signal.SIGSTOP)
            time.sleep(0.5)
            process.send_signal(signal.SIGCONT)
            rest, errors = process.communicate(timeout=120)
            output = head + rest
        else:
            output, errors = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
    images = {}
    for name in sorted(os.listdir(shots)):
        with open(os.path.join(shots, name), "rb") as f:
            images[name] = f.read()
    return process.returncode, output.decode("utf-8", errors="replace"), errors.decode("utf-8", errors="replace"), images


def case_deterministic_replay(args):
    folder = generate(args, "good")
    replay = write_replay(args, "replay.txt", "20 resign\n50 activate\n90 lowmem\n")
    # One output folder for both runs: its name is in the log.
    shots = os.path.join(args.work, "shots")
    first = run_replay(args, folder, replay, shots, False)
    second = run_replay(args, folder, replay, shots, True)
    check(first[0] == 0 and second[0] == 0, "exit status %d and %d" % (first[0], second[0]), first[1] + first[2])
    check("tarvo-player: ran 240 frames\n" in first[1], "the replay did not run its frames", first[1])
    check_pause_handshake(first[1])
    check(first[1] == second[1], "the log differs between a quiet and a stopped run",
          "--- first ---\n" + first[1] + "\n--- second ---\n" + second[1])
    check(first[2] == second[2], "standard error differs", first[2] + "\n---\n" + second[2])
    check("UnloadTime" not in first[1], "a wall-clock timing in a fixed-clock log", first[1])
    if has_egl(first[1]):
        check(sorted(first[3]) == ["frame-000001.png", "frame-000061.png", "frame-000121.png", "frame-000181.png",
                                   "last.png"], "frames written: %s" % sorted(first[3]), first[1])
    check(first[3] == second[3], "the images differ between the two runs")


def case_control_stdin_not_a_pipe(args):
    # Under CI or a service manager standard input is /dev/null or a file: "--control -" still runs.
    folder = generate(args, "good")
    code, output = run_player(args, folder, "--frames", "5", "--control", "-")
    check(code == 0, "--control - with /dev/null as input (status %d)" % code, output)
    expect_good_run(output, 5)
    commands = os.path.join(args.work, "commands.txt")
    with open(commands, "w") as f:
        f.write("lowmem\nquit\n")
    with open(commands) as f:
        result = subprocess.run([args.player, "--data", folder, "--frames", "50", "--control", "-"], stdin=f,
                                capture_output=True, timeout=60, env=player_env(args))
    output = (result.stdout + result.stderr).decode("utf-8", errors="replace")
    check(result.returncode == 0, "--control - reading a file (status %d)" % result.returncode, output)
    check("tarvo-player: ran 0 frames\n" in output, "the file's quit did not end the run first", output)


def case_client_frames(args):
    # The same frames through a device client over OpenGL ES, with a render thread and without,
    # as the player draws them directly: decoded pixels equal.
    client = argparse.Namespace(**vars(args))
    client.player = args.client_player
    at30 = ["--frames", "30", "--fixed-frame-time", "1/30"]
    scenes = [("smoke-room", ["--frames", "3"]), ("animation", at30), ("skinned-strip", at30)]
    for variant, extra in scenes:
        folder = generate(args, variant)
        settings = {"TARVO_SCREEN_SIZE": "320x240"}
        direct = os.path.join(args.work, variant + "-direct.png")
        direct_stats = direct + ".txt"
        code, output = run_player(args, folder, *extra, "--screenshot", direct, "--frame-stats", direct_stats,
                                  settings=settings)
        if not has_egl(output):
            return
        check(code == 0, "%s direct: exit status %d" % (variant, code), output)
        with open(direct, "rb") as f:
            reference = decode_png_rgba(f.read())
        reference_stats = read_frame_stats(direct_stats, output)
        for mode, threaded in (("threaded", 1), ("single", 0)):
            target = os.path.join(args.work, "%s-%s.png" % (variant, mode))
            code, output = run_player(client, folder, *extra, "--screenshot", target, "--frame-stats", target + ".txt",
                                      settings=dict(settings, TARVO_TEST_DEVICE_CLIENT=mode))
            # The render thread counts the frame's draws, resets them at its end and presents them.
            stats = read_frame_stats(target + ".txt", output)
            for name in ("drawCalls", "primitives", "vertices"):
                check(stats[name] == reference_stats[name], "%s %s: %s %d, directly %d" %
                      (variant, mode, name, stats[name], reference_stats[name]), output)
            check(code == 0, "%s %s: exit status %d" % (variant, mode, code), output)
            check("GfxDevice: creating device client; threaded=%d" % threaded in output,
                  "%s %s: no device client was made" % (variant, mode), output)
            with open(target, "rb") as f:
                frame = decode_png_rgba(f.read())
            differ = sum(1 for row, ref in zip(frame[2], reference[2]) for x in range(0, len(row), 4)
                         if row[x:x + 4] != ref[x:x + 4])
            check(frame[:2] == reference[:2] and differ == 0,
                  "%s %s: %d pixels differ from the direct frame" % (variant, mode, differ), output)


def case_web(args):
    # A file served on 127.0.0.1 (loopback only); its URL reaches the scene's web check through a
    # preference, in a home of the case's own.
    import http.server
    import threading
    served = os.path.join(args.work, "served")
    os.makedirs(served, exist_ok=True)
    payload = bytes((i * 131 + (i >> 9)) & 0xFF for i in range(300000))
    with open(os.path.join(served, "payload.bin"), "wb") as f:
        f.write(payload)

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=served, **k)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        home = os.path.join(args.work, "web-home")
        shutil.rmtree(home, ignore_errors=True)
        prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
        os.makedirs(prefs)
        url = "http://127.0.0.1:%d/payload.bin" % server.server_address[1]
        with open(os.path.join(prefs, "player.prefs"), "w") as f:
            f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"PlayerCheck.webURL","string":"%s"}]}\n'
                    % url)
        code, output = run_player(args, generate(args, "web"), "--frames", "120", settings={"XDG_DATA_HOME": home})
    finally:
        server.shutdown()
        server.server_close()
    check(code == 0, "exit status %d" % code, output)
    check("WebCheck: the body holds %d bytes\n" % len(payload) in output, "the script did not read the body", output)
    expect_good_run(output, 120)


def case_loading_screen(args):
    # The smoke room under the loading screen, which a script fades in at its start (1 s: the black
    # backdrop over the first half, the caption after), on fixed frames of 1/30 s without a language
    # preference. Once faded in (36 frames) every pixel is black; 8 frames in, the room's centre shows
    # through the half-dark backdrop. The default caption is the one shown, the fade calls back once,
    # and the calm mood the script asked for is fading in then (a third of its 3 s fade).
    settings = {"TARVO_SCREEN_SIZE": "320x240"}
    room = generate(args, "smoke-room")
    folder = generate(args, "loading-screen")
    shots = {}
    for name, data, frames in (("room", room, 8), ("faded", folder, 36), ("fading", folder, 8)):
        target = os.path.join(args.work, "loading-screen-%s.png" % name)
        code, output = run_player(args, data, "--frames", str(frames), "--fixed-frame-time", "1/30", "--screenshot",
                                  target, settings=settings)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        if data == folder:
            check("Graphs] loading screen: caption LoadingScreen/Caption English\n" in output and
                  output.count("loading screen: caption ") == 1, "%s: not the default caption alone" % name, output)
            check(output.count("loading screen: faded in") == (1 if frames == 36 else 0),
                  "%s: the fade's callback" % name, output)
            check("no mood track" not in output, "%s: the calm mood is missing" % name, output)
            if frames == 36:
                volume = re.search(r"music: mood 0 at volume ([0-9.]+)", output)
                check(volume is not None and 0.25 < float(volume.group(1)) < 0.45,
                      "the calm mood's volume at the fade's end", output)
        if not has_egl(output):
            return
        with open(target, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "%s: screenshot size %dx%d" % (name, width, height), output)
        shots[name] = (lambda rows_: lambda x, y: tuple(rows_[height - 1 - y][4 * x:4 * x + 3]))(rows)
    for y in range(240):
        for x in range(320):
            check(max(shots["faded"](x, y)) <= 2, "faded in: (%d, %d) is %r" % (x, y, shots["faded"](x, y)))
    lit, half = shots["room"](160, 120), shots["fading"](160, 120)
    check(max(lit) > 40, "the room's centre is dark: %r" % (lit,))
    check(all(h <= l + 2 for h, l in zip(half, lit)) and sum(half) < sum(lit) - 30 and max(half) > 10,
          "8 frames in, the centre %r is not between the room's %r and black" % (half, lit))


def case_message_box(args):
    # The message box check shows a message at its start (no delay) on the player's platform, the
    # device, at 30 frames a second: the box appears 0.1 s later with its centre show clip, may be
    # closed one second after that, ignores the tap during its hold, closes on the tap after it
    # (the callback runs once), and is switched off when its 0.25 s hide clip has played.
    replay = write_replay(args, "message-box.txt", "10 touch 1 began 320 180\n12 touch 1 ended 320 180\n"
                                                   "50 touch 2 began 320 180\n52 touch 2 ended 320 180\n"
                                                   "60 touch 3 began 320 180\n62 touch 3 ended 320 180\n")
    code, output = run_player(args, generate(args, "message-box"), "--frames", "70", "--fixed-frame-time", "1/30",
                              "--touches", replay)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 70)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check("Exception" not in output, "a script failed", output)
    frames = {}
    for what in ("shown", "show clip playing", "closable", "dismissed", "hidden"):
        found = counts(r"\[Graphs\] message box %s at frame (\d+)\n" % what, output)
        check(len(found) == 1, "'%s' logged %d times" % (what, len(found)), output)
        frames[what] = found[0]
    check(3 <= frames["shown"] <= 5, "the box appeared at frame %d, not 0.1 s after the start" % frames["shown"],
          output)
    check(frames["show clip playing"] == frames["shown"], "the show clip did not start with the box", output)
    check(frames["closable"] - frames["shown"] == 30,
          "closable %d frames after appearing, not one second" % (frames["closable"] - frames["shown"]), output)
    check(frames["dismissed"] == 50, "dismissed at frame %d, not by the tap at frame 50" % frames["dismissed"], output)
    check(6 <= frames["hidden"] - frames["dismissed"] <= 10,
          "switched off %d frames after closing, not after its hide clip" % (frames["hidden"] - frames["dismissed"]),
          output)


def fader_run(args, name, mode, *extra, settings=None):
    # One run of the fader data with the check's mode preference in a home of its own.
    home = os.path.join(args.work, "fader-home-%s" % name)
    shutil.rmtree(home, ignore_errors=True)
    prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "player.prefs"), "w") as f:
        f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"FaderCheck.mode","int":%d}]}\n' % mode)
    run_settings = {"XDG_DATA_HOME": home}
    run_settings.update(settings or {})
    code, output = run_player(args, generate(args, "fader"), "--fixed-frame-time", "1/60", *extra,
                              settings=run_settings)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("Exception" not in output and "missing from the resources" not in output, "%s: the fader failed" % name,
          output)
    steps = {}
    for what, frame, coverage, volume in re.findall(
            r"\[Graphs\] fader: ([a-z ]+) at frame (\d+), coverage ([-0-9.]+), volume ([-0-9.]+)\n", output):
        check(what not in steps, "%s: '%s' logged twice" % (name, what), output)
        steps[what] = (int(frame), float(coverage), float(volume))
    return output, steps


def frame_reader(folder):
    def read(frame):
        with open(os.path.join(folder, "frame-%06d.png" % frame), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        return width, height, lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    return read


def case_fader(args):
    # The fader check fades a red picture to black over 1 s from frame 10 at 60 frames a second,
    # with the fader's overlay (its white texture, 256 x 192 of 1024 x 768) set. 0.25, 0.5 and 0.75 s
    # in the picture is red at 75, 50 and 25 %; the callback comes in the first frame after the
    # second (71), black from then on. The overlay shows in the middle only above half coverage and
    # at alpha 0.5 when covered. On a 400 x 200 screen (wider than 16:9) bands of 22 pixels stay red
    # at both sides (rows clear of the overlay). With the audio (mode 1) the listener's 0.8 falls to silence as the screen
    # covers, and the fade clear at frame 80 brings 0.8 back; at time scale 0 (mode 2) nothing moves.
    frames = os.path.join(args.work, "fader-frames")
    shutil.rmtree(frames, ignore_errors=True)
    output, steps = fader_run(args, "overlay", 0, "--frames", "90", "--frames-out", frames,
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(steps.get("fade to black", (0,))[0] == 10, "the fade did not start at frame 10: %r" % steps, output)
    check(steps.get("covered", (0,))[0] == 71 and steps["covered"][1] == 1.0,
          "the callback did not come in frame 71, fully covered: %r" % steps, output)
    if has_egl(output):
        read = frame_reader(frames)
        for frame, red in ((10, 1.0), (25, 0.75), (40, 0.5), (55, 0.25), (71, 0.0), (90, 0.0)):
            width, height, pixel = read(frame)
            check((width, height) == (320, 240), "frame %d: size %dx%d" % (frame, width, height))
            for x, y in ((4, 4), (315, 235), (40, 120)):
                r, g, b = pixel(x, y)
                check(abs(r / 255.0 - red) <= 0.03 and g <= 3 and b <= 3,
                      "frame %d: (%d, %d) is %r, not red at %d %%" % (frame, x, y, (r, g, b), red * 100))
        # The overlay (80 x 60 in the middle): none at half coverage, a quarter of white at 0.75,
        # half of white over black once covered; nothing of it outside.
        for frame, expected in ((25, (192, 0, 0)), (40, (128, 0, 0)), (55, (112, 64, 64)), (71, (128, 128, 128)),
                                (90, (128, 128, 128))):
            _, _, pixel = read(frame)
            check(near(pixel(160, 120), expected, 4), "frame %d: the middle is %r, not %r" %
                  (frame, pixel(160, 120), expected))
            check(near(pixel(160, 120 + 40), read(frame)[2](4, 4), 4), "frame %d: the overlay reaches past its size"
                  % frame)
    wide = os.path.join(args.work, "fader-wide")
    shutil.rmtree(wide, ignore_errors=True)
    output, steps = fader_run(args, "wide", 0, "--frames", "90", "--screen-size", "400x200", "--frames-out", wide)
    if has_egl(output):
        width, height, pixel = frame_reader(wide)(90)
        check((width, height) == (400, 200), "wide: size %dx%d" % (width, height))
        for y in (10, 60, 190):
            row = [pixel(x, y) for x in range(width)]
            red = [x for x in range(width) if near(row[x], (255, 0, 0))]
            black = [x for x in range(width) if near(row[x], (0, 0, 0))]
            check(red == list(range(22)) + list(range(378, 400)), "wide: row %d red at %r" % (y, red))
            check(len(black) == 356 and black[0] == 22 and black[-1] == 377, "wide: row %d covered at %d..%d" %
                  (y, black[0] if black else -1, black[-1] if black else -1))
    # The audio: 0.8 before the fade, silent when covered, 0.8 again after the fade clear.
    target = os.path.join(args.work, "fader.wav")
    output, steps = fader_run(args, "audio", 1, "--frames", "120", "--audio-wav", target)
    check([s for s in ("fade to black", "covered", "fade clear", "cleared") if s in steps] ==
          ["fade to black", "covered", "fade clear", "cleared"], "audio: the steps %r" % steps, output)
    check(steps["fade to black"][2] == 0.8 and steps["covered"][2] == 0.0 and steps["fade clear"][2] == 0.0 and
          steps["cleared"][2] == 0.8, "audio: the listener's volumes %r" % steps, output)
    rate, channels = read_float_wav(target)
    left = channels[0]

    def level(start, seconds=0.05):
        window = left[int(start * rate):int((start + seconds) * rate)]
        return (sum(x * x for x in window) / len(window)) ** 0.5
    full = 0.5 / 2 ** 0.5
    check(abs(level(0.05) - 0.8 * full) <= 0.02, "audio: %.4f before the fade, not 0.8 of %.4f" % (level(0.05), full))
    quiet = min(level(t / 100.0, 0.01) for t in range(100, 150))
    check(quiet < 1e-4, "audio: the covered screen is not silent (%.5f at the quietest)" % quiet)
    check(abs(level(1.9) - 0.8 * full) <= 0.02, "audio: %.4f after the fade clear, not 0.8 of %.4f" %
          (level(1.9), full))
    # Time scale 0: the started fade stays where it began.
    frozen = os.path.join(args.work, "fader-frozen")
    shutil.rmtree(frozen, ignore_errors=True)
    output, steps = fader_run(args, "frozen", 2, "--frames", "45", "--frames-out", frozen,
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    check("frozen" in steps and steps["frozen"][0] == 40 and steps["frozen"][1] == 0.0 and "covered" not in steps,
          "frozen: the fade moved at time scale 0: %r" % steps, output)
    if has_egl(output):
        _, _, pixel = frame_reader(frozen)(40)
        check(near(pixel(4, 4), (255, 0, 0)), "frozen: frame 40 is %r, not red" % (pixel(4, 4),))


def game_room_centroid(path, colour):
    # The centre of the pixels of one cube's colour in a screenshot (x right, y up), and their count.
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    xs, ys = [], []
    for y in range(height):
        row = rows[height - 1 - y]
        for x in range(width):
            if near(tuple(row[4 * x:4 * x + 3]), colour, 40):
                xs.append(x)
                ys.append(y)
    check(xs, "no pixel of %r in %s" % (colour, path))
    return (sum(xs) / len(xs), sum(ys) / len(ys)), len(xs), (width, height)


def case_game_room(args):
    # The game room (640 x 360, about 31 pixels a unit at the cubes): the controller takes every new
    # touch. A 120-pixel drag over empty space goes to the camera, whose first face's view orbits a
    # pivot behind the red cube: the cube moves on screen. A spreading pinch over the blue cube
    # focuses the second face, whose view stands 5 units before it: after 90 frames the cube sits in
    # the middle. A tap on the green button reaches the button, whose press the check graph logs.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "GameRoomCheck.graph")
    with open(graph, encoding="utf-8") as f:
        literals = dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))
    folder = generate(args, "game-room")
    red, blue = (255, 0, 0), (0, 0, 255)

    def run(name, replay, frames):
        shot = os.path.join(args.work, name + ".png")
        extra = ["--frames", str(frames), "--fixed-frame-time", "1/60", "--screenshot", shot]
        if replay:
            path = os.path.join(args.work, name + ".txt")
            with open(path, "w") as f:
                f.write(replay)
            extra += ["--touches", path]
        code, output = run_player(args, folder, *extra)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
        # What the room's scripts added as they woke while the room was built is not in its data.
        check("could not be loaded" not in output, "%s: a component was not written" % name, output)
        return shot, output

    still, output = run("still", "", 60)
    if not has_egl(output):
        return
    (x0, y0), count, size = game_room_centroid(still, red)
    check(size == (640, 360), "the screen is %dx%d" % size, output)
    check(abs(x0 - 320) <= 3 and abs(y0 - 180) <= 3, "the red cube starts at (%.1f, %.1f)" % (x0, y0), output)

    drag = "".join("%d touch 1 %s %d 300\n" % (10 + i, "began" if i == 0 else "moved", 100 + 10 * i)
                   for i in range(13)) + "24 touch 1 ended 220 300\n"
    dragged, output = run("drag", drag, 60)
    (x1, y1), _, _ = game_room_centroid(dragged, red)
    moved = math.hypot(x1 - x0, y1 - y0)
    check(moved >= 20, "a 120-pixel drag moved the red cube %.1f pixels" % moved, output)

    (bx, by), _, _ = game_room_centroid(still, blue)
    pinch = "10 touch 1 began %d 180\n10 touch 2 began %d 180\n" % (bx - 20, bx + 20)
    pinch += "".join("%d touch 1 moved %d 180\n%d touch 2 moved %d 180\n" % (11 + i, bx - 20 - 8 * i, 11 + i,
                                                                          bx + 20 + 8 * i) for i in range(1, 11))
    pinch += "22 touch 1 ended %d 180\n22 touch 2 ended %d 180\n" % (bx - 100, bx + 100)
    pinched, output = run("pinch", pinch, 22 + 90)
    (cx, cy), _, _ = game_room_centroid(pinched, blue)
    check(abs(cx - 320) <= 3 and abs(cy - 180) <= 3,
          "90 frames after the pinch the blue cube sits at (%.1f, %.1f), not the middle" % (cx, cy), output)

    (gx, gy), _, _ = game_room_centroid(still, (0, 255, 0))
    tap = "10 touch 1 began %d %d\n14 touch 1 ended %d %d\n" % (gx, 360 - gy, gx, 360 - gy)
    _, output = run("tap", tap, 30)
    pressed = "[Graphs] " + literals["Pressed"] + "\n"
    check(output.count(pressed) == 1, "the button's press was logged %d times" % output.count(pressed), output)
    _, output = run("drag-log", drag, 30)
    check(pressed not in output, "a drag over empty space pressed the button", output)


def case_hud(args):
    # The HUD and the inventory under replayed touches on the 640 x 360 screen (the replay's lines
    # count display ticks, two a frame at the device's 30 frames a second). The check adds the red
    # item with its prompt and the blue one silently at frame 5. A tap half a second later leaves the
    # prompt up; the tap after its second closes it (callback once). The strip's slots 0 and 1 (64 x
    # 64 at (60, 180) and (140, 180)) show the red cube's and the blue sphere's icons, their corners
    # clear. A tap on slot 0 examines the red item and shows the back button, a tap on the back
    # button ends it; slot 1 dragged onto the receiver (the grey box at (445, 180)) hands it over,
    # dragged onto empty space it hands nothing over, and the icon is faint (0.35) away from it.
    replay = write_replay(args, "hud.txt",
                          "70 touch 1 began 320 180\n74 touch 1 ended 320 180\n"
                          "140 touch 2 began 320 180\n144 touch 2 ended 320 180\n"
                          "150 touch 3 began 60 180\n154 touch 3 ended 60 180\n"
                          "164 touch 4 began 600 180\n168 touch 4 ended 600 180\n"
                          "176 touch 5 began 140 180\n180 touch 5 moved 200 180\n184 touch 5 moved 300 180\n"
                          "188 touch 5 moved 445 180\n200 touch 5 ended 445 180\n"
                          "206 touch 6 began 140 180\n210 touch 6 moved 250 180\n214 touch 6 moved 380 180\n"
                          "226 touch 6 ended 380 180\n")
    target = os.path.join(args.work, "hud.png")
    frames = os.path.join(args.work, "hud-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, "hud"), "--fixed-frame-time", "1/60", "--touches", replay,
                              "--frames", "240", "--screenshot", target, "--frames-out", frames)
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 240)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check("Exception" not in output, "a script failed", output)
    check("could not be loaded" not in output, "a component was not written", output)
    events = [(what, int(n)) for what, n in re.findall(r"\[Graphs\] (.+) at frame (\d+)\n", output)]
    names = [e[0] for e in events]

    def frame_of(what, after=-1):
        found = [n for w, n in events if w == what and n > after]
        check(found, "'%s' was not logged after frame %d: %s" % (what, after, events), output)
        return found[0]

    shown, closed = frame_of("item prompt shown"), frame_of("item prompt closed")
    check(shown == 5 and frame_of("items added") == 5, "the items came at frame %d, not 5" % shown, output)
    check(names.count("item prompt dismissed") == 1, "the prompt's callback ran %d times" %
          names.count("item prompt dismissed"), output)
    check(frame_of("item prompt dismissed") == closed, "the callback did not come with the closing tap", output)
    check((closed - shown) / 60.0 >= 1.0, "the prompt closed %.2f s after it showed" % ((closed - shown) / 60.0),
          output)
    check((closed - shown) / 60.0 < 1.5, "the tap after the first second did not close the prompt", output)

    def pixels(n):
        with open(os.path.join(frames, "frame-%06d.png" % n), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])

    # The prompt covers its rectangle (its grey backdrop, the red cube's picture in the middle) from
    # its first frame to the closing tap, the half-second tap included; then the room shows there.
    for n in range(shown + 2, closed - 1):
        at = pixels(n)
        check(near(at(215, 180), (115, 115, 115), 4) and near(at(320, 180), (255, 0, 0), 4),
              "frame %d: the prompt does not cover its rectangle: %s %s" % (n, at(215, 180), at(320, 180)), output)
    after = pixels(closed + 2)
    check(near(after(215, 180), (40, 40, 40), 4), "the prompt stayed after closing: %s" % (after(215, 180),),
          output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (640, 360), "screenshot size %dx%d" % (width, height), output)
    shot = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    check(near(shot(60, 180), (255, 0, 0), 4), "slot 0 does not show the red icon: %s" % (shot(60, 180),), output)
    check(near(shot(140, 180), (0, 0, 255), 4), "slot 1 does not show the blue icon: %s" % (shot(140, 180),),
          output)
    for x, y in ((32, 152), (88, 208), (112, 152), (168, 208)):
        check(near(shot(x, y), (40, 40, 40), 4), "an icon's corner is not clear at (%d, %d): %s" % (x, y, shot(x, y)),
              output)

    examined = frame_of("ItemExamined Red", closed)
    check(frame_of("back button shown", closed) == examined, "the back button did not show with the examine",
          output)
    exited = frame_of("ExitExamined Red", examined)
    check(frame_of("back button hidden", examined) == exited, "the back button did not go with the examine end",
          output)
    dropped = [n for w, n in events if w.startswith("item dropped")]
    check([w for w in names if w.startswith("item dropped")] == ["item dropped Blue"],
          "the drops handed over %s" % [w for w in names if w.startswith("item dropped")], output)
    accepted = [n for w, n in events if w == "drag icon alpha 1" and exited < n <= dropped[0]]
    check(accepted, "the icon over the receiver was not shown at alpha 1: %s" % events, output)
    faint = [n for w, n in events if w == "drag icon alpha 0.35" and n > dropped[0]]
    check(faint, "the icon away from the receiver was not faint: %s" % events, output)
    # The dragged icon (128 x 128) shows whole over the receiver, and at 0.35 over the room away from it.
    check(any(near(pixels(n)(445, 180), (0, 0, 255), 4) for n in range(accepted[0], dropped[0] + 1)),
          "the blue icon was not shown over the receiver", output)
    check(any(near(pixels(n)(380, 180), (26, 26, 115), 4) for n in range(faint[0], faint[0] + 10)),
          "the icon away from the receiver was not drawn at 0.35", output)


def case_levels_hostile(args):
    # The front-end stand-in holds the level loader; playing the unbuilt scene (entry 1) and then the
    # level file cut short (entry 2) each log the error once and bring the front end back.
    replay = write_replay(args, "levels-hostile.txt",
                          "10 message LevelLoader PlayLevel 1\n100 message LevelLoader PlayLevel 2\n")
    code, output = run_player(args, generate(args, "levels"), "--frames", "260", "--fixed-frame-time", "1/60",
                              "--touches", replay)
    check(code == 0, "exit status %d" % code, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "the player crashed", output)
    check(output.count('Level "Unbuilt" cannot be loaded: ') == 1, "the unbuilt scene's error is not logged once",
          output)
    check(output.count('Level "Broken" cannot be loaded: ') == 1, "the cut level's error is not logged once", output)
    played = counts(r"LevelLoader: level \d is played alone from frame (\d+)\n", output)
    shown = counts(r'LevelLoader: "FrontEnd" is in at frame (\d+)\n', output)
    check(len(played) == 2 and len(shown) == 2, "plays %r, front ends %r" % (played, shown), output)
    for start, back in zip(played, shown):
        check(0 < back - start <= 120, "the front end came back %d frames after the play" % (back - start), output)
    check(output.count("FrameCounter: Start\n") == 3, "the front end did not start again each time", output)


def case_levels_save(args):
    # A campaign started by replay lines: a slot made and selected, a new game in the game room, a
    # checkpoint and a save request; slot 0's file holds the record with level 0 and A's identifier.
    replay = write_replay(args, "levels-save.txt",
                          "5 message LevelLoader CreateSlot Player\n6 message LevelLoader SetCurrentSlot 0\n"
                          "7 message LevelLoader NewGame\n60 message LevelLoader AddCheckpoint A\n"
                          "61 message LevelLoader RequestSave\n")
    home = os.path.join(args.work, "levels-home")
    shutil.rmtree(home, ignore_errors=True)
    code, output = run_player(args, generate(args, "levels"), "--frames", "120", "--fixed-frame-time", "1/60",
                              "--touches", replay, settings={"XDG_DATA_HOME": home})
    check(code == 0, "exit status %d" % code, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "the player crashed", output)
    check('LevelLoader: "GameRoom" is in at frame' in output, "the game room did not load", output)
    check("is not the controller's level" not in output, "the game room's controller names another level", output)
    check("the language cannot be chosen" not in output, "the language choice failed", output)
    path = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(os.path.isfile(path), "no slot file at %s" % path, output)
    with open(path, "rb") as f:
        content = lzf_decompress(f.read())
    version, progress_length = struct.unpack("<ii", content[:8])
    check(version == 2, "save format version %d" % version)
    record = content[16:16 + progress_length].decode("utf-8")
    check(re.search(r"<currentLevel>0</currentLevel>", record) is not None, "currentLevel is not 0:\n" + record)
    checkpoints = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    check(checkpoints is not None and re.findall(r">(-?\d+)<", checkpoints.group(1)) == ["65"],
          "the checkpoints are not A's identifier 65:\n" + record)
    check(re.search(r"<name>Player</name>", record) is not None, "the slot's name is not Player:\n" + record)


def case_game_room_indicator(args):
    # The game room's yellow fading indicator above the button (640 x 360, about 31 pixels a unit, so
    # its cube is near (225, 258) and 30 pixels wide): its check turns it on at frame 20 and off at
    # frame 80, both logged. Before, it is not drawn; 30 frames after each switch (the fade takes 24)
    # the middle of the cube shows yellow, then the black background, each within 8.
    frames = os.path.join(args.work, "indicator-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, "game-room"), "--frames", "120", "--fixed-frame-time", "1/60",
                              "--frames-out", frames)
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check("Exception" not in output, "a script failed", output)
    switched = dict((what, int(n)) for what, n in re.findall(r"\[Graphs\] indicator (on|off) at frame (\d+)\n", output))
    check(switched == {"on": 20, "off": 80}, "the indicator was switched at %r" % switched, output)
    if not has_egl(output):
        return

    def pixels(n):
        with open(os.path.join(frames, "frame-%06d.png" % n), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])

    yellow, black = (255, 255, 0), (0, 0, 0)
    spots = [(225 + dx, 258 + dy) for dx in (-4, 0, 4) for dy in (-4, 0, 4)]
    for frame, colour, what in ((19, black, "before it is turned on"), (50, yellow, "30 frames after it is on"),
                                (110, black, "30 frames after it is off")):
        at = pixels(frame)
        for x, y in spots:
            check(near(at(x, y), colour, 8), "frame %d, %s: (%d, %d) is %r, not %r" % (frame, what, x, y, at(x, y),
                                                                                     colour), output)



def case_tutorial(args):
    # The tutorial room: generated twice to the same bytes; 120 frames of it run quietly. The one
    # error allowed is the game controller's device-profile download, whose address never resolves
    # on this host. The graph's start event reaches its first animation, whose target has its saver.
    first = os.path.join(args.work, "first")
    second = os.path.join(args.work, "second")
    run_datagen(args, "tutorial", first)
    run_datagen(args, "tutorial", second)
    for root, _, files in os.walk(os.path.join(first, "Data")):
        for name in files:
            a = os.path.join(root, name)
            b = os.path.join(second, os.path.relpath(a, first))
            check(os.path.exists(b) and filecmp.cmp(a, b, shallow=False), "%s differs between two runs" % name)
    code, output = run_player(args, first, "--frames", "120", "--fixed-frame-time", "1/60")
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check("Exception" not in output, "a chain failed", output)
    check("could not be loaded" not in output, "a component did not load", output)
    # The one warning expected: the opening hides the inventory strip, which says so.
    strip = output.count("InventoryViewer: the strip is hidden")
    check(output.count("TarvoEngine.Debug:LogWarning") == strip == 1, "a warning was logged", output)
    errors = output.count("TarvoEngine.Debug:LogError")
    downloads = output.count("Device profiles: the download brought nothing")
    check(errors == downloads <= 1, "%d errors were logged" % errors, output)
    # The game's informational lines come one line each; the reports above keep their stacks.
    check("TarvoEngine.Debug:Log(Object)" not in output and "Device: screen 640x360\n" in output,
          "an informational line carries a stack", output)
    check("has no AnimationSaver" not in output, "the first animation's target has no saver", output)
    # The further scenes: level1 the loader scene, level2 the front end holding the level loader with
    # the tutorial's entry; the build lists the three in that order.
    data = os.path.join(first, "Data")
    with open(os.path.join(data, "globalgamemanagers"), "rb") as f:
        managers = f.read()
    scenes = [managers.find(b"Scenes/%s.level" % name) for name in (b"Tutorial", b"Loader", b"FrontEnd")]
    check(-1 not in scenes and scenes == sorted(scenes), "the build's scenes are not tutorial, loader, front end")
    with open(os.path.join(data, "level1"), "rb") as f:
        check(b"Loader Scene" in f.read(), "level1 is not the loader scene")
    with open(os.path.join(data, "level2"), "rb") as f:
        front_end = f.read()
    check(b"LevelLoader" in front_end and b"Tutorial" in front_end, "level2 holds no loader listing the tutorial")
    with open(os.path.join(data, "sharedassets0.assets"), "rb") as f:
        shared = f.read()
    check(all(b"Tutorial Sound %d" % i in shared for i in (1, 2, 3)), "the graph's three sound clips are missing")


def read_moments(path):
    # A playthrough's named frames ("NAME FRAME" lines beside its replay, "NAME FRAME look" for a look
    # inside a chain): name -> frame, moments and looks alike.
    moments = {}
    with open(path) as f:
        for line in f:
            name, frame = line.split()[:2]
            moments[name] = int(frame)
    return moments


def read_looks(path):
    # The names of a playthrough's looks: frames inside a chain that holds input, not points where
    # the player may act.
    with open(path) as f:
        return set(line.split()[0] for line in f if line.split()[2:] == ["look"])


def replay_frames(args, folder, replay, frames, name, settings=None, every=1, at=None, digests=None, on_line=None,
                  timeout=720):
    # The player on a data folder (None: the default data) replaying `replay` at 1/60 s a frame for
    # `frames` frames (`settings`: more environment); (pixels(n) -> (x, y) -> RGB with y from the top,
    # output), or (None, output) without EGL. The frames are written to the case's folder NAME (every
    # `every`th from the first, or those in `at`); with `digests` (a file) every frame's SHA-1 is
    # listed there, and each frame read must be the one its line names; on_line as run_player's.
    out = os.path.join(args.work, name)
    shutil.rmtree(out, ignore_errors=True)
    written = ["--frames-at", ",".join(str(n) for n in sorted(at))] if at else ["--frames-every", str(every)]
    listed = ["--frame-digests", digests] if digests else []
    # A long replay (the tutorial's playthrough) takes minutes on a loaded machine, not the default one.
    code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--touches", replay, "--frames",
                              str(frames), "--frames-out", out, *written, *listed, settings=settings, timeout=timeout,
                              on_line=on_line)
    if not has_egl(output):
        return None, output
    check(code == 0, "exit status %d" % code, output)
    check("Exception" not in output, "a chain failed", output)
    return written_frame_pixels(out, output, read_frame_digests(digests, frames, output) if digests else None), output


def read_frame_digests(path, frames, output):
    # A --frame-digests list of a run of `frames` frames: frame number -> SHA-1 (hexadecimal), each
    # frame listed once, in order.
    with open(path) as f:
        lines = [line.split() for line in f]
    check(all(len(words) == 2 and re.fullmatch(r"[0-9a-f]{40}", words[1]) for words in lines) and
          [words[0] for words in lines] == [str(n) for n in range(1, frames + 1)],
          "the digest list %s does not list the %d frames: %r ..." % (path, frames, lines[:3]), output)
    return dict((int(n), digest) for n, digest in lines)


def written_frame_pixels(out, output, digests=None):
    # pixels(n) -> (x, y) -> RGB, y from the top, of the 640 x 360 frames written to `out`; with
    # `digests` (frame -> SHA-1 of its RGBA rows) each frame's pixels must have its digest.
    # The moments' frames are read again and again; decoding one takes a quarter of a second.
    @functools.lru_cache(maxsize=48)
    def pixels(n):
        path = os.path.join(out, "frame-%06d.png" % n)
        check(os.path.isfile(path), "frame %d was read but not written" % n, output)
        with open(path, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (640, 360), "frame %d is %dx%d" % (n, width, height), output)
        check(digests is None or hashlib.sha1(b"".join(rows)).hexdigest() == digests.get(n),
              "frame %d's pixels are not those its digest names" % n, output)
        return lambda x, y: tuple(rows[y][4 * x:4 * x + 3])
    return pixels


def file_identity(path):
    info = os.stat(path)
    return "%s %d %d" % (os.path.realpath(path), info.st_size, info.st_mtime_ns)


def folder_digest(folder):
    # The SHA-1 of a folder's files, names and bytes: two generations of one variant give the same.
    digest = hashlib.sha1()
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            digest.update(os.path.relpath(path, folder).encode("utf-8") + b"\0")
            with open(path, "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


SHARED_RUN_READERS = []  # the open lock files of the shared runs this process reads


def shared_run(args, owner, name, stamp, play):
    # A run several cases need, played once. The case `owner` plays it (`play()`: its output, the run
    # having written what the others read into the case's folder) and keeps the output with `stamp`,
    # what the run depends on (the player, the data, the replay); another case reads that run when its
    # stamp is the same (CTest runs the owner first) and otherwise plays it itself, in its own folder.
    # A reader waits for a run being written, and a new run for its readers. (output, the folder the
    # run wrote in.)
    folder = os.path.join(args.shared_work, owner)
    os.makedirs(folder, exist_ok=True)
    stamp_file, log_file, lock_file = (os.path.join(folder, name + ext) for ext in (".stamp", ".log", ".lock"))
    if args.work != folder:
        # The shared lock is held for as long as this process reads the run (its file stays open).
        lock = open(lock_file, "w")
        fcntl.flock(lock, fcntl.LOCK_SH)
        if os.path.exists(stamp_file) and os.path.exists(log_file):
            with open(stamp_file) as f, open(log_file, encoding="utf-8") as g:
                if f.read() == stamp:
                    SHARED_RUN_READERS.append(lock)
                    return g.read(), folder
        lock.close()
        return play(), args.work
    with open(lock_file, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for path in (stamp_file, log_file):
            if os.path.exists(path):
                os.remove(path)
        # Kept only once it passed the owner's checks on it (a failed check raises here).
        output = play()
        with open(log_file, "w", encoding="utf-8") as f:
            f.write(output)
        with open(stamp_file, "w") as f:
            f.write(stamp)
    return output, folder


MOMENT_LINE = re.compile(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at (\S+)\n")


class MomentSaves:
    # A run's save folder as it was when each moment's line arrived (on_line of its player, the
    # first line of a moment only), copied to ROOT/<moment>/Documents (no Documents: none yet). What
    # the run had saved by a frame between two moments, when it saved nothing between them.
    def __init__(self, home, root):
        self.documents, self.root = os.path.join(home, "tarvo3d", "Documents"), root
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)

    def line(self, line):
        moment = MOMENT_LINE.search(line)
        copy = os.path.join(self.root, moment.group(1)) if moment else None
        if copy is None or os.path.exists(copy):
            return
        # The saver replaces a file whole; a folder copied while it did so is copied again.
        for _ in range(20):
            shutil.rmtree(copy, ignore_errors=True)
            try:
                if os.path.isdir(self.documents):
                    shutil.copytree(self.documents, os.path.join(copy, "Documents"))
                else:
                    os.makedirs(copy)
                return
            except OSError:
                time.sleep(0.005)
        shutil.rmtree(copy, ignore_errors=True)


def shared_run_prefix(args, owner, name, stamp, saves, moments, frames):
    # The first `frames` frames of a shared run (shared_run, its stamp `stamp`) whose owner kept its
    # MomentSaves in its folder's `saves`: (its standard output before the first moment after them,
    # the save folder the run had at the frames' end), or None (the caller then plays them). Served
    # only when that is what a run stopped there leaves: the last moment at least two frames before
    # the end and the first at least two after it (a moment's line comes in its frame or the next,
    # a save asked for in the last frame is written in the next) found the same save folder, and
    # between their lines the run logged nothing but moments (no save, which a run quitting there
    # would write as it quits when asked for; no checkpoint the prefix would hold or not). The kept
    # log has the standard error after the standard output: errors and warnings, and what a run
    # prints as it quits, are not in the part served.
    output, folder = shared_run(args, owner, name, stamp, lambda: None)
    if output is None:
        return None
    before = [m for m, f in moments.items() if f <= frames - 2]
    after = [m for m, f in moments.items() if f >= frames + 2]
    if not before or not after:
        return None
    first, last = max(before, key=lambda m: moments[m]), min(after, key=lambda m: moments[m])
    at = dict((m.group(1), m) for m in reversed(list(MOMENT_LINE.finditer(output))))
    if first not in at or last not in at or at[first].end() > at[last].start():
        return None
    copies = [os.path.join(folder, saves, m) for m in (first, last)]
    documents = [os.path.join(c, "Documents") for c in copies]
    if (not all(os.path.isdir(c) for c in copies) or os.path.isdir(documents[0]) != os.path.isdir(documents[1]) or
            folder_digest(documents[0]) != folder_digest(documents[1])):
        return None
    between = output[at[first].end():at[last].start()]
    allowed = ("", " ", "TarvoEngine.Debug:Log(Object)", "(Filename: DebugBindings.cpp Line: 51)")
    if any(line not in allowed and not MOMENT_LINE.search(line + "\n") and
           not line.startswith("Game.LevelLoader:LogInputBlocks(String) ") for line in between.split("\n")):
        return None
    return output[:at[last].start()], documents[1]


def tutorial_frames_read(moments):
    # The playthrough's frames whose pixels the replay case (with the spinner's end) and the
    # mid-level resume read: only these are written, every frame's digest listed.
    m = moments
    read = set(m.values()) | {m["first-line"] - 1, m["first-line"] + 30, m["first-box"] + 14, m["white-flash"] - 18,
                              m["finale-cutscene"] + 830}
    for first, end, step in ((m["opening-black"], m["first-line"] + 1, 1), (m["bar-line"], m["bar-shown"] + 1, 1),
                             (m["second-pointer"], m["pointer-item"], 3), (m["eyepiece-line"], m["eyepiece-line"] + 10, 3),
                             (m["eyepiece-line"], m["eyepiece-line"] + 40, 5), (m["lock-early"], m["lock-early-again"], 4),
                             (m["fourth-box"], m["turned-face"] + 1, 1)):
        read |= set(range(first, end, step))
    return read


def tutorial_playthrough_stamp(args, moments):
    # The playthrough's touches, frames, frames written and what its run depends on.
    bundle = os.path.dirname(os.path.abspath(args.player))
    touches = os.path.join(bundle, "tutorial.touches")
    read = tutorial_frames_read(moments)
    stamp = "".join(file_identity(path) + "\n" for path in (args.player, touches,
                                                             os.path.join(bundle, "tutorial.moments")))
    return touches, max(moments.values()) + 10, read, stamp + ",".join(str(n) for n in sorted(read)) + "\n"


def tutorial_playthrough_to(args, moments, frames, home):
    # The playthrough's first `frames` frames on a fresh home (its data folder): their output and
    # the home's save folder at their end, to be read. Read from the replay case's run
    # (shared_run_prefix) when that serves, played otherwise (a run continuing on the home would
    # also read the preferences its player writes as it quits: it plays its own).
    touches, _, _, stamp = tutorial_playthrough_stamp(args, moments)
    shutil.rmtree(home, ignore_errors=True)
    documents = os.path.join(home, "tarvo3d", "Documents")
    served = shared_run_prefix(args, "tutorial_replay", "playthrough", stamp, "playthrough-saves", moments, frames)
    if served is not None:
        if os.path.isdir(served[1]):
            shutil.copytree(served[1], documents)
        return served[0], documents
    code, output = run_player(args, None, "--fixed-frame-time", "1/60", "--touches", touches, "--frames",
                              str(frames), settings={"XDG_DATA_HOME": home}, timeout=480)
    check(code == 0, "the playthrough's first %d frames: exit status %d" % (frames, code), output)
    return output, documents


def tutorial_playthrough(args, moments):
    # The uninterrupted playthrough on a home of its own, the frames its checks read written and
    # every frame's digest listed: (pixels, output, the home's data folder, frame -> digest). The
    # replay case runs it (and then a second time, the two lists compared: the run is reproducible);
    # the mid-level resume reads that run when it was made by this player from this replay.
    touches, frames, read, stamp = tutorial_playthrough_stamp(args, moments)

    def play():
        # The campaign starts from no save: a slot left by an earlier run of the case would keep its
        # checkpoints first. Its save folder is kept at each moment for the runs stopped early.
        home = os.path.join(args.work, "home", "data")
        shutil.rmtree(os.path.join(home, "tarvo3d"), ignore_errors=True)
        saves = MomentSaves(home, os.path.join(args.work, "playthrough-saves"))
        return replay_frames(args, None, touches, frames, "tutorial-frames", settings={"XDG_DATA_HOME": home},
                             at=read, digests=os.path.join(args.work, "tutorial.digests"), on_line=saves.line)[1]

    output, folder = shared_run(args, "tutorial_replay", "playthrough", stamp, play)
    written, home = os.path.join(folder, "tutorial-frames"), os.path.join(folder, "home", "data")
    if not has_egl(output):
        return None, output, home, None
    digests = read_frame_digests(os.path.join(folder, "tutorial.digests"), frames, output)
    return written_frame_pixels(written, output, digests), output, home, digests


TUTORIAL_CLEAR = (51, 77, 102)
TUTORIAL_MARKER = (255, 0, 0)
TUTORIAL_FACE = (0, 0, 255)
TUTORIAL_HIDDEN = (0, 255, 0)


SHARE_SPOTS = [(x, y) for y in range(0, 360, 4) for x in range(0, 640, 4)]


def share_differing(at, colour):
    return sum(1 for x, y in SHARE_SPOTS if not near(at(x, y), colour, 8)) / len(SHARE_SPOTS)


def case_tutorial_replay(args):
    # The default data is the tutorial; the generator wrote its playthrough's replay and moments
    # beside it. Replayed: its first lines start a campaign on slot 0, so the level loads again; that
    # level start's frame is black, 120 frames later the screen is clear
    # (its centre as it stays), the first line waits for the tap, whose glide ends on object79's face
    # with its red marker centred. Every named moment but the black one shows the room (at least 5 %
    # of the pixels away from the clear colour). The first line shows after the opening until the tap.
    bundle = os.path.dirname(os.path.abspath(args.player))
    moments = read_moments(os.path.join(bundle, "tutorial.moments"))
    check(sorted(moments) == sorted(["bar-line", "bar-shown", "checkpoint-face", "eyepiece-box", "eyepiece-line",
                              "eyepiece-mood", "eyepiece-on", "eyepiece-prompt", "first-box", "first-face",
                              "first-item", "first-line", "first-receiver", "fourth-box", "fourth-prompt",
                              "goggles-face", "goggles-line", "item-state-box", "lock-early", "lock-early-again",
                              "lock-face-box", "lock-open",
                              "lock-ready", "lock-wrong", "lock-wrong-again", "mechanism-face",
                              "opening-black", "opening-clear", "pickup-box", "pickup-prompt", "pointer-face",
                              "pointer-item", "receivers-joined", "release-closed", "release-face", "release-instant",
                              "second-pointer",
                              "second-prompt", "second-taken",
                              "staged-face", "start-face", "third-box", "third-prompt", "turned-face", "use-black",
                              "use-examined"] + SPINNER_MOMENTS),
          "the moments are %r" % moments)
    check(moments["opening-clear"] == moments["opening-black"] + 120, "the clear moment is not 120 frames on")
    pixels, output, home, digests = tutorial_playthrough(args, moments)
    # The input blocks at each named frame: none at every moment (a point where the player may act,
    # so each chain has given its block back by the moment after it), the chain's own at each look
    # inside one; the fader never replaces a running fade after the campaign's load (which replaced
    # the fade-in of the level start it unloaded).
    looks = read_looks(os.path.join(bundle, "tutorial.moments"))
    check(sorted(looks) == sorted(TUTORIAL_LOOK_BLOCKS), "the looks are %r" % sorted(looks))
    blocks = input_blocks_at(output)
    check(sorted(blocks) == sorted(moments), "the moments looked at are %r" % sorted(blocks), output)
    for name in moments:
        check(blocks[name] == (TUTORIAL_LOOK_BLOCKS.get(name, 0), 1),
              "at %s the input blocks and replaced fades are %r" % (name, blocks[name]), output)
    if pixels is None:
        return
    black = pixels(moments["opening-black"])
    worst = max(max(black(x, y)) for y in range(0, 360, 2) for x in range(0, 640, 2))
    check(worst <= 2, "the level start's frame is not black (a pixel of %d)" % worst, output)
    later = pixels(moments["first-line"])
    clear = pixels(moments["opening-clear"])
    check(near(clear(320, 180), later(320, 180), 8), "120 frames on the centre is %r, not %r" %
          (clear(320, 180), later(320, 180)), output)
    for name in ("opening-clear", "first-box", "first-line", "first-face", "pointer-face", "start-face", "bar-line",
                 "bar-shown", "first-item", "pickup-prompt", "pickup-box", "use-examined", "goggles-face",
                 "goggles-line", "staged-face", "item-state-box", "second-pointer", "pointer-item", "eyepiece-prompt", "eyepiece-box",
                 "eyepiece-line", "eyepiece-on", "eyepiece-mood", "checkpoint-face", "second-prompt",
                 "second-taken", "first-receiver", "receivers-joined", "lock-face-box", "lock-early",
                 "lock-early-again", "lock-ready", "lock-wrong", "lock-wrong-again", "lock-open",
                 "third-prompt", "third-box", "mechanism-face", "fourth-prompt", "fourth-box", "turned-face",
                 "release-instant", "release-face", "release-closed") + tuple(
                     name for name in SPINNER_MOMENTS if name not in ("white-flash", "finale-black")):
        share = share_differing(pixels(moments[name]), TUTORIAL_CLEAR)
        check(share >= 0.05, "the moment %s is blank (%.1f %% away from the clear colour)" % (name, 100 * share),
              output)
    face = pixels(moments["first-face"])
    reds = [(x, y) for y in range(360) for x in range(640) if near(face(x, y), TUTORIAL_MARKER, 8)]
    check(reds, "no marker at the first face", output)
    cx, cy = sum(x for x, _ in reds) / len(reds), sum(y for _, y in reds) / len(reds)
    check(abs(cx - 319.5) <= 3 and abs(cy - 179.5) <= 3, "the marker's centre is (%.1f, %.1f)" % (cx, cy), output)
    check(not near(later(320, 180), TUTORIAL_MARKER, 8), "the marker was centred before the tap", output)
    # The spread over the first face's neighbour moved the camera onto it (a face's blue cube in the
    # middle, the marker off centre, up and to the left); the tap on its item moved it onward, to
    # the start face the solve unlocked, in another view again.
    pointer = pixels(moments["pointer-face"])
    check(near(pointer(320, 180), TUTORIAL_FACE, 8), "the pointer face's centre is %r" % (pointer(320, 180),), output)
    marked = [x for y in range(0, 360, 2) for x in range(0, 640, 2) if near(pointer(x, y), TUTORIAL_MARKER, 8)]
    check(marked and max(marked) < 320, "the first face is not left of the pointer face", output)
    start = pixels(moments["start-face"])
    check(near(start(320, 180), TUTORIAL_FACE, 8), "the start face's centre is %r" % (start(320, 180),), output)
    changed = sum(1 for y in range(0, 360, 4) for x in range(0, 640, 4) if not near(start(x, y), pointer(x, y), 8))
    check(changed > 500, "the tap on the pointer face's item left the view (%d spots changed)" % changed, output)
    # The first line: white blocks in the text box (x 224..413, y 292..307). It shows from the frame
    # after the opening cutscene and fades in; once shown it stays in every frame up to the tap (the
    # "first-line" frame, bright there) and has faded out half a second later, before the next line.
    # A line spot is grey and brighter than the room 20 pixels below it (the room's cubes are blue,
    # red or green; its backdrop is an even grey).
    box = [(x, y) for y in range(292, 308) for x in range(224, 414)]

    def line_spots(at):
        spots = 0
        for x, y in box:
            spot = at(x, y)
            low = min(spot)
            spots += max(spot) - low <= 8 and low > max(at(x, y + 20)) + 8
        return spots

    def white_spots(at):
        return sum(1 for x, y in box if min(at(x, y)) >= 200)
    shown = [n for n in range(moments["opening-black"], moments["first-line"] + 1) if line_spots(pixels(n)) > 0]
    check(shown, "the first line never shows before the tap", output)
    check(shown == list(range(shown[0], moments["first-line"] + 1)),
          "the first line shows in frames %r only, not up to the tap" % shown, output)
    check(shown[0] > moments["opening-black"] + 60, "the first line shows in frame %d, during the opening" % shown[0],
          output)
    check(white_spots(later) >= len(box) // 2, "the first line is not bright at the tap (%d spots)" %
          white_spots(later), output)
    gone = line_spots(pixels(moments["first-line"] + 30))
    check(gone == 0, "the first line stays half a second after the tap (%d spots)" % gone, output)
    check(line_spots(pointer) > 0, "no line on the pointer face a second after its focus", output)
    # The face beside the start face: a second after the spread its line waits for a touch; the touch
    # takes it away and the next line (after the inventory bar) comes in its place.
    bar = pixels(moments["bar-line"])
    check(near(bar(320, 180), TUTORIAL_FACE, 8), "the bar face's centre is %r" % (bar(320, 180),), output)
    check(line_spots(bar) > 0, "no line waits on the bar face", output)
    between = [line_spots(pixels(n)) for n in range(moments["bar-line"], moments["bar-shown"] + 1)]
    check(0 in between and between[-1] > 0, "the touch did not replace the bar face's line (%r)" % between, output)
    # The tap only answers the line: the frame it lands in shows the view of the frame before it,
    # apart from the line's box (a few edge pixels may flicker).
    before = pixels(moments["first-line"] - 1)
    moved = sum(1 for y in range(0, 360, 2) for x in range(0, 640, 2)
                if not (292 <= y < 308 and 224 <= x < 414) and not near(later(x, y), before(x, y), 8))
    check(moved <= 20, "the tap moved the view (%d spots changed)" % moved, output)
    # The start face's first-look box (its label's white blocks, above the text line; the room holds
    # nothing white) is up at the clear moment and gone 10 frames after the tap that closes it; that
    # close saved its checkpoint into slot 0.
    def box_spots(at):
        return sum(1 for y in range(0, 280, 2) for x in range(0, 640, 4) if min(at(x, y)) >= 200)
    check(box_spots(pixels(moments["first-box"])) > 100, "no box at the first-box moment", output)
    check(box_spots(pixels(moments["first-box"] + 14)) == 0, "the box stays after its tap", output)
    check(output.count("GameProgress: checkpoint tutorial_checkpoint_06") == 1, "the box's checkpoint was not saved",
          output)
    check(os.path.isfile(os.path.join(home, "tarvo3d", "Documents", "slot0.save")),
          "the campaign wrote no slot file", output)
    # The bar face's item: its tap plays the mechanism whose end makes the pickup beside it active and
    # saves the next checkpoint, once. The pickup's tap shows its prompt (the item's name in white
    # blocks, y 112..127) with no box yet; the touch that closes the prompt brings the box that waits
    # for the pickup's event (its label's blocks, y 52..67), the prompt gone.
    checkpoints = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(checkpoints == ["tutorial_checkpoint_06", "tutorial_checkpoint_07", "tutorial_checkpoint_03",
                          "tutorial_checkpoint_01", "tutorial_checkpoint_08", "tutorial_checkpoint_09",
                          "tutorial_checkpoint_02", "tutorial_checkpoint_05", "tutorial_checkpoint_10",
                          "tutorial_checkpoint_04", "tutorial_checkpoint_11", "tutorial_checkpoint_12"],
          "the checkpoints passed are %r" % checkpoints, output)

    def band_spots(at, top):
        return sum(1 for y in range(top, top + 16, 2) for x in range(0, 640, 2) if min(at(x, y)) >= 200)
    for name, prompt, boxed in (("first-item", False, False), ("pickup-prompt", True, False),
                                ("pickup-box", False, True)):
        at = pixels(moments[name])
        check((band_spots(at, 112) > 50) == prompt, "the item prompt %s at %s" % (
            "is missing" if prompt else "shows", name), output)
        check((band_spots(at, 52) > 50) == boxed, "the pickup's box %s at %s" % (
            "is missing" if boxed else "shows", name), output)
    # The box's close starts the first use: black, the held item examined in its own view (a target
    # camera with its limits, so the controller takes it), black again, and the glide onto the face the
    # use unlocked, whose line waits there.
    used = pixels(moments["use-black"])
    worst = max(max(used(x, y)) for y in range(0, 360, 2) for x in range(0, 640, 2))
    check(worst <= 2, "the use's black frame has a pixel of %d" % worst, output)
    check("a target camera without CameraLimits" not in output, "the examined item's view was refused", output)
    bar_view = pixels(moments["bar-shown"])
    for name in ("use-examined", "goggles-face"):
        at = pixels(moments[name])
        changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(at(x, y), bar_view(x, y), 8))
        check(changed > 500, "the view at %s is the bar face's (%d spots changed)" % (name, changed), output)
    # Each later face: centred, its line up, and another view than the moment's before it (the spread
    # over the unlocked neighbour, then the tap on its item, moved the camera).
    previous = "use-examined"
    for name in ("goggles-face", "staged-face", "second-pointer"):
        at, before = pixels(moments[name]), pixels(moments[previous])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check(line_spots(at) > 0, "no line at %s" % name, output)
        changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(at(x, y), before(x, y), 8))
        check(changed > 500, "the view at %s is that of %s (%d spots changed)" % (name, previous, changed), output)
        previous = name
    # Once the glide has let input go, the face's line still waits for the touch, the view settled.
    at, before = pixels(moments["goggles-line"]), pixels(moments["goggles-face"])
    moved = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(at(x, y), before(x, y), 8))
    check(line_spots(at) > 0 and moved <= 20, "at goggles-line the line is gone or the view moved (%d spots)" % moved,
          output)
    # The staged face's item: its mechanism's end gives the mechanism face's pickup its new state with
    # a box (checkpoint 3 saved as it closes, below); the view stays.
    at, before = pixels(moments["item-state-box"]), pixels(moments["staged-face"])
    check(band_spots(at, 52) > 50, "no box at item-state-box", output)
    moved = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                if not 52 <= y < 68 and not near(at(x, y), before(x, y), 8))
    check(moved <= 20, "the view moved by item-state-box (%d spots changed)" % moved, output)
    # The second pointer's item: its tap takes the pointer face's line away and, once its animation
    # has made the pickup beside it active, brings the next line, the view unmoved. The pickup's tap
    # clears that line and shows its prompt; the prompt closed, its box; the box closed, the
    # eyepiece's line, which stays. No checkpoint is passed on the way.
    lines = [line_spots(pixels(n)) for n in list(range(moments["second-pointer"], moments["pointer-item"], 3)) +
             [moments["pointer-item"]]]
    check(0 in lines and lines[-1] > 0, "the item's tap did not replace the pointer's line (%r)" % lines, output)
    pointed = pixels(moments["second-pointer"])
    for name, prompt, boxed, line in (("pointer-item", False, False, True), ("eyepiece-prompt", True, False, False),
                                      ("eyepiece-box", False, True, False), ("eyepiece-line", False, False, True)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 112) > 50) == prompt, "the item prompt %s at %s" % (
            "is missing" if prompt else "shows", name), output)
        check((band_spots(at, 52) > 50) == boxed, "the pickup's box %s at %s" % (
            "is missing" if boxed else "shows", name), output)
        check((line_spots(at) > 0) == line, "the line %s at %s" % ("is missing" if line else "shows", name), output)
        moved = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                    if not (52 <= y < 68 or 112 <= y < 128) and not near(at(x, y), pointed(x, y), 8))
        check(moved <= 20, "the view moved by %s (%d spots changed)" % (name, moved), output)
    kept = [line_spots(pixels(n)) > 0 for n in range(moments["eyepiece-line"], moments["eyepiece-line"] + 10, 3)]
    check(all(kept), "the eyepiece's line does not stay (%r)" % kept, output)
    # The goggles button (yellow, bottom right) flashes while the eyepiece's line stays; its tap puts
    # the eyepiece on: button and line gone, its box up, then once the box is closed the next line.
    def button_spots(at):
        return sum(1 for y in range(300, 360, 2) for x in range(560, 640, 2)
                   if min(at(x, y)[:2]) > 150 and at(x, y)[2] < at(x, y)[0] - 80)
    pulse = [pixels(n)(600, 330)[0] for n in range(moments["eyepiece-line"], moments["eyepiece-line"] + 40, 5)]
    check(button_spots(pixels(moments["eyepiece-line"])) > 50 and max(pulse) - min(pulse) > 40,
          "the goggles button does not flash at eyepiece-line (%r)" % pulse, output)
    for name, boxed, line in (("eyepiece-on", True, False), ("eyepiece-mood", False, True)):
        at = pixels(moments[name])
        check(button_spots(at) == 0, "the goggles button shows at %s" % name, output)
        check((band_spots(at, 52) > 50) == boxed, "the eyepiece's box %s at %s" % (
            "is missing" if boxed else "shows", name), output)
        check((line_spots(at) > 0) == line, "the line %s at %s" % ("is missing" if line else "shows", name), output)
    # The spread over the face the pickup unlocked moves the camera onto the resume's face, whose first
    # look brings its line and saved the first checkpoint (above); the object the opening hid beside
    # it stays hidden.
    at, before = pixels(moments["checkpoint-face"]), pixels(moments["eyepiece-mood"])
    check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at checkpoint-face is %r" % (at(320, 180),), output)
    check(line_spots(at) > 0, "no line at checkpoint-face", output)
    changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(at(x, y), before(x, y), 8))
    check(changed > 500, "the view at checkpoint-face is the pointer face's (%d spots changed)" % changed, output)
    check(not any(near(at(x, y), TUTORIAL_HIDDEN, 8) for y in range(0, 360, 4) for x in range(0, 640, 4)),
          "the object hidden at the start shows beside the resume's face", output)
    # The resume face's pickup: its prompt, closed by a touch with nothing after it. Its item and the
    # eyepiece pickup's, dragged from the strip's second slot onto the two receivers beside the face,
    # are used up (the strip keeps the first pickup's item only); the joined animation comes after
    # the second of the receivers' mechanisms only, and its end saves checkpoint 8.
    for name, prompt in (("second-prompt", True), ("second-taken", False), ("first-receiver", False),
                         ("receivers-joined", False)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 112) > 50) == prompt, "the item prompt %s at %s" % (
            "is missing" if prompt else "shows", name), output)
        check(band_spots(at, 52) <= 50, "a box shows at %s" % name, output)
    taken, joined = pixels(moments["second-taken"]), pixels(moments["receivers-joined"])

    def slot_changed(i):
        spots = [(x, y) for y in range(292, 350, 2) for x in range(12 + 72 * i, 68 + 72 * i, 2)]
        return sum(1 for x, y in spots if not near(taken(x, y), joined(x, y), 8)) / len(spots)
    check(slot_changed(0) == 0 and slot_changed(1) > 0.3 and slot_changed(2) > 0.3,
          "the strip's slots changed by %r between second-taken and receivers-joined" %
          [slot_changed(i) for i in range(3)], output)
    saved_at = re.search(r"checkpoint tutorial_checkpoint_08\n(?:.*\n)*?SaveManager: saving slot 0 at ([\d.]+) s",
                         output)
    check(saved_at and moments["first-receiver"] < float(saved_at.group(1)) * 60 <= moments["receivers-joined"],
          "checkpoint 8 was not saved between the two receivers' moments", output)
    # The item the joined animation made active moves the camera onto the lock's face, whose box
    # comes; closed, the last held item goes onto that face's receiver, leaves the strip, and the
    # receiver's mechanism saves checkpoint 9.
    boxed, ready = pixels(moments["lock-face-box"]), pixels(moments["lock-ready"])
    changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(boxed(x, y), joined(x, y), 8))
    check(changed > 500, "the view at lock-face-box is the resume face's (%d spots changed)" % changed, output)
    for name, at, shown in (("lock-face-box", boxed, True), ("lock-ready", ready, False)):
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 52) > 50) == shown, "the lock face's box %s at %s" % (
            "is missing" if shown else "shows", name), output)
    emptied = [(x, y) for y in range(292, 350, 2) for x in range(12, 68, 2) if not near(boxed(x, y), ready(x, y), 8)]
    check(len(emptied) > 80, "the strip's first slot is unchanged after the last drop (%d spots)" % len(emptied),
          output)
    # The lock's keys: each touch before the lock is active shows its box, every time; once active a
    # wrong code shows its box the first time only, and the code opens it below. The view stays.
    for name, shown in (("lock-early", True), ("lock-early-again", True), ("lock-wrong", True),
                        ("lock-wrong-again", False)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 52) > 50) == shown, "the lock's box %s at %s" % (
            "is missing" if shown else "shows", name), output)
        before = boxed if name.startswith("lock-early") else ready
        moved = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                    if not 52 <= y < 68 and not near(at(x, y), before(x, y), 8))
        check(moved <= 20, "the view moved by %s (%d spots changed)" % (name, moved), output)
    closed = [band_spots(pixels(n), 52) > 50 for n in range(moments["lock-early"], moments["lock-early-again"], 4)]
    check(False in closed, "the early touches' boxes were not closed between them (%r)" % closed, output)
    # The lock's tap opens it (a line comes, the view stays); the pickup it made active shows its
    # prompt, then its box (checkpoint 2 saved as it shows); the item below the lock moves the camera
    # onto the face its mechanism unlocked, and the second mechanism's end saves checkpoint 5.
    for name, prompt, shown, line in (("lock-open", False, False, True), ("third-prompt", True, False, True),
                                      ("third-box", False, True, True), ("mechanism-face", False, False, True)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 112) > 50) == prompt, "the item prompt %s at %s" % (
            "is missing" if prompt else "shows", name), output)
        check((band_spots(at, 52) > 50) == shown, "the pickup's box %s at %s" % (
            "is missing" if shown else "shows", name), output)
        check((line_spots(at) > 0) == line, "the line %s at %s" % ("is missing" if line else "shows", name), output)
    opened = pixels(moments["lock-open"])
    moved = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(opened(x, y), ready(x, y), 8))
    check(moved <= 20, "the lock's tap moved the view (%d spots changed)" % moved, output)
    at, before = pixels(moments["mechanism-face"]), pixels(moments["third-box"])
    changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                  if not 52 <= y < 68 and not near(at(x, y), before(x, y), 8))
    check(changed > 500, "the view at mechanism-face is the lock face's (%d spots changed)" % changed, output)
    # The mechanism face's pickup: its prompt, then its box, whose close saves checkpoint 10 and makes
    # the item beside it active; that item's mechanism moves the camera onto the next face.
    for name, prompt, shown in (("fourth-prompt", True, False), ("fourth-box", False, True),
                                ("turned-face", False, False)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        check((band_spots(at, 112) > 50) == prompt, "the item prompt %s at %s" % (
            "is missing" if prompt else "shows", name), output)
        check((band_spots(at, 52) > 50) == shown, "the pickup's box %s at %s" % (
            "is missing" if shown else "shows", name), output)
    at, before = pixels(moments["turned-face"]), pixels(moments["fourth-box"])
    changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                  if not 52 <= y < 68 and not near(at(x, y), before(x, y), 8))
    check(changed > 500, "the view at turned-face is the mechanism face's (%d spots changed)" % changed, output)
    # The turned face's first look plays its mechanism, whose end replaces the line that stayed from
    # the lock face: it fades out, and the new one is in and bright at the moment.
    lines = [line_spots(pixels(n)) for n in range(moments["fourth-box"], moments["turned-face"] + 1)]
    check(lines[0] > 0 and 0 in lines and lines[-1] > 0 and white_spots(at) >= len(box) // 2,
          "the turned face's line did not replace the last one (%r)" % lines[::10], output)
    # The first receiver: the mechanism face's pickup (strip slot 1) dropped on it leaves the strip;
    # its mechanism moves the camera at once onto another face, and after the release's animations
    # (checkpoint 4 saved, above) the camera moves on again, where a first-look box comes; a tap
    # closes it.
    turned = at
    previous = turned
    for name, shown in (("release-instant", False), ("release-face", True)):
        at = pixels(moments[name])
        check(near(at(320, 180), TUTORIAL_FACE, 8), "the centre at %s is %r" % (name, at(320, 180)), output)
        changed = sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4)
                      if not 52 <= y < 68 and not near(at(x, y), previous(x, y), 8))
        check(changed > 500, "the view at %s is the one before (%d spots changed)" % (name, changed), output)
        check((band_spots(at, 52) > 50) == shown, "the box %s at %s" % ("is missing" if shown else "shows", name),
              output)
        previous = at
    check(band_spots(pixels(moments["release-closed"]), 52) == 0, "the next face's box stays after its tap", output)
    emptied = [(x, y) for y in range(292, 350, 2) for x in range(84, 140, 2)
               if not near(turned(x, y), pixels(moments["release-face"])(x, y), 8)]
    check(len(emptied) > 80, "the strip's second slot is unchanged after the drop (%d spots)" % len(emptied), output)
    tutorial_spinner_to_end(home, pixels, output, moments)
    # Nothing logged an error but the device-profile download, whose address never resolves here;
    # the level-end panel found its widget panel and rate button.
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") <= 1,
          "%d errors were logged" % errors, output)
    check("LevelEndPanel: no" not in output, "the level-end panel misses its data", output)
    # A second run on a home of its own: every frame the same pixels (its digest), the save folders
    # alike.
    again = os.path.join(args.work, "second-home")
    shutil.rmtree(again, ignore_errors=True)
    frames, listed = max(moments.values()) + 10, os.path.join(args.work, "tutorial-again.digests")
    code, second = run_player(args, None, "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(bundle, "tutorial.touches"), "--frames", str(frames), "--frame-digests",
                              listed, settings={"XDG_DATA_HOME": again}, timeout=720)
    check(code == 0, "the second run: exit status %d" % code, second)
    differing = [n for n, digest in sorted(read_frame_digests(listed, frames, second).items()) if digests[n] != digest]
    check(not differing, "%d frames differ between two runs, the first %r" % (len(differing), differing[:1]), second)
    saves = [os.path.join(root, "tarvo3d", "Documents") for root in (home, again)]
    listed = [sorted(os.listdir(d)) if os.path.isdir(d) else [] for d in saves]
    check(listed[0] == listed[1], "the save folders hold %r and %r" % tuple(listed))
    for name in listed[0]:
        check(filecmp.cmp(os.path.join(saves[0], name), os.path.join(saves[1], name), shallow=False),
              "the save file %s differs between two runs" % name)


# The playthrough's looks, frames inside a chain holding input blocks, with the chain's count:
# the opening's black (three, as at a level start that replaces no fade: the fade of the level the
# campaign's load ended gives the new controller nothing) and its cutscene, still playing while the
# start face's box is up; the examined item between the use's black fades, the glide onto the face
# the use unlocked, the release's animations; the spinner's solves and their cutscenes, the white
# flash, the lens reveal and its cutscene, the finale's cutscene. Every moment has none.
TUTORIAL_LOOK_BLOCKS = {"opening-black": 3, "opening-clear": 1, "first-box": 1, "use-examined": 1,
                        "goggles-face": 1, "release-instant": 1, "first-solve": 2, "first-cutscene": 1,
                        "second-solve": 2, "second-cutscene": 1, "white-flash": 1, "third-cutscene": 2,
                        "lens-shown": 1, "lens-white": 3, "lens-cutscene": 2, "finale-cutscene": 2}


def input_blocks_at(output):
    # The replay's look at each moment it names: name -> (input blocks, fades the fader replaced).
    return dict((name, (int(blocks), int(replaced))) for blocks, replaced, name in
                re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced (\d+) at (\S+)\n", output))


def case_tutorial_resume_mid_level(args):
    # The playthrough on a fresh home up to the moment after a mid-level checkpoint, then on that
    # home the continued run (written beside the playthrough from its table): slot 0 selected and
    # continued once the default data's opening has faded in, then the table's steps after that
    # moment. Compared with an uninterrupted run: from the load on no frame is black and no box or
    # prompt shows before the first step, the camera is on object82's face as at the checkpoint,
    # every later moment shows what the uninterrupted run shows there, the later checkpoints are
    # saved in the same order and the input blocks match.
    bundle = os.path.dirname(os.path.abspath(args.player))
    moments = read_moments(os.path.join(bundle, "tutorial.moments"))
    continued = read_moments(os.path.join(bundle, "tutorial-continue.moments"))
    ordered = sorted(moments, key=lambda name: moments[name])
    tail = sorted((name for name in continued if not name.startswith("continue-")), key=lambda name: continued[name])
    check(tail and tail[0] in ordered and ordered.index(tail[0]) > 0 and tail == ordered[ordered.index(tail[0]):],
          "the continued run's moments %r are not the table's last ones" % tail)
    resume = ordered[ordered.index(tail[0]) - 1]
    shift = continued[tail[0]] - moments[tail[0]]
    check(all(continued[name] == moments[name] + shift for name in tail),
          "the continued run's steps are not the table's, shifted by %d frames" % shift)
    pixels, reference, reference_home, _ = tutorial_playthrough(args, moments)
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", reference)
    # The playthrough to just after the resume moment on the case's own home.
    home = os.path.join(args.work, "mid-home")
    shutil.rmtree(home, ignore_errors=True)
    code, before = run_player(args, None, "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(bundle, "tutorial.touches"), "--frames", str(moments[resume] + 10),
                              settings={"XDG_DATA_HOME": home}, timeout=480)
    check(code == 0, "the run to the checkpoint: exit status %d" % code, before)
    early = re.findall(r"GameProgress: checkpoint (\S+)\n", before)
    check(early and early == passed[:len(early)] and len(early) < len(passed),
          "the run to %s passed the checkpoints %r of %r" % (resume, early, passed), before)
    # Written: the frames up to the settled moment (the load's frame is known once run) and the later
    # moments.
    resumed, output = replay_frames(args, None, os.path.join(bundle, "tutorial-continue.touches"),
                                    max(continued.values()) + 10, "mid-resumed-frames",
                                    settings={"XDG_DATA_HOME": home},
                                    at=set(range(1, continued["continue-settled"] + 1)) |
                                    set(continued[name] for name in tail))
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "Tutorial" is in at frame (\d+)', output)]
    check(len(loaded) == 1 and loaded[0] < continued["continue-first"], "the level was loaded at %r" % loaded, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") <= 1,
          "%d errors were logged" % errors, output)
    # The checkpoints after the resume moment are saved again in the table's order, and the slot's
    # record ends as the uninterrupted run's does (the level's end, if the table reaches it, once).
    later = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(later == passed[len(early):], "the continued run passed %r, not %r" % (later, passed[len(early):]), output)
    check(output.count("GameController: the level ends") == reference.count("GameController: the level ends") <= 1,
          "the level ended %d times" % output.count("GameController: the level ends"), output)
    record, _ = read_slot_file(save)
    ended, _ = read_slot_file(os.path.join(reference_home, "tarvo3d", "Documents", "slot0.save"))
    check(record == ended, "slot 0's record is not the uninterrupted run's:\n%s\n%s" % (record, ended))
    # The input blocks at each later moment are the uninterrupted run's; no fade replaces another.
    blocks, reference_blocks = input_blocks_at(output), input_blocks_at(reference)
    check(blocks.get("continue-settled") == (0, 0), "at continue-settled: %r" % (blocks.get("continue-settled"),),
          output)
    eyepiece = dict((m, on) for on, _, _, m in EYEPIECE_LINE.findall(output))
    check(eyepiece.get("continue-settled") == "off" and eyepiece.get("continue-eyepiece-on") == "on",
          "the eyepiece after the continue and after its button's touch: %r" % eyepiece, output)
    for name in tail:
        check(blocks.get(name, (None,))[0] == reference_blocks.get(name, (-2,))[0] and blocks[name][1] == 0,
              "at %s the input blocks are %r, uninterrupted %r" % (name, blocks.get(name), reference_blocks.get(name)),
              output)
    if resumed is None:
        return

    def differing(at, other, skip):
        return sum(1 for y in range(0, 360, 4) for x in range(0, 640, 4)
                   if not skip(x, y) and not near(at(x, y), other(x, y), 8))

    for n in range(loaded[0] + 1, continued["continue-settled"] + 1):
        at = resumed(n)
        check(share_differing(at, (0, 0, 0)) > 0.5, "frame %d after the continue is black" % n, output)
        check(not any(near(at(x, y), TUTORIAL_HIDDEN, 8) for y in range(0, 360, 4) for x in range(0, 640, 4)),
              "object153 shows in frame %d after the continue" % n, output)
        white = sum(1 for y in range(52, 128, 2) for x in range(0, 640, 2) if min(at(x, y)) >= 200)
        check(white <= 50, "a box or prompt shows in frame %d after the continue (%d spots)" % (n, white), output)
    settled = resumed(continued["continue-settled"])
    check(near(settled(320, 180), TUTORIAL_FACE, 8), "after the continue the centre is %r" % (settled(320, 180),),
          output)
    # At the checkpoint's moment the uninterrupted run still showed the face's first-look line. The
    # eyepiece's on state is never saved: the continued game has it off and its button (bottom
    # right, hidden in the uninterrupted run since the first put-on) shown, as it was given; the
    # continued run's first touch puts it back on (the button stays).
    def button(x, y):
        return x >= 572 and y >= 314
    changed = differing(settled, pixels(moments[resume]), lambda x, y: 288 <= y < 312 or button(x, y))
    check(changed <= 20, "the continued view differs from %s's in %d spots" % (resume, changed), output)
    shown = sum(1 for y in range(314, 346, 2) for x in range(572, 628, 2) if near(settled(x, y), (255, 255, 0), 40))
    check(shown > 20, "the goggles button is not shown after the continue (%d spots)" % shown, output)
    for name in tail:
        changed = differing(resumed(continued[name]), pixels(moments[name]), button)
        check(changed <= 20, "the continued run's %s differs from the uninterrupted one's in %d spots" %
              (name, changed), output)



EYEPIECE_LINE = re.compile(r"LevelLoader: eyepiece (on|off), button (shown|hidden), depth blur (on|off|none) at (\S+)\n")


def tutorial_continued(args, bundle, checkpoint, saved, reference, reference_record):
    # One game continued from the slot the uninterrupted run had just after `checkpoint` (its save
    # folder `saved`): its run, to the level's end, on a home of its own; checked against the
    # uninterrupted run's output `reference` and its last slot record. A list of failures.
    name = "tutorial-continue-%s" % checkpoint[-2:]
    later = read_moments(os.path.join(bundle, name + ".moments"))
    with open(os.path.join(bundle, name + ".moments")) as f:
        looks = set(line.split()[0] for line in f if line.rstrip().endswith(" look"))
    home = os.path.join(args.work, "home-" + checkpoint[-2:])
    shutil.rmtree(home, ignore_errors=True)
    documents = os.path.join(home, "tarvo3d", "Documents")
    shutil.copytree(saved, documents)
    save = os.path.join(documents, "slot0.save")
    before, state = read_slot_file(save)
    given = re.search(r'xsi:type="GogglesState">.*?<Available>(true|false)</Available>', state, re.S)
    code, output = run_player(args, None, "-batchmode", "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(bundle, name + ".touches"), "--frames", str(max(later.values()) + 10),
                              settings={"XDG_DATA_HOME": home}, timeout=900)
    failures = []

    def expect(condition, text):
        if not condition:
            failures.append("%s: %s" % (checkpoint, text))
    expect(code == 0, "exit status %d" % code)
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", reference)
    upto = passed[:passed.index(checkpoint) + 1]
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", before, re.S)
    expect(listed and [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] ==
           [checkpoint_id(c) for c in upto], "the slot continued does not hold the checkpoints %r" % upto)
    expect(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back")
    errors = output.count("TarvoEngine.Debug:LogError")
    expect(errors == output.count("Device profiles: the download brought nothing") <= 1, "%d errors logged" % errors)
    # Restored: the eyepiece's availability, which shows its button; never restored: its on state
    # (off, the depth blur allowed). From checkpoint 6 the level starts with its opening again;
    # after it no box, line or delay holds input once the resume has settled.
    expect(given is not None, "the slot holds no eyepiece record")
    eyepiece = EYEPIECE_LINE.search(output, output.find("SaveManager: level state loaded from"))
    first = eyepiece.groups()[:3] if eyepiece else None
    expect(first == ("off", "shown" if given and given.group(1) == "true" else "hidden", "on"),
           "after the load the eyepiece, its button and the blur are %r (given: %s)" %
           (first, given and given.group(1)))
    blocks, reference_blocks = input_blocks_at(output), input_blocks_at(reference)
    expect("continue-settled" not in later or blocks.get("continue-settled") == (0, 0),
           "at continue-settled: %r" % (blocks.get("continue-settled"),))
    for moment in later:
        if moment == "continue-first" or (moment in looks and "continue-settled" not in later):
            continue  # the load's frame, and the looks inside the opening played again over a save
        if moment.startswith("continue-"):
            expect(blocks.get(moment, (None,))[0] == 0, "the way's %s: input blocks %r" % (moment, blocks.get(moment)))
        else:
            expect(blocks.get(moment, (None,))[0] == reference_blocks.get(moment, (-2,))[0],
                   "at %s the input blocks are %r, uninterrupted %r" % (moment, blocks.get(moment),
                                                                        reference_blocks.get(moment)))
    # The level goes on to its end: the later checkpoints in the uninterrupted run's order, the level
    # ended once after the last, the slot's record as the uninterrupted run left it.
    again = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    expect(again == passed[len(upto):], "passed %r, not %r" % (again, passed[len(upto):]))
    expect(output.count("GameController: the level ends") == 1,
           "the level ended %d times" % output.count("GameController: the level ends"))
    if os.path.isfile(save):
        record, _ = read_slot_file(save)
        expect(record == reference_record, "slot 0's record is not the uninterrupted run's:\n%s\n%s" %
               (record, reference_record))
    if failures:
        failures.append(output[-3000:])
    else:
        shutil.rmtree(home, ignore_errors=True)
    return failures


def case_tutorial_resume_every_checkpoint(args):
    # The tutorial continued from each of its checkpoints (the table of continued replays the
    # generator writes, one a checkpoint), each on the slot the uninterrupted run had saved just
    # after it, plays to the level's end: past the opening the way from the resume's face to where
    # the checkpoint's steps go on is there, inside it the opening plays again, and the rest of the
    # table then plays as uninterrupted. Slot files and the log are compared, no pixel, on the null
    # device (the replays' touches are the 640 x 360 screen's).
    import concurrent.futures
    bundle = os.path.dirname(os.path.abspath(args.player))
    moments = read_moments(os.path.join(bundle, "tutorial.moments"))
    _, reference, reference_home, _ = tutorial_playthrough(args, moments)
    saves = os.path.join(os.path.dirname(os.path.dirname(reference_home)), "playthrough-saves")
    reference_record, _ = read_slot_file(os.path.join(reference_home, "tarvo3d", "Documents", "slot0.save"))
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", reference)
    written = sorted(f[len("tutorial-continue-"):-len(".touches")] for f in os.listdir(bundle)
                     if re.fullmatch(r"tutorial-continue-\d\d\.touches", f))
    # Every checkpoint: the one saved inside the opening plays the opening again, then the whole
    # table; the later ones resume on the resume's face. Checkpoint 3 goes on from a face with no way
    # from there (no replay is written).
    branch = [c for c in passed if c != "tutorial_checkpoint_03"]
    check(sorted(c[-2:] for c in branch) == written, "continued replays for %r, checkpoints %r" % (written, branch))
    logged = [(m.start(), m.group(1)) for m in MOMENT_LINE.finditer(reference)]
    runs = []
    for c in re.finditer(r"GameProgress: checkpoint (\S+)\n", reference):
        if c.group(1) not in branch:
            continue
        after = [m for at, m in logged if at > c.start()]
        check(after and os.path.isdir(os.path.join(saves, after[0], "Documents")),
              "no save kept after %s" % c.group(1))
        runs.append((c.group(1), os.path.join(saves, after[0], "Documents")))
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        results = list(pool.map(lambda run: tutorial_continued(args, bundle, run[0], run[1], reference,
                                                               reference_record), runs))
    failures = [f for result in results for f in result]
    check(not failures, "\n".join(failures))


# The playthrough's moments from the release's last face to the level's end, in their order.
SPINNER_MOMENTS = ["bar-again", "spinner-face", "first-solve", "first-cutscene", "first-returned", "first-back",
                   "second-solve", "second-cutscene", "second-returned", "second-back", "white-flash",
                   "third-cutscene", "lens-face", "lens-shown", "lens-white", "lens-cutscene", "finale-face",
                   "finale-cutscene", "finale-black"]


def tutorial_spinner_to_end(home, pixels, output, moments):
    # From the release's last face two pinches zoom out, onto the bar face and from there onto the
    # spinner's face (the first face, its red marker centred). Each of the three drags that turn the
    # spinner onto its target solves it: the first two each play a cutscene (its camera's view, not
    # the spinner face's) whose camera comes back onto the face beside (checkpoints 11 and 12, as
    # each ends), and a spread takes the camera back. The third's white flash is white in at least
    # 90 % of the pixels; after its cutscene the camera moves onto the lens face, the lens item's
    # reveal whitens the screen again and its cut cutscene ends on the finale's face; the finale's
    # item plays the last cutscene, and 15 s on the screen has faded to black and the level ended,
    # once. Slot 0 then holds no current level and no checkpoints.
    check([name for name, _ in sorted(moments.items(), key=lambda m: m[1])][-len(SPINNER_MOMENTS):] ==
          SPINNER_MOMENTS, "the moments after release-closed come in another order", output)

    def centre(name):
        return pixels(moments[name])(320, 180)

    def changed(a, b):
        at, before = pixels(moments[a]), pixels(moments[b])
        return sum(1 for y in range(0, 280, 4) for x in range(0, 640, 4) if not near(at(x, y), before(x, y), 8))
    for name, colour, previous in (("bar-again", TUTORIAL_FACE, "release-closed"),
                                   ("spinner-face", TUTORIAL_MARKER, "bar-again"),
                                   ("first-returned", TUTORIAL_FACE, "first-solve"),
                                   ("first-back", TUTORIAL_MARKER, "first-returned"),
                                   ("second-returned", TUTORIAL_FACE, "second-solve"),
                                   ("second-back", TUTORIAL_MARKER, "second-returned"),
                                   ("lens-face", TUTORIAL_FACE, "second-back"),
                                   ("finale-face", TUTORIAL_FACE, "lens-face")):
        check(near(centre(name), colour, 8), "the centre at %s is %r" % (name, centre(name)), output)
        check(changed(name, previous) > 500, "the view at %s is that of %s (%d spots changed)" %
              (name, previous, changed(name, previous)), output)
    for solve, cutscene in (("first-solve", "first-cutscene"), ("second-solve", "second-cutscene")):
        check(near(centre(solve), TUTORIAL_MARKER, 8), "the centre at %s is %r" % (solve, centre(solve)), output)
        check(changed(cutscene, solve) > 500, "no cutscene view at %s" % cutscene, output)
    spots = [(x, y) for y in range(0, 360, 2) for x in range(0, 640, 2)]
    for name in ("white-flash", "lens-white"):
        at = pixels(moments[name])
        white = sum(1 for x, y in spots if min(at(x, y)) >= 240) / len(spots)
        check(white >= 0.9, "the white frame at %s is white in %.1f %% of the pixels" % (name, 100 * white), output)
    before = pixels(moments["white-flash"] - 18)
    check(sum(1 for x, y in spots if min(before(x, y)) >= 240) / len(spots) < 0.1,
          "the screen is white before the third solve's flash", output)
    black = pixels(moments["finale-black"])
    worst = max(max(black(x, y)) for x, y in spots)
    check(worst <= 2, "the finale's last frame is not black (a pixel of %d)" % worst, output)
    faded = pixels(moments["finale-cutscene"] + 830)
    check(share_differing(faded, (0, 0, 0)) > 0.5, "the finale is black before its 15 s are up", output)
    check(output.count("GameController: the level ends") == 1, "the level did not end once", output)
    ended = re.search(r"checkpoint tutorial_checkpoint_12\n(?:.*\n)*?GameController: the level ends", output)
    check(ended is not None, "the level ended before checkpoint 12", output)
    record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check("<currentLevel>-1</currentLevel>" in record and
          re.search(r"<checkpoints>\s*</checkpoints>|<checkpoints />", record) is not None,
          "after the level's end slot 0 is not without level and checkpoints", record)


def case_tutorial_resume(args):
    # flag12 false: the level start puts the camera on object82's face at once (its blue cube in the
    # middle of the first frame) and hides object153 (the green cube beside it); no frame is black.
    folder = generate(args, "tutorial-resume")
    moments = read_moments(os.path.join(folder, "tutorial-resume.moments"))
    check(sorted(moments) == ["resume-first", "resume-settled"], "the moments are %r" % moments)
    pixels, output = replay_frames(args, folder, os.path.join(folder, "tutorial-resume.touches"),
                                   moments["resume-settled"], "resume-frames",
                                   at=set(range(moments["resume-first"], moments["resume-settled"] + 1, 5)))
    if pixels is None:
        return
    for n in range(moments["resume-first"], moments["resume-settled"] + 1, 5):
        at = pixels(n)
        check(share_differing(at, (0, 0, 0)) > 0.5, "frame %d is black" % n, output)
        check(not any(near(at(x, y), TUTORIAL_HIDDEN, 8) for y in range(0, 360, 4) for x in range(0, 640, 4)),
              "object153 shows in frame %d" % n, output)
    first = pixels(moments["resume-first"])
    check(near(first(320, 180), TUTORIAL_FACE, 8), "the first frame's centre is %r" % (first(320, 180),), output)
    tutorial_checkpoints_saved(args)
    tutorial_save_and_continue(args, folder)


def read_slot_file(path):
    # A slot file's (record XML, level-state XML).
    with open(path, "rb") as f:
        content = lzf_decompress(f.read())
    _, progress_length, state_length, offset = struct.unpack("<4i", content[:16])
    return content[16:16 + progress_length].decode("utf-8"), content[offset:offset + state_length].decode("utf-8")


def tutorial_checkpoints_saved(args):
    # The default playthrough's campaign on a home of its own: slot 0's record holds the identifiers
    # of the checkpoints the run passed (as the progress logs them), in the order they were reached.
    bundle = os.path.dirname(os.path.abspath(args.player))
    moments = read_moments(os.path.join(bundle, "tutorial.moments"))
    # Stopped on the finale's face: the level's end clears the slot's checkpoints.
    output, documents = tutorial_playthrough_to(args, moments, moments["finale-face"],
                                                os.path.join(args.work, "checkpoint-home"))
    reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(reached, "the playthrough passes no checkpoint", output)
    record, _ = read_slot_file(os.path.join(documents, "slot0.save"))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    saved = [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] if listed else []
    check(saved == [checkpoint_id(name) for name in reached],
          "slot 0 holds the checkpoints %r, not those of %r in that order" % (saved, reached), record)


TUTORIAL_LOADER = "LevelLoader(Clone)"  # the copy of the room's loader prefab that replay lines reach


def tutorial_save_and_continue(args, resume_folder):
    # A campaign begun on the resume data (flag12 false) saves slot 0: the slot's record (level 0, no
    # checkpoints yet) and the level's state, whose graph record holds the tutorial's 25 flags (flag12
    # false) and nothing of its bindings. A second run on the default data (flag12 preset true) on
    # the same home lets its own opening play out, then selects slot 0 and continues: the level loads
    # again, the save is read back, and the restored flag takes the resume branch at the level start,
    # so from the load on no frame is black, the camera settles on object82's face and object153
    # (hidden when the save was made) stays hidden.
    home = os.path.join(args.work, "continue-home")
    shutil.rmtree(home, ignore_errors=True)
    settings = {"XDG_DATA_HOME": home}
    start = write_replay(args, "campaign.txt", "2 message %s CreateSlot Player\n4 message %s SetCurrentSlot 0\n"
                         "6 message %s NewGame\n" % ((TUTORIAL_LOADER,) * 3))
    code, output = run_player(args, resume_folder, "--fixed-frame-time", "1/60", "--touches", start, "--frames",
                              "120", settings=settings)
    check(code == 0, "the campaign's run: exit status %d" % code, output)
    check(output.count("SaveManager: saving slot 0") >= 1, "the new game saved nothing", output)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(os.path.isfile(save), "no slot file at %s" % save, output)
    record, state = read_slot_file(save)
    check("<currentLevel>0</currentLevel>" in record and
          re.search(r"<checkpoints>\s*</checkpoints>|<checkpoints />", record) is not None,
          "the new game's record is not level 0 without checkpoints", record)
    graph = re.search(r'<SavedState xsi:type="GraphStateSaverState">(.*?)</SavedState>', state, re.S)
    check(graph is not None, "the level state holds no graph record", state)
    entries = re.findall(r"<path>([^<]*)</path>\s*<name>([^<]*)</name>\s*<value>([^<]*)</value>", graph.group(1))
    root = dict((name, value) for path, name, value in entries if path == "(graph)")
    check(sorted(root) == sorted("flag%d" % i for i in range(1, 26)), "the graph's saved root fields: %r" % root)
    check(root["flag12"] == "false", "flag12 is saved as %s" % root["flag12"])
    check(all(name != "registered" for _, name, _ in entries), "the bound flag is saved", graph.group(1))
    check("<objectName>Tutorial Graph</objectName>" in graph.group(1), "the graph record names another object")
    # The second run: the opening (black at once, clear two seconds on) before slot 0 is continued.
    frames = os.path.join(args.work, "continue-frames")
    shutil.rmtree(frames, ignore_errors=True)
    resume = write_replay(args, "continue.txt", "400 message %s SetCurrentSlot 0\n402 message %s ContinueGame\n"
                          % ((TUTORIAL_LOADER,) * 2))
    code, output = run_player(args, None, "--fixed-frame-time", "1/60", "--touches", resume, "--frames", "320",
                              "--frames-out", frames, settings=settings)
    check(code == 0, "the continued run: exit status %d" % code, output)
    check("Exception" not in output, "a chain failed", output)
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
          output)
    loaded = re.findall(r'LevelLoader: "Tutorial" is in at frame (\d+)', output)
    check(len(loaded) == 1, "the level was loaded %d times" % len(loaded), output)
    if not has_egl(output):
        return
    loaded_at = int(loaded[0])

    def pixels(n):
        with open(os.path.join(frames, "frame-%06d.png" % n), "rb") as f:
            _, _, rows = decode_png_rgba(f.read())
        return lambda x, y: tuple(rows[y][4 * x:4 * x + 3])
    opening = pixels(1)
    check(max(max(opening(x, y)) for y in range(0, 360, 4) for x in range(0, 640, 4)) <= 2,
          "the default data's own start is not the opening's black frame", output)
    for n in range(loaded_at + 1, 320, 5):
        at = pixels(n)
        check(share_differing(at, (0, 0, 0)) > 0.5, "frame %d after the continue is black" % n, output)
        check(not any(near(at(x, y), TUTORIAL_HIDDEN, 8) for y in range(0, 360, 4) for x in range(0, 640, 4)),
              "object153 shows in frame %d after the continue" % n, output)
    settled = pixels(319)
    check(near(settled(320, 180), TUTORIAL_FACE, 8), "after the continue the centre is %r, not object82's face"
          % (settled(320, 180),), output)



def case_tutorial_renamed_object(args):
    # One pointer object renamed: the graph's lookup finds nothing of its name, so its pointer steps
    # are skipped without a word and their chains go on. The default playthrough's replay (written
    # beside the variant) still reaches every moment with nothing logged but the device-profile
    # download, and its last moment looks as in the default data.
    folder = generate(args, "tutorial-renamed-object")
    with open(os.path.join(folder, "Data", "level0"), "rb") as f:
        level = f.read()
    check(level.count(b"Tutorial Indicator 049 Renamed") == level.count(b"Tutorial Indicator 049") == 1,
          "the pointer object is not renamed")
    bundle = os.path.dirname(os.path.abspath(args.player))
    moments = read_moments(os.path.join(folder, "tutorial.moments"))
    check(moments == read_moments(os.path.join(bundle, "tutorial.moments")),
          "the variant's playthrough is not the default one: %r" % moments)
    # Only the last moment's frame is looked at: the first and that one are written.
    last = max(moments, key=lambda name: moments[name])
    pixels, output = replay_frames(args, folder, os.path.join(folder, "tutorial.touches"),
                                   max(moments.values()) + 10, "renamed-frames", every=max(moments[last] - 1, 1))
    if pixels is None:
        return
    check("NullReferenceException" not in output, "a pointer step failed", output)
    errors = output.count("TarvoEngine.Debug:LogError")
    downloads = output.count("Device profiles: the download brought nothing")
    check(errors == downloads <= 1, "%d errors were logged" % errors, output)
    at = pixels(moments[last])
    if "black" in last:
        worst = max(max(at(x, y)) for y in range(0, 360, 2) for x in range(0, 640, 2))
        check(worst <= 2, "the last moment %s is not black (a pixel of %d)" % (last, worst), output)
    else:
        share = share_differing(at, TUTORIAL_CLEAR)
        check(share >= 0.05, "the last moment %s is blank (%.1f %%)" % (last, 100 * share), output)

def case_widget_controls(args):
    # The widget controls on the 320 x 240 screen (y of touches from the top, of pixels from the
    # bottom): the volume slider's thumb dragged from the track's end (x 260) to 3/4 (x 210), a tap
    # on the scroll bar track's right end and one on the saved checkbox. Its frames show the slider's
    # fill ending at the thumb, the bar moved to the end and the mark gone; a second run on the same
    # home starts at the dragged volume with the checkbox unticked; two runs give the same frames.
    replay = write_replay(args, "controls.txt",
                          "5 touch 1 began 260 40\n6 touch 1 moved 245 40\n7 touch 1 moved 230 40\n"
                          "8 touch 1 moved 215 40\n9 touch 1 moved 210 40\n10 touch 1 ended 210 40\n"
                          "30 touch 2 began 255 100\n31 touch 2 ended 255 100\n"
                          "45 touch 3 began 290 40\n46 touch 3 ended 290 40\n")
    data = generate(args, "widget-controls")

    def run(name, home, *extra):
        frames = os.path.join(args.work, name)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--frames", "70", "--frames-out", frames,
                                  *extra, settings={"TARVO_SCREEN_SIZE": "320x240", "XDG_DATA_HOME": home})
        return code, output, frames

    def pixels(frames, frame):
        with open(os.path.join(frames, "frame-%06d.png" % frame), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "frame %d: size %dx%d" % (frame, width, height))
        return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])

    def thumb_centre(at):
        # The thumb (24 high) alone reaches row 210; the fill (16 high) ends at 208.
        lit = [x for x in range(40, 270) if at(x, 210) != (0, 0, 0)]
        check(lit, "no thumb on row 210")
        return (lit[0] + lit[-1] + 1) / 2

    white, black = (255, 255, 255), (0, 0, 0)
    home = os.path.join(args.work, "home-a")
    shutil.rmtree(home, ignore_errors=True)
    code, output, first = run("frames-a", home, "--touches", replay)
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a script did not load", output)
    before = pixels(first, 25)
    check(abs(thumb_centre(before) - 210) <= 1, "the thumb is at %.1f after the drag, not 210" %
          thumb_centre(before), output)
    check(near(before(190, 200), white) and near(before(230, 200), black), "the fill does not end at the thumb",
          output)
    check(near(before(80, 140), white) and not near(before(230, 140), white), "the bar is not at the track's start",
          output)
    check(near(before(290, 200), white), "the checkbox is not ticked before its tap", output)
    check(near(before(70, 80), white), "no table cell at (70, 80)", output)
    after = pixels(first, 70)
    check(near(after(230, 140), white) and not near(after(80, 140), white), "the tap did not move the bar to the end",
          output)
    check(not near(after(290, 200), white), "the tap did not untick the checkbox", output)

    code, output, second = run("frames-b", home)
    check(code == 0, "second run: exit status %d" % code, output)
    again = pixels(second, 3)
    check(abs(thumb_centre(again) - 210) <= 1, "the second run starts at %.1f, not at the dragged 210" %
          thumb_centre(again), output)
    check(not near(again(290, 200), white), "the second run's checkbox is ticked", output)

    other = os.path.join(args.work, "home-c")
    shutil.rmtree(other, ignore_errors=True)
    code, output, repeat = run("frames-c", other, "--touches", replay)
    check(code == 0, "third run: exit status %d" % code, output)
    for frame in range(1, 71):
        name = "frame-%06d.png" % frame
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(repeat, name), "rb") as b:
            check(a.read() == b.read(), "the replay's frame %d differs between two runs" % frame, output)


def generate_preset(args, variant, preset):
    # The case's own folder of a variant written with a preset (tarvo-datagen --preset).
    folder = os.path.join(args.work, "%s-%s" % (variant, preset))
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([args.datagen, "--out", folder, "--variant", variant, "--preset", preset],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "tarvo-datagen --variant %s --preset %s failed:\n%s%s"
          % (variant, preset, result.stdout, result.stderr))
    return folder


def frame_320x240(frames):
    # frame n of a --frames-out folder of 320 x 240 frames (frame_reader's): pixel(x, y) -> RGB.
    read = frame_reader(frames)

    def pixels(n):
        width, height, pixel = read(n)
        check((width, height) == (320, 240), "frame %d: size %dx%d" % (n, width, height))
        return pixel
    return pixels


def check_same_frames(first, second, output="", count=None):
    # Two runs' --frames-out folders hold the same frames, byte for byte (`count` of them when given).
    names = sorted(os.listdir(first)) if os.path.isdir(first) else []
    check((count is None or len(names) == count) and
          names == (sorted(os.listdir(second)) if os.path.isdir(second) else []), "the runs wrote other frames", output)
    for name in names:
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            check(a.read() == b.read(), "%s differs between the runs" % name)


def case_cutscene_kit(args):
    # After 0.5 s a play-on-start trigger plays the kit's cutscene: the red cube's Set Position X
    # takes it 2 units right over 1 s, a cue hides the blue cube at 1 s, Set Fade Value covers the
    # screen half in red from 1.5 to 2 s, and subtitles show at 2 s for 1 s. Two runs give the same
    # frames.
    data = generate(args, "cutscene-kit")
    runs = []
    for n in range(2):
        frames = os.path.join(args.work, "kit-frames-%d" % n)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--frames", "240", "--frames-out",
                                  frames, settings={"TARVO_SCREEN_SIZE": "320x240"})
        check(code == 0, "exit status %d" % code, output)
        check("Exception" not in output, "a script failed", output)
        runs.append(frames)
    if not has_egl(output):
        return
    check_same_frames(runs[0], runs[1], output, 240)
    frame = frame_320x240(runs[0])

    def cube_centre(at):
        red = [x for x in range(320) if at(x, 120)[0] > 200 and at(x, 120)[1] < 60]
        check(red, "no cube on the middle row", output)
        return (red[0] + red[-1] + 1) / 2

    for n, x in ((20, 0.0), (95, 2.0)):
        expected = project((x, 0.0, 0.0), camera_z=-10.0)[0]
        centre = cube_centre(frame(n))
        check(abs(centre - expected) <= 3, "frame %d: the cube is centred at x = %.1f, not %d" % (n, centre, expected),
              output)
    blue = lambda at: [(x, y) for y in range(0, 240, 2) for x in range(0, 320, 2)
                       if at(x, y)[2] > 150 and at(x, y)[0] < 80]
    check(blue(frame(20)), "frame 20: the blue cube is not drawn", output)
    check(not blue(frame(95)), "frame 95: the blue cube is still drawn", output)
    centre = frame(155)(160, 120)
    check(near(centre, (128, 0, 0), 8), "frame 155: the middle is %r, not half-way to red" % (centre,), output)
    band = lambda at: [(x, y) for y in range(0, 100) for x in range(320) if at(x, y)[1] > 60]
    check(band(frame(160)), "frame 160: no subtitle in the bottom 100 pixels", output)
    check(not band(frame(230)), "frame 230: the subtitle is still drawn", output)


def case_cutscene_extras(args):
    # The kit's camera before a capsule character walking at z 3 from x -3 to its mark at x 3 (the
    # red cube, 2 high, its model): at frame 1 it stands at its start, by frame 239 on its mark. At
    # 4 s the camera mount lends the camera to the blue box, which a cutscene moves from x -2 to 2
    # (y 0.25, z -4) over 2 s, so the frames show the character from the riding box; at 5.5 s the
    # camera is back under its mount and the view is the first one again. A message panel opens row
    # by row on real time, and again while the game is paused; a toon-lit sphere shows the lighting
    # ramp's bands. Two runs give the same frames.
    data = generate(args, "cutscene-extras")
    runs = []
    for n in range(2):
        frames = os.path.join(args.work, "extras-frames-%d" % n)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--frames", "480", "--frames-out",
                                  frames, settings={"TARVO_SCREEN_SIZE": "320x240"})
        check(code == 0, "exit status %d" % code, output)
        check("Exception" not in output and "Cutscene Character:" not in output, "a script failed", output)
        runs.append(frames)
    if not has_egl(output):
        return
    check_same_frames(runs[0], runs[1], output, 480)
    frame = frame_320x240(runs[0])

    def red_centre(n, row):
        at = frame(n)
        red = [x for x in range(320) if at(x, row)[0] > 200 and at(x, row)[1] < 60]
        check(red, "frame %d: no character on row %d" % (n, row), output)
        return (red[0] + red[-1] + 1) / 2

    walk_z, height = 3.0, 0.25
    # At its start the box hides the character's left part: its right side (x -2.5) is the mark.
    px, row = project((-2.5, height, walk_z), camera_z=-10.0)
    at = frame(1)
    right = max(x for x in range(320) if at(x, row)[0] > 200 and at(x, row)[1] < 60)
    check(abs(right + 1 - px) <= 3, "frame 1: the character's right side is at x = %d, not %d" % (right + 1, px), output)
    px, row = project((3.0, height, walk_z), camera_z=-10.0)
    centre = red_centre(239, row)
    check(abs(centre - px) <= 4, "frame 239: the character is at x = %.1f, not %d" % (centre, px), output)
    # Given back: the mount's view again (the box, now at x 2, hides the character's right part).
    left = lambda n: min(x for x in range(320) if frame(n)(x, row)[0] > 200 and frame(n)(x, row)[1] < 60)
    check(left(400) == left(239), "frame 400: the camera is not back under its mount", output)
    # From the box: at 5 s (frame 300) it is half-way, at x 0; at 5.4 s (frame 324) at x 0.8.
    for n, box_x in ((300, 0.0), (324, 0.8)):
        px, row = project((3.0 - box_x, 0.0, walk_z), camera_z=-4.0)
        centre = red_centre(n, row)
        check(abs(centre - px) <= 6, "frame %d: from the box the character is at x = %.1f, not %d" % (n, centre, px),
              output)
        # Seven units away instead of thirteen: a unit is about 30 pixels wide, not 16.
        at = frame(n)
        red = [x for x in range(320) if at(x, row)[0] > 200 and at(x, row)[1] < 60]
        check(red[-1] + 1 - red[0] >= 26, "frame %d: the character is %d pixels wide, not the box's view" %
              (n, red[-1] + 1 - red[0]), output)
    at = frame(300)
    check(not [(x, y) for y in range(0, 240, 4) for x in range(0, 320, 4) if at(x, y)[2] > 150 and at(x, y)[0] < 80],
          "frame 300: the box itself is drawn in the ride's view", output)
    # The message panel (white, 200 x 100 centred at (160, 60), one unit a pixel) opens from its top
    # row downwards over 1 s of real time after 0.5 s: nothing shown while waiting, a growing band of
    # whole rows while opening, every row once open.
    def white_rows(n):
        at = frame(n)
        rows = [y for y in range(240) if min(at(160, y)) > 240]
        check(rows == list(range(rows[0], rows[-1] + 1)) if rows else True, "frame %d: the rows shown have gaps" % n)
        return rows
    check(not white_rows(30), "frame 30: the panel shows before its delay has passed", output)
    shown = [len(white_rows(n)) for n in (45, 60, 75)]
    check(0 < shown[0] < shown[1] < shown[2] < 100, "the panel does not open row by row: %r" % shown, output)
    for n in (45, 60, 75):
        check(white_rows(n)[-1] == 109, "frame %d: the opening does not start at the content's top" % n, output)
    check(white_rows(100) == list(range(10, 110)), "frame 100: the panel is not fully open", output)
    # At frame 372 the check pauses the game (time scale 0) and restarts the reveal: the scene stands
    # still, and the panel opens again on real time alone.
    check(not white_rows(392), "frame 392: the restarted panel shows before its delay has passed", output)
    again = [len(white_rows(n)) for n in (417, 432, 447)]
    check(0 < again[0] < again[1] < again[2] < 100, "the paused panel does not open row by row: %r" % again, output)
    check(white_rows(472) == list(range(10, 110)), "frame 472: the paused panel is not fully open", output)
    still = lambda n: [frame(n)(x, y) for y in range(120, 240, 3) for x in range(0, 320, 3)]
    check(still(380) == still(470), "the scene above the panel moved while the game was paused", output)
    # The toon-lit sphere (radius 1 at (-4, 2.5, 0)) shows the ramp's bands where its lighting term
    # u = 0.5 + 0.5 N.L (L towards (1, 0.5, 0), across the view) puts them: the default ramp's colour at (u, 0.5) is
    # the shadow colour lerped to the terminator's and then the lit colour's by 2u and 2u - 1.
    shadow, terminator, lit = (44, 54, 57), (86, 91, 108), (188, 158, 118)
    mix = lambda a, b, t: tuple(x + (y - x) * t for x, y in zip(a, b))
    clamp = lambda t: min(1.0, max(0.0, t))
    ramp = lambda u: mix(shadow, mix(terminator, lit, clamp(2 * u - 1)), clamp(2 * u))
    light = [c / math.sqrt(1 + 0.25) for c in (1.0, 0.5, 0.0)]
    centre, half = (-4.0, 2.5, 10.0), math.tan(math.radians(30))
    at, checked, worst, bands = frame(10), 0, 0, []
    for py in range(140, 210, 3):
        for px in range(40, 120, 3):
            d = ((2 * (px + 0.5) / 320 - 1) * half * 4 / 3, (2 * (py + 0.5) / 240 - 1) * half, 1.0)
            # The ray from the camera (the origin, the sphere's centre relative to it) meets the sphere.
            b = sum(x * y for x, y in zip(d, centre))
            dd = sum(x * x for x in d)
            disc = b * b - dd * (sum(x * x for x in centre) - 1.0)
            if disc <= 0.3 * dd:  # only well inside the outline, where the mesh's facets matter little
                continue
            k = (b - math.sqrt(disc)) / dd
            normal = [x * k - c for x, c in zip(d, centre)]
            u = 0.5 + 0.5 * sum(n * l for n, l in zip(normal, light))
            bands.append(u)
            error = max(abs(a - e) for a, e in zip(at(px, py), ramp(u)))
            worst = max(worst, error)
            checked += 1
    check(checked > 100 and min(bands) < 0.45 and max(bands) > 0.9,
          "only %d of the sphere's pixels were checked (u %r)" % (checked, (min(bands), max(bands))), output)
    check(worst <= 14, "the sphere's shading is %d levels off the ramp's" % worst, output)


def case_cutscene_extras_broken(args):
    # Bad scene data: a character without a capsule, a lighting ramp of size 0 and a panel reveal whose
    # duration is not a number. The run lasts its 120 frames, exits 0 and reports each problem once.
    code, output = run_player(args, generate_preset(args, "cutscene-extras", "broken"), "--fixed-frame-time", "1/60",
                              "--frames", "120", settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    check("tarvo-player: ran 120 frames\n" in output, "the run did not last 120 frames", output)
    for text in ("Cutscene Character: a Rigidbody, a CapsuleCollider and an Animation in the children are needed; "
                 "it stays idle on Extras.NoCapsule",
                 "Lighting Ramp Texture: the previous texture is kept, the size must be 1 to 4096 texels a side, "
                 "not 0 x 128 on Extras.Director",
                 "Panel Reveal: a duration that is not a number above 0 opens at once on Extras.Director"):
        check(output.count(text) == 1, "'%s' reported %d times" % (text, output.count(text)), output)
    check("nan" not in output.lower().replace("nanos", ""), "a value that is not a number was logged", output)

def case_cutscene_extras_save(args):
    # The camera's culling-mask saver through the save manager, driven by replay messages. The first
    # run hides the Water layer (the mask the save keeps), saves, then hides Default, so its last
    # frame shows none of the scene; the slot file holds the saver's record with the saved mask. A
    # second run on that home hides Default first, then loads the save: the mask is the saved one
    # again and the scene is drawn.
    home = os.path.join(args.work, "extras-save-home")
    shutil.rmtree(home, ignore_errors=True)
    settings = {"XDG_DATA_HOME": home, "TARVO_SCREEN_SIZE": "320x240"}
    data = generate(args, "cutscene-extras-save")
    default_mask = ~(1 << 5)  # the kit camera's mask: every layer but the message panel's
    saved, hidden = default_mask & ~(1 << 4), default_mask & ~(1 << 4) & ~1
    mask_line = "cutscene extras check: culling mask %d\n"
    save = os.path.join(home, "tarvo3d", "Documents", "default.save")

    def run(name, lines):
        replay = write_replay(args, "extras-save-%s.txt" % name, lines)
        frames = os.path.join(args.work, "extras-save-frames-" + name)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--frames", "40", "--touches", replay,
                                  "--frames-out", frames, "--frames-at", "40", settings=settings)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        check("tarvo-player: ran 40 frames\n" in output, "%s: the run did not last 40 frames" % name, output)
        check("Exception" not in output and "SendMessage:" not in output and "cannot read save file" not in output,
              "%s: a script or message failed" % name, output)
        return output, frames

    output, frames = run("saved", "3 message Extras.Director HideLayer Water\n"
                                  "4 message Extras.Saves CollectSaveables\n"
                                  "5 message Extras.Saves RequestSave -1\n"
                                  "6 message Extras.Saves Tick\n"
                                  "8 message Extras.Director HideLayer Default\n")
    masks = [int(m) for m in re.findall(r"cutscene extras check: culling mask (-?\d+)\n", output)]
    check(masks == [saved, hidden], "the first run's masks are %r, not %r" % (masks, [saved, hidden]), output)
    check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
    check(output.index(mask_line % saved) < output.index("SaveManager: saving slot -1") <
          output.index(mask_line % hidden), "the save is not between the two changes", output)
    check(os.path.isfile(save), "no save file at %s" % save, output)
    with open(save, "rb") as f:
        content = lzf_decompress(f.read())
    offset = struct.unpack("<4i", content[:16])[3]
    state = content[offset:].decode("utf-8")
    check("<cullingMask>%d</cullingMask>" % saved in state and "CameraCullingMaskSaver" in state,
          "the saver's record with mask %d is not saved" % saved, state)
    first = frames

    output, frames = run("loaded", "3 message Extras.Director HideLayer Default\n"
                                   "4 message Extras.Saves CollectSaveables\n"
                                   "5 message Extras.Saves LoadCurrentLevelState\n"
                                   "6 message Extras.Director LogCullingMask\n")
    masks = [int(m) for m in re.findall(r"cutscene extras check: culling mask (-?\d+)\n", output)]
    check(masks == [default_mask & ~1, saved], "the second run's masks are %r, not %r" %
          (masks, [default_mask & ~1, saved]), output)
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
          output)
    if not has_egl(output):
        return
    # The red character (on Default) is not drawn with Default hidden, and drawn once the mask is back.
    def red(folder):
        at = frame_320x240(folder)(40)
        return sum(1 for y in range(0, 240, 2) for x in range(0, 320, 2) if at(x, y)[0] > 200 and at(x, y)[1] < 60)
    check(red(first) == 0, "the first run's last frame shows the hidden layer", output)
    check(red(frames) > 20, "the second run's last frame does not show the restored layer", output)
    shutil.rmtree(first, ignore_errors=True)
    shutil.rmtree(frames, ignore_errors=True)


def case_impostors(args):
    # The player camera stands at the impostor's one view: the picture of the cube (layer 9, orbiting
    # the origin at 90 degrees a second), rendered in the first frame, fades in over 0.3 s behind the
    # cube, and once it is fully shown the layer leaves the camera's mask: from frame 19 every frame
    # shows that first picture again, however far the real cube has gone (45 degrees by frame 30).
    frames = os.path.join(args.work, "impostor-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, "impostors"), "--fixed-frame-time", "1/60", "--frames", "40",
                              "--frames-out", frames, settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "exit status %d" % code, output)
    check("Exception" not in output and "Impostor:" not in output, "the impostor reported a problem", output)
    if not has_egl(output):
        return
    frame = frame_320x240(frames)
    first = frame(1)
    cx, cy = project((1.5, 0.0, 0.0))
    check(first(cx, cy)[0] > 200 and first(cx, cy)[1] > 200, "frame 1: the cube is not at (1.5, 0)", output)

    def matching(at, reference):
        same = sum(1 for y in range(0, 240, 2) for x in range(0, 320, 2) if near(at(x, y), reference(x, y), 6))
        return same / (160 * 120)

    for n in (19, 25, 30, 40):
        share = matching(frame(n), first)
        check(share >= 0.95, "frame %d matches frame 1 on %.1f %% of its pixels" % (n, 100 * share), output)


def case_cutscene_kit_broken(args):
    # Bad scene data on both variants: a view without camera and a fade time that is not a number; a
    # cue naming a missing method, a spawn without prefab and a trigger on the key "nokey". Each run
    # lasts its 240 frames, exits 0 and reports each problem once.
    expected = {"cutscene-kit": ("names no method of its receiver", "Spawn Object: no prefab to spawn on",
                                 "Trigger Cutscene: no input key is named nokey"),
                "impostors": ("Impostor: a view lacks its marker, camera or renderer on",
                              "Impostor: the fade time is not above 0")}
    for variant, texts in expected.items():
        code, output = run_player(args, generate_preset(args, variant, "broken"), "--fixed-frame-time", "1/60",
                                  "--frames", "240", settings={"TARVO_SCREEN_SIZE": "320x240"})
        check(code == 0, "%s: exit status %d" % (variant, code), output)
        check("tarvo-player: ran 240 frames\n" in output, "%s: the run did not last 240 frames" % variant, output)
        for text in texts:
            check(output.count(text) == 1, "%s: '%s' reported %d times" % (variant, text, output.count(text)), output)


def case_boat(args):
    # The Boat room (objects named from the graph's own literal table) played through by the replay
    # tarvo-datagen writes next to its Data folder, whose touches are the objects' projected collider
    # centres: a pinch focuses the face, a tap takes the key item (the graph's solve) and one closes
    # its prompt, its slot is dragged onto the receiver and the placed object is tapped. Each step's
    # save request is written (the opening, the face, the key item, the placement); the ending fades
    # to white, its cutscenes end on the end face (the cyan mark, the last object shown in blue) and
    # the level ends (the level-end panel shows its white bar over the mark). Two runs give the same
    # frames and log (but for the real time the save lines carry); the save file, read back by a third run, holds the receiver solved and the face
    # locked.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Boat",
                         "Boat.graph")
    with open(graph, encoding="utf-8") as f:
        objects = re.findall(r'^literal \w+ "([^"]*)" object', f.read(), re.M)
    check(len(objects) == 20, "the graph names %d objects" % len(objects))
    folder = generate(args, "boat")
    replay = os.path.join(folder, "boat.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    frames_run = 720
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "boat-home-%d" % n)
        frames = os.path.join(args.work, "boat-frames-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, folder, "--frames", str(frames_run), "--fixed-frame-time", "1/60",
                                  "--touches", replay, "--frames-out", frames, settings={"XDG_DATA_HOME": home})
        check(code == 0, "exit status %d" % code, output)
        expect_good_run(output, frames_run)
        check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
        check("could not be loaded" not in output, "a component was not written", output)
        check("Exception" not in output, "a script failed", output)
        check("another runtime version" not in output, "the graph's version did not match", output)
        # The errors allowed are the device-profile download, whose address never resolves here, and
        # the missing level state of the save file the run has not written yet (also its one warning).
        lines = output.split("\n")
        warned = [lines[i - 1] for i in range(1, len(lines)) if lines[i].startswith("TarvoEngine.Debug:LogWarning")]
        check(len(warned) == 1 and warned[0].startswith("SaveManager: cannot read save file"),
              "warnings: %r" % warned, output)
        errors = output.count("TarvoEngine.Debug:LogError")
        downloads = output.count("Device profiles: the download brought nothing")
        check(downloads <= 1 and output.count("SaveManager: no level state in") == 1 and errors == downloads + 1,
              "%d errors were logged" % errors, output)
        saves = [float(t) for t in re.findall(r"SaveManager: saving slot -1 at ([\d.]+) s\n", output)]
        check(len(saves) == 4, "the path asked for %d saves, not 4: %r" % (len(saves), saves), output)
        # The save lines carry the real time of the request, the one thing a machine's speed changes.
        log = re.sub(r"(SaveManager: saving slot -?\d+ at )[\d.]+ s", r"\1(real time) s",
                     output.replace(home, "HOME").replace(frames, "FRAMES"))
        runs.append((log, frames, home))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    check_same_frames(runs[0][1], runs[1][1])

    # The save manager's file: the level state's records of the receiver and the focus face.
    save = os.path.join(runs[0][2], "tarvo3d", "Documents", "default.save")
    check(os.path.isfile(save), "no save file at %s" % save)
    with open(save, "rb") as f:
        content = lzf_decompress(f.read())
    _, _, _, offset = struct.unpack("<4i", content[:16])
    state = content[offset:].decode("utf-8")

    def record(name):
        found = re.search(r"<objectName>%s</objectName>(.*?)</SavedState>" % re.escape(name), state, re.S)
        check(found is not None, "no saved record of %s" % name, state)
        return found.group(1)
    check("<Solved>true</Solved>" in record("Boat.Receiver"), "the receiver is not saved solved", state)
    check("<Locked>true</Locked>" in record("Boat.FocusFace"), "the face is not saved locked", state)
    # The graph host's saver keeps the exposed flag (the opening played) and nothing of the bindings.
    graph_record = re.search(r'<SavedState xsi:type="GraphStateSaverState">(.*?)</SavedState>', state, re.S)
    check(graph_record is not None and "<objectName>Boat Graph</objectName>" in graph_record.group(1),
          "the level state holds no record of the graph's host", state)
    entries = re.findall(r"<path>([^<]*)</path>\s*<name>([^<]*)</name>\s*<value>([^<]*)</value>",
                         graph_record.group(1))
    check(entries == [("(graph)", "IntroDone", "true")], "the graph's saved fields: %r" % entries, state)
    code, output = run_player(args, folder, "--frames", "5", "--fixed-frame-time", "1/60",
                              settings={"XDG_DATA_HOME": runs[0][2]})
    check(code == 0, "read-back run: exit status %d" % code, output)
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
          output)
    check("cannot read save file" not in output, "the save file was refused", output)
    if not has_egl(runs[0][0]):
        return

    read = frame_reader(runs[0][1])
    white = lambda p: min(p) >= 230
    # The focus face's view (5 units before the deck): the key item's tap (frame 150) takes it into
    # the inventory with its prompt, whose picture of the green key covers the middle on its grey
    # backdrop until the closing tap (frame 230) while slot 0 shows the key's icon; the drop (frame
    # 272) empties the slot and shows the placed (magenta) object above the receiver.
    green, deck, magenta = (0, 255, 0), (89, 56, 26), (255, 0, 255)
    key, placed = project((-2.0, 0.0, 0.0), 640, 360, -5.0), project((2.0, 1.25, 0.0), 640, 360, -5.0)
    check(near(read(148)[2](*key), green, 4), "the key item is not drawn before its tap")
    for n in (160, 190, 225):
        pixel = read(n)[2]
        check(near(pixel(320, 180), green, 4) and not near(pixel(215, 180), deck, 8) and
              near(pixel(60, 40), green, 4), "frame %d: no prompt of the key with its icon in slot 0: %r %r %r" %
              (n, pixel(320, 180), pixel(215, 180), pixel(60, 40)))
    pixel = read(240)[2]
    check(near(pixel(320, 180), deck, 4) and near(pixel(*key), deck, 4) and near(pixel(60, 40), green, 4),
          "frame 240: the prompt stayed, the key item is still drawn or its icon left slot 0")
    pixel = read(290)[2]
    check(near(pixel(*placed), magenta, 4) and not near(pixel(60, 40), green, 8),
          "frame 290: the placed object is not shown or the key item is still held")
    # The screen's middle and a corner, and where the end face's view shows its marks.
    spots = ((320, 180), (10, 10), (630, 350))
    end_view = lambda point: project((point[0], point[1] - 30.0, point[2]), 640, 360, -6.0)
    mark, shown, bar = end_view((0.0, 30.0, 0.0)), end_view((2.5, 30.0, 0.0)), end_view((0.0, 31.6, -1.2))
    faded = [n for n in range(300, 360, 2) if all(white(read(n)[2](x, y)) for x, y in spots)]
    check(faded, "the screen did not fade to white after the placed object's tap")

    def end_face(n):
        pixel = read(n)[2]
        return near(pixel(*mark), (0, 255, 255), 4) and near(pixel(*shown), (0, 0, 255), 4)
    ended = [n for n in range(faded[0], frames_run + 1, 10) if end_face(n)]
    check(ended, "the end face never showed after the fade")
    with_bar = [n for n in range(ended[0], frames_run + 1, 10) if white(read(n)[2](*bar))]
    check(with_bar and with_bar[0] > ended[0], "the level-end panel did not come after the end face: %r %r" %
          (ended[:3], with_bar[:3]))
    check(end_face(frames_run) and white(read(frames_run)[2](*bar)), "the last frame is not the ended end face")


def case_ui_controls(args):
    # The UI root (fixed height 720) on the 320 x 240 screen (touch y from the top, pixel y from the
    # bottom): the button at (80, 160) held from frame 10 to 40, the checkbox at (240, 160) tapped at
    # frame 51, the toggle at (160, 40) tapped at frames 66 and 91. The held button turns the pressed
    # grey and grows 5 % (60 to 63 pixels) within 12 frames and is white and 60 wide again 12 frames
    # after its release; the tap clears the check mark within 9 frames and reports OnActivate False;
    # the first toggle slides the drawer from (60, 100) to (260, 100), the second brings it back.
    # Two runs give the same frames. The broken preset reports each bad item once and runs on.
    replay = write_replay(args, "ui-controls.txt",
                          "10 touch 1 began 80 80\n40 touch 1 ended 80 80\n50 touch 2 began 240 80\n"
                          "51 touch 2 ended 240 80\n65 touch 3 began 160 200\n66 touch 3 ended 160 200\n"
                          "90 touch 4 began 160 200\n91 touch 4 ended 160 200\n")
    data = generate(args, "ui-controls")

    def run(name):
        frames = os.path.join(args.work, name)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--touches", replay, "--frames", "120",
                                  "--frames-out", frames, settings={"TARVO_SCREEN_SIZE": "320x240"})
        return code, output, frames

    def pixels(frames, frame):
        with open(os.path.join(frames, "frame-%06d.png" % frame), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "frame %d: size %dx%d" % (frame, width, height))
        return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])

    def button_width(at):
        lit = [x for x in range(0, 160) if at(x, 160) != (0, 0, 0)]
        return len(lit)

    white, grey, orange, black = (255, 255, 255), (127, 127, 127), (255, 127, 0), (0, 0, 0)
    code, output, first = run("ui-controls-a")
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a script did not load", output)
    lines = re.findall(r"UiMessageCheck: (.+)", output)
    check(lines[0] == "UiControls.Checkbox OnActivate True", "the checkbox did not report its start: %s" % lines, output)
    check(lines.count("UiControls.Checkbox OnActivate False") == 1, "the tap did not uncheck: %s" % lines, output)
    check(lines.count("UiControls.Toggle OnClick") == 2, "the toggle was not clicked twice: %s" % lines, output)
    rest, held, released = pixels(first, 9), pixels(first, 10 + 13), pixels(first, 40 + 13)
    check(near(rest(80, 160), white) and button_width(rest) == 60, "the button at rest: %s, %d wide" %
          (rest(80, 160), button_width(rest)), output)
    check(near(held(80, 160), grey) and button_width(held) == 63, "the held button: %s, %d wide" %
          (held(80, 160), button_width(held)), output)
    check(near(released(80, 160), white) and button_width(released) == 60, "the released button: %s, %d wide" %
          (released(80, 160), button_width(released)), output)
    check(near(pixels(first, 50)(240, 160), white), "the check mark does not show before the tap", output)
    check(not near(pixels(first, 51 + 9)(240, 160), white, 8), "the check mark is still there 9 frames after the tap",
          output)
    shut, out, back = pixels(first, 65), pixels(first, 90), pixels(first, 120)
    check(near(shut(60, 100), orange) and near(shut(260, 100), black), "the drawer does not start shut", output)
    check(near(out(260, 100), orange) and near(out(60, 100), black), "the first toggle did not slide it out", output)
    check(near(back(60, 100), orange) and near(back(260, 100), black), "the second toggle did not bring it back",
          output)

    code, output, second = run("ui-controls-b")
    check(code == 0, "second run: exit status %d" % code, output)
    for frame in range(1, 121):
        name = "frame-%06d.png" % frame
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            check(a.read() == b.read(), "frame %d differs between two runs" % frame, output)

    texts = ("nothing to colour", "TweenVolume: no audio source", "Tween: a start or end value is not a finite")
    code, output = run_player(args, generate_preset(args, "ui-controls", "broken"), "--fixed-frame-time", "1/60",
                              "--frames", "60", "--frames-out", os.path.join(args.work, "ui-controls-broken"),
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "broken: exit status %d" % code, output)
    check("tarvo-player: wrote 60 frames" in output, "broken: the frames were not drawn", output)
    for text in texts:
        check(output.count(text) == 1, "broken: '%s' reported %d times" % (text, output.count(text)), output)

def case_ui_forms(args):
    # The UI root (fixed height 240, one unit a pixel) on the 320 x 240 screen (touch y from the
    # top): a tap on the name field, the keyboard's text and done; a drag on the list from y 160 up
    # to 60 whose first step (41) passes the touch drag distance (40), so the rows follow it by 59;
    # a tap on the popup and one on its second item, 14 pixels below the first. Block glyphs are 5
    # pixels wide, so a label's lit columns count its glyphs. Rows are 20 high every 24 and row j is
    # red (j + 1) x 10, so a row's top edge in the window column x 80 gives the list's scroll.
    replay = write_replay(args, "ui-forms.txt",
                          "10 touch 1 began 80 30\n11 touch 1 ended 80 30\n20 text john o'Neil\n30 done\n"
                          "60 touch 2 began 80 160\n61 touch 2 moved 80 119\n62 touch 2 moved 80 109\n"
                          "63 touch 2 moved 80 99\n64 touch 2 moved 80 89\n65 touch 2 moved 80 79\n"
                          "66 touch 2 moved 80 69\n67 touch 2 moved 80 60\n68 touch 2 ended 80 60\n"
                          "150 touch 3 began 240 30\n151 touch 3 ended 240 30\n"
                          "170 touch 4 began 240 63\n171 touch 4 ended 240 63\n")
    quiet = write_replay(args, "ui-forms-quiet.txt", "")
    data = generate(args, "ui-forms")

    def run(name, touches, home):
        frames = os.path.join(args.work, name)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, data, "--fixed-frame-time", "1/60", "--touches", touches, "--frames", "240",
                                  "--frames-out", frames,
                                  settings={"TARVO_SCREEN_SIZE": "320x240", "XDG_DATA_HOME": home})
        return code, output, frames

    def pixels(frames, frame):
        with open(os.path.join(frames, "frame-%06d.png" % frame), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "frame %d: size %dx%d" % (frame, width, height))
        return lambda x, y: tuple(rows[y][4 * x:4 * x + 3])

    def lit_columns(at, x0, x1):
        # White columns in the controls' label band (rows 20-39 from the top).
        return sum(1 for x in range(x0, x1) if any(min(at(x, y)) > 200 for y in range(20, 40)))

    def scroll(at):
        # The first row whose top edge shows below the window's top (row 100), against its place at
        # rest. Edges are smoothed: the edge pixel's share of the row's green (191) is how much of it
        # the row covers, so the edge lies that share above the pixel's bottom.
        for y in range(101, 220):
            above, here = at(80, y - 1), at(80, y)
            if above == (0, 0, 0) and here[1] > 0:
                cover = here[1] / 191.0
                row = int(round(here[0] / cover / 10.0)) - 1
                return 100 + 24 * row - (y + 1 - cover)
        return None

    def thumb_top(at):
        lit = [y for y in range(95, 225) if min(at(150, y)) > 200]
        return lit[0] if lit else None

    homes = [os.path.join(args.work, "ui-forms-home-%s" % n) for n in ("a", "b")]
    for home in homes:
        shutil.rmtree(home, ignore_errors=True)
    code, output, first = run("ui-forms-a", replay, homes[0])
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a script did not load", output)
    lines = re.findall(r"UiMessageCheck: (.+)", output)
    check("UiForms.Name OnSubmit John O'Neil" in lines, "the field did not submit the validated name: %s" % lines,
          output)
    check(lines.count("UiForms.Choice OnSelectionChange Green") == 1, "the popup did not report Green: %s" % lines,
          output)
    check("UiForms.Row 03 OnPress True" in lines and "UiForms.Row 03 OnPress False" in lines and
          "UiForms.Row 03 OnClick" not in lines, "the dragged row: press true, false and no click: %s" % lines, output)
    rest, typed = pixels(first, 59), pixels(first, 45)
    check(lit_columns(typed, 10, 150) == 50, "the field does not show the ten glyphs of John O'Neil: %d columns" %
          lit_columns(typed, 10, 150), output)
    check(abs(scroll(rest)) < 0.1 and thumb_top(rest) == 100, "the list is not at its top before the drag", output)
    dragged, coasting, still, last = pixels(first, 67), pixels(first, 80), pixels(first, 140), pixels(first, 240)
    check(abs(scroll(dragged) - (100 - 41)) < 0.5,
          "the rows did not follow the drag less the drag distance: %s" % scroll(dragged), output)
    check(thumb_top(dragged) > 100, "the bar did not follow the list", output)
    check(scroll(coasting) > scroll(dragged), "the list does not coast after the release", output)
    stop = scroll(still)
    check(stop == scroll(last) and 0 <= stop <= 20 * 24 - 4 - 120, "the list did not stop in bounds: %s" % stop,
          output)
    check(thumb_top(last) >= thumb_top(dragged) and thumb_top(last) < 220, "the bar left its track", output)
    check(lit_columns(pixels(first, 149), 190, 290) == 15 and lit_columns(last, 190, 290) == 25,
          "the popup's label does not show Red, then Green", output)

    code, output, second = run("ui-forms-b", replay, homes[1])
    check(code == 0, "second run: exit status %d" % code, output)
    for frame in range(1, 241):
        name = "frame-%06d.png" % frame
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            check(a.read() == b.read(), "frame %d differs between two runs" % frame, output)

    code, output, later = run("ui-forms-later", quiet, homes[0])
    check(code == 0, "later run: exit status %d" % code, output)
    shown = pixels(later, 30)
    check(all(shown(x, y) == last(x, y) for x in range(10, 150) for y in range(20, 40)),
          "the later run does not show John O'Neil from the preferences", output)

    texts = ("DraggablePanelWidget: no WidgetPanel", "DraggablePanelWidget: snapToChildren without a WidgetGrid",
             "InputValidator: no TextInputWidget", "ForwardEvents: the receiver is the forwarder's own object",
             "WidgetGrid: a cell step that is not a number")
    code, output = run_player(args, generate_preset(args, "ui-forms", "broken"), "--fixed-frame-time", "1/60",
                              "--frames", "60", settings={"TARVO_SCREEN_SIZE": "320x240"})
    check(code == 0, "broken: exit status %d" % code, output)
    for text in texts:
        check(output.count(text) == 1, "broken: '%s' reported %d times" % (text, output.count(text)), output)



def rotating_report(output):
    # The rotating check's report at its frame: {object: (total angle, "asleep" or "awake")}.
    return {name: (float(angle), state) for name, angle, state in
            re.findall(r"\[Graphs\] rotating check: (\S+) at (-?[\d.]+) (asleep|awake)\n", output)}


def game_room_run(args, folder, home, name, *extra, frames=300, frame_time="1/60", frames_out=None, settings=None):
    # One run of a game room on its own save home at a fixed frame time (the frames folder made
    # afresh when asked): exit 0, every frame run, every game script loaded, no script failed.
    if frames_out:
        shutil.rmtree(frames_out, ignore_errors=True)
        extra = ("--frames-out", frames_out) + extra
    code, output = run_player(args, folder, "--fixed-frame-time", frame_time, "--frames", str(frames), *extra,
                              settings=dict({"XDG_DATA_HOME": home}, **(settings or {})))
    check(code == 0, "%s: exit status %d" % (name, code), output)
    expect_good_run(output, frames)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output, "%s: a script failed" % name, output)
    return output


def screenshot_room_run(args, folder, home, name, *extra, frames=300):
    # A game room's run with a screenshot at its end: the log (the picture's path as "PNG") and the
    # picture's bytes.
    target = os.path.join(args.work, name + ".png")
    output = game_room_run(args, folder, home, name, "--screenshot", target, *extra, frames=frames)
    with open(target, "rb") as f:
        return output.replace(target, "PNG"), f.read()


def case_rotating_items(args):
    # A segment dial, a two-stop lever, a turn key and a free wheel on one face, turned by the replay
    # tarvo-datagen writes: the dial from segment 0 on to 2 (let go near 150 degrees, it runs to
    # 144), a flick of the wheel, the lever pushed past its upper stop (it stops at 90, solves and
    # lets the finger go) and the key turned half a turn (it solves, and the check's checkpoint node
    # saves). Two runs give the same log, picture and slot file; a run continuing from the slot
    # shows the same poses with every item asleep, and raises nothing again.
    folder = generate(args, "rotating-items")
    replay = os.path.join(folder, "turn.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "rotating-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, png = screenshot_room_run(args, folder, home, "rotating-%d" % n, "--touches", replay)
        events = re.findall(r"\[Graphs\] rotating check: ((?:SegmentChanged|HitUpperLimit|lever|key)[^\n]*)\n",
                            output)
        check(events == ["SegmentChanged (0, 1)", "SegmentChanged (1, 2)", "lever solved", "HitUpperLimit",
                         "key solved"], "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check(output.index("key solved") < output.index("SaveManager: saving slot -1"), "the save came first", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        report = rotating_report(output)
        check(sorted(report) == ["Rotating.Dial", "Rotating.Key", "Rotating.Lever", "Rotating.Wheel"],
              "the report names %r" % sorted(report), output)
        check(report["Rotating.Dial"][0] == 144.0 and report["Rotating.Lever"][0] == 90.0,
              "the dial or the lever rests elsewhere: %r" % report, output)
        check(178.0 < abs(report["Rotating.Key"][0]) <= 180.0, "the key stands at %r" % report, output)
        check(all(state == "asleep" for _, state in report.values()), "an item is awake: %r" % report, output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output.replace(home, "HOME")), png, f.read()))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    check(runs[0][1] == runs[1][1], "two runs drew different pictures")
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    content = lzf_decompress(runs[0][2])
    _, _, _, offset = struct.unpack("<4i", content[:16])
    state = content[offset:].decode("utf-8")
    for item in ("Dial", "Lever", "Key", "Wheel"):
        found = re.search(r"<objectName>Rotating\.%s</objectName>(.*?)</SavedState>" % item, state, re.S)
        check(found is not None and "<angle>" in found.group(1) and "<turns>" in found.group(1),
              "no angle record of %s" % item, state)

    home = os.path.join(args.work, "rotating-home-0")
    output, png = screenshot_room_run(args, folder, home, "rotating-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.search(r"rotating check: (SegmentChanged|HitUpperLimit|lever solved|key solved)", output) is None,
          "a restored item raised an event again", output)
    continued = rotating_report(output)
    first = rotating_report(runs[0][0].replace("HOME", home))
    check(continued == first, "the continued run shows %r, not %r" % (continued, first), output)
    check(png == runs[0][1], "the continued run's picture differs from the first run's")


def case_rotating_items_broken(args):
    # Five more items with bad scene data (a dial of 0 segments, a zero axis, a maxSpeed that is not
    # a number, no collider, gravity without a weight point): one warning each, naming its object,
    # and the rest of the face plays the replay as before.
    folder = generate_preset(args, "rotating-items", "broken")
    home = os.path.join(args.work, "rotating-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = screenshot_room_run(args, folder, home, "rotating-broken", "--touches", os.path.join(folder, "turn.touches"))
    for name, text in (("BadDial", "segmentCount"), ("BadAxisWheel", "axis"), ("BadSpeedKey", "maxSpeed"),
                       ("BadLever", "Collider"), ("BadWeightWheel", "weightPoint")):
        lines = [l for l in output.split("\n") if l.endswith(" on Rotating." + name)]
        check(len(lines) == 1 and text in lines[0], "Rotating.%s: %r" % (name, lines), output)
    for event in ("SegmentChanged (0, 1)", "SegmentChanged (1, 2)", "HitUpperLimit", "lever solved", "key solved"):
        check(output.count("rotating check: " + event + "\n") == 1, "broken: %s not logged once" % event, output)


def frames_run(args, folder, home, name, *extra):
    # 300 frames at 1/60 s with every frame written; the log (paths replaced) and the frames folder.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frames_out=frames)
    return output.replace(home, "HOME").replace(frames, "FRAMES"), frames


def mechanisms_report(output):
    # The check's report: (notch, solved, slider screen point, end screen point), the toggles' line.
    found = re.search(r"mechanisms check: slider at notch (\d+) (solved|unsolved), screen (\d+) (\d+), end (\d+) (\d+)\n",
                      output)
    check(found is not None, "no slider report", output)
    n, state, x, y, ex, ey = found.groups()
    toggles = re.search(r"mechanisms check: toggles ([a-z ,]+)\n", output)
    check(toggles is not None, "no toggle report", output)
    panel = re.search(r"mechanisms check: panel slider screen (\d+) (\d+), panel screen (\d+) (\d+)\n", output)
    check(panel is not None, "no panel report", output)
    sx, sy, px, py = (int(v) for v in panel.groups())
    return (int(n), state == "solved", (int(x), int(y)), (int(ex), int(ey))), toggles.group(1), ((sx, sy), (px, py))


def mechanisms_panel_follows(panel, output):
    # The panel under the track slider follows it along x (3 pixels); the slider left its start at
    # x = 2 (pixel 382) by half its track.
    (sx, _), (px, _) = panel
    check(abs(px - sx) <= 3 and sx - 382 > 40, "the panel at %d does not follow its slider at %d" % (px, sx), output)


def case_mechanisms(args):
    # A notched slider of three notches (target 2), a track slider driving a panel, and three
    # toggles under a toggle combination (the first and the third required) on one face, played by
    # the replay tarvo-datagen writes: the notched slider dragged from its start past its end stops
    # there, solves and is let go at notch 2; the track slider dragged half its track takes the
    # panel along; taps on the first and the third toggle solve the combination, whose check saves a
    # checkpoint. Two runs give the same log, frames and slot file; the drawn slider stands on its
    # end's screen point and the drawn panel under its slider (3 pixels); a run continuing from the
    # slot shows the slider at notch 2 and the panel with its slider, and raises nothing.
    folder = generate(args, "mechanisms")
    replay = os.path.join(folder, "mechanisms.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "mechanisms-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, frames = frames_run(args, folder, home, "mechanisms-%d" % n, "--touches", replay)
        events = re.findall(r"\[Graphs\] mechanisms check: ((?:slider released|slider solved|combination)[^\n]*)\n",
                            output)
        check(events == ["slider solved", "slider released at notch 2", "combination solved"],
              "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check(output.index("combination solved") < output.index("SaveManager: saving slot -1"), "the save came first",
              output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        slider, toggles, panel = mechanisms_report(output)
        check(slider[0] == 2 and slider[1], "the slider stands at %r" % (slider,), output)
        mechanisms_panel_follows(panel, output)
        check(abs(slider[2][0] - slider[3][0]) <= 3 and abs(slider[2][1] - slider[3][1]) <= 3,
              "the slider is not at its end: %r" % (slider,), output)
        check(toggles == "on off on, solved", "the toggles: %r" % toggles, output)
        names = sorted(os.listdir(frames))
        check(len(names) == 300, "%d frames written" % len(names))
        pictures = []
        for name in names:
            with open(os.path.join(frames, name), "rb") as f:
                pictures.append(f.read())
        if has_egl(output):
            centre, count, _ = game_room_centroid(os.path.join(frames, names[-1]), (51, 153, 255))
            check(count > 100 and abs(centre[0] - slider[3][0]) <= 3 and abs(centre[1] - slider[3][1]) <= 3,
                  "the drawn slider's centre %r (%d pixels) is not at its end %r" % (centre, count, slider[3]))
            drawn, count, _ = game_room_centroid(os.path.join(frames, names[-1]), (255, 128, 25))
            check(count > 100 and abs(drawn[0] - panel[1][0]) <= 3,
                  "the drawn panel's centre %r (%d pixels) is not at %r" % (drawn, count, panel[1]))
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output), pictures, f.read()))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    check(runs[0][1] == runs[1][1], "two runs drew different frames")
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    content = lzf_decompress(runs[0][2])
    _, _, _, offset = struct.unpack("<4i", content[:16])
    state = content[offset:].decode("utf-8")
    found = re.search(r"<objectName>Mech\.Slider</objectName>(.*?)</SavedState>", state, re.S)
    check(found is not None and "<localPosition>" in found.group(1), "no slider record", state)

    home = os.path.join(args.work, "mechanisms-home-0")
    output, _ = frames_run(args, folder, home, "mechanisms-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.search(r"mechanisms check: (slider released|slider solved|combination)", output) is None,
          "a restored item raised an event again", output)
    slider, _, panel = mechanisms_report(output)
    check(slider[0] == 2 and slider[1], "the continued run shows the slider at %r" % (slider,), output)
    mechanisms_panel_follows(panel, output)
    check(abs(slider[2][0] - slider[3][0]) <= 3, "the continued slider is off its end: %r" % (slider,), output)


def case_mechanisms_broken(args):
    # Bad scene data beside the good items (a notched slider of one notch, a gear wheel of 0 teeth, two
    # cogs driving each other, a follower on axis index 3, a holder without visibility controller):
    # one warning each, naming its object; 300 frames run to the end (no hang in the loop) and the
    # rest of the face plays the replay as before.
    folder = generate_preset(args, "mechanisms", "broken")
    home = os.path.join(args.work, "mechanisms-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = frames_run(args, folder, home, "mechanisms-broken", "--touches",
                               os.path.join(folder, "mechanisms.touches"))
    for names, text in ((("BadNotches",), "notch count"), (("BadTeethWheel",), "teeth"),
                        (("LoopCogA", "LoopCogB"), "leads back"), (("BadAxisPanel",), "axisIndex of 3"),
                        (("BadHolder",), "VisibilityController")):
        lines = [l for l in output.split("\n") if any(l.endswith(" on Mech." + name) for name in names)]
        check(len(lines) == 1 and text in lines[0], "Mech.%s: %r" % (names, lines), output)
    for event in ("slider solved", "slider released at notch 2", "combination solved"):
        check(output.count("mechanisms check: " + event + "\n") == 1, "broken: %s not logged once" % event, output)


def lab_report(output):
    # The lab check's report: {object: (x, y, goal x, goal y)} in pixels.
    return {name: tuple(float(v) for v in values) for name, *values in
            re.findall(r"\[Graphs\] lab check: (\S+) at ([\d.]+) ([\d.]+) px, goal ([\d.]+) ([\d.]+) px\n", output)}


def lab_lamps(output):
    return re.findall(r"\[Graphs\] lab check: (Lab\.Lamp\d) (lit|dark)\n", output)


def lab_save_state(path):
    # The header fields and the level-state text of a save file.
    with open(path, "rb") as f:
        content = lzf_decompress(f.read())
    version, progress_length, state_length, offset = struct.unpack("<4i", content[:16])
    return version, content[16:offset], content[offset:offset + state_length].decode("utf-8")


def lzf_literal(data):
    # An LZF block of literal runs only (32 bytes at most a run), which every reader decodes.
    out = bytearray()
    for i in range(0, len(data), 32):
        chunk = data[i:i + 32]
        out.append(len(chunk) - 1)
        out += chunk
    return bytes(out)


def case_lab_mechanisms(args):
    # The Lab's mechanisms room played by the replay tarvo-datagen writes: the token dragged from A
    # over the junction B takes the branch up to C and stops on it (the relay reports A, B and C);
    # the bolt dragged from its first mark onto its second rests there and both chained lamps light,
    # the first before the second. Both pieces sit on their goals within 3 pixels. The check saves at
    # its frame; two runs give the same log, frames and slot file; a run continuing from the slot
    # shows the same poses with both lamps lit.
    folder = generate(args, "lab-mechanisms")
    replay = os.path.join(folder, "lab.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "lab-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, frames = frames_run(args, folder, home, "lab-%d" % n, "--touches", replay)
        points = re.findall(r"\[Graphs\] lab check: slid over (\S+)\n", output)
        check(points == ["Lab.PointA", "Lab.PointB", "Lab.PointC"], "the token passed %r" % points, output)
        check(lab_lamps(output) == [("Lab.Lamp1", "lit"), ("Lab.Lamp2", "lit")], "the lamps: %r" % lab_lamps(output),
              output)
        check("[Graphs] lab check: point 1\n" in output, "the bolt rests off its second mark", output)
        report = lab_report(output)
        check(sorted(report) == ["Lab.Bolt", "Lab.Token"], "the report names %r" % sorted(report), output)
        for name, (x, y, gx, gy) in report.items():
            check(abs(x - gx) <= 3 and abs(y - gy) <= 3, "%s stands at %r, not at its goal" % (name, report[name]),
                  output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its piece", output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        pictures = sorted(os.listdir(frames))
        check(len(pictures) == 300, "%d frames written" % len(pictures))
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output.replace(home, "HOME")), frames, f.read()))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    _, mismatch, errors = filecmp.cmpfiles(runs[0][1], runs[1][1], sorted(os.listdir(runs[0][1])), shallow=False)
    check(not mismatch and not errors, "two runs drew different frames: %r" % (mismatch + errors)[:5])
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "lab-home-0", "tarvo3d", "Documents", "default.save"))
    token = re.search(r'<SavedState xsi:type="PathSliderState">\s*<objectName>Lab\.Token</objectName>(.*?)</SavedState>',
                      state, re.S)
    check(token is not None and "<FromKey>/Lab.PointC#PathPoint</FromKey>" in token.group(1),
          "no record of the token on C", state)
    bolt = re.search(r'<SavedState xsi:type="PuzzleItemPointSliderState">\s*<objectName>Lab\.Bolt</objectName>'
                     r'.*?<localPosition>\s*<x>([^<]*)</x>', state, re.S)
    check(bolt is not None and abs(float(bolt.group(1)) - 3.0) < 0.1, "no record of the bolt on its mark", state)

    home = os.path.join(args.work, "lab-home-0")
    output, frames = frames_run(args, folder, home, "lab-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(lab_lamps(output) == [("Lab.Lamp1", "lit"), ("Lab.Lamp2", "lit")], "continued: the lamps %r"
          % lab_lamps(output), output)
    check(lab_report(output) == lab_report(runs[0][0]), "the continued run shows %r, not %r"
          % (lab_report(output), lab_report(runs[0][0])), output)
    check(filecmp.cmp(os.path.join(frames, "frame-000300.png"), os.path.join(runs[0][1], "frame-000300.png"),
                      shallow=False), "the continued run's last frame differs from the first run's")


def case_lab_mechanisms_bad(args):
    # The room with a token without InitialTo and a plate of 0 segments: one warning each, naming
    # its object, and the replay plays as before. A saved token record whose position is not a
    # number, read back, keeps the token where the scene puts it with one error naming its save key;
    # the bolt's record still loads. Both runs exit 0.
    folder = generate(args, "lab-mechanisms-bad")
    home = os.path.join(args.work, "lab-bad-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = frames_run(args, folder, home, "lab-bad", "--touches", os.path.join(folder, "lab.touches"))
    for name, text in (("BadToken", "InitialTo"), ("BadPlate", "Segments")):
        lines = [l for l in output.split("\n") if l.endswith(" on Lab." + name)]
        check(len(lines) == 1 and text in lines[0], "Lab.%s: %r" % (name, lines), output)
    # A notched slider of one notch, a swinging target without anchor, a crossbow without bolt.
    for name, text in (("BadNotched", "notch count"), ("BadTarget", "no anchor"), ("BadCrossbow", "no bolt")):
        lines = [l for l in output.split("\n") if l.endswith(" on Lab." + name)]
        check(len(lines) == 1 and text in lines[0], "Lab.%s: %r" % (name, lines), output)
    # A clock whose startHours is not a number, a compass with a null letter wheel.
    for name, text in (("BadClock", "startHours"), ("BadCompass", "null letter wheel")):
        lines = [l for l in output.split("\n") if l.endswith(" on Lab." + name)]
        check(len(lines) == 1 and text in lines[0], "Lab.%s: %r" % (name, lines), output)
    check(lab_lamps(output) == [("Lab.Lamp1", "lit"), ("Lab.Lamp2", "lit")], "bad: the lamps %r" % lab_lamps(output),
          output)
    first = lab_report(output)

    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    version, progress, state = lab_save_state(save)
    record = r'(<SavedState xsi:type="PathSliderState">\s*<objectName>Lab\.Token</objectName>.*?<Position>\s*<x>)' \
             r'[^<]*(</x>)'
    broken, count = re.subn(record, r"\1NaN\2", state, count=1, flags=re.S)
    check(count == 1, "no token position in the save", state)
    data = broken.encode("utf-8")
    header = struct.pack("<4i", version, len(progress), len(data), 16 + len(progress))
    with open(save, "wb") as f:
        f.write(lzf_literal(header + progress + data))
    output, _ = frames_run(args, folder, home, "lab-bad-nan")
    check(output.count("SaveManager: level state loaded from") == 1, "the patched slot was not read back", output)
    errors = [l for l in output.split("\n") if "not a number" in l]
    check(len(errors) == 1 and errors[0].endswith("Lab.TokenPathSlider"), "the NaN record: %r" % errors, output)
    report = lab_report(output)
    token = report.get("Lab.Token", (0, 0, 0, 0))
    check(abs(token[0] - token[2]) > 50, "the token left its authored place: %r" % report, output)
    check(report.get("Lab.Bolt") == first.get("Lab.Bolt"), "the bolt's record did not load: %r" % report, output)


def machine_effects(output):
    # The machine check's particle effects, in order: [(effect, (x, y, z), particles)].
    return [(name, tuple(float(v) for v in at.split(", ")), int(count)) for name, at, count in
            re.findall(r"\[Graphs\] machine check: effect (\S+) at \(([^)]*)\) with (\d+) particles\n", output)]


def machine_report(output):
    # The machine check's reports, in order: [(rope, node or "anchor", (x, y, z))], [(surface, depth or
    # None, (x, y, z) or None)].
    ropes = [(rope, what, tuple(float(v) for v in at.split(", "))) for rope, what, at in
             re.findall(r"\[Graphs\] machine check: rope (\S+) (anchor|node \d+) at \(([^)]*)\)\n", output)]
    surfaces = []
    for name, depth, at, flat in re.findall(
            r"\[Graphs\] machine check: surface (\S+) (?:deepest z (-?[\d.]+) at \(([^)]*)\)|(flat))\n", output):
        surfaces.append((name, None, None) if flat else
                        (name, float(depth), tuple(float(v) for v in at.split(", "))))
    return ropes, surfaces


def machine_run(args, folder, home, name, frames_out, *extra):
    return game_room_run(args, folder, home, name, "--touches", os.path.join(folder, "rub.replay"), *extra,
                         frames=120, frame_time="1/30", frames_out=frames_out,
                         settings={"TARVO_SCREEN_SIZE": "640x360"})


def machine_rub_extent(folder):
    # The rub's pixel row (from the top) and its leftmost and rightmost x.
    points = [(int(x), int(y)) for x, y in re.findall(r"^\d+ touch 1 \w+ (\d+) (\d+)$",
                                                       open(os.path.join(folder, "rub.replay")).read(), re.M)]
    check(len(points) > 10 and len({y for _, y in points}) == 1, "the rub is not one fast horizontal stroke")
    return points[0][1], min(x for x, _ in points), max(x for x, _ in points)


def case_machine_parts(args):
    # The 8-node rope falls from its horizontal start and swings below its anchor; a fast rub to and
    # fro across the soft surface's middle (the controller hands the touch to the surface's
    # receiver) sinks the vertices under the stroke, deeper by the last report, never below the
    # floor, with the dust above the last sunk vertex while it sinks. Two runs log the same and give
    # the same frames; the frames show the surface's shading change under the stroke only after the
    # rub began.
    folder = generate(args, "machine-parts")
    runs = []

    def run(n):
        home = os.path.join(args.work, "machine-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        frames = os.path.join(args.work, "machine-frames-%d" % n)
        output = machine_run(args, folder, home, "machine-%d" % n, frames)
        ropes, surfaces = machine_report(output)
        check(len(ropes) == 2 * 9, "the rope was reported %d times" % len(ropes), output)
        for report in (ropes[:9], ropes[9:]):
            anchor = report[0][2]
            check(report[0][1] == "anchor" and report[1] == ("Machine.Rope", "node 0", anchor),
                  "the first node is not on its anchor: %r" % report, output)
            for _, what, at in report[2:]:
                check(at[1] < anchor[1] - 0.1, "%s is not below the anchor: %r" % (what, report), output)
            spans = [math.dist(a[2], b[2]) for a, b in zip(report[1:], report[2:])]
            check(all(0.45 < d < 0.6 for d in spans), "the links do not hold their length: %r" % spans, output)
        check(ropes[:9] != ropes[9:], "the rope does not swing", output)
        check(len(surfaces) == 2 and all(s[0] == "Machine.DentSurface" and s[1] is not None for s in surfaces),
              "the surface was not dented: %r" % surfaces, output)
        first, last = surfaces
        check(1.4 <= last[1] < first[1] < 2.0, "the dent did not deepen within the floor: %r" % surfaces, output)
        check(1.0 <= last[2][0] <= 4.0 and abs(last[2][1] + 1.5) <= 0.6,
              "the dent is not under the stroke: %r" % surfaces, output)
        # The dust sits above a sunk vertex and emits while the rub sinks it; a second after the
        # finger lifted its particles are gone.
        effects = machine_effects(output)
        check(len(effects) == 2 and all(e[0] == "Machine.Dust" for e in effects), "the dust: %r" % effects, output)
        during, after = effects
        check(during[2] > 0 and after[2] == 0, "the dust did not follow the rub: %r" % effects, output)
        check(1.0 <= during[1][0] <= 4.0 and abs(during[1][1] - 0.2 + 1.5) <= 0.6 and -2.0 <= during[1][2] <= -1.4,
              "the dust is not above the dent: %r" % effects, output)
        files = sorted(os.listdir(frames))
        check(len(files) == 120, "%d frames were written" % len(files))
        runs.append((output, [open(os.path.join(frames, f), "rb").read() for f in files]))
        return output

    # The first run is the one the paper case reads (its own first run, played when it cannot be read).
    lab_shared_run(args, "machine_parts", folder, lambda: run(0), "rub.replay", 120, "1/30")
    run(1)
    strip = lambda text: re.sub(r"machine-home-\d|machine-frames-\d", "RUN", text)
    check(strip(runs[0][0]) == strip(runs[1][0]), "two runs logged differently", runs[0][0] + runs[1][0])
    check(runs[0][1] == runs[1][1], "two runs wrote different frames")
    if has_egl(runs[0][0]):
        read = frame_reader(os.path.join(args.work, "machine-frames-0"))
        row, left, right = machine_rub_extent(folder)
        changed = {}
        for frame in (10, 120):
            width, height, pixel = read(frame)
            changed[frame] = [pixel(x, height - 1 - row) for x in range(left, right + 1, 4)]
        width, height, before = read(10)
        check(before(left, height - 1 - row)[2] > 90, "the stroke does not lie on the surface")
        differing = sum(1 for a, b in zip(changed[10], changed[120]) if a != b)
        check(differing >= len(changed[10]) // 4,
              "the surface under the stroke looks the same after the rub: %r -> %r" % (changed[10], changed[120]))


def case_machine_parts_broken(args):
    # A rope whose gravity is not a number, whose iterations are 10^9 and whose link misses a node,
    # and a surface without a collider: one warning each, naming its object; the rest plays the rub
    # as before.
    folder = generate(args, "machine-parts-broken")
    home = os.path.join(args.work, "machine-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output = machine_run(args, folder, home, "machine-broken", os.path.join(args.work, "machine-broken-frames"))
    for name, text in (("BrokenRope", "gravity"), ("BrokenRope", "iterations"), ("BrokenRope", "link"),
                       ("BadSurface", "Collider")):
        lines = [l for l in output.split("\n") if l.endswith(" on Machine." + name) and text in l]
        check(len(lines) == 1, "Machine.%s, %s: %r" % (name, text, lines), output)
    check(len([l for l in output.split("\n") if l.endswith(" on Machine.BrokenRope")]) == 3,
          "the broken rope warned more than three times", output)
    ropes, surfaces = machine_report(output)
    check([s[0] for s in surfaces] == ["Machine.DentSurface", "Machine.BadSurface"] * 2,
          "the surfaces reported %r" % surfaces, output)
    check(all(s[1] is None for s in surfaces if s[0] == "Machine.BadSurface"), "the surface without a collider dented",
          output)
    check(all(s[1] is not None for s in surfaces if s[0] == "Machine.DentSurface"), "the good surface did not dent",
          output)
    broken = [r for r in ropes if r[0] == "Machine.BrokenRope"]
    check(len(broken) == 4 and all(all(math.isfinite(v) for v in r[2]) for r in broken),
          "the broken rope's nodes: %r" % broken, output)
    # The typewriter's broken parts: a scroller with 0 degrees per repeat, a paper without a platen.
    for name, text in (("BadRoll", "degrees per repeat"), ("LoosePaper", "no platen")):
        lines = [l for l in output.split("\n") if l.endswith(" on Typewriter." + name)]
        check(len(lines) == 1 and text in lines[0], "Typewriter.%s: %r" % (name, lines), output)


def typewriter_report(output):
    # The typewriter check's reports, in order: [(what, value)]; "paper" and "labels" a pair of texts
    # (line feeds as the two characters "\\n"), "platen", "carriage" and "spinner" a number.
    reports = []
    for what, value in re.findall(r"\[Graphs\] typewriter check: (paper|labels|platen|carriage|spinner) (.*)\n",
                                  output):
        texts = re.fullmatch(r"'([^']*)' / '([^']*)'", value)
        reports.append((what, texts.groups() if texts else float(value.split()[-1 if what != "spinner" else 1])))
    return reports


def case_machine_parts_paper(args):
    # The typewriter's parts in the machine parts' room: the preset texts and carriage offset 2 show
    # at frame 3; the check types two letters at frame 40 (the carriage two steps of 0.25, a new line,
    # the platen one step) and asks for a checkpoint save at frame 90; the spinner drag turns the
    # spinner. The save read back holds the typed texts and the offset; a run continued from it reads
    # the file on its first frame and shows the same paper, labels and carriage at frame 3.
    folder = generate(args, "machine-parts")
    home = os.path.join(args.work, "machine-paper-home")
    shutil.rmtree(home, ignore_errors=True)
    output, where = lab_shared_run(args, "machine_parts", folder, lambda: machine_run(
        args, folder, home, "machine-paper", os.path.join(args.work, "machine-paper-frames")), "rub.replay", 120, "1/30")
    if where != args.work:
        # The machine parts case's first run, the same run: its home is the one it left.
        shutil.copytree(os.path.join(where, "machine-home-0"), home)
    reports = typewriter_report(output)
    check(len(reports) == 10, "the typewriter was reported %r" % reports, output)
    preset, typed = dict(reports[:5]), dict(reports[5:])
    check(preset["paper"] == ("Dear ", "    T") and preset["labels"] == preset["paper"],
          "the preset texts: %r" % preset, output)
    check(preset["carriage"] == 2.0 and preset["platen"] == 0.0, "the preset offset: %r" % preset, output)
    typed_texts = ("Dear H \\n", "    T i\\n")
    check(typed["paper"] == typed_texts and typed["labels"] == typed_texts, "the typed texts: %r" % typed, output)
    check(typed["carriage"] == 2.5 and typed["platen"] == 20.0, "the typed carriage and platen: %r" % typed, output)
    check(typed["spinner"] > 90.0, "the drag did not turn the spinner: %r" % typed, output)
    check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    check(os.path.isfile(save), "no save file at %s" % save, output)
    with open(save, "rb") as f:
        content = lzf_decompress(f.read())
    _, _, _, offset = struct.unpack("<4i", content[:16])
    state = content[offset:].decode("utf-8")

    def saved(obj, field):
        found = re.findall(r"<objectName>%s</objectName>\s*<typeName>\w+</typeName>\s*<fieldValues>.*?"
                           r"<name>%s</name>\s*<value[^>]*>([^<]*)</value>" % (re.escape(obj), field), state, re.S)
        return found[0] if len(found) == 1 else None

    check(saved("Typewriter.Carriage", "offset") == "2.5", "the saved offset: %r" % saved("Typewriter.Carriage",
                                                                                      "offset"), state)
    check(saved("Typewriter.Paper", "firstText") == "Dear H \n" and
          saved("Typewriter.Paper", "secondText") == "    T i\n", "the saved texts", state)
    code, again = run_player(args, folder, "--fixed-frame-time", "1/30", "--frames", "5",
                             settings={"XDG_DATA_HOME": home, "TARVO_SCREEN_SIZE": "640x360"})
    check(code == 0, "the continued run: exit status %d" % code, again)
    check(again.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", again)
    continued = dict(typewriter_report(again))
    for what in ("paper", "labels", "carriage"):
        check(continued.get(what) == typed[what], "the continued %s: %r, saved %r" % (what, continued.get(what),
                                                                                     typed[what]), again)


def lab_rotors(output, moment):
    # The rotors check's line at that moment, without its prefix and moment.
    lines = re.findall(r"\[Graphs\] lab rotors: " + moment + r" (.*)\n", output)
    return lines[0] if len(lines) == 1 else None


def case_lab_rotors(args):
    # The Lab mechanisms room's three rotors, stepped by the rotors check at frames 20, 40 and 60,
    # spin up to 360, 720 and 1080 degrees a second, and the letter wheel eases to index 2 (216
    # degrees) and settles. The check saves at its frame; a run continued from the slot shows, at
    # frame 10 before any step, the rotors spinning at the same speeds, the three steps done and the
    # wheel on its letter. The bad room's cog train with a toothless cog says so once and the run
    # exits 0.
    folder = generate(args, "lab-mechanisms")
    home = os.path.join(args.work, "lab-rotors-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = frames_run(args, folder, home, "lab-rotors")
    early, report = lab_rotors(output, "early"), lab_rotors(output, "report")
    check(early == "speeds 0.0 0.0 0.0 spinning 0 0 0 steps 0 wheel 0.0 0.0 settled 1", "idle at first: %r" % early,
          output)
    check(report == "speeds 360.0 720.0 1080.0 spinning 1 1 1 steps 3 wheel 216.0 216.0 settled 1",
          "the rotors and the wheel at the report: %r" % report, output)
    check("every rotor already runs" not in output, "a step past the last rotor", output)
    _, _, state = lab_save_state(os.path.join(home, "tarvo3d", "Documents", "default.save"))
    check(state.count('xsi:type="LabRotorState"') == 3 and 'xsi:type="LetterWheelState"' in state,
          "the rotors and the wheel were not saved", state)
    continued, _ = frames_run(args, folder, home, "lab-rotors-continued")
    check(continued.count("SaveManager: level state loaded from") == 1, "the slot was not read back", continued)
    check(lab_rotors(continued, "early") == report, "continued: %r, not %r" % (lab_rotors(continued, "early"), report),
          continued)
    check(lab_rotors(continued, "report") == report, "continued report: %r" % lab_rotors(continued, "report"),
          continued)

    bad = generate(args, "lab-mechanisms-bad")
    home = os.path.join(args.work, "lab-rotors-bad-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = frames_run(args, bad, home, "lab-rotors-bad")
    lines = [l for l in output.split("\n") if l.endswith(" on Lab.BadCogs")]
    check(len(lines) == 1 and "tooth" in lines[0], "Lab.BadCogs: %r" % lines, output)


def lab_compass_lines(output):
    # The door-and-compass and notched-slider checks' lines, in order: (events, poses at the report).
    lines = re.findall(r"\[Graphs\] lab (?:compass|slider) check: (.*)\n", output)
    poses = [l for l in lines if re.match(r"(door|dial|slider) at |wheels|eye forward|compass solved \d", l)]
    return [l for l in lines if l not in poses], poses


def case_lab_door_compass(args):
    # The Lab mechanisms room played by its second replay, lab.replay: the notched slider dragged and
    # let go settles in notch 3 and is solved, the door opened past 70 degrees is solved, and the word
    # OWL spelt with the compass dial in one drag shows on the three letter wheels; the compass is
    # solved once the eye has turned back up, never before. Two runs give the same log lines, picture
    # and slot file; a run continuing from the slot shows the same poses and the same picture.
    folder = generate(args, "lab-mechanisms")
    replay = os.path.join(folder, "lab.replay")
    check(os.path.isfile(replay), "tarvo-datagen wrote no lab.replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "lab-compass-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, picture = screenshot_room_run(args, folder, home, "lab-compass-%d" % n, "--touches", replay,
                                              frames=400)
        events, poses = lab_compass_lines(output)
        check(events == ["released at notch 3", "slider solved in notch 3", "door solved past 70.0",
                         "compass solved, eye at rest 1"], "the events: %r" % events, output)
        check(poses == ["slider at 0.90 notch 3 solved 1", "door at 101.6 solved 1", "dial at 0.4 state 0",
                        "wheels 90.0 135.0 180.0", "eye forward 0.0 1.0 0.0", "compass solved 1"],
              "the poses: %r" % poses, output)
        check("GameProgress: checkpoint Lab door and compass" in output, "the check did not save", output)
        check(output.count("SaveManager: saving slot -1") == 2, "not the room's and the check's saves", output)
        with open(os.path.join(home, "tarvo3d", "Documents", "default.save"), "rb") as f:
            runs.append((events, poses, picture, f.read()))
    check(runs[0][:2] == runs[1][:2], "two runs logged differently: %r %r" % (runs[0][:2], runs[1][:2]))
    check(runs[0][2] == runs[1][2], "two runs drew different pictures")
    check(runs[0][3] == runs[1][3], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "lab-compass-home-0", "tarvo3d", "Documents",
                                              "default.save"))
    for record in ("PuzzleItemRotateState", "LetterWheelState", "EyeState"):
        check('xsi:type="%s"' % record in state, "no %s in the slot" % record, state)

    output, picture = screenshot_room_run(args, folder, os.path.join(args.work, "lab-compass-home-0"),
                                          "lab-compass-continued", frames=400)
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    events, poses = lab_compass_lines(output)
    check(poses == runs[0][1], "the continued run shows %r, not %r" % (poses, runs[0][1]), output)
    check(not any("solved" in e or "released" in e for e in events), "continued: %r" % events, output)
    check(picture == runs[0][2], "the continued run's picture differs from the first run's")


def grid_report(output, moment):
    # The grid check's lines at that moment: ({block: (anchor, [cells])}, {cell: occupant},
    # {token: (node a, node b, parent, x, y)}).
    prefix = r"\[Graphs\] grid check: " + moment + " "
    blocks = {name: (anchor, covers.split()) for name, anchor, covers in
              re.findall(prefix + r"block (\S+) anchor (\S+) covers((?: \S+)*)\n", output)}
    found = re.findall(prefix + r"occupants((?: \S+=\S+)*)\n", output)
    occupants = dict(pair.split("=") for pair in found[0].split()) if len(found) == 1 else None
    tokens = {name: (a, b, parent, float(x), float(y)) for name, a, b, parent, x, y in
              re.findall(prefix + r"token (\S+) on (\S+) (\S+) under (\S+) at ([\d.]+) ([\d.]+) px\n", output)}
    return blocks, occupants, tokens


def grid_places(report):
    # The report without the tokens' screen places: what a continued run must show exactly.
    blocks, occupants, tokens = report
    return blocks, occupants, {name: t[:3] for name, t in tokens.items()}


def case_grid_and_tracks(args):
    # The grid-and-tracks room played by the replay tarvo-datagen writes: block B (two cells wide)
    # dragged one cell right re-anchors on 2-1 covering 2-1 and 2-2 and frees 2-0; block A dragged
    # one cell up rests on 1-0; token 1 dragged over the junction J up the branch rests on J -> U
    # under the branch's parent, a radius short of the dead end U and creeping down; token 2 dragged
    # toward R stops the blocker's contact distance before it. Two runs give the same log, frames and
    # slot file; a run continued from the slot shows the blocks on their cells, the cells' occupants,
    # and the tokens on their edges under their parents, where they were saved.
    folder = generate(args, "grid-and-tracks")
    replay = os.path.join(folder, "grid.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "grid-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, frames = frames_run(args, folder, home, "grid-%d" % n, "--touches", replay)
        blocks, occupants, tokens = grid_report(output, "report")
        check(blocks == {"Grid.BlockA": ("Grid.Cell10", ["Grid.Cell10"]),
                         "Grid.BlockB": ("Grid.Cell21", ["Grid.Cell21", "Grid.Cell22"])}, "the blocks: %r" % blocks,
              output)
        held = {cell: block for cell, block in (occupants or {}).items() if block != "-"}
        check(held == {"Grid.Cell10": "Grid.BlockA", "Grid.Cell21": "Grid.BlockB", "Grid.Cell22": "Grid.BlockB"},
              "the occupants: %r" % occupants, output)
        check({name: t[:3] for name, t in tokens.items()} ==
              {"Track.Token1": ("Track.J", "Track.U", "Tracks.Branch"),
               "Track.Token2": ("Track.J", "Track.R", "Tracks.Main")}, "the tokens: %r" % tokens, output)
        # Screen scale from the tokens' starts (x = 2 and 6 on the camera's plane at z = 0).
        _, _, early = grid_report(output, "early")
        check(sorted(early) == ["Track.Token1", "Track.Token2"], "the early report: %r" % early, output)
        left, right = early["Track.Token1"][3], early["Track.Token2"][3]
        per_unit = (right - left) / 4.0
        stop = 2.0 + (tokens["Track.Token2"][3] - left) / per_unit
        check(abs(stop - (7.3 - 0.433)) < 0.02, "token 2 stopped at x = %.3f, not before the blocker" % stop, output)
        up = (tokens["Track.Token1"][4] - early["Track.Token1"][4]) / per_unit - 2.0
        check(1.3 < up < 1.6 and abs(tokens["Track.Token1"][3] - (left + 2 * per_unit)) < 1,
              "token 1 rests at y = %.3f on the branch" % up, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its piece", output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        check(len(os.listdir(frames)) == 300, "%d frames written" % len(os.listdir(frames)))
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output.replace(home, "HOME")), frames, f.read(),
                         (blocks, occupants, tokens)))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    _, mismatch, errors = filecmp.cmpfiles(runs[0][1], runs[1][1], sorted(os.listdir(runs[0][1])), shallow=False)
    check(not mismatch and not errors, "two runs drew different frames: %r" % (mismatch + errors)[:5])
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "grid-home-0", "tarvo3d", "Documents", "default.save"))
    block = re.search(r'<SavedState xsi:type="GridBlockState">\s*<objectName>Grid\.BlockB</objectName>(.*?)</SavedState>',
                      state, re.S)
    check(block is not None and "<AnchorKey>/Grid.Cell21#GridCell</AnchorKey>" in block.group(1),
          "no record of block B on cell 2-1", state)
    token = re.search(r'<SavedState xsi:type="TrackSliderTokenState">\s*<objectName>Track\.Token1</objectName>'
                      r'(.*?)</SavedState>', state, re.S)
    check(token is not None and "<ParentName>Tracks.Branch</ParentName>" in token.group(1) and
          "<ToKey>/Tracks.Branch/Track.U#TrackNode</ToKey>" in token.group(1), "no record of token 1 on J -> U", state)

    home = os.path.join(args.work, "grid-home-0")
    output, _ = frames_run(args, folder, home, "grid-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    saved = runs[0][3]
    for moment in ("early", "report"):
        continued = grid_report(output, moment)
        check(grid_places(continued) == grid_places(saved), "continued, %s: %r, saved %r"
              % (moment, grid_places(continued), grid_places(saved)), output)
    _, _, tokens = grid_report(output, "early")
    for name, (_, _, _, x, y) in tokens.items():
        sx, sy = saved[2][name][3:]
        check(abs(x - sx) <= 3 and abs(y - sy) <= 3, "%s continues at %r, saved at %r" % (name, (x, y), (sx, sy)),
              output)


def case_grid_and_tracks_bad(args):
    # The bad room played and saved, then its slot patched: block A's anchor key names no cell and
    # token 1's position is not a number. Read back: one warning naming block A's save key (the block
    # keeps its restored cell, without an anchor), one error naming token 1's (the token stays where
    # the scene puts it, on its first edge). Both runs exit 0.
    folder = generate(args, "grid-and-tracks-bad")
    home = os.path.join(args.work, "grid-bad-home")
    shutil.rmtree(home, ignore_errors=True)
    frames_run(args, folder, home, "grid-bad", "--touches", os.path.join(folder, "grid.touches"))
    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    version, progress, state = lab_save_state(save)
    anchor = r'(<SavedState xsi:type="GridBlockState">\s*<objectName>Grid\.BlockA</objectName>.*?<AnchorKey>)' \
             r'[^<]*(</AnchorKey>)'
    broken, count = re.subn(anchor, r"\1/Grid.Nowhere#GridCell\2", state, count=1, flags=re.S)
    check(count == 1, "no anchor key of block A in the save", state)
    position = r'(<SavedState xsi:type="TrackSliderTokenState">\s*<objectName>Track\.Token1</objectName>.*?' \
               r'<Position>\s*<x>)[^<]*(</x>)'
    broken, count = re.subn(position, r"\1NaN\2", broken, count=1, flags=re.S)
    check(count == 1, "no position of token 1 in the save", state)
    data = broken.encode("utf-8")
    header = struct.pack("<4i", version, len(progress), len(data), 16 + len(progress))
    with open(save, "wb") as f:
        f.write(lzf_literal(header + progress + data))
    output, _ = frames_run(args, folder, home, "grid-bad-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the patched slot was not read back", output)
    warnings = [l for l in output.split("\n") if l.startswith("GridBlock: ")]
    check(len(warnings) == 1 and "anchor" in warnings[0] and warnings[0].endswith("Grid.BlockAGridBlock"),
          "the lost anchor: %r" % warnings, output)
    errors = [l for l in output.split("\n") if "not a number" in l]
    check(len(errors) == 1 and errors[0].endswith("Track.Token1TrackSliderToken"), "the NaN record: %r" % errors,
          output)
    blocks, _, tokens = grid_report(output, "early")
    check(blocks.get("Grid.BlockA") == ("-", ["Grid.Cell10"]), "block A: %r" % (blocks.get("Grid.BlockA"),), output)
    check(tokens.get("Track.Token1", ())[:3] == ("Track.L", "Track.J", "Tracks.Main"),
          "token 1: %r" % (tokens.get("Track.Token1"),), output)
    # The flipbook of 0 rows is reported once at its start, naming its object, and stays off.
    flipbook = [l for l in output.split("\n") if l.startswith("TextureFlipbook: ")]
    check(len(flipbook) == 1 and "below 1" in flipbook[0] and flipbook[0].endswith("on Grid.BadFlipbook (2 x 0)"),
          "the flipbook of 0 rows: %r" % flipbook, output)


def case_title(args):
    # The first scene's title (its camera clears red over everything) is covered by the loading
    # screen, goes, and the front-end stand-in loaded beside it shows its marker once the screen
    # has lifted: frame 1 red, frame 70 covered, frame 240 the marker all over.
    title, marker = (204, 26, 26), (26, 178, 102)
    for frames, colour in ((1, title), (70, (0, 0, 0)), (240, marker)):
        pixel, output = frame_pixels(args, "title", frames, "--fixed-frame-time", "1/60")
        if pixel is None:
            return
        check("tarvo-player: ran %d frames\n" % frames in output, "the player did not run %d frames" % frames, output)
        for x, y in ((160, 120), (5, 5), (314, 234)):
            check(near(pixel(x, y), colour), "frame %d at (%d, %d): %r, not %r" % (frames, x, y, pixel(x, y), colour),
                  output)
        check("TitleSequence:" not in output and "LoadingScreen: " not in output, "the title reported a fault", output)
        check("ERROR: AddressSanitizer" not in output and "LeakSanitizer" not in output, "the player crashed", output)


def card_table_run(args, folder, home, name, *extra):
    # 300 frames at 1/30 s with every frame written; the log (paths replaced) and the frames folder.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frame_time="1/30", frames_out=frames)
    return output.replace(home, "HOME").replace(frames, "FRAMES"), frames


def card_table_slots(output):
    # The check's report: [(card or "-", (x0, y0, x1, y1))] per slot, in pixels with y up.
    found = re.findall(r"\[Graphs\] card table check: slot (\d) (\S+) screen (\d+) (\d+) (\d+) (\d+)\n", output)
    check([int(n) for n, *_ in found] == [1, 2, 3], "no slot report", output)
    return [(card, tuple(int(v) for v in rect)) for _, card, *rect in found]


def card_table_pixels(path, colour):
    # The bounding box (x0, y0, x1, y1, y up) of the pixels of one colour in a frame, and their count.
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    xs, ys = [], []
    for y in range(height):
        row = rows[height - 1 - y]
        for x in range(width):
            if near(tuple(row[4 * x:4 * x + 3]), colour, 40):
                xs.append(x)
                ys.append(y)
    check(xs, "no pixel of %r in %s" % (colour, path))
    return (min(xs), min(ys), max(xs), max(ys)), len(xs)


def case_card_table(args):
    # A tarot card area of three slots, two cards, a card receiver and a keypad of three keys on a
    # table seen from above, played by the replay tarvo-datagen writes: card 1 dragged into slot 1,
    # card 2 into slot 3, then the three keys pressed, which solves the keypad, whose check saves.
    # The save read back holds both cards' keys in their slots (the middle one empty) and the keypad
    # solved; two runs write the same slot file and frames; a run continuing from the slot shows
    # each card's colour inside its slot's screen rectangle (8 pixels either way).
    folder = generate(args, "card-table")
    replay = os.path.join(folder, "cards.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "card-table-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, frames = card_table_run(args, folder, home, "card-table-%d" % n, "--touches", replay)
        check(output.count("card table check: keypad solved\n") == 2, "the keypad was not solved once", output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check([card for card, _ in card_table_slots(output)] == ["Card.Card1", "-", "Card.Card2"],
              "the slots hold %r" % card_table_slots(output), output)
        check(" on Card." not in output, "a warning named a good object", output)
        names = sorted(os.listdir(frames))
        check(len(names) == 300, "%d frames written" % len(names))
        pictures = []
        for name in names:
            with open(os.path.join(frames, name), "rb") as f:
                pictures.append(f.read())
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((pictures, f.read()))
    check(runs[0][0] == runs[1][0], "two runs drew different frames")
    check(runs[0][1] == runs[1][1], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "card-table-home-0", "tarvo3d", "Documents", "default.save"))
    area = re.search(r'<SavedState xsi:type="PuzzleItemTarotCardArea\.State">(.*?)</SavedState>', state, re.S)
    check(area is not None, "no card area record", state)
    for slot, key in (("firstSlot", "/Card.Card1#PuzzleItemTarotCard"), ("thirdSlot", "/Card.Card2#PuzzleItemTarotCard")):
        check("<%s>%s</%s>" % (slot, key, slot) in area.group(1), "%s does not hold %s" % (slot, key), area.group(1))
    check("<secondSlot />" in area.group(1), "the middle slot is not empty", area.group(1))
    keypad = re.search(r'<SavedState xsi:type="PuzzleItemKeypad\.State">(.*?)</SavedState>', state, re.S)
    check(keypad is not None and "<Solved>true</Solved>" in keypad.group(1), "the keypad was not saved solved", state)

    home = os.path.join(args.work, "card-table-home-0")
    output, frames = card_table_run(args, folder, home, "card-table-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check("card table check: keypad solved\n" in output and output.count("SaveManager: saving slot -1") == 0,
          "the restored keypad solved again or saved", output)
    slots = card_table_slots(output)
    check([card for card, _ in slots] == ["Card.Card1", "-", "Card.Card2"], "continued: the slots hold %r" % slots,
          output)
    if has_egl(output):
        last = os.path.join(frames, sorted(os.listdir(frames))[-1])
        for colour, (x0, y0, x1, y1) in (((255, 51, 51), slots[0][1]), ((51, 102, 255), slots[2][1])):
            (cx0, cy0, cx1, cy1), count = card_table_pixels(last, colour)
            check(count > 100 and cx0 >= x0 - 8 and cy0 >= y0 - 8 and cx1 <= x1 + 8 and cy1 <= y1 + 8,
                  "the card of %r at %r (%d pixels) is not inside its slot %r" %
                  (colour, (cx0, cy0, cx1, cy1), count, (x0, y0, x1, y1)))


def case_card_table_broken(args):
    # The card table with an area whose first slot has no bounds, a keypad whose one key has no
    # collider and a dial-stop button of 0 segments: one warning each, naming its object; the run
    # plays the replay to its end and exits 0. Its slot is then patched so that the button maze's
    # record names a start tile that is gone: read back, one more warning naming the maze (which
    # keeps the scene's start tile), the other rows still one each, exit 0.
    folder = generate(args, "card-table-broken")
    home = os.path.join(args.work, "card-table-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = card_table_run(args, folder, home, "card-table-broken", "--touches",
                               os.path.join(folder, "cards.touches"))
    rows = (("BadArea", "slot 1 has no bounds"), ("BadKey", "without a collider"),
            ("BadDial", "segmentCount below 1"))
    for name, text in rows:
        lines = [l for l in output.split("\n") if l.endswith(" on Card." + name)]
        check(len(lines) == 1 and text in lines[0], "Card.%s: %r" % (name, lines), output)
    check(" on Card.BadMaze" not in output and " on Card.Maze" not in output, "the sound maze warned", output)
    check([card for card, _ in card_table_slots(output)] == ["Card.Card1", "-", "Card.Card2"],
          "broken: the slots hold %r" % card_table_slots(output), output)

    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    version, progress, state = lab_save_state(save)
    start = r'(<SavedState xsi:type="PuzzleItemButtonMaze\.State">.*?<startButtonName>)Card\.MazeStart' \
            r'(</startButtonName>)'
    broken, count = re.subn(start, r"\1Card.NoTile\2", state, count=1, flags=re.S)
    check(count == 1, "no maze record naming its start tile in the save", state)
    data = broken.encode("utf-8")
    header = struct.pack("<4i", version, len(progress), len(data), 16 + len(progress))
    with open(save, "wb") as f:
        f.write(lzf_literal(header + progress + data))
    output, _ = card_table_run(args, folder, home, "card-table-broken-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the patched slot was not read back", output)
    for name, text in rows + (("BadMaze", 'start tile "Card.NoTile" is not found'),):
        lines = [l for l in output.split("\n") if l.endswith(" on Card." + name)]
        check(len(lines) == 1 and text in lines[0], "continued: Card.%s: %r" % (name, lines), output)
    check([card for card, _ in card_table_slots(output)] == ["Card.Card1", "-", "Card.Card2"],
          "continued: the slots hold %r" % card_table_slots(output), output)

def box_report(output):
    # The box check's report: {name: text after "at "} for the box, the lever and each slider.
    return dict(re.findall(r"\[Graphs\] box check: (Box\.\w+) at ([^\n]*)\n", output))


def box_run(args, folder, home, name, *extra):
    return screenshot_room_run(args, folder, home, name, *extra, frames=360)


def case_box_spinner(args):
    # A box spinner of four segments with two sliders, and a snap lever, played by the replay
    # tarvo-datagen writes: the box turned a segment (let go at 100 degrees, it snaps to 90), each
    # slider dragged onto its target (it solves there and locks), which solves the box (one swap
    # event), and the lever pulled down and let go (it falls into its lower stop and solves; the
    # check's checkpoint node saves). Two runs give the same log, picture and slot file; a run
    # continuing from the slot shows the same poses and raises nothing again.
    folder = generate(args, "box-spinner")
    replay = os.path.join(folder, "box.replay")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "box-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, png = box_run(args, folder, home, "box-%d" % n, "--touches", replay)
        events = re.findall(r"\[Graphs\] box check: ((?:slider|box|boxes|lever) [^\n]*)\n", output)
        check(events == ["slider Box.SliderA solved", "slider Box.SliderB solved", "box solved", "boxes swapped",
                         "lever solved"], "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check(output.index("lever solved") < output.index("SaveManager: saving slot -1"), "the save came first",
              output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        report = box_report(output)
        check(report.get("Box.Spinner") == "90.00", "the box stands at %r" % report, output)
        lever = float(report.get("Box.Lever", "0"))
        check(-90.0 <= lever <= -88.0, "the lever stands at %r" % report, output)
        for slider in ("Box.SliderA", "Box.SliderB"):
            check(report.get(slider, "").startswith("fraction 1.00"), "%s: %r" % (slider, report), output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output.replace(home, "HOME")), png, f.read()))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    check(runs[0][1] == runs[1][1], "two runs drew different pictures")
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "box-home-0", "tarvo3d", "Documents", "default.save"))
    for item, field in (("Spinner", "<angle>"), ("Lever", "<angle>"), ("SliderA", "<storedFraction>"),
                        ("SliderB", "<localPosition>")):
        found = re.search(r"<objectName>Box\.%s</objectName>(.*?)</SavedState>" % item, state, re.S)
        check(found is not None and field in found.group(1), "no %s record of Box.%s" % (field, item), state)

    home = os.path.join(args.work, "box-home-0")
    output, png = box_run(args, folder, home, "box-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.search(r"box check: (slider|box|boxes|lever) ", output) is None, "a restored item raised an event again",
          output)
    check(box_report(output) == box_report(runs[0][0]), "the continued run shows %r, not %r"
          % (box_report(output), box_report(runs[0][0])), output)
    check(png == runs[0][1], "the continued run's picture differs from the first run's")


def case_box_spinner_broken(args):
    # Items with bad scene data (a zoom ring with equal stops, a winder of 0 steps, a winder without a
    # gauge): one warning each, naming its object,
    # and the rest of the face plays the replay as before. A saved slider record whose stored
    # fraction is 7, read back, gives one warning naming the slider and the slider still restores.
    folder = generate_preset(args, "box-spinner", "broken")
    home = os.path.join(args.work, "box-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = box_run(args, folder, home, "box-broken", "--touches", os.path.join(folder, "box.replay"))
    for name, text in (("BadZoomRing", "equal stops"), ("BadStepWinder", "stepCount"),
                       ("BadGaugeWinder", "no gauge")):
        lines = [l for l in output.split("\n") if l.endswith(" on Box." + name)]
        check(len(lines) == 1 and text in lines[0], "Box.%s: %r" % (name, lines), output)
    for event in ("slider Box.SliderA solved", "slider Box.SliderB solved", "box solved", "boxes swapped",
                  "lever solved"):
        check(output.count("box check: " + event + "\n") == 1, "broken: %s not logged once" % event, output)
    first = box_report(output)

    save = os.path.join(home, "tarvo3d", "Documents", "default.save")
    version, progress, state = lab_save_state(save)
    record = r'(<objectName>Box\.SliderA</objectName>.*?<storedFraction>)[^<]*(</storedFraction>)'
    broken, count = re.subn(record, r"\g<1>7\2", state, count=1, flags=re.S)
    check(count == 1, "no slider record in the save", state)
    data = broken.encode("utf-8")
    header = struct.pack("<4i", version, len(progress), len(data), 16 + len(progress))
    with open(save, "wb") as f:
        f.write(lzf_literal(header + progress + data))
    output, _ = box_run(args, folder, home, "box-broken-record")
    check(output.count("SaveManager: level state loaded from") == 1, "the patched slot was not read back", output)
    lines = [l for l in output.split("\n") if l.endswith(" on Box.SliderA")]
    check(len(lines) == 1 and "out of range" in lines[0], "the stored fraction 7: %r" % lines, output)
    check(box_report(output) == first, "the patched run shows %r, not %r" % (box_report(output), first), output)


def case_effects_room_plain_overlay(args):
    # The bad effects room's overlay has no shader: the picture passes unchanged, the camera's clear
    # colour at the top left corner (the frame's ring there in the good room) and the sign's own
    # colour at its centre.
    folder = generate(args, "effects-room-bad")
    home = os.path.join(args.work, "effects-plain-home")
    shutil.rmtree(home, ignore_errors=True)
    frames = os.path.join(args.work, "effects-plain-frames")
    effects_run(args, folder, home, "effects-plain", frames=35, frames_out=frames)
    pixel = effects_pixel(frames, 35)
    check(pixel(0, 239) == (20, 26, 41) and pixel(*EFFECTS_SIGN_AT) == EFFECTS_SIGN_DEFAULT,
          "the picture changed without a shader: %r %r" % (pixel(0, 239), pixel(*EFFECTS_SIGN_AT)))


def effects_reports(output):
    # The effects check's reports: [(frame, "on"|"off", alive)], [(frame, sign texture)].
    particles = [(int(f), state, int(alive)) for f, state, alive in
                 re.findall(r"\[Graphs\] effects check: frame (\d+) particles (on|off), (\d+) alive\n", output)]
    signs = [(int(f), name) for f, name in re.findall(r"\[Graphs\] effects check: frame (\d+) sign texture (\S+)\n",
                                                       output)]
    return particles, signs


def effects_switcher(output):
    # The effects check's switcher reports: [(frame, material index)].
    return [(int(f), int(i)) for f, i in
            re.findall(r"\[Graphs\] effects check: frame (\d+) switcher material (-?\d+)\n", output)]


def effects_run(args, folder, home, name, frames=120, frames_out=None):
    output = game_room_run(args, folder, home, name, frames=frames, frames_out=frames_out,
                           settings={"TARVO_SCREEN_SIZE": "320x240"})
    return output.replace(home, "HOME")


def effects_pixel(frames, number):
    with open(os.path.join(frames, "frame-%06d.png" % number), "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "frame size %dx%d" % (width, height))
    return lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])


# The sign's colours by language (tools/datagen/content/EffectsRoom.h) and its centre on the screen.
EFFECTS_SIGN_DEFAULT, EFFECTS_SIGN_FRENCH = (40, 120, 220), (220, 80, 40)
EFFECTS_SIGN_AT = project((-1.5, 0.5, 0.0), camera_z=-10.0)


def case_effects_room(args):
    # The effects room at 320 x 240 (4:3): the camera draws through the narrow overlay frame (dark
    # red at the edges), the logo sits 10 px from the right and bottom edges, the sign shows the
    # default language's colour, the fountain plays until the check switches it off at frame 60 and
    # saves at 90. Two runs give the same log, frames and slot file; a run continuing from the slot
    # keeps the particles off; with the stored language French the sign shows the French texture.
    folder = generate(args, "effects-room")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "effects-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        frames = os.path.join(args.work, "effects-%d-frames" % n)
        output = effects_run(args, folder, home, "effects-%d" % n, frames_out=frames)
        particles, signs = effects_reports(output)
        check([(f, state) for f, state, _ in particles] == [(30, "on"), (110, "off")], "particles: %r" % particles,
              output)
        check(particles[0][2] > 0 and particles[1][2] == 0, "living particles: %r" % particles, output)
        check(signs == [(30, "EffectsRoom.Sign"), (110, "EffectsRoom.Sign")], "sign: %r" % signs, output)
        check(effects_switcher(output) == [(30, -1), (110, 1)], "switcher: %r" % effects_switcher(output), output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        check(len(os.listdir(frames)) == 120, "%d frames written" % len(os.listdir(frames)))
        with open(save, "rb") as f:
            runs.append((re.sub(r"saving slot -1 at [\d.]+ s", "", output.replace(frames, "FRAMES")), frames, f.read()))
    check(runs[0][0] == runs[1][0], "two runs logged differently", runs[0][0] + runs[1][0])
    _, mismatch, errors = filecmp.cmpfiles(runs[0][1], runs[1][1], sorted(os.listdir(runs[0][1])), shallow=False)
    check(not mismatch and not errors, "two runs drew different frames: %r" % (mismatch + errors)[:5])
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")

    pixel = effects_pixel(runs[0][1], 120)
    check(near(pixel(*EFFECTS_SIGN_AT), EFFECTS_SIGN_DEFAULT, 4), "the sign shows %r" % (pixel(*EFFECTS_SIGN_AT),))
    # The logo (24 x 12) ends 10 px from the right and bottom edges.
    check(near(pixel(320 - 10 - 1, 10), (250, 220, 40), 4) and near(pixel(320 - 10 - 24, 10 + 11), (250, 220, 40), 4),
          "the logo is not in its corner: %r" % (pixel(320 - 10 - 1, 10),))
    check(not near(pixel(320 - 10, 10), (250, 220, 40), 40) and not near(pixel(320 - 11, 9), (250, 220, 40), 40),
          "the logo reaches past its offsets")
    corner = pixel(0, 0)
    check(corner[0] > 90 and corner[1] < 40 and corner[2] < 40, "no narrow frame at the edge: %r" % (corner,))

    home = os.path.join(args.work, "effects-home-0")
    output = effects_run(args, folder, home, "effects-continued", frames=40)
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    particles, _ = effects_reports(output)
    check(particles == [(30, "off", 0)], "continued: the particles %r" % particles, output)
    check(effects_switcher(output) == [(30, 1)], "continued: the switcher %r" % effects_switcher(output), output)

    home = os.path.join(args.work, "effects-home-french")
    shutil.rmtree(home, ignore_errors=True)
    prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "player.prefs"), "w") as f:
        f.write('{"format":"tarvo-prefs","version":2,"values":[{"key":"Language","string":"French"}]}\n')
    frames = os.path.join(args.work, "effects-french-frames")
    output = effects_run(args, folder, home, "effects-french", frames=35, frames_out=frames)
    _, signs = effects_reports(output)
    check(signs == [(30, "EffectsRoom.Sign_fr")], "French: the sign %r" % signs, output)
    french = effects_pixel(frames, 35)(*EFFECTS_SIGN_AT)
    check(near(french, EFFECTS_SIGN_FRENCH, 4), "French: the sign shows %r" % (french,))


def case_effects_room_bad(args):
    # The effects room with bad scene data: one clear warning each, naming its object, and the room
    # plays on (exit 0, the fountain and the sign as in the good room).
    folder = generate(args, "effects-room-bad")
    home = os.path.join(args.work, "effects-bad-home")
    shutil.rmtree(home, ignore_errors=True)
    output = effects_run(args, folder, home, "effects-bad")
    for name, text in (("EffectsRoom.BadSign", "no localised texture EffectsRoom.Missing"),
                       ("EffectsRoom.BadBlender", "morph target 1 is null"),
                       ("EffectsRoom.NaNBlender", "a weight that is not a number counts as 0"),
                       ("EffectsRoom.BadMirror", "textureSize outside 1-4096"),
                       ("EffectsRoom.BadFlicker", "has no renderer is skipped")):
        lines = [l for l in output.split("\n") if l.endswith(" on " + name)]
        check(len(lines) == 1 and text in lines[0], "%s: %r" % (name, lines), output)
    particles, signs = effects_reports(output)
    check([(f, state) for f, state, _ in particles] == [(30, "on"), (110, "off")], "bad: particles %r" % particles,
          output)
    check(signs[-1] == (110, "EffectsRoom.Sign"), "bad: the sign %r" % signs, output)


MIRROR_CAMERA = (0.0, 2.5, -4.0)
MIRROR_LOOK_AT = (0.0, 0.0, 2.0)
MIRROR_MIN, MIRROR_MAX = (-4.0, -2.0), (4.0, 6.0)
MIRROR_RED_AT = (0.0, 0.8, 2.0)


def mirror_project(point, width=320, height=240, fov=60.0):
    # The room's camera: at MIRROR_CAMERA, pitched down to MIRROR_LOOK_AT, 60 degrees high.
    pitch = math.atan2(MIRROR_CAMERA[1] - MIRROR_LOOK_AT[1], MIRROR_LOOK_AT[2] - MIRROR_CAMERA[2])
    forward = (0.0, -math.sin(pitch), math.cos(pitch))
    up = (0.0, math.cos(pitch), math.sin(pitch))
    v = [p - c for p, c in zip(point, MIRROR_CAMERA)]
    z = sum(a * b for a, b in zip(v, forward))
    y = sum(a * b for a, b in zip(v, up))
    t = math.tan(math.radians(fov / 2))
    return (width * (0.5 + 0.5 * v[0] / z / (t * width / height)), height * (0.5 + 0.5 * y / z / t))


def case_mirror(args):
    # A red cube above a planar mirror, a green one on layer 4 above it and a blue one below its
    # plane: the mirror shows the red cube's reflection where the viewing camera projects the mirror
    # image of its centre, and nowhere green (layer 4 never reflects) or blue (the oblique near plane
    # clips what lies behind the mirror).
    target = os.path.join(args.work, "mirror.png")
    code, output = run_player(args, generate(args, "mirror"), "--screen-size", "320x240", "--frames", "3",
                              "--screenshot", target)
    if not has_egl(output):
        return
    check(code == 0, "exit status %d" % code, output)
    with open(target, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (320, 240), "screenshot size %dx%d" % (width, height), output)
    pixel = lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])
    rx, ry = mirror_project((MIRROR_RED_AT[0], -MIRROR_RED_AT[1], MIRROR_RED_AT[2]))
    for dx, dy in [(0, 0), (-3, 2), (3, -2)]:
        x, y = int(round(rx)) + dx, int(round(ry)) + dy
        check(near(pixel(x, y), (255, 0, 0), 8), "the reflection at (%d, %d) shows %r" % (x, y, pixel(x, y)), output)
    # The mirror's pixels: inside its projected outline (each edge's side), off its border by 2.
    corners = [mirror_project((x, 0.0, z)) for x, z in
               [(MIRROR_MIN[0], MIRROR_MIN[1]), (MIRROR_MAX[0], MIRROR_MIN[1]), (MIRROR_MAX[0], MIRROR_MAX[1]),
                (MIRROR_MIN[0], MIRROR_MAX[1])]]

    def inside(x, y):
        for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
            length = math.hypot(bx - ax, by - ay)
            if ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length < 2.0:
                return False
        return True

    mirrored = [(x, y) for y in range(height) for x in range(width) if inside(x, y)]
    check(len(mirrored) > 10000, "the mirror covers %d pixels" % len(mirrored))
    for x, y in mirrored:
        r, g, b = pixel(x, y)
        check(not (g > 100 and g > r + 60 and g > b + 60), "a green mirror pixel at (%d, %d): %r" % (x, y, (r, g, b)))
        check(not (b > 100 and b > r + 60 and b > g + 60), "a blue mirror pixel at (%d, %d): %r" % (x, y, (r, g, b)))


def mechanisms_b_run(args, folder, home, name, *extra):
    # 330 frames at 1/30 s with every frame written; the log (paths replaced) and the frames' bytes.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frames=330, frame_time="1/30", frames_out=frames)
    pictures = []
    for picture in sorted(os.listdir(frames)):
        with open(os.path.join(frames, picture), "rb") as f:
            pictures.append(f.read())
    return output.replace(home, "HOME").replace(frames, "FRAMES"), pictures


def mechanisms_b_events(output):
    return re.findall(r"\[Graphs\] mechanisms-b check: ((?:pause item|trace board) (?:solved|unsolved))\n", output)


def mechanisms_b_pause_time(output):
    found = re.search(r"\[Graphs\] mechanisms-b check: pause item at time (-?[\d.]+) speed", output)
    check(found is not None, "no pause item report", output)
    return float(found.group(1))


def case_mechanisms_b(args):
    # A pause-animation item and a trace board with its check lever, played by the replay
    # tarvo-datagen writes: the item held until it stops at its cycle start (solved; let go, the
    # player's platform unsolves it), the symbol traced in one touch and the lever tapped (the board
    # solves). The check saves at a fixed frame: the save read back holds the pause item's time;
    # two runs write the same frames and slot file; a run continuing from the slot reads it back,
    # raises no solve again and runs the item on from the saved time.
    folder = generate(args, "mechanisms-b")
    replay = os.path.join(folder, "mechanisms-b.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "mechanisms-b-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, pictures = mechanisms_b_run(args, folder, home, "mechanisms-b-%d" % n, "--touches", replay)
        events = mechanisms_b_events(output)
        check(events == ["pause item solved", "pause item unsolved", "trace board solved"],
              "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        named = [l for l in output.split("\n") if " on MechB." in l and not l.startswith("GameController: no camera")]
        check(not named, "a warning named a good object: %r" % named, output)
        check(len(pictures) == 330, "%d frames written" % len(pictures))
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((pictures, f.read(), output))
    check(runs[0][0] == runs[1][0], "two runs wrote different frames")
    check(runs[0][1] == runs[1][1], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "mechanisms-b-home-0", "tarvo3d", "Documents",
                                              "default.save"))
    pause = re.search(r'<SavedState xsi:type="PuzzleItemPauseAnim\.State">(.*?)</SavedState>', state, re.S)
    check(pause is not None, "no pause item record", state)
    saved = re.search(r"<time>([^<]*)</time>", pause.group(1))
    check(saved is not None and float(saved.group(1)) > 0.0, "the pause item's time was not saved", pause.group(1))
    check("<playing>true</playing>" in pause.group(1), "the pause item was not saved playing", pause.group(1))
    board = re.search(r"<objectName>MechB\.Board</objectName>(.*?)</SavedState>", state, re.S)
    check(board is not None and "<Solved>true</Solved>" in board.group(1), "the board was not saved solved", state)

    home = os.path.join(args.work, "mechanisms-b-home-0")
    output, _ = mechanisms_b_run(args, folder, home, "mechanisms-b-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check("trace board solved" not in output, "the restored board solved again", output)
    # Restored running at full speed, it goes on from the saved time (a fresh item would be near 10).
    continued = mechanisms_b_pause_time(output)
    check(continued > float(saved.group(1)) + 9.0, "the continued item stands at %.3f" % continued, output)
    mechanisms_b_aimed_checks(runs[0][2], state, output)


def mechanisms_b_aimed_checks(played, state, continued):
    # The drawer pulled open and the gyro item levelled by the replay's accelerometer line (each
    # solved once), the lamp swiped off its start; the save holds the opening and the lamp's angles,
    # and the run continuing from it shows the drawer open without a touch.
    for text in ("drawer solved", "gyro solved"):
        check(played.count("mechanisms-b check: " + text + "\n") == 1, "not one %r" % text, played)
    drawer = re.search(r'<SavedState xsi:type="PuzzleItemHingedDrawerHandle\.State">(.*?)</SavedState>', state, re.S)
    check(drawer is not None, "no drawer record", state)
    opening = re.search(r"<drawerOpen>([^<]*)</drawerOpen>", drawer.group(1))
    check(opening is not None and float(opening.group(1)) >= 0.8, "the drawer was not saved open", drawer.group(1))
    lamp = re.search(r'<SavedState xsi:type="PuzzleItemLampTurner\.State">(.*?)</SavedState>', state, re.S)
    check(lamp is not None, "no lamp record", state)
    angle = re.search(r"<angles>\s*<x>([^<]*)</x>", lamp.group(1))
    check(angle is not None and float(angle.group(1)) < -1.0, "the lamp's angles were not saved", lamp.group(1))
    shown = re.search(r"mechanisms-b check: drawer open (-?[\d.]+)\n", continued)
    check(shown is not None and float(shown.group(1)) == float(opening.group(1)),
          "the restored drawer is not open", continued)
    check("drawer solved" not in continued, "the restored drawer solved again", continued)


def case_mechanisms_b_broken(args):
    # The room plus a segment combination watcher whose one combination is shorter than its two
    # dials: one warning naming it; the rest of the face plays the replay as before, and the run ends
    # normally.
    folder = generate(args, "mechanisms-b-broken")
    home = os.path.join(args.work, "mechanisms-b-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = mechanisms_b_run(args, folder, home, "mechanisms-b-broken", "--touches",
                                 os.path.join(folder, "mechanisms-b.touches"))
    for name, text in (("BadCombination", "shorter"),):
        lines = [l for l in output.split("\n") if l.endswith(" on MechB." + name)]
        check(len(lines) == 1 and text in lines[0], "MechB.%s: %r" % (name, lines), output)
    check(mechanisms_b_events(output) == ["pause item solved", "pause item unsolved", "trace board solved"],
          "broken: the check logged %r" % mechanisms_b_events(output), output)
    for name, text in (("NoAtlasFluid", "without an atlas"), ("BadSetFluid", "outside shapeSets"),
                       ("NoDrawer", "no drawer"), ("NoPointsMirror", "no mirrorPoint, normalPoint or laserSource")):
        lines = [l for l in output.split("\n") if l.endswith(" on MechB." + name)]
        check(len(lines) == 1 and text in lines[0], "MechB.%s: %r" % (name, lines), output)


def dials_run(args, folder, home, name, *extra):
    # 400 frames at 1/30 s with every frame written; the log (paths replaced) and the frames.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frames=400, frame_time="1/30", frames_out=frames)
    pictures = []
    for entry in sorted(os.listdir(frames)):
        with open(os.path.join(frames, entry), "rb") as f:
            pictures.append(f.read())
    return output.replace(home, "HOME").replace(frames, "FRAMES"), pictures


def dials_report(output):
    # The dials check's report: {object: text after it} for the switch and the token.
    return dict(re.findall(r"\[Graphs\] dials check: (Dials\.\w+) ((?:at|from) [^\n]*)\n", output))


DIALS_EVENTS = r"\[Graphs\] dials check: ((?:switch|maze) [^\n]*)\n"


def case_dials_and_maze(args):
    # A switch and a rotate maze of three segments, played by the replay tarvo-datagen writes: the
    # switch turned 70 degrees from off and let go (it runs on to 90, raising one change, and
    # solves), then the token dragged from the first corner through the other two to the goal (the
    # maze's collider hands the touch to the token; the goal solves the maze, whose check saves).
    # The save holds the switch at 90 and the token's corners by name; two runs give the same frames
    # and slot file; a run continuing from the slot shows the same poses and raises nothing again.
    folder = generate(args, "dials-and-maze")
    replay = os.path.join(folder, "dials.replay")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "dials-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, pictures = dials_run(args, folder, home, "dials-%d" % n, "--touches", replay)
        events = re.findall(DIALS_EVENTS, output)
        check(events == ["switch changed", "switch solved", "maze solved"], "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check(output.index("maze solved") < output.index("SaveManager: saving slot -1"), "the save came first", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        check(re.search(r" on Dials\.(Switch|Maze|Board|Token|Corner|SafeDial)", output) is None,
              "a warning named a good object", output)
        report = dials_report(output)
        check(report.get("Dials.Switch") == "at 90.00", "the switch stands at %r" % report, output)
        token = re.match(r"from Dials\.Corner2 to Dials\.Corner3 at ([\d.]+)$", report.get("Dials.Token", ""))
        check(token is not None and float(token.group(1)) >= 0.99, "the token stands at %r" % report, output)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((output, pictures, f.read()))
    check(len(runs[0][1]) == 400, "%d frames written" % len(runs[0][1]))
    check(runs[0][1] == runs[1][1], "two runs drew different frames")
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "dials-home-0", "tarvo3d", "Documents", "default.save"))
    maze = re.search(r'<SavedState xsi:type="PuzzleItemRotateMazeState">(.*?)</SavedState>', state, re.S)
    check(maze is not None, "no maze record", state)
    for field, value in (("fromCorner", "Dials.Corner2"), ("toCorner", "Dials.Corner3")):
        check("<%s>%s</%s>" % (field, value, field) in maze.group(1), "%s is not %s" % (field, value), maze.group(1))
    lever = re.search(r"<objectName>Dials\.Switch</objectName>(.*?)</SavedState>", state, re.S)
    check(lever is not None and "<angle>90</angle>" in lever.group(1), "the switch was not saved at 90", state)
    dial = re.search(r"<objectName>Dials\.SafeDial</objectName>(.*?)</SavedState>", state, re.S)
    check(dial is not None and "<progress>3</progress>" in dial.group(1), "the safe dial was not saved at 3", state)

    home = os.path.join(args.work, "dials-home-0")
    output, _ = dials_run(args, folder, home, "dials-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.findall(DIALS_EVENTS, output) == [], "a restored item raised an event again", output)
    check(dials_report(output) == dials_report(runs[0][0]), "the continued run shows %r, not %r"
          % (dials_report(output), dials_report(runs[0][0])), output)


def case_dials_and_maze_broken(args):
    # The dials room with a maze corner whose world place is not finite, joined to the second
    # corner: one warning naming it, and the replay plays through as in the good room.
    folder = generate(args, "dials-and-maze-broken")
    home = os.path.join(args.work, "dials-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = dials_run(args, folder, home, "dials-broken", "--touches", os.path.join(folder, "dials.replay"))
    for name, text in (("BadCorner", "not finite"), ("BadLock", "segmentCount"), ("BadDrum", "linkedItem")):
        lines = [l for l in output.split("\n") if l.endswith(" on Dials." + name)]
        check(len(lines) == 1 and text in lines[0], "Dials.%s: %r" % (name, lines), output)
    events = re.findall(DIALS_EVENTS, output)
    check(events == ["switch changed", "switch solved", "maze solved"], "broken: the check logged %r" % events, output)


def slides_run(args, folder, home, name, *extra):
    # 330 frames at 1/30 s with every frame written; the log (paths replaced) and the frames folder.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frames=330, frame_time="1/30", frames_out=frames)
    return output.replace(home, "HOME").replace(frames, "FRAMES"), frames


SLIDES_EVENTS = r"\[Graphs\] slides check: ((?:rod|trigger) (?:solved|unsolved))\n"
CHASE_EVENTS = r"\[Graphs\] slides check: (chase (?:step|caught|home))\n"
# Both chase tokens home after the catch (the player's token on P0, the chaser on P4), idle.
CHASE_HOME = "on Slides.ChaseP0 chaser Slides.ChaseP4 state 0 at 2.000 2.000 chaser at 6.000 2.000"
TRACK_EVENTS = r"\[Graphs\] slides check: (track (?:solved|segment changed))\n"


def slides_report(output):
    # The slides check's report: {object: text after it}.
    return dict(re.findall(r"\[Graphs\] slides check: (Slides\.\w+) ([^\n]*)\n", output))


def slides_pixel(x, y):
    # The pixel showing world point (x, y, 0) through the room's camera (at z = -10, 60 degrees
    # upright, on 640 x 360), counted from the bottom row as frame_reader counts.
    scale = 180.0 / (10.0 * math.tan(math.radians(30.0)))
    return int(round(320.0 + x * scale)), int(round(180.0 + y * scale))


def slides_is_rod(pixel):
    # The rod's unlit colour (0.7, 0.5, 0.3).
    r, g, b = pixel
    return abs(r - 178) <= 6 and abs(g - 127) <= 6 and abs(b - 76) <= 6


def case_slides_and_paths(args):
    # A pull rod linked to an unpressed button and a notched trigger slider, played by the replay
    # tarvo-datagen writes: the rod pulled to its far end is solved while held there, then let go it
    # springs back to rest on the player's platform and unsolves; the trigger slider dragged to
    # notch 2 and back to notch 0 solves there, its lamps shown and covers hidden. The frames show
    # the rod out while held and home at the save; the save holds the rod at rest, unsolved and not
    # held, and the trigger slider at notch 0 with both flags; two runs give the same frames and slot
    # file; a run continuing from the slot shows the same poses and raises nothing again.
    folder = generate(args, "slides-and-paths")
    replay = os.path.join(folder, "slides-and-paths.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "slides-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, frames = slides_run(args, folder, home, "slides-%d" % n, "--touches", replay)
        events = re.findall(SLIDES_EVENTS, output)
        check(events == ["rod solved", "rod unsolved", "trigger solved"], "the check logged %r" % events, output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        check(re.search(r" on Slides\.(Rod|Button|Trigger|Lamp|Cover)", output) is None,
              "a warning named a good object", output)
        report = slides_report(output)
        check(report.get("Slides.Rod") == "at 0.000 hold 0", "the rod stands at %r" % report, output)
        check(report.get("Slides.Trigger") == "at 0.000 reached 1 1", "the trigger slider stands at %r" % report,
              output)
        for name, shown in (("LampA", "shown"), ("CoverA", "hidden"), ("LampB", "shown"), ("CoverB", "hidden")):
            check(report.get("Slides." + name) == shown, "Slides.%s is not %s: %r" % (name, shown, report), output)
        chase = re.findall(CHASE_EVENTS, output)
        check(chase == ["chase step", "chase step", "chase caught", "chase home"], "the chase logged %r" % chase, output)
        check(report.get("Slides.ChaseToken") == CHASE_HOME, "the chase stands at %r" % report, output)
        check(re.search(r" on Slides\.Chase\w*\n", output) is None, "a warning named the chase", output)
        # The track slider pushed to its far end moves onto the right segment (solved at once, held)
        # and, let go, goes under the right block.
        track_events = re.findall(TRACK_EVENTS, output)
        check(track_events == ["track solved", "track segment changed"], "the track check logged %r" % track_events,
              output)
        check(report.get("Slides.Track") == "on Slides.Track.RightSegment under Slides.Track.RightBlock at 1.000",
              "the track slider stands at %r" % report, output)
        check(re.search(r" on Slides\.Track[\w.]*\n", output) is None, "a warning named the track slider", output)
        pictures = sorted(os.listdir(frames))
        check(len(pictures) == 330, "%d frames written" % len(pictures))
        if has_egl(output):
            read = frame_reader(frames)
            # Held out at frame 58 the rod covers a point right of its rest place; at the save it is
            # back over its rest place and that point shows the background.
            out_point, rest_point = slides_pixel(-5.2, 3.0), slides_pixel(-7.3, 3.0)
            for frame, at_out, at_rest in ((58, True, False), (300, False, True)):
                _, _, pixel = read(frame)
                check(slides_is_rod(pixel(*out_point)) == at_out and slides_is_rod(pixel(*rest_point)) == at_rest,
                      "frame %d: the rod shows %r out and %r at rest" % (frame, pixel(*out_point),
                                                                         pixel(*rest_point)))
        blobs = []
        for picture in pictures:
            with open(os.path.join(frames, picture), "rb") as f:
                blobs.append(f.read())
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((output, blobs, f.read()))
    check(runs[0][1] == runs[1][1], "two runs drew different frames")
    check(runs[0][2] == runs[1][2], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "slides-home-0", "tarvo3d", "Documents", "default.save"))
    rod = re.search(r'<SavedState xsi:type="PuzzleItemMultiSlider\.State">(.*?)</SavedState>', state, re.S)
    check(rod is not None, "no rod record", state)
    for field, value in (("Solved", "false"), ("hold", "false"), ("returning", "false"), ("solvedPosition", "1")):
        check("<%s>%s</%s>" % (field, value, field) in rod.group(1), "%s is not %s" % (field, value), rod.group(1))
    check(re.search(r"<localPosition>\s*<x>-7</x>\s*<y>3</y>", rod.group(1)) is not None, "the rod was not saved at rest",
          rod.group(1))
    trigger = re.search(r'<SavedState xsi:type="PuzzleItemDarianNotchedSliderState">(.*?)</SavedState>', state, re.S)
    check(trigger is not None, "no trigger slider record", state)
    for field in ("Solved", "reachedA", "reachedB"):
        check("<%s>true</%s>" % (field, field) in trigger.group(1), "%s was not saved" % field, trigger.group(1))
    chase = re.search(r'<SavedState xsi:type="PuzzleItemPathChaseState">(.*?)</SavedState>', state, re.S)
    check(chase is not None, "no chase record", state)
    for field, point in (("currentPoint", "Slides.ChaseP0"), ("chaserPoint", "Slides.ChaseP4")):
        check(re.search(r"<%s>[^<]*%s[^<]*</%s>" % (field, re.escape(point), field), chase.group(1)) is not None,
              "%s is not saved as %s" % (field, point), chase.group(1))
    check("<chaseState>0</chaseState>" in chase.group(1), "the chase state was not saved idle", chase.group(1))
    track = re.search(r'<SavedState xsi:type="PuzzleItemTrackSlider\.State">(.*?)</SavedState>', state, re.S)
    check(track is not None, "no track slider record", state)
    for field, value in (("segmentKey", "/Slides.Track.RightBlock/Slides.Track.RightSegment#SliderTrackSegment"),
                         ("parentPath", "/Slides.Track.RightBlock"), ("Solved", "true")):
        check("<%s>%s</%s>" % (field, value, field) in track.group(1), "%s is not %s" % (field, value), track.group(1))

    home = os.path.join(args.work, "slides-home-0")
    output, _ = slides_run(args, folder, home, "slides-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.findall(SLIDES_EVENTS, output) == [], "a restored item raised an event again", output)
    check(re.findall(CHASE_EVENTS, output) == [], "the restored chase moved again", output)
    check(re.findall(TRACK_EVENTS, output) == [], "the restored track slider raised an event again", output)
    check(slides_report(output) == slides_report(runs[0][0]), "the continued run shows %r, not %r"
          % (slides_report(output), slides_report(runs[0][0])), output)


def case_slides_and_paths_broken(args):
    # The room with a trigger slider of one notch: one warning naming it, no crash, and the replay
    # plays through as in the good room.
    folder = generate(args, "slides-and-paths-broken")
    home = os.path.join(args.work, "slides-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = slides_run(args, folder, home, "slides-broken", "--touches",
                           os.path.join(folder, "slides-and-paths.touches"))
    for name, text in (("BadTrigger", "notchCount below 2"),):
        lines = [l for l in output.split("\n") if l.endswith(" on Slides." + name)]
        check(len(lines) == 1 and text in lines[0], "Slides.%s: %r" % (name, lines), output)
    events = re.findall(SLIDES_EVENTS, output)
    check(events == ["rod solved", "rod unsolved", "trigger solved"], "broken: the check logged %r" % events, output)
    # A track slider without currentSegment: one warning naming it; the good one plays as before.
    lines = [l for l in output.split("\n") if l.endswith(" on Slides.BadTrack")]
    check(len(lines) == 1 and "no currentSegment" in lines[0], "Slides.BadTrack: %r" % lines, output)
    track_events = re.findall(TRACK_EVENTS, output)
    check(track_events == ["track solved", "track segment changed"], "broken: the track check logged %r" % track_events,
          output)
    # A slot saved by the good room, read by the broken one, whose chase home point has another name:
    # the saved key finds no point, one warning naming the chase, and the chase stays where it is.
    good = generate(args, "slides-and-paths")
    home = os.path.join(args.work, "slides-chase-home")
    shutil.rmtree(home, ignore_errors=True)
    slides_run(args, good, home, "slides-chase-saved")
    output, _ = slides_run(args, folder, home, "slides-chase-lost")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    lines = [l for l in output.split("\n") if l.endswith(" on Slides.ChaseToken")]
    check(len(lines) == 1 and "finds no PathPoint" in lines[0], "Slides.ChaseToken: %r" % lines, output)
    report = slides_report(output)
    check(report.get("Slides.ChaseToken") == CHASE_HOME.replace("ChaseP0", "ChaseStart"),
          "the chase stands at %r" % report, output)


def mechanisms_c_run(args, folder, home, name, *extra):
    # 280 frames at 1/30 s with every frame written; the log (paths replaced) and the frames' bytes.
    frames = os.path.join(args.work, name + "-frames")
    output = game_room_run(args, folder, home, name, *extra, frames=280, frame_time="1/30", frames_out=frames)
    pictures = []
    for picture in sorted(os.listdir(frames)):
        with open(os.path.join(frames, picture), "rb") as f:
            pictures.append(f.read())
    return output.replace(home, "HOME").replace(frames, "FRAMES"), pictures


MECHANISMS_C_EVENTS = r"\[Graphs\] mechanisms-c check: ((?:board|wipe|tilt) solved) at frame \d+\n"


def mechanisms_c_report(output):
    # The check's report: the blocks' cells, the wiped distance, the surface's centre on the screen
    # (pixels from the bottom left) and the bead's place.
    blocks = dict(re.findall(r"mechanisms-c check: block (MechC\.\w+) on ([^\n]+)\n", output))
    wiped = re.search(r"mechanisms-c check: wiped ([\d.]+)\n", output)
    screen = re.search(r"mechanisms-c check: wipe on screen (\d+) (\d+)\n", output)
    bead = re.search(r"mechanisms-c check: bead at (-?[\d.]+)\n", output)
    check(wiped is not None and screen is not None and bead is not None, "no report", output)
    return blocks, float(wiped.group(1)), (int(screen.group(1)), int(screen.group(2))), float(bead.group(1))


def mechanisms_c_surface(picture, centre):
    # Nine pixels over the middle of the wipe surface in a frame (RGB).
    width, height, rows = decode_png_rgba(picture)
    x, y = centre[0], height - 1 - centre[1]
    return [tuple(rows[y + dy][(x + dx) * 4:(x + dx) * 4 + 3]) for dy in (-20, 0, 20) for dx in (-20, 0, 20)]


MECHANISMS_C_CLEAN = (230, 220, 90)
MECHANISMS_C_GRIME = (70, 50, 40)


def case_mechanisms_c(args):
    # A sliding board, a wipe surface rubbed through its scrape relay and a tilt slider, played by the
    # replay tarvo-datagen writes: both blocks dragged off their targets (the board solves), the
    # surface rubbed in five passes (it solves) and the bead run to its target by the replay's
    # accelerometer line. The check saves at a fixed frame: the save read back holds the wiped
    # distance and the blocks' cells; two runs give the same frames and slot file; a run continuing
    # from the slot raises nothing again, finds the blocks on their saved cells and shows the whole
    # surface clear.
    folder = generate(args, "mechanisms-c")
    replay = os.path.join(folder, "mechanisms-c.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "mechanisms-c-home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output, pictures = mechanisms_c_run(args, folder, home, "mechanisms-c-%d" % n, "--touches", replay)
        events = re.findall(MECHANISMS_C_EVENTS, output)
        check(sorted(events) == ["board solved", "tilt solved", "wipe solved"], "the check logged %r" % events, output)
        # The board's targets come with the scene: it solves only once the second drag (frame 65) is under way.
        solved = re.search(r"mechanisms-c check: board solved at frame (\d+)\n", output)
        check(solved is not None and int(solved.group(1)) > 65, "the board solved early", output)
        check(output.count("SaveManager: saving slot -1") == 1, "not exactly one save", output)
        check("TouchPickCheck: Game Controller OnTouchAdded" not in output, "a touch missed its item", output)
        named = [l for l in output.split("\n") if " on MechC." in l and not l.startswith("GameController: no camera")]
        check(not named, "a warning named a good object: %r" % named, output)
        blocks, wiped, centre, bead = mechanisms_c_report(output)
        check(blocks == {"MechC.BlockA": "Cell 1,0", "MechC.BlockB": "Cell 2,1"}, "the blocks: %r" % blocks, output)
        check(wiped > 150.0, "wiped only %.2f pixels" % wiped, output)
        check(abs(bead - 0.8) <= 0.05, "the bead stands at %.3f" % bead, output)
        check(len(pictures) == 280, "%d frames written" % len(pictures))
        first = mechanisms_c_surface(pictures[0], centre)
        check(all(max(abs(a - b) for a, b in zip(p, MECHANISMS_C_GRIME)) <= 8 for p in first),
              "the surface did not start whole: %r" % first)
        save = os.path.join(home, "tarvo3d", "Documents", "default.save")
        check(os.path.isfile(save), "no save file at %s" % save)
        with open(save, "rb") as f:
            runs.append((pictures, f.read(), output, wiped))
    check(runs[0][0] == runs[1][0], "two runs wrote different frames")
    check(runs[0][1] == runs[1][1], "two runs wrote different slot files")
    _, _, state = lab_save_state(os.path.join(args.work, "mechanisms-c-home-0", "tarvo3d", "Documents",
                                              "default.save"))
    wipe = re.search(r'<SavedState xsi:type="PuzzleItemWipeSurface\.State">(.*?)</SavedState>', state, re.S)
    check(wipe is not None and "<Solved>true</Solved>" in wipe.group(1), "no solved wipe surface record", state)
    distance = re.search(r"<wipedDistance>([^<]*)</wipedDistance>", wipe.group(1))
    check(distance is not None and abs(float(distance.group(1)) - runs[0][3]) < 0.01,
          "the wiped distance was not saved", wipe.group(1))
    for block, cell in (("MechC.BlockA", "Cell 1,0"), ("MechC.BlockB", "Cell 2,1")):
        record = re.search(r'<SavedState xsi:type="GridBlockState">\s*<objectName>%s</objectName>(.*?)</SavedState>'
                           % re.escape(block), state, re.S)
        check(record is not None and "<AnchorKey>/MechC.Board/Grid Cells/%s#GridCell</AnchorKey>" % cell
              in record.group(1), "no record of %s on %s" % (block, cell), state)
    # The typewriter: the replay struck the hammer key twice (the wheel left on H) and the return key;
    # the saved paper holds the printed line and its end.
    paper = re.findall(r"<objectName>MechC\.Typewriter\.Paper</objectName>\s*<typeName>\w+</typeName>\s*"
                       r"<fieldValues>.*?<name>firstText</name>\s*<value[^>]*>([^<]*)</value>", state, re.S)
    check(paper == ["HH\n"], "the typewriter's saved paper: %r" % paper, state)

    home = os.path.join(args.work, "mechanisms-c-home-0")
    output, pictures = mechanisms_c_run(args, folder, home, "mechanisms-c-continued")
    check(output.count("SaveManager: level state loaded from") == 1, "the slot was not read back", output)
    check(re.findall(MECHANISMS_C_EVENTS, output) == [], "a restored item raised an event again", output)
    blocks, wiped, centre, _ = mechanisms_c_report(output)
    check(blocks == {"MechC.BlockA": "Cell 1,0", "MechC.BlockB": "Cell 2,1"}, "continued, the blocks: %r" % blocks,
          output)
    check(abs(wiped - runs[0][3]) < 0.01, "continued, wiped %.2f" % wiped, output)
    for frame in (pictures[1], pictures[-1]):
        shown = mechanisms_c_surface(frame, centre)
        check(all(max(abs(a - b) for a, b in zip(p, MECHANISMS_C_CLEAN)) <= 8 for p in shown),
              "the loaded surface is not clear: %r" % shown)


def case_mechanisms_c_broken(args):
    # The room plus a board of one column, a wipe surface without a mask and a tilt slider whose track
    # has no length: one warning each naming it; the rest of the face plays the replay as before, and
    # the run ends normally.
    folder = generate(args, "mechanisms-c-broken")
    home = os.path.join(args.work, "mechanisms-c-broken-home")
    shutil.rmtree(home, ignore_errors=True)
    output, _ = mechanisms_c_run(args, folder, home, "mechanisms-c-broken", "--touches",
                                 os.path.join(folder, "mechanisms-c.touches"))
    for name, text in (("BadBoard", "fewer than 2 columns"), ("NoMaskWipe", "no mask"), ("FlatBead", "no length")):
        lines = [l for l in output.split("\n") if l.endswith(" on MechC." + name)]
        check(len(lines) == 1 and text in lines[0], "MechC.%s: %r" % (name, lines), output)
    events = re.findall(MECHANISMS_C_EVENTS, output)
    check(sorted(events) == ["board solved", "tilt solved", "wipe solved"], "broken: the check logged %r" % events,
          output)
    # A typewriter whose paperGears is empty: one warning naming it, and nothing else about it.
    lines = [l for l in output.split("\n") if "MechC.GearlessTypewriter" in l]
    check(len(lines) == 1 and lines[0].endswith("paperGears is empty, the paper counts as never moving, on "
                                                "MechC.GearlessTypewriter"), "the typewriter: %r" % lines, output)

LAB_FERROFLUID_CHECKPOINTS = ("FerroFluidDialPlaced", "FerroFluidSolved")


# A run's frames_out for a run that draws nothing: the null device.
NULL_DEVICE = object()


def frames_options(frames_out, at=()):
    # The player's options for a run's frames: written to a fresh frames_out (those of `at` only,
    # when given), none, or no device at all.
    if frames_out is NULL_DEVICE:
        return ["-batchmode"]
    if not frames_out:
        return []
    shutil.rmtree(frames_out, ignore_errors=True)
    return ["--frames-out", frames_out] + list(at)


def expect_runs_alike(frame_dirs, homes, frames=None, require_frames=True):
    """Two runs of one replay: the same frames (that many, when given), each with the same SHA-1, and
    save folders alike byte for byte."""
    listed_frames = [sorted(os.listdir(d)) if os.path.isdir(d) else [] for d in frame_dirs]
    names = listed_frames[0]
    check(names == listed_frames[1] and (names or not require_frames) and (frames is None or len(names) == frames),
          "the runs wrote other frames: %d and %d" % (len(names), len(listed_frames[1])))
    for name in names:
        with open(os.path.join(frame_dirs[0], name), "rb") as a, open(os.path.join(frame_dirs[1], name), "rb") as b:
            check(hashlib.sha1(a.read()).digest() == hashlib.sha1(b.read()).digest(),
                  "%s differs between two runs" % name)
    expect_saves_alike(homes)


def expect_continued_alike(outputs, homes):
    """Two continued runs of one replay on the null device: the same log (homes aside; the
    collector's timings and the asset unloader's reports, which come when its thread is done, left
    out) and save folders alike byte for byte."""
    housekeeping = re.compile(r"\d ms\b|^Unloading \d+ Unused")
    logs = [[line.replace(home, "HOME") for line in output.splitlines() if not housekeeping.search(line)]
            for output, home in zip(outputs, homes)]
    differing = next((n for n, (a, b) in enumerate(zip(*logs)) if a != b), None)
    check(differing is None and len(logs[0]) == len(logs[1]),
          "the continued runs' logs differ at line %r: %r" %
          (differing, [log[differing] for log in logs] if differing is not None else len(logs[1])))
    expect_saves_alike(homes)


def expect_saves_alike(homes):
    """Two runs' save folders alike byte for byte."""
    saves = [os.path.join(home, "tarvo3d", "Documents") for home in homes]
    listed = [sorted(os.listdir(d)) if os.path.isdir(d) else [] for d in saves]
    check(listed[0] and listed[0] == listed[1], "the save folders hold %r and %r" % tuple(listed))
    for name in listed[0]:
        check(filecmp.cmp(os.path.join(saves[0], name), os.path.join(saves[1], name), shallow=False),
              "the save file %s differs between two runs" % name)


def generations_alike(args, variant):
    # The shared generation of a variant (generated) and a fresh one give the same bytes: the case's
    # copy of the first.
    folder = generate(args, variant)
    again = os.path.join(args.work, variant + "-again")
    run_datagen(args, variant, again)

    def listing(root):
        return sorted(os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names)
    names = listing(folder)
    check(names and names == listing(again), "two generations of %s hold other files" % variant)
    for name in names:
        check(filecmp.cmp(os.path.join(folder, name), os.path.join(again, name), shallow=False),
              "%s differs between two generations" % name)
    shutil.rmtree(again)
    return folder


def lab_shared_run(args, owner, folder, play, *run):
    # A run on a data folder that its owner case plays and another case reads (shared_run): a
    # corner's uninterrupted run its continue case compares with, read when made by this player on
    # data of the same bytes, run the same way.
    stamp = "%s\n%s\n%s\n" % (file_identity(args.player), folder_digest(folder), " ".join(str(a) for a in run))
    return shared_run(args, owner, "uninterrupted", stamp, play)


# A corner's frames written: one in LAB_COMPARED_EVERY from the first (those its two runs compare)
# and the moments whose pixels the case reads (encoding and writing every frame cost a tenth of a run).
LAB_COMPARED_EVERY = 10


def lab_frames_at(frames, moments, read, compared=True):
    # The player's options writing those frames of a run of `frames` frames (`read`: moment names).
    listed = set(moments[name] for name in read)
    if compared:
        listed |= set(range(1, frames + 1, LAB_COMPARED_EVERY))
    check(all(0 < n <= frames for n in listed), "a moment read is past the run's %d frames" % frames)
    return ["--frames-at", ",".join(str(n) for n in sorted(listed))]


def lab_ferrofluid_graph_literals():
    # The graph's own literal table: its object names and checkpoint names.
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Lab",
                         "Lab_FerroFluid.graph")
    with open(graph, encoding="utf-8") as f:
        text = f.read()
    return (re.findall(r'^literal \w+ "([^"]*)" object', text, re.M),
            re.findall(r'^literal \w+ "([^"]*)" checkpoint', text, re.M))


def lab_ferrofluid_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the room with a replay on its own home (`at`: which frames go to `frames_out`); the
    # output.
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    # A campaign level: its replay's first lines start or continue slot 0, and the level loads again
    # (the scene's counter with it).
    loaded = [int(n) for n in re.findall(r'LevelLoader: "LabFerroFluid" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("another runtime version" not in output, "%s: the graph's version did not match" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def lab_ferrofluid_save(home):
    # Slot 0's checkpoints and the level state's records by object and type.
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(os.path.isfile(save), "no save file at %s" % save)
    _, record, state = lab_save_state(save)
    found = re.search(rb"<checkpoints>(.*?)</checkpoints>", record, re.S)
    checkpoints = [int(n) for n in re.findall(rb"<int>(-?\d+)</int>", found.group(1))] if found else []
    records = {}
    for m in re.finditer(r"<objectName>(.*?)</objectName>\s*<typeName>(.*?)</typeName>(.*?)</SavedState>", state,
                         re.S):
        records[(m.group(1), m.group(2))] = m.group(3)
    return checkpoints, records


def lab_ferrofluid_moments(folder, name):
    with open(os.path.join(folder, name + ".moments")) as f:
        return {n: int(v) for n, v in (line.split() for line in f if line.strip())}


def case_lab_ferrofluid(args):
    # The Lab ferrofluid room (objects named from the graph's own literal table), generated twice to
    # the same bytes and played by the replay tarvo-datagen writes beside it: the fixed dial turned
    # a segment, the dial piece taken and dropped from the strip on its receiver (checkpoint 2), the
    # placed dial turned until the pool holds its solution (checkpoint 1), the revealed item tapped,
    # after which the fixed dial turns again. Two runs give every frame written (lab_frames_at) the
    # same SHA-1 and the same save folder; the save holds both checkpoints in that order, the pool
    # solved at stage 1 with the dials' values, the piece out of the inventory and the receiver locked.
    objects, checkpoints = lab_ferrofluid_graph_literals()
    check(len(objects) == 6 and tuple(checkpoints) == LAB_FERROFLUID_CHECKPOINTS[::-1],
          "the graph names %r and %r" % (objects, checkpoints))
    first = generations_alike(args, "lab-ferrofluid")
    moments = lab_ferrofluid_moments(first, "lab-ferrofluid")
    check(list(moments) == ["dial-placed", "pool-solved", "revealed-solved", "dial-freed"], "moments %r" % moments)
    frames = moments["dial-freed"] + 10
    at = lab_frames_at(frames, moments, ("revealed-solved", "dial-freed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = lab_ferrofluid_run(args, first, "run %d" % n, "lab-ferrofluid.touches", frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        lines = output.split("\n")
        warned = [lines[i - 1] for i in range(1, len(lines)) if lines[i].startswith("TarvoEngine.Debug:LogWarning")]
        check(not warned, "warnings: %r" % warned, output)
        # The one error allowed: the device-profile download, whose address never resolves here.
        errors = output.count("TarvoEngine.Debug:LogError")
        downloads = output.count("Device profiles: the download brought nothing")
        check(downloads <= 1 and errors == downloads, "%d errors were logged" % errors, output)
        reached = re.findall(r"GameProgress: checkpoint (\w+)\n", output)
        check(tuple(reached) == LAB_FERROFLUID_CHECKPOINTS, "the checkpoints reached: %r" % reached, output)
        return output

    # The first run is the one the continue case compares with.
    lab_shared_run(args, "lab_ferrofluid", first, lambda: run(0), "lab-ferrofluid.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([run[1] for run in runs], [run[0] for run in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in LAB_FERROFLUID_CHECKPOINTS], "slot checkpoints %r" % ids)
    pool = records.get(("Lab.FerroFluid.Pool", "PuzzleItemFerroFluid"), "")
    for field in ("<Solved>true</Solved>", "<shapeSetIndex>1</shapeSetIndex>", "<magnetA>1</magnetA>",
                  "<magnetB>2</magnetB>"):
        check(field in pool, "the pool's record lacks %s" % field, pool)
    check("<State>0</State>" in records.get(("Lab.FerroFluid.DialReceiver", "PuzzleItemReceiveInventory"), ""),
          "the receiver is not saved locked", repr(records))
    check(re.search(r"<Items>\s*</Items>", records.get(("Game Controller", "InventoryManager"), "")) is not None,
          "the piece is still in the inventory", repr(records))
    check("<shown>true</shown>" in records.get(("Lab.FerroFluid.Revealed", "VisibilityController"), ""),
          "the revealed item is not saved shown", repr(records))

    # The revealed item's solve made the dials active again: the fixed dial, locked since the pool's
    # solve, turns after it (its box on the screen changes), the placed one stays.
    def picture(frame):
        with open(os.path.join(runs[0][1], "frame-%06d.png" % frame), "rb") as f:
            return decode_png_rgba(f.read())
    before, after = picture(moments["revealed-solved"]), picture(moments["dial-freed"])

    def changed(x0, x1, y0, y1):
        return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
                   if before[2][y][x * 4:x * 4 + 3] != after[2][y][x * 4:x * 4 + 3])
    check(changed(150, 245, 85, 175) > 50, "the fixed dial did not turn after the revealed item's solve")
    check(changed(400, 490, 85, 175) == 0, "the placed dial moved")


def case_lab_ferrofluid_continue(args):
    # A run stopped after checkpoint 2 and a second run on its home that continues slot 0 with the
    # rest of the replay: the level state is read back (the piece placed, the receiver locked, the
    # pool at stage 1 with its first value) and the rest ends as the uninterrupted run does, slot 0
    # holding checkpoints 2 then 1. Both on the null device.
    folder = generate(args, "lab-ferrofluid")
    moments = lab_ferrofluid_moments(folder, "lab-ferrofluid")
    frames = moments["dial-freed"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return lab_ferrofluid_run(args, folder, "uninterrupted", "lab-ferrofluid.touches", frames, whole)
    # The main case's first run, which is this one (played when it cannot be read).
    _, where = lab_shared_run(args, "lab_ferrofluid", folder, uninterrupted, "lab-ferrofluid.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    home = os.path.join(args.work, "home-continued")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_ferrofluid_run(args, folder, "to checkpoint 2", "lab-ferrofluid.touches", moments["dial-placed"] + 10,
                                home, NULL_DEVICE)
    ids, records = lab_ferrofluid_save(home)
    check(ids == [checkpoint_id(LAB_FERROFLUID_CHECKPOINTS[0])], "checkpoints after the first run %r" % ids, output)
    check("<shapeSetIndex>1</shapeSetIndex>" in records.get(("Lab.FerroFluid.Pool", "PuzzleItemFerroFluid"), ""),
          "the pool is not saved at stage 1", repr(records))
    later = lab_ferrofluid_moments(folder, "lab-ferrofluid-continue")
    output = lab_ferrofluid_run(args, folder, "continued", "lab-ferrofluid-continue.touches",
                                later["dial-freed"] + 10, home, NULL_DEVICE)
    check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
    check("Exception" not in output, "a chain failed", output)
    reached = re.findall(r"GameProgress: checkpoint (\w+)\n", output)
    check(reached == [LAB_FERROFLUID_CHECKPOINTS[1]], "the continued run reached %r" % reached, output)
    continued_ids, continued = lab_ferrofluid_save(home)
    whole_ids, uninterrupted = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in LAB_FERROFLUID_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted), "other records: %r" % sorted(continued))
    for key, value in uninterrupted.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def generate_renamed(args, variant, name):
    # The case's own folder of a variant with the object a name of its room's graph looks up renamed
    # (tarvo-datagen --rename-object).
    folder = os.path.join(args.work, "%s-renamed-%s" % (variant, name))
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([args.datagen, "--out", folder, "--variant", variant, "--rename-object", name],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "tarvo-datagen --variant %s --rename-object %s failed:\n%s%s"
          % (variant, name, result.stdout, result.stderr))
    return folder


def case_lab_ferrofluid_bad_pool(args):
    # Bad scene data, each played by the room's replay. The pool's object named otherwise (the
    # generator's --rename-object with the graph's name of it): every dial
    # turn logs one null-reference (four segment steps: the fixed dial's two, the placed one's two),
    # the piece's chain one at the stage step and ends there (no checkpoint, so nothing is saved). The
    # pool without its script: the stage step is skipped and checkpoint 2 is reached; the pool never
    # solves, and each of the three skipped steps' references warns once. Neither crashes.
    folder = generate_renamed(args, "lab-ferrofluid", "ferroFluidObject")
    moments = lab_ferrofluid_moments(folder, "lab-ferrofluid")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_ferrofluid_run(args, folder, "renamed pool", "lab-ferrofluid.touches", moments["dial-freed"] + 10,
                                home)
    check(output.count("NullReferenceException: Exception") == 5, "null-references logged", output)
    for relay, count in (("setFirstValue", 2), ("setSecondValue", 2), ("setStage", 1)):
        check(output.count("Game.Lab_FerroFluid:Relay_%s_Call()" % relay) == count,
              "%s failed other than %d times" % (relay, count), output)
    check(output.count("Relay_setHintAvailable1_In") == 0, "the chain went on past the stage step", output)
    check("GameProgress: checkpoint" not in output, "a checkpoint was reached", output)
    ids, _ = lab_ferrofluid_save(home)
    check(ids == [], "slot 0 holds the checkpoints %r" % ids)

    folder = generate(args, "lab-ferrofluid-no-pool-script")
    home = os.path.join(args.work, "home-no-script")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_ferrofluid_run(args, folder, "pool without its script", "lab-ferrofluid.touches",
                                moments["dial-freed"] + 10, home)
    check("Exception" not in output, "a chain failed", output)
    check(output.count(skipped_step_warning("Lab.FerroFluid.Pool", "PuzzleItemFerroFluid")) == 3,
          "the pool's three references were not warned about once each", output)
    reached = re.findall(r"GameProgress: checkpoint (\w+)\n", output)
    check(reached == [LAB_FERROFLUID_CHECKPOINTS[0]], "the checkpoints reached: %r" % reached, output)
    ids, records = lab_ferrofluid_save(home)
    check(ids == [checkpoint_id(LAB_FERROFLUID_CHECKPOINTS[0])], "slot checkpoints %r" % ids)
    pool = records.get(("Lab.FerroFluid.Pool", "PuzzleItemButton"), "")
    check("<State>2</State>" in pool and "<HintAvailable>true</HintAvailable>" in pool,
          "the pool is not saved active with its hint", pool)


# The workbench room (objects named from LAB_Bench's literal table) played by the replay tarvo-datagen
# writes beside it, by touches: a wrong item taken and dropped on the first receiver (its icon stays in
# the strip), the first key taken and placed, the shown item, the pickup and its presentation, the
# release item, the second key taken and dropped on the second receiver, the spring handle and the lens
# turned by fingers, the emitter swiped onto its target in its view and left by the back button. The
# replay holds no message line. Every chain reaches its checkpoint, in order, the camera moving to each laser face. The gauges, the flicker and the particles
# are drawn: the replay at a fixed frame time seeds the global random generator. The generator writes
# the same bytes twice; two runs give every frame written (lab_frames_at) the same SHA-1 and the same
# save folder.
LAB_BENCH_CHECKPOINTS = ["LabBench.KeyPlaced", "LabBench.PickupActive", "LabBench.PickupTaken",
                         "LabBench.SecondKeyActive", "LabBench.SecondKeySolved", "LabBench.SpringArmed",
                         "LabBench.FirstLaserFace", "LabBench.SecondLaserFace"]
# The strip's slots (pixels from the bottom left) and the icons' colours; the particles' colour.
LAB_BENCH_SLOTS = [(60, 40), (140, 40), (220, 40)]
LAB_BENCH_WRONG, LAB_BENCH_KEY1, LAB_BENCH_KEY2 = (230, 25, 25), (25, 230, 25), (230, 230, 25)
LAB_BENCH_SPARK, LAB_BENCH_TARGET = (255, 204, 76), (255, 51, 51)


def lab_bench_runs(args, variant, preset, *datagen_args):
    # preset names the case's folders; datagen_args go to both generations (none: the variant's shared
    # one is the first, and the first run is the one the continue case compares with).
    folders = [generations_alike(args, variant)] if not datagen_args else []
    for n in range(0 if folders else 2):
        folder = os.path.join(args.work, "%s-%s-%d" % (variant, preset, n))
        shutil.rmtree(folder, ignore_errors=True)
        result = subprocess.run([args.datagen, "--out", folder, "--variant", variant] + list(datagen_args),
                                capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, "tarvo-datagen failed:\n%s%s" % (result.stdout, result.stderr))
        folders.append(folder)
    if len(folders) == 2:
        compared = filecmp.dircmp(folders[0], folders[1])
        check(not compared.diff_files and not compared.left_only and not compared.right_only,
              "two generations differ: %r" % (compared.diff_files + compared.left_only + compared.right_only))
        for sub in compared.subdirs.values():
            check(not sub.diff_files and not sub.left_only and not sub.right_only,
                  "two generations differ in %s: %r" % (sub.left, sub.diff_files + sub.left_only + sub.right_only))
    replay = os.path.join(folders[0], "lab-bench.touches")
    check(os.path.isfile(replay), "tarvo-datagen wrote no replay")
    with open(replay, encoding="utf-8") as f:
        # The only messages are the campaign's start, to the level loader.
        check(all("LevelLoader(Clone)" in line for line in f if " message " in line),
              "the replay solves an item by a message")
    with open(os.path.join(folders[0], "lab-bench.moments"), encoding="utf-8") as f:
        moments = dict((name, int(frame)) for name, frame in (line.split() for line in f if line.strip()))
    frames_run = moments["end"] + 20
    at = lab_frames_at(frames_run, moments, ("wrong-dropped", "key-placed", "bench", "spring-armed", "first-face",
                                              "end", "emitter-aimed"))

    def run(n):
        home = os.path.join(args.work, "%s-home-%d" % (preset, n))
        frames = os.path.join(args.work, "%s-frames-%d" % (preset, n))
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, folders[0], "--frames", str(frames_run), "--fixed-frame-time", "1/60",
                                  "--touches", replay, "--frames-out", frames, *at, settings={"XDG_DATA_HOME": home},
                                  timeout=300)
        check(code == 0, "exit status %d" % code, output)
        check("tarvo-player: ran %d frames\n" % frames_run in output, "the player did not run its frames", output)
        check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
        check("Exception" not in output, "a script failed", output)
        check("SendMessage:" not in output, "a solve reached no item", output)
        reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
        check(reached == LAB_BENCH_CHECKPOINTS, "the checkpoints reached: %r" % reached, output)
        saved = lab_bench_slot(home)[0]
        check(saved == [checkpoint_id(c) for c in reached], "slot 0 holds the checkpoints %r" % saved, output)
        # The errors allowed: the device-profile download, whose address never resolves here, and the
        # level state of the save file the run has not written yet.
        errors = output.count("TarvoEngine.Debug:LogError")
        check(errors == output.count("Device profiles: the download brought nothing") +
              output.count("SaveManager: no level state in"), "%d errors were logged" % errors, output)
        return output

    runs = [(lab_shared_run(args, "lab_bench", folders[0], lambda: run(0), "lab-bench.touches", frames_run, "1/60")[0]
             if not datagen_args else run(0)), run(1)]
    runs = [(output, os.path.join(args.work, "%s-frames-%d" % (preset, n)),
             os.path.join(args.work, "%s-home-%d" % (preset, n))) for n, output in enumerate(runs)]
    expect_runs_alike([run[1] for run in runs], [run[2] for run in runs], require_frames=False)
    if has_egl(runs[0][0]):
        read = frame_reader(runs[0][1])
        # (moment, the icon expected in each slot: None for an empty one)
        strip = [("wrong-dropped", [LAB_BENCH_WRONG, None]), ("key-placed", [LAB_BENCH_WRONG, None]),
                 ("bench", [LAB_BENCH_WRONG, LAB_BENCH_KEY1]),
                 ("spring-armed", [LAB_BENCH_WRONG, LAB_BENCH_KEY1, None]),
                 ("first-face", [LAB_BENCH_WRONG, LAB_BENCH_KEY1, None]),
                 ("end", [LAB_BENCH_WRONG, LAB_BENCH_KEY1, None])]
        for moment, icons in strip:
            pixel = read(moments[moment])[2]
            for at, icon in zip(LAB_BENCH_SLOTS, icons):
                seen = pixel(*at)
                check(near(seen, icon, 12) if icon else not any(near(seen, c, 40) for c in
                                                                (LAB_BENCH_WRONG, LAB_BENCH_KEY1, LAB_BENCH_KEY2)),
                      "%s: slot %r shows %r, not %r" % (moment, at, seen, icon))
        width, height, pixel = read(moments["spring-armed"])
        sparks = sum(near(pixel(x, y), LAB_BENCH_SPARK, 12) for x in range(0, width, 2) for y in range(0, height, 2))
        check(sparks > 20, "the powered particles are not drawn (%d pixels)" % sparks)
        # The emitter's view, turned along the reflected beam, looks at its target once swiped.
        seen = read(moments["emitter-aimed"])[2](320, 180)
        check(near(seen, LAB_BENCH_TARGET, 12), "the swiped emitter's view shows %r, not its target" % (seen,))
    return runs[0][0]


def lab_bench_slot(home):
    # Slot 0's checkpoints, its record and its level state (the replay's first lines start a campaign
    # on it).
    record, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    return [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] if listed else [], record, state


def states_alike(a, b, tolerance):
    # Two level-state texts equal but for numbers that differ by at most `tolerance`.
    number = r"-?\d+\.\d+(?:[eE][-+]?\d+)?"
    if re.sub(number, "#", a) != re.sub(number, "#", b):
        return False
    return all(abs(float(x) - float(y)) <= tolerance for x, y in zip(re.findall(number, a), re.findall(number, b)))


def case_lab_bench_continue(args):
    # A run stopped after checkpoint 4 ("release"), then a run on its home continuing slot 0 with the
    # rest of the table (lab-bench-continue.touches): the level state is read back, the rest reaches
    # the uninterrupted run's later checkpoints, and slot 0 ends as the uninterrupted run's does
    # (checkpoints, items, inventory). Two such pairs, on the null device, give the same log and the
    # same save folder.
    folder = generate(args, "lab-bench")
    moments = read_moments(os.path.join(folder, "lab-bench.moments"))
    later = read_moments(os.path.join(folder, "lab-bench-continue.moments"))

    def played(name, touches, frames, home, frames_out=None):
        extra = frames_options(frames_out, ["--frames-every", str(LAB_COMPARED_EVERY)])
        code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                                  os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                                  timeout=300)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        return output

    def clean(name, output):
        check("Exception" not in output and "SendMessage:" not in output, "%s: a script failed" % name, output)
        errors = output.count("TarvoEngine.Debug:LogError")
        check(errors == output.count("Device profiles: the download brought nothing") <= 1,
              "%s: %d errors were logged" % (name, errors), output)
        return re.findall(r"GameProgress: checkpoint (\S+)\n", output), output

    def run(*played_args):
        return clean(played_args[0], played(*played_args))

    def uninterrupted():
        home = os.path.join(args.work, "good-home-0")
        shutil.rmtree(home, ignore_errors=True)
        return played("uninterrupted", "lab-bench.touches", moments["end"] + 20, home)
    # The main case's first run, which is this one (played when it cannot be read).
    output, where = lab_shared_run(args, "lab_bench", folder, uninterrupted, "lab-bench.touches", moments["end"] + 20,
                                   "1/60")
    passed, _ = clean("uninterrupted", output)
    ended = lab_bench_slot(os.path.join(where, "good-home-0"))
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        early, _ = run("to checkpoint 4", "lab-bench.touches", moments["release"] - 1, home, NULL_DEVICE)
        check(early == LAB_BENCH_CHECKPOINTS[:4] and lab_bench_slot(home)[0] == [checkpoint_id(c) for c in early],
              "the run to checkpoint 4 passed %r" % early)
        rest, output = run("continued", "lab-bench-continue.touches", later["end"] + 20, home, NULL_DEVICE)
        save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
        check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
              output)
        check(rest == passed[len(early):], "the continued run passed %r, not %r" % (rest, passed[len(early):]),
              output)
        # The lens's angle comes from the finger's path over a camera that glided there on one run
        # and was placed there by the load on the other: alike to a hundredth of a degree, not bit for bit.
        check(lab_bench_slot(home)[:2] == ended[:2] and states_alike(lab_bench_slot(home)[2], ended[2], 0.01),
              "slot 0 is not the uninterrupted run's:\n%r\n%r" % (lab_bench_slot(home), ended))
        runs.append((home, output))
    expect_continued_alike([run[1] for run in runs], [run[0] for run in runs])


def case_lab_bench(args):
    output = lab_bench_runs(args, "lab-bench", "good")
    check("no audio source in" not in output, "a sound step found no source", output)


def case_lab_bench_broken(args):
    # The spring's sound object renamed by the graph's name of it (tarvo-datagen --rename-object): its
    # step asserts once, naming the node, and its chain goes on (the spring's particles, the camera to
    # the first face and the checkpoints after it). A name the graph does not have is refused.
    folder = os.path.join(args.work, "unknown-name")
    shutil.rmtree(folder, ignore_errors=True)
    result = subprocess.run([args.datagen, "--out", folder, "--variant", "lab-bench", "--rename-object",
                             "benchSpeaker"], capture_output=True, text=True, timeout=60)
    check(result.returncode == 1 and "no object of the graph is named 'benchSpeaker'" in result.stderr and
          not os.path.exists(folder), "an unknown name: status %d\n%s" % (result.returncode, result.stderr))
    output = lab_bench_runs(args, "lab-bench", "broken", "--rename-object", "benchSpringSound")
    named = output.count("Audio source control: no audio source in controlAudio2\n")
    check(named == 1, "the missing spring sound was reported %d times" % named, output)
    check(output.count("no audio source in") == 1, "another sound step found no source", output)


# The Lab's power corner (variant lab-power, objects named from the Lab's name table) played by the
# replay tarvo-datagen writes from its scenario table, at 1/64 s a frame: the fuse dropped on the
# cell receiver first changes nothing; then the first cell placed, the crank charged, the lever
# pulled (the first run), the cell taken back; the second cell placed, crank, lever (the third run:
# the hatch opens), the fuse placed, the fuse box, the key, the plug; crank, lever (the second run)
# and the second cell taken back.
LAB_POWER_ORDER = [1, 2, 3, 4, 5, 7, 11, 9, 10, 12, 6, 8]
LAB_POWER_LAMP = (230, 230, 77)


def lab_power_names():
    # The power section of the Lab's table: {row id: text}.
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Lab",
                         "LabData.def")
    with open(table, encoding="utf-8") as f:
        return dict(re.findall(r'^LAB_DATA\((\w+), "([^"]*)", \w+\)', f.read(), re.M))


def lab_power_checkpoints():
    names = lab_power_names()
    return [names["PowerCheckpoint%d" % n] for n in LAB_POWER_ORDER]


def lab_power_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the corner on its own home at the replay's frame time (`at`: which frames go to
    # `frames_out`); the output.
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/64", "--touches",
                              touches if os.path.isabs(touches) else os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run its frames" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("another runtime version" not in output, "%s: the graph's version did not match" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def lab_power_clean(name, output):
    # No chain failed, nothing warned, and the only errors are the device-profile download (its
    # address never resolves here) and the level state of a save not yet written.
    check("Exception" not in output, "%s: a chain failed" % name, output)
    check("SendMessage:" not in output, "%s: a message reached no script" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") +
          output.count("SaveManager: no level state in"), "%s: %d errors were logged" % (name, errors), output)


def lab_power_reached(output):
    # The checkpoints in the order first reached (the crank's is reached once a cycle).
    first = []
    for c in re.findall(r"GameProgress: checkpoint (\S+)\n", output):
        if c not in first:
            first.append(c)
    return first


def lab_power_slot(home):
    # Slot 0's checkpoint hashes and its graph saver's root fields.
    record, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    ids = [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] if listed else []
    graph = re.search(r'<SavedState xsi:type="GraphStateSaverState">(.*?)</SavedState>', state, re.S)
    entries = re.findall(r"<path>([^<]*)</path>\s*<name>([^<]*)</name>\s*<value>([^<]*)</value>",
                         graph.group(1)) if graph else []
    return ids, dict((name, value) for path, name, value in entries if path == "(graph)"), state


def lab_power_records(state):
    # A level state's records by (object, type).
    return dict(((m.group(1), m.group(2)), m.group(3)) for m in re.finditer(
        r"<objectName>(.*?)</objectName>\s*<typeName>(.*?)</typeName>(.*?)</SavedState>", state, re.S))


def lab_power_blocks(output, moments):
    # The controller's input blocks at each named moment: none is held between the player's steps.
    blocks = input_blocks_at(output)
    check(sorted(blocks) == sorted(moments), "blocks reported at %r" % sorted(blocks), output)
    held = dict((name, held) for name, (held, _) in blocks.items() if held != 0)
    check(not held, "input blocks held at %r" % held, output)


def case_lab_power(args):
    # Two generations alike; two runs of the whole replay: the checkpoints first reached in the
    # playthrough's order, no input block held at any named moment, slot 0 holding their hashes with
    # FirstStage false and FourthReceiverDone true, every frame written (lab_frames_at) and the save
    # folders alike.
    folders = [generations_alike(args, "lab-power")]
    moments = read_moments(os.path.join(folders[0], "lab-power.moments"))
    frames = moments["end"] + 10
    expected = lab_power_checkpoints()
    runs = []
    for n in range(2):
        home, out = os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = lab_power_run(args, folders[0], "run %d" % n, "lab-power.touches", frames, home, out,
                               lab_frames_at(frames, moments, ("first-run", "second-placed")))
        lab_power_clean("run %d" % n, output)
        check(lab_power_reached(output) == expected, "run %d reached %r" % (n, lab_power_reached(output)), output)
        lab_power_blocks(output, moments)
        ids, flags, _ = lab_power_slot(home)
        check(ids == [checkpoint_id(c) for c in expected], "slot 0 holds the checkpoints %r" % ids)
        check(flags == {"FirstStage": "false", "FourthReceiverDone": "true"}, "the graph saved %r" % flags)
        # The first take-back offered the notes' hint; the runs left the crank limited, the lever
        # off and locked, the charge gauge at rest.
        records = lab_power_records(lab_power_slot(home)[2])
        names = lab_power_names()
        for (name, kind), field in (((names["PowerNotes"], "PuzzleItemButton"), "<HintAvailable>true</HintAvailable>"),
                                    ((names["PowerLever"], "PuzzleItemSwitch"), "<State>0</State>"),
                                    ((names["PowerChargeGauge"], "TremblingGauge"), "<Target>0</Target>")):
            check(field in records.get((name, kind), ""), "%s's record lacks %s" % (name, field), repr(records))
        runs.append((home, out))
    expect_runs_alike([run[1] for run in runs], [run[0] for run in runs])
    if has_egl(output):
        # The six lamps above the board (glowing at full colour when on, a quarter when off): the
        # first run's, seen from the generator's face, and after the second placement's, from the
        # board's (the cutscene's end).
        read = frame_reader(runs[0][1])
        for moment, view, lit in (("first-run", (0.0, 0.3, -10.5), [0, 1, 1, 0, 1, 0]),
                                  ("second-placed", (0.0, 0.0, -10.0), [1, 0, 1, 0, 0, 1])):
            pixel = read(moments[moment])[2]
            seen = []
            for i in range(6):
                at = project((-5.0 + 2.0 * i - view[0], 4.6 - view[1], 0.0), 640, 360, view[2])
                seen.append(int(near(pixel(*at), LAB_POWER_LAMP, 12)))
                check(seen[-1] or near(pixel(*at), [c / 4 for c in LAB_POWER_LAMP], 12),
                      "%s: lamp %d shows %r" % (moment, i + 1, pixel(*at)))
            check(seen == lit, "%s: the lamps lit are %r, not %r" % (moment, seen, lit))


def case_lab_power_continue(args):
    # A run stopped once the second cell is placed (checkpoint 5, FirstStage saved false), then a run
    # on its home continuing slot 0 with the rest of the table: the saved flags come back, so the
    # lever gives the third run (checkpoint 7, not the first run's 3) and the rest ends as the whole
    # playthrough does. Both on the null device.
    folder = generate(args, "lab-power")
    moments = read_moments(os.path.join(folder, "lab-power.moments"))
    later = read_moments(os.path.join(folder, "lab-power-continue.moments"))
    expected = lab_power_checkpoints()
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_power_run(args, folder, "to checkpoint 5", "lab-power.touches", moments["second-placed"] + 2, home,
                           NULL_DEVICE)
    lab_power_clean("to checkpoint 5", output)
    ids, flags, _ = lab_power_slot(home)
    check(ids == [checkpoint_id(c) for c in expected[:5]], "slot 0 after the first run: %r" % ids, output)
    check(flags == {"FirstStage": "false", "FourthReceiverDone": "false"}, "the first run saved %r" % flags)
    output = lab_power_run(args, folder, "continued", "lab-power-continue.touches", later["end"] + 10, home, NULL_DEVICE)
    lab_power_clean("continued", output)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", output)
    check(lab_power_reached(output) == [expected[1]] + expected[5:],
          "the continued run reached %r" % lab_power_reached(output), output)
    lab_power_blocks(output, later)
    ids, flags, _ = lab_power_slot(home)
    check(ids == [checkpoint_id(c) for c in expected], "slot 0 at the end: %r" % ids)
    check(flags == {"FirstStage": "false", "FourthReceiverDone": "true"}, "the graph saved %r" % flags)


def case_lab_power_broken(args):
    # Bad scene data, each played by the whole replay. lab-power-broken (the notes named otherwise,
    # the charge gauge without its gauge): the notes' hint step and the gauge's calls are skipped (each
    # of the gauge's three references warns once) and every checkpoint is still reached. The main gauge renamed (--rename-object PowerGauge): the
    # first run's focus step ends at its first call with one logged null reference and saves no
    # checkpoint, input stays free, and the next event, the crank solved again, runs its chain to
    # its checkpoint.
    names = lab_power_names()
    expected = lab_power_checkpoints()
    folder = generate(args, "lab-power-broken")
    moments = read_moments(os.path.join(folder, "lab-power.moments"))
    home = os.path.join(args.work, "home-broken")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_power_run(args, folder, "broken", "lab-power.touches", moments["end"] + 10, home)
    lab_power_clean("broken", output)
    check(output.count(skipped_step_warning(names["PowerChargeGauge"], "TremblingGauge")) == 3,
          "the charge gauge's three references were not warned about once each", output)
    check(lab_power_reached(output) == expected, "the broken corner reached %r" % lab_power_reached(output), output)
    _, _, state = lab_power_slot(home)
    records = lab_power_records(state)
    check("<HintAvailable>false</HintAvailable>" in records.get((names["PowerNotes"] + " Renamed", "PuzzleItemButton"),
                                                                 ""), "the renamed notes' hint was offered", state)
    check((names["PowerChargeGauge"], "TremblingGauge") not in records, "the charge gauge has a gauge", state)

    folder = generate_renamed(args, "lab-power", "PowerGauge")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    # The replay to the first run's lever, then the crank solved once more by messages.
    stop = moments["first-lever"]
    with open(os.path.join(folder, "lab-power.touches")) as f:
        lines = [l for l in f if int(l.split()[0]) <= stop * 2]
    crank = names["PowerCrank"]
    tick = (stop + 200) * 2
    replay = write_replay(args, "renamed.touches", "".join(lines) + "%d message %s Unsolve\n%d message %s Solve\n"
                          % (tick, crank, tick + 2, crank))
    output = lab_power_run(args, folder, "renamed gauge", replay, stop + 400, home)
    check(output.count("NullReferenceException: Exception") == 1, "null references logged", output)
    check(output.count("Game.LAB_Power:Relay_raiseGauge1_Call()") == 1, "the first run's gauge call did not fail",
          output)
    reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(reached == expected[:2] + [expected[1]], "the renamed gauge's run reached %r" % reached, output)


# The Lab's kinetic corner (variant lab-kinet): its checkpoints in the order of its replay, and its
# objects' names (from the Lab's table).
LAB_KINET_CHECKPOINTS = ["Lab.Kinet.ArmTaken", "Lab.Kinet.ArmPlaced", "Lab.Kinet.CellCharged", "Lab.Kinet.MovieSeen",
                         "Lab.Kinet.BeamOn"]
LAB_KINET_EYEPIECE_MOVIE = "Movies/Wide/kinet-eyepiece.mp4"


def lab_clean_run(args, folder, name, touches, frames, home, frame_time, frames_out, every, fresh, timeout,
                  on_line=None, cpus=None):
    # A Lab replay on its own home (fresh) or the one a run before it saved in, its frames written
    # where asked: exit 0, every frame run, every script loaded, no failed script or message, ASan
    # clean, no error but the device-profile download's. The output (on_line, cpus: run_player's).
    if fresh:
        shutil.rmtree(home, ignore_errors=True)
    extra = frames_options(frames_out, every)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", frame_time, "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home}, timeout=timeout,
                              on_line=on_line, cpus=cpus)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run its frames" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") <= 1,
          "%s: %d errors were logged" % (name, errors), output)
    return output


def lab_kinet_run(args, folder, name, touches, frames, home, frames_out=None, fresh=True, every=1):
    # One run of the corner at 1/64 s frames on a home of its own (fresh) or the one a run before it
    # saved in (its frames, one in `every` from the first, to `frames_out`): exit 0, every script
    # loaded, no error but the device-profile download's; the checkpoints reached and the output.
    output = lab_clean_run(args, folder, name, touches, frames, home, "1/64", frames_out,
                           ["--frames-every", str(every)], fresh, 600)
    # No input block is held at a named moment, where the player may act.
    with open(os.path.join(folder, touches.replace(".touches", ".moments"))) as f:
        named = [line.split()[0] for line in f if line.strip() and int(line.split()[1]) < frames]
    blocks = dict((m, int(b)) for b, m in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n",
                                                     output))
    check(sorted(blocks) == sorted(named) and not any(blocks.values()),
          "%s: the input blocks at the moments are %r" % (name, blocks), output)
    return re.findall(r"GameProgress: checkpoint (\S+)\n", output), output


def lab_kinet_slot(home):
    # Slot 0's checkpoints and its level state's records by (object, type).
    record, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    ids = [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] if listed else []
    records = {}
    for m in re.finditer(r"<objectName>(.*?)</objectName>\s*<typeName>(.*?)</typeName>(.*?)</SavedState>", state,
                         re.S):
        records[(m.group(1), m.group(2))] = re.sub(r"\s+", "", m.group(3))
    return ids, records


def lab_kinet_flags(records):
    # The graph's exposed flags as its host's saver keeps them.
    saved = records.get(("Lab.Kinet.Graph", "GraphStateSaver"), "")
    return dict(re.findall(r"<path>\(graph\)</path><name>(\w+)</name><value>(\w+)</value>", saved))


def case_lab_kinet(args):
    # The kinetic corner generated twice to the same bytes and played twice by its replay: the cell
    # refused by the arm's receiver, the arm item taken and placed, the cell charging the gauge, the
    # movie face seen with the eyepiece on (its movie plays once), the screen face left, the movie
    # face seen again (no movie), the table's beam by the graph's input and the laser's face seen and
    # left with the mirror on its first target. Checkpoints in order; the same SHA-1 every frame
    # written (one in LAB_COMPARED_EVERY) and the same save folders; slot 0 holds the checkpoints, both
    # flags, the mirror solved on target 0 with its hint taken and the second target's never offered
    # (the "LaserPuzzleSolved" branch), the cell placed.
    folder = generations_alike(args, "lab-kinet")
    for aspect in ("Wide", "Standard"):
        for movie in ("kinet-eyepiece.mp4", "kinet-plain.mp4"):
            check(os.path.isfile(os.path.join(folder, "Data", "Raw", "Movies", aspect, movie)), "no movie %s" % movie)
    moments = read_moments(os.path.join(folder, "lab-kinet.moments"))
    frames = moments["saved"] + 5
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "home-%d" % n)
        out = os.path.join(args.work, "frames-%d" % n)
        reached, output = lab_kinet_run(args, folder, "run %d" % n, "lab-kinet.touches", frames, home, out,
                                        every=LAB_COMPARED_EVERY)
        check(reached == LAB_KINET_CHECKPOINTS, "run %d: the checkpoints reached: %r" % (n, reached), output)
        check(output.count("VideoPlayer: playing ") == 1 and ("VideoPlayer: playing %s" % LAB_KINET_EYEPIECE_MOVIE)
              in output, "run %d: the eyepiece's movie did not play once" % n, output)
        check("Full-screen movie" not in output, "run %d: a movie was refused" % n, output)
        solved = re.findall(r"GraphInputCheck: Lab\.Kinet\.Graph raised (\w+) at frame \d+\n", output)
        check(solved == ["LaserPuzzleSolved"], "run %d: the graph raised %r" % (n, solved), output)
        runs.append((home, out))
    expect_runs_alike([run[1] for run in runs], [run[0] for run in runs], (frames - 1) // LAB_COMPARED_EVERY + 1)
    ids, records = lab_kinet_slot(runs[0][0])
    check(ids == [checkpoint_id(c) for c in LAB_KINET_CHECKPOINTS], "slot 0 holds the checkpoints %r" % ids)
    check(lab_kinet_flags(records) == {"MovieSequenceDone": "true", "MoviePlaying": "false"},
          "slot 0 holds the flags %r" % lab_kinet_flags(records))
    mirror = records.get(("Lab.Kinet.LaserEmitter", "PuzzleItemLaserMirror"), "")
    for field in ("<Solved>true</Solved>", "<HintAvailable>false</HintAvailable>", "<laserOn>true</laserOn>",
                  "<targetIndex>0</targetIndex>"):
        check(field in mirror, "the mirror's record lacks %s" % field, mirror)
    check("<HintAvailable>false</HintAvailable>" in records.get(("Lab.Kinet.SecondTarget", "PuzzleItemButton"), ""),
          "the second target's hint was offered", repr(records))
    check("<State>0</State>" in records.get(("Lab.Kinet.GaugeReceiver", "PuzzleItemReceiveInventory"), ""),
          "the gauge's receiver is not saved locked", repr(records))
    check("Lab.ChargedCell" not in records.get(("Game Controller", "InventoryManager"), "Lab.ChargedCell"),
          "the cell is still in the inventory", repr(records))


def case_lab_kinet_continue(args):
    # The eyepiece's movie removed from Data/Raw: the run to the movie's checkpoint logs the missing
    # file once, fades back and goes on as after a movie (the screen face, the hatch, KC4 with both
    # flags saved). A run continuing that slot plays the rest of the replay: the movie face seen again
    # plays no movie, the beam and the laser's solve follow, and slot 0 ends with every checkpoint.
    folder = generate(args, "lab-kinet")
    moments = read_moments(os.path.join(folder, "lab-kinet.moments"))
    later = read_moments(os.path.join(folder, "lab-kinet-continue.moments"))
    broken = os.path.join(args.work, "no-movie")
    shutil.rmtree(broken, ignore_errors=True)
    shutil.copytree(folder, broken, symlinks=True)
    os.remove(os.path.join(broken, "Data", "Raw", "Movies", "Wide", "kinet-eyepiece.mp4"))
    home = os.path.join(args.work, "home")
    reached, output = lab_kinet_run(args, broken, "without the movie", "lab-kinet.touches", moments["movie-seen"] + 2,
                                    home)
    check(reached == LAB_KINET_CHECKPOINTS[:4], "without the movie: the checkpoints reached: %r" % reached, output)
    missing = output.count("Error: cannot open '%s': No such file or directory\n" %
                           os.path.join(broken, "Data", "Raw", LAB_KINET_EYEPIECE_MOVIE))
    check(missing == 1 and output.count("Error: cannot open") == 1, "the missing movie was logged %d times" % missing,
          output)
    ids, records = lab_kinet_slot(home)
    check(ids == [checkpoint_id(c) for c in LAB_KINET_CHECKPOINTS[:4]], "slot 0 holds the checkpoints %r" % ids)
    check(lab_kinet_flags(records) == {"MovieSequenceDone": "true", "MoviePlaying": "false"},
          "slot 0 holds the flags %r" % lab_kinet_flags(records))
    reached, output = lab_kinet_run(args, folder, "continued", "lab-kinet-continue.touches", later["saved"] + 5, home,
                                    fresh=False)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", output)
    check("VideoPlayer: playing" not in output, "the continued run played a movie at the movie face", output)
    check(reached == LAB_KINET_CHECKPOINTS[4:], "the continued run reached %r" % reached, output)
    ids, records = lab_kinet_slot(home)
    check(ids == [checkpoint_id(c) for c in LAB_KINET_CHECKPOINTS], "slot 0 holds the checkpoints %r" % ids)
    check("<Solved>true</Solved>" in records.get(("Lab.Kinet.LaserEmitter", "PuzzleItemLaserMirror"), ""),
          "the continued run did not solve the laser", repr(records))


# The Lab's hub corner (variant lab-hub, objects named from the hub graph's literal table) at 1/60 s
# a frame: "Start" by the graph-input driver's message line, the arrival (the first item and black,
# the hub's face, checkpoint 1), the first item solved (the middle cutscene, the dials and the final
# item shown, checkpoint 2), the dials turned to column 3 and row 1 of the colour grid, the final item
# solved (black, the ending cutscene, the movie) and the level's end.
LAB_HUB_CHECKPOINTS = ["Hub.Checkpoint1", "Hub.Checkpoint2"]
LAB_HUB_MOVIE = "Movies/Wide/LabHubEnding.mp4"
LAB_HUB_CELL_LIT = (242, 140, 25)
# The marks on layers A and B (drawn by the culling camera only) and their colours.
LAB_HUB_LAYER_MARKS = {"A": ((-6.0, 3.5, -0.1), (51, 230, 77)), "B": ((-4.5, 3.5, -0.1), (51, 102, 242))}


def lab_hub_run(args, folder, name, touches, frames, home, fresh=True, frames_out=None, errors=0, every=1, at=()):
    # One run on a home of its own (fresh) or the one a run before it saved in (its frames, one in
    # `every` from the first or those `at` names, to `frames_out`): exit 0, every script loaded, no
    # chain failed, no error logged but the device-profile download's and `errors` more; no input
    # block held at a named moment reached (the looks inside the chains aside). The output.
    if fresh:
        shutil.rmtree(home, ignore_errors=True)
    extra = frames_options(frames_out, list(at) or ["--frames-every", str(every)])
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run its frames" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    logged = output.count("TarvoEngine.Debug:LogError")
    check(logged == output.count("Device profiles: the download brought nothing") + errors,
          "%s: %d errors were logged" % (name, logged), output)
    moments_path = os.path.join(folder, touches.replace(".touches", ".moments"))
    looks = read_looks(moments_path)
    named = [m for m, frame in read_moments(moments_path).items() if frame < frames and m not in looks]
    blocks = dict((m, held) for m, (held, _) in input_blocks_at(output).items() if m not in looks)
    check(sorted(blocks) == sorted(named) and not any(blocks.values()),
          "%s: the input blocks at the moments are %r" % (name, blocks), output)
    return output


def lab_hub_layers_seen(pixel):
    # The layers whose marks the hub face's camera shows (8 units before the marks' fronts).
    return sorted(layer for layer, (at, colour) in LAB_HUB_LAYER_MARKS.items()
                  if near(pixel(*project(at, 640, 360, -8.0)), colour, 12))


def lab_hub_slot(home):
    # Slot 0's record and level state.
    return read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))


def lab_hub_ended(name, output, home, checkpoints, furthest=0, current=-1):
    # The checkpoints passed in order, the movie played once, the level ended once after it, and slot
    # 0 past the level: the next current (the sub-room's only level: none), the level furthest, no
    # checkpoints.
    reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(reached == checkpoints, "%s: reached %r" % (name, reached), output)
    check(output.count("VideoPlayer: playing %s\n" % LAB_HUB_MOVIE) == 1 and output.count("VideoPlayer: playing") == 1,
          "%s: the ending movie did not play once" % name, output)
    check(output.count("GameController: the level ends\n") == 1 and
          output.index("VideoPlayer: playing") < output.index("GameController: the level ends"),
          "%s: the level did not end once after the movie" % name, output)
    record, _ = lab_hub_slot(home)
    check("<furthestLevel>%d</furthestLevel>" % furthest in record and
          "<currentLevel>%d</currentLevel>" % current in record and
          re.search(r"<checkpoints>\s*</checkpoints>|<checkpoints />", record) is not None,
          "%s: after the level's end slot 0 holds %s" % (name, record))


def case_lab_hub(args):
    # Generated twice to the same bytes; the whole replay once, its frames written: the checkpoints in
    # order, no input block at any moment; the movie in both aspect folders, played
    # once, the level ended after it with slot 0 past the level. The colour grid lights column 3 of
    # row 0 once the column dial is turned, then column 3 of row 1, and the culling camera draws
    # layer A, not layer B (seen from the hub's face).
    folder = generations_alike(args, "lab-hub")
    for aspect in ("Wide", "Standard"):
        check(os.path.isfile(os.path.join(folder, "Data", "Raw", "Movies", aspect, "LabHubEnding.mp4")),
              "no ending movie in %s" % aspect)
    moments = read_moments(os.path.join(folder, "lab-hub.moments"))
    home, out = os.path.join(args.work, "home"), os.path.join(args.work, "frames")
    output = lab_hub_run(args, folder, "played", "lab-hub.touches", moments["ended"] + 5, home, frames_out=out,
                         at=lab_frames_at(moments["ended"] + 5, moments, ("column-set", "row-set", "revealed"),
                                          compared=False))
    lab_hub_ended("played", output, home, LAB_HUB_CHECKPOINTS)
    if has_egl(output):
        read = frame_reader(out)

        def cell(moment, column, row):
            # The cell's middle through the hub face's camera (8 units before the cells' fronts).
            pixel = read(moments[moment])[2]
            return pixel(*project((4.0 + 0.5 * column, 2.6 - 0.5 * row, -0.1), 640, 360, -8.0))

        for moment, lit, dark in (("column-set", (3, 0), (0, 0)), ("row-set", (3, 1), (3, 0))):
            check(near(cell(moment, *lit), LAB_HUB_CELL_LIT, 12), "%s: cell %r shows %r" % (moment, lit, cell(moment, *lit)))
            check(not near(cell(moment, *dark), LAB_HUB_CELL_LIT, 60), "%s: cell %r is lit" % (moment, dark))
        seen = lab_hub_layers_seen(read(moments["revealed"])[2])
        check(seen == ["A"], "the culling camera draws the layers %r" % seen)


def case_lab_hub_continue(args):
    # A run stopped after the second checkpoint (introFocused saved true), then a run continuing slot
    # 0 with the rest of the replay: the saved state is read once and puts the camera on the hub's
    # face at once (the dials' drags and the final item's tap through that face's camera land) with
    # layer B drawn instead of A, no checkpoint is passed again, and the level ends with the slot
    # record of the whole replay's end. The first run on the null device.
    folder = generate(args, "lab-hub")
    moments = read_moments(os.path.join(folder, "lab-hub.moments"))
    later = read_moments(os.path.join(folder, "lab-hub-continue.moments"))
    home = os.path.join(args.work, "home")
    output = lab_hub_run(args, folder, "to checkpoint 2", "lab-hub.touches", moments["revealed"] + 2, home,
                         frames_out=NULL_DEVICE)
    record, state = lab_hub_slot(home)
    ids = [int(n) for n in re.findall(r"<int>(-?\d+)</int>", record)]
    check(ids == [checkpoint_id(c) for c in LAB_HUB_CHECKPOINTS], "slot 0 holds the checkpoints %r" % ids, record)
    saver = re.search(r"<objectName>Lab\.Hub\.Graph</objectName>\s*<typeName>GraphStateSaver</typeName>(.*?)"
                      r"</SavedState>", state, re.S)
    check(saver is not None and re.findall(r"<path>([^<]*)</path>\s*<name>(\w+)</name>\s*<value>(\w+)</value>",
                                           saver.group(1)) == [("(graph)", "introFocused", "true")],
          "the graph's saver keeps %r" % (saver.group(1) if saver else None), state)
    out = os.path.join(args.work, "frames")
    output = lab_hub_run(args, folder, "continued", "lab-hub-continue.touches", later["ended"] + 5, home, fresh=False,
                         frames_out=out, every=later["column-set"] - 1)
    if has_egl(output):
        seen = lab_hub_layers_seen(frame_reader(out)(later["column-set"])[2])
        check(seen == ["B"], "after the load the culling camera draws the layers %r" % seen)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", output)
    check("no layer is named" not in output, "a hub layer is unnamed", output)
    lab_hub_ended("continued", output, home, [])


def case_lab_hub_broken(args):
    # Bad scene data. The particles named otherwise (--rename-object) and the ending movie removed:
    # the two particle steps are skipped, the missing movie is logged once and ends at once, and the
    # whole replay still ends the level. Layer B left out of the tag manager (lab-hub-no-layer-b): a
    # game continued after the arrival warns once, naming it.
    folder = generate_renamed(args, "lab-hub", "HubParticles")
    for aspect in ("Wide", "Standard"):
        os.remove(os.path.join(folder, "Data", "Raw", "Movies", aspect, "LabHubEnding.mp4"))
    moments = read_moments(os.path.join(folder, "lab-hub.moments"))
    home = os.path.join(args.work, "home-renamed")
    output = lab_hub_run(args, folder, "renamed particles, no movie", "lab-hub.touches", moments["ended"] + 5, home)
    missing = "Error: cannot open '%s': No such file or directory\n" % os.path.join(folder, "Data", "Raw", LAB_HUB_MOVIE)
    check(output.count(missing) == 1 and output.count("Error: cannot open") == 1, "the missing movie's errors", output)
    lab_hub_ended("renamed particles, no movie", output, home, LAB_HUB_CHECKPOINTS)

    folder = generate(args, "lab-hub-no-layer-b")
    moments = read_moments(os.path.join(folder, "lab-hub.moments"))
    home = os.path.join(args.work, "home-no-layer-b")
    lab_hub_run(args, folder, "to the arrival", "lab-hub.touches", moments["arrived"] + 2, home)
    output = lab_hub_run(args, folder, "continued", "lab-hub-continue.touches", 90, home, fresh=False)
    check(output.count("no layer is named") == 1 and
          output.count("Set camera culling mask: no layer is named HubLayerB\n") == 1,
          "the unnamed layer's warnings", output)


# The cabinet room (objects named from LAB_Cabinet's literal table) played by the replays tarvo-datagen
# writes beside it, on slot 0's campaign: the "Start" input, a wrong item dropped on the first receiver
# (its icon stays in the strip), then every chain in a playable order, the Lab master's inputs called
# by the graph-input driver's message lines, to the first emitter swiped onto its target and the
# graph's "Cab_Beam_Solved", which the driver reports. The hatch opens and closes once each, so the
# second toggle's checkpoint is one already reached. Each moment logs the input blocks: none.
LAB_CABINET_REACHED = [3, 2, 4, 16, 4, 1, 5, 6, 7, 20, 13, 8, 9, 10, 11, 12, 14, 17, 15, 18, 19]
LAB_CABINET_INPUTS = ["Start", "LaserAimedAtBeetle", "LaserBeamActive"]
LAB_CABINET_FLAGS = ["secondAnimDone", "firstAnimDone", "piece1Held", "piece2Held", "piece3Held", "piece1Placed",
                     "piece2Placed", "piece3Placed", "closedUnlockDone", "openUnlockDone"]
LAB_CABINET_SOLVED = "GraphInputCheck: Lab.Cabinet.Graph raised Cab_Beam_Solved at frame "
LAB_CABINET_TWICE = "GameProgress: checkpoint already reached: Cab.Checkpoint4\n"
# The wrong item's icon in the strip's first slot (pixels from the bottom left).
LAB_CABINET_SLOT0, LAB_CABINET_WRONG = (60, 40), (230, 25, 25)


def lab_cabinet_names(numbers):
    return ["Cab.Checkpoint%d" % n for n in numbers]


def lab_cabinet_first(numbers):
    # The checkpoints in the order first reached.
    return [n for i, n in enumerate(numbers) if n not in numbers[:i]]


def lab_cabinet_saver(state):
    # The graph state saver's record in a level state: field -> value text.
    return dict(re.findall(r"<SavedGraphFieldOf\w+>\s*<path>\(graph\)</path>\s*<name>(\w+)</name>\s*"
                           r"<value>([^<]*)</value>", state))


def lab_cabinet_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the player on a replay beside the data (`at`: which frames go to `frames_out`); the
    # checkpoints it reached and its output.
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run its frames" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("SendMessage:" not in output, "%s: a message reached no script" % name, output)
    blocks = re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n", output)
    check(blocks and all(n == "0" for n, _ in blocks), "%s: input blocks at the moments %r" % (name, blocks), output)
    return [int(n) for n in re.findall(r"GameProgress: checkpoint Cab\.Checkpoint(\d+)\n", output)], output


def lab_cabinet_clean(name, output):
    # No chain failed and the errors are the device-profile download's (its address never resolves
    # here) and the level state of a save file not yet written.
    check("Exception" not in output, "%s: a chain failed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") +
          output.count("SaveManager: no level state in"), "%s: %d errors were logged" % (name, errors), output)


def case_lab_cabinet(args):
    # Two generations give the same bytes; the replay calls the graph only through its inputs; two runs
    # reach every checkpoint (checkpoint 4 a second time, reported once and saved again), slot 0 holds
    # the twenty in the order first reached and the saver's record the hatch's state and the ten flags;
    # both runs give every frame written (lab_frames_at) the same SHA-1 and the same save folder.
    folder = generations_alike(args, "lab-cabinet")
    with open(os.path.join(folder, "lab-cabinet.touches"), encoding="utf-8") as f:
        messages = [line.split(" message ", 1)[1].strip() for line in f if " message " in line]
    inputs = [m.split()[2] for m in messages if m.startswith("Lab.Cabinet.Graph CallInput ")]
    check(inputs == LAB_CABINET_INPUTS, "the replay calls the inputs %r" % inputs)
    check(all(m.startswith("LevelLoader(Clone) ") or m.startswith("Lab.Cabinet.Graph CallInput ") for m in messages),
          "the replay sends other messages: %r" % messages)
    moments = read_moments(os.path.join(folder, "lab-cabinet.moments"))
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "home-%d" % n)
        frames = os.path.join(args.work, "frames-%d" % n)
        for path in (home, frames):
            shutil.rmtree(path, ignore_errors=True)
        reached, output = lab_cabinet_run(args, folder, "run %d" % n, "lab-cabinet.touches", moments["end"] + 10,
                                          home, frames, lab_frames_at(moments["end"] + 10, moments,
                                                                      ("wrong-dropped", "dial-free", "end")))
        lab_cabinet_clean("run %d" % n, output)
        check(reached == LAB_CABINET_REACHED, "the checkpoints reached: %r" % reached, output)
        check(output.count(LAB_CABINET_TWICE) == 1 and output.count("checkpoint already reached") == 1,
              "the second toggle's checkpoint was not reported once", output)
        check(output.count(LAB_CABINET_SOLVED) == 1, "the beam's event was not raised once", output)
        ids, _, state = lab_bench_slot(home)
        check(ids == [checkpoint_id(c) for c in lab_cabinet_names(lab_cabinet_first(LAB_CABINET_REACHED))] and
              len(ids) == 20, "slot 0 holds the checkpoints %r" % ids, output)
        saved = lab_cabinet_saver(state)
        expected = dict((flag, "false" if flag.endswith("Held") else "true") for flag in LAB_CABINET_FLAGS)
        expected["hatchState"] = "1"
        check(saved == expected, "the saver's record: %r" % saved)
        runs.append((frames, home, output))
    expect_runs_alike([run[0] for run in runs], [run[1] for run in runs])
    if has_egl(runs[0][2]):
        # The wrong item stays in the strip's first slot from its drop to the end.
        read = frame_reader(runs[0][0])
        for moment in ("wrong-dropped", "dial-free", "end"):
            seen = read(moments[moment])[2](*LAB_CABINET_SLOT0)
            check(near(seen, LAB_CABINET_WRONG, 12), "%s: the first slot shows %r" % (moment, seen))


def case_lab_cabinet_continue(args):
    # Slot 0 saved by a run stopped when the hatch has opened (checkpoint 4: the saver's record says
    # open), continued by lab-cabinet-continue: the level state is read back and the dial closes the
    # hatch again. That continued run stopped once the first piece is held (the record says held) and
    # continued by lab-cabinet-pieces: the drop places it, with the others, and the finale follows. The
    # slot continued once and the slot continued twice end alike. Every run on the null device.
    folder = generate(args, "lab-cabinet")
    moments = read_moments(os.path.join(folder, "lab-cabinet.moments"))
    later = read_moments(os.path.join(folder, "lab-cabinet-continue.moments"))
    pieces = read_moments(os.path.join(folder, "lab-cabinet-pieces.moments"))
    once, twice = os.path.join(args.work, "home-once"), os.path.join(args.work, "home-twice")
    for path in (once, twice):
        shutil.rmtree(path, ignore_errors=True)
    reached, output = lab_cabinet_run(args, folder, "to the open hatch", "lab-cabinet.touches",
                                      moments["hatch-open"], twice, NULL_DEVICE)
    check(reached == LAB_CABINET_REACHED[:3], "the run to the open hatch passed %r" % reached, output)
    saved = lab_cabinet_saver(lab_bench_slot(twice)[2])
    check(saved.get("hatchState") == "2" and saved.get("openUnlockDone") == "false",
          "the saver's record at the open hatch: %r" % saved)
    shutil.copytree(twice, once, symlinks=True)
    save = os.path.join("tarvo3d", "Documents", "slot0.save")

    def continued(name, touches, frames, home, passed):
        reached, output = lab_cabinet_run(args, folder, name, touches, frames, home, NULL_DEVICE)
        lab_cabinet_clean(name, output)
        check(output.count("SaveManager: level state loaded from '%s'" % os.path.join(home, save)) == 1,
              "%s: the save was not read back" % name, output)
        check(reached == passed, "%s passed %r, not %r" % (name, reached, passed), output)
        return output

    output = continued("continued to the end", "lab-cabinet-continue.touches", later["end"] + 10, once,
                       LAB_CABINET_REACHED[3:])
    check(output.count(LAB_CABINET_TWICE) == 1, "the hatch did not close again", output)
    check(output.count(LAB_CABINET_SOLVED) == 1, "the beam's event was not raised once", output)
    held = LAB_CABINET_REACHED.index(17) + 1
    continued("continued to the first piece", "lab-cabinet-continue.touches", later["piece1-held"], twice,
              LAB_CABINET_REACHED[3:held])
    saved = lab_cabinet_saver(lab_bench_slot(twice)[2])
    check(saved.get("piece1Held") == "true" and saved.get("piece1Placed") == "false" and
          saved.get("hatchState") == "1", "the saver's record with the first piece held: %r" % saved)
    output = continued("continued from the first piece", "lab-cabinet-pieces.touches", pieces["end"] + 10, twice,
                       LAB_CABINET_REACHED[held:])
    check(output.count(LAB_CABINET_SOLVED) == 1, "the beam's event was not raised once", output)
    ended = [lab_bench_slot(home) for home in (once, twice)]
    check(ended[0][0] == ended[1][0] == [checkpoint_id(c) for c in lab_cabinet_names(
        lab_cabinet_first(LAB_CABINET_REACHED))], "the slots hold %r and %r" % (ended[0][0], ended[1][0]))
    check(lab_cabinet_saver(ended[0][2]) == lab_cabinet_saver(ended[1][2]) and
          lab_cabinet_saver(ended[1][2]).get("piece1Placed") == "true", "the saver's records differ")
    # A pulled slider creeps back from its end at a speed its saved state does not keep: its place is
    # left out.
    creeping = r"(<objectName>Lab\.Cabinet\.returnSlider</objectName>.*?<localPosition>).*?(</localPosition>)"
    alike = [re.sub(creeping, r"\1\2", state, flags=re.S) for _, _, state in ended]
    check(states_alike(alike[0], alike[1], 0.01), "the two continued slots end otherwise:\n%s\n%s" % tuple(alike))


def case_lab_cabinet_broken(args):
    # The first emitter named otherwise (tarvo-datagen --rename-object laserEmitter1): "LaserBeamActive"
    # logs one null-reference and ends there; every other chain reaches its checkpoints, through the
    # finale's and checkpoint 19; no beam event, no crash. The dial a plain button: generation refuses
    # the room, naming the dial.
    result = subprocess.run([args.datagen, "--out", os.path.join(args.work, "no-dial"), "--variant",
                             "lab-cabinet-no-dial-script"], capture_output=True, text=True, timeout=60)
    check(result.returncode == 1 and "Lab.Cabinet.angleDial has no PuzzleItemRotateBetweenPoints" in result.stderr,
          "a dial without its script: status %d\n%s" % (result.returncode, result.stderr))
    folder = generate_renamed(args, "lab-cabinet", "laserEmitter1")
    moments = read_moments(os.path.join(folder, "lab-cabinet.moments"))
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    reached, output = lab_cabinet_run(args, folder, "renamed emitter", "lab-cabinet.touches", moments["end"], home)
    check(output.count("NullReferenceException: Exception") == 1 and "Game.LAB_Cabinet:LaserBeamActive()" in output,
          "the input's null-reference", output)
    check(reached == LAB_CABINET_REACHED, "the checkpoints reached: %r" % reached, output)
    check(LAB_CABINET_SOLVED not in output, "the beam's event was raised", output)


# The Lab's table corner (tools/datagen/content/LabTablePart.cpp), its objects named from the table's
# rows of Game/Graphs/Lab/LabData.def, played by the replay tarvo-datagen writes beside it at 1/64 s a
# frame: TL13 dropped on its receiver before the tracked item is solved (text 1's box, closed by a
# touch; the item stays), then the seven checkpoints in order, the master's two inputs and the signals
# by message lines, the eyepiece by the HUD's button handler, and the closing that moves to the hub.
LAB_TABLE_CLEAR = (20, 26, 41)
LAB_TABLE_KEYS = ((60, 320, (51, 230, 230)), (140, 320, (230, 51, 230)))  # TL06 and TL13 in the strip
LAB_TABLE_BOX = (320, 150)  # the message box's middle
# The table camera's marks (pixels from the top left): layers 1 and 2 (the views), layer 3 (the reveal).
LAB_TABLE_VIEW_A, LAB_TABLE_VIEW_B, LAB_TABLE_REVEAL = (101, 274), (164, 274), (476, 274)
LAB_TABLE_MARK = (242, 242, 242)
LAB_TABLE_CUTSCENE_WARNING = "Trigger Cutscene: the controller, cutscene, camera or end face component is missing\n"
LAB_TABLE_FRAMES_WARNING = "Goggles: more frames asked for than there are, on Game Controller\n"


def skipped_step_warning(obj, component):
    # What a graph's call or property step warns, once per reference, when its object lacks the component.
    return "%s has no %s: the graph's step there is skipped\n" % (obj, component)


def lab_table_rows(role):
    # The texts of the table section's rows of a role, in table order.
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Lab",
                         "LabData.def")
    with open(table, encoding="utf-8") as f:
        return re.findall(r'^LAB_DATA\(Table\w+, "([^"]*)", %s\)' % role, f.read(), re.M)


def lab_table_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of a replay on its own home (`at`: which frames go to `frames_out`); the output, checked
    # for a clean run.
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/64", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run its frames" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output, "%s: a script failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    # The one error allowed: the device-profile download, whose address never resolves here.
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") <= 1,
          "%s: %d errors were logged" % (name, errors), output)
    return output


def lab_table_saved(home):
    # Slot 0's checkpoint hashes and the graph saver's two flags.
    ids, _, state = lab_bench_slot(home)
    flags = dict(re.findall(r"<name>(TrackedItemSolved|GogglesCuePending)</name>\s*<value>(\w+)</value>", state))
    return ids, flags


def lab_table_events(output, name):
    # The frames at which the graph raised the event (the replay's witness of the master's side).
    return [int(n) for n in re.findall(r"GraphInputCheck: Lab\.Table\.Graph raised %s at frame (\d+)\n" % name,
                                       output)]


def lab_table_sounds(output, name):
    # The frames at which the object's sound started.
    return [int(n) for n in re.findall(r"SoundCheck: Lab\.Table\.%s plays at frame (\d+)\n" % name, output)]


def lab_expect_untouched(name, output, first, last, replay_saves=False):
    # Between the moments `first` and `last` (as logged) touches changed nothing: no checkpoint, no
    # graph event, no warning, and no save unless the replay asks for one there.
    def logged(moment):
        return re.search(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at %s\n" % re.escape(moment), output)
    a, b = logged(first), logged(last)
    check(a and b and a.end() <= b.start(), "%s: the moments %s and %s were not logged" % (name, first, last), output)
    between = output[a.end():b.start()]
    check("GameProgress: checkpoint" not in between and (replay_saves or "SaveManager: saving" not in between) and
          "GraphInputCheck:" not in between and "Warning" not in between,
          "%s: a touch between %s and %s changed something:\n%s" % (name, first, last, between))


def case_lab_table(args):
    # Two generations give the same bytes; two runs give every frame written (lab_frames_at) the same
    # SHA-1 and the same save folder. Each run reaches the seven checkpoints in order, raises
    # Beam_3_Active once and MovedToHub once before the moment "moved-to-hub", plays TL13's sound,
    # the eyepiece's cue (at the first turn-on only) and the flash's once each, holds no input block
    # at any moment, logs no warning; the key piece tapped and dragged before the cabinet's beam wakes
    # it changes nothing (no checkpoint, save or event, no icon in the strip).
    # Slot 0 read back holds the seven hashes and both flags (the tracked item solved, the eyepiece's
    # cue spent). The frames: text 1's box over the table while both keys stay in the strip, gone once
    # touched; view 1 and view 2 through the table's camera; the closing's black frame black; the
    # reveal layer off at the end and the frame at "moved-to-hub" the table's, not the clear colour.
    checkpoints = lab_table_rows("checkpoint")
    check(len(checkpoints) == 7, "the table's checkpoints: %r" % checkpoints)
    folders = [generations_alike(args, "lab-table")]
    moments = read_moments(os.path.join(folders[0], "lab-table.moments"))
    looks = read_looks(os.path.join(folders[0], "lab-table.moments"))
    frames = moments["moved-to-hub"] + 5
    at = lab_frames_at(frames, moments, ("text-shown", "text-dismissed", "pickup-waiting", "drawer", "view-a",
                                          "view-b", "beam-items", "moved-to-hub", "closing-black"))
    runs = []
    for n in range(2):
        home, out = os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = lab_table_run(args, folders[0], "run %d" % n, "lab-table.touches", frames, home, out, at)
        check("TarvoEngine.Debug:LogWarning" not in output, "run %d: a warning was logged" % n, output)
        reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
        check(reached == checkpoints, "run %d: the checkpoints reached: %r" % (n, reached), output)
        beam, hub = lab_table_events(output, "Beam_3_Active"), lab_table_events(output, "MovedToHub")
        check(len(beam) == 1 and len(hub) == 1 and moments["beam-items"] < hub[0] <= moments["moved-to-hub"],
              "run %d: Beam_3_Active at %r, MovedToHub at %r" % (n, beam, hub), output)
        # Each sound once: TL13's at its drop, the eyepiece's cue at the first turn-on (not the second),
        # the flash's as the sequence completes.
        sounds = dict((name, lab_table_sounds(output, name)) for name in ("KeyItem2", "Pickup", "Flash"))
        check(len(sounds["KeyItem2"]) == 1 and moments["third-beam"] < sounds["KeyItem2"][0] <= moments["receiver-two"]
              and len(sounds["Pickup"]) == 1 and
              moments["pickup"] < sounds["Pickup"][0] <= moments["eyepiece-on"] and len(sounds["Flash"]) == 1 and
              moments["beam-items"] < sounds["Flash"][0] < moments["closing-black"], "run %d: sounds %r" % (n, sounds),
              output)
        blocks = input_blocks_at(output)
        check(sorted(blocks) == sorted(moments), "run %d: the moments logged %r" % (n, sorted(blocks)), output)
        held = [m for m in moments if m not in looks and blocks[m][0] != 0]
        check(not held, "run %d: input blocked at %r" % (n, held), output)
        lab_expect_untouched("run %d" % n, output, "drawer", "pickup-waiting")
        runs.append((home, out))
    expect_runs_alike([run[1] for run in runs], [run[0] for run in runs], len(at[1].split(",")))
    ids, flags = lab_table_saved(runs[0][0])
    check(ids == [checkpoint_id(c) for c in checkpoints], "slot 0 holds %r" % ids)
    check(flags == {"TrackedItemSolved": "true", "GogglesCuePending": "false"}, "the saved flags: %r" % flags)

    read = frame_reader(runs[0][1])

    def at(moment, point):
        width, height, pixel = read(moments[moment])
        return pixel(point[0], height - 1 - point[1])

    check(near(at("text-shown", LAB_TABLE_BOX), (176, 171, 165), 12), "text 1's box is not shown")
    check(near(at("text-dismissed", LAB_TABLE_BOX), (89, 64, 38), 12), "text 1's box was not closed")
    for moment in ("text-shown", "text-dismissed"):
        for x, y, colour in LAB_TABLE_KEYS:
            check(near(at(moment, (x, y)), colour, 12), "%s: the key at %r left the strip" % (moment, (x, y)))
    # The key piece touched before the cabinet's beam woke it: no icon came into the strip.
    for x, y, _ in LAB_TABLE_KEYS:
        check(at("pickup-waiting", (x, y)) == at("drawer", (x, y)), "the waiting key piece reached the strip")
    for moment, a, b in (("view-a", True, False), ("view-b", False, True)):
        check(near(at(moment, LAB_TABLE_VIEW_A), LAB_TABLE_MARK, 12) == a and
              near(at(moment, LAB_TABLE_VIEW_B), LAB_TABLE_MARK, 12) == b, "%s: the views' layers are wrong" % moment)
    check(near(at("beam-items", LAB_TABLE_REVEAL), LAB_TABLE_MARK, 12), "the reveal layer is off before the closing")
    check(not near(at("moved-to-hub", LAB_TABLE_REVEAL), LAB_TABLE_MARK, 12), "the closing left the reveal layer on")
    width, height, pixel = read(moments["closing-black"])
    check(all(pixel(x, y) == (0, 0, 0) for y in range(0, height, 4) for x in range(0, width, 4)),
          "the closing's black frame is not black")
    width, height, pixel = read(moments["moved-to-hub"])
    differing = sum(1 for y in range(0, height, 2) for x in range(0, width, 2) if pixel(x, y) != LAB_TABLE_CLEAR)
    check(differing * 20 >= (width // 2) * (height // 2), "the frame at moved-to-hub is the clear colour")


def case_lab_table_continue(args):
    # A run stopped at checkpoint 6 ("pickup"), then a run on its home continuing slot 0 with the rest
    # of the table: slot 0 holds six hashes and the eyepiece's cue armed; the continued run reads the
    # level state back, plays TL22's cue at the first turn-on of the eyepiece, once (its flag saved
    # false at checkpoint 7), reaches checkpoint 7 and raises MovedToHub once; slot 0 then holds the
    # seven. Both on the null device.
    folder = generate(args, "lab-table")
    checkpoints = lab_table_rows("checkpoint")
    moments = read_moments(os.path.join(folder, "lab-table.moments"))
    later = read_moments(os.path.join(folder, "lab-table-continue.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_table_run(args, folder, "to checkpoint 6", "lab-table.touches", moments["pickup"], home, NULL_DEVICE)
    ids, flags = lab_table_saved(home)
    check(ids == [checkpoint_id(c) for c in checkpoints[:6]], "slot 0 after checkpoint 6 holds %r" % ids, output)
    check(flags == {"TrackedItemSolved": "true", "GogglesCuePending": "true"}, "the flags at checkpoint 6: %r" % flags)
    output = lab_table_run(args, folder, "continued", "lab-table-continue.touches", later["moved-to-hub"] + 5, home,
                           NULL_DEVICE)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back", output)
    reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(reached == checkpoints[6:], "the continued run reached %r" % reached, output)
    check(len(lab_table_events(output, "MovedToHub")) == 1, "MovedToHub was not raised once", output)
    cue = lab_table_sounds(output, "Pickup")
    check(len(cue) == 1 and cue[0] <= later["eyepiece-on"], "the eyepiece's cue played at %r" % cue, output)
    ids, flags = lab_table_saved(home)
    check(ids == [checkpoint_id(c) for c in checkpoints], "slot 0 at the end holds %r" % ids)
    check(flags == {"TrackedItemSolved": "true", "GogglesCuePending": "false"}, "the flags at the end: %r" % flags)


def case_lab_table_broken(args):
    # lab-table-broken, built with the room's checks off: the ambience without its clip player (both
    # clip-group steps skipped, one warning for each step's reference, their chains go on to
    # checkpoint 1 and Beam_3_Active), the eyepiece
    # with two overlay frames (the signal that asks for three: one assertion, warned about), the
    # closing without its cutscene (one warning, no closing, no MovedToHub) and the fourth layer out
    # of the tag manager. The layer is named only by the closing's last culling step, which the missing
    # cutscene never reaches: no layer warning. The run ends without a crash.
    folder = generate(args, "lab-table-broken")
    checkpoints = lab_table_rows("checkpoint")
    moments = read_moments(os.path.join(folder, "lab-table.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = lab_table_run(args, folder, "broken", "lab-table.touches", moments["moved-to-hub"] + 5, home)
    check(output.count(LAB_TABLE_CUTSCENE_WARNING) == 1, "the missing cutscene was not warned about once", output)
    check(output.count(LAB_TABLE_FRAMES_WARNING) == 1, "the missing frames were not warned about once", output)
    check(output.count(skipped_step_warning("Lab.Table.Ambience", "RandomClipPlayer")) == 2,
          "the clip player's two references were not warned about once each", output)
    check(output.count("TarvoEngine.Debug:LogWarning") == 4, "other warnings were logged", output)
    check("Set camera culling mask: no layer is named" not in output, "a culling step ran", output)
    reached = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(reached == checkpoints, "the checkpoints reached: %r" % reached, output)
    check(len(lab_table_events(output, "Beam_3_Active")) == 1, "Beam_3_Active was not raised once", output)
    check(not lab_table_events(output, "MovedToHub"), "MovedToHub was raised", output)


# The whole Lab (variant lab): one campaign level holding every corner, each under its own root, and
# the master graph on "Lab.Graph" with the level's one GraphStateSaver. The campaign's level list:
# the tutorial, the Lab, a later level. A run logs the input blocks every LAB_OPEN_EVERY frames from
# the level's load: the opening cutscene holds one while it plays, FerroFluid's "Start" (one of the
# four the master's scene-loaded reaction runs) one for its first 5 s.
LAB_LEVEL = 1
# The master's graph and the seven it nests.
LAB_GRAPHS = {"Lab", "LAB_Cabinet", "LAB_Bench", "LAB_Power", "LAB_Table", "Lab_FerroFluid", "LAB_Kinet", "LAB_Hub"}
LAB_OPEN_EVERY = 30
LAB_OPEN_FRAMES = 360


# The row of corners before the Lab's start face (tools/datagen/content/RoomFrame.cpp): seven, 40
# apart along x about x = 0, the outermost ones' middles in the inner 60% of the main camera's 60
# degrees at 16:9; the power corner, the first, on the left. A spread on the screen point of its
# first face reaches it; a pinch leaves it.
LAB_CORNERS, LAB_CORNER_APART, LAB_SCREEN = 7, 40.0, (640, 360)


def lab_corner_point(corner, z=0.5):
    # The screen point (pixels from the top left) of a corner's middle, z before its root, from the
    # start face's view.
    half_width = math.tan(math.radians(30.0)) * LAB_SCREEN[0] / LAB_SCREEN[1]
    x = LAB_CORNER_APART * (corner - (LAB_CORNERS - 1) / 2.0)
    distance = 10.0 + LAB_CORNER_APART * (LAB_CORNERS - 1) / 2.0 / (0.6 * half_width)
    return (round(LAB_SCREEN[0] / 2.0 * (1.0 + x / (distance + z) / half_width)), LAB_SCREEN[1] // 2)


def lab_gesture(frame, at, spread):
    # A spread (or a pinch) of two fingers about `at` over 12 frames, from 20 to 100 pixels apart.
    lines = []
    for k in range(13):
        apart = 20 + 80 * (k if spread else 12 - k) / 12.0
        phase = "began" if k == 0 else "ended" if k == 12 else "moved"
        for finger, side in ((1, -1), (2, 1)):
            lines.append("%d touch %d %s %.0f %.0f" % (2 * (frame + k), finger, phase, at[0] + side * apart, at[1]))
    return lines


def lab_busy(path):
    # The share of a frame's pixels above the HUD's strip that are not the background's colour (the
    # top left pixel's).
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    background = rows[0][:4]
    busy = sum(1 for y in range(0, height * 3 // 4) for x in range(width) if rows[y][4 * x:4 * x + 4] != background)
    return busy / float(width * (height * 3 // 4))


def lab_open_run(args, folder, name, home, continued, skipped=False, entered=False):
    # The Lab on slot 0 at 1/60 s frames: a campaign started at the Lab (its levels before passed) or
    # slot 0 continued; a save 260 frames in; when `entered`, a spread on the power corner's first
    # face 324 frames in and a pinch 80 frames later, the frames written every 50; when `skipped`,
    # the level skipped (the developer menu's level end) 340 frames in (560 when entered). Exit 0, no
    # error but the device-profile download's (and the later level's, which this build lacks, once
    # skipped), no exception, ASan clean; the level loaded once. The output, the input blocks by
    # frame since the load, and the written frames' folder and the load's frame.
    loader = "LevelLoader(Clone)"
    # Ticks of 1/60 s, two a frame (the game's 30 frames a second).
    start = ([(2, "SetCurrentSlot 0"), (4, "ContinueGame")] if continued else
             [(2, "CreateSlot Player"), (4, "SetCurrentSlot 0"), (6, "StartCampaignAt %d" % LAB_LEVEL)])
    lines = ["%d message %s %s" % (tick, loader, line) for tick, line in start]
    # The level is in a few frames after the campaign's last message; from then on, the moments.
    loaded = start[-1][0] // 2 + 4
    for frame in range(LAB_OPEN_EVERY, LAB_OPEN_FRAMES, LAB_OPEN_EVERY):
        lines.append("%d message %s LogInputBlocks f%d" % (2 * (loaded + frame), loader, frame))
    lines.append("%d message %s RequestSave" % (2 * (loaded + 260), loader))
    if entered:
        lines += lab_gesture(loaded + 324, lab_corner_point(0), True)
        lines += lab_gesture(loaded + 404, (LAB_SCREEN[0] // 2, LAB_SCREEN[1] // 2), False)
    skip = 560 if entered else 340
    if skipped:
        lines.append("%d message %s SkipLevel" % (2 * (loaded + skip), loader))
    touches = write_replay(args, name + ".touches", "\n".join(sorted(lines, key=lambda l: int(l.split()[0]))) + "\n")
    if not continued:
        shutil.rmtree(home, ignore_errors=True)
    shots = os.path.join(args.work, name + "-frames")
    shutil.rmtree(shots, ignore_errors=True)
    extra = ["--frames-out", shots, "--frames-every", "50"] if entered else []
    frames = loaded + (skip + 30 if skipped else LAB_OPEN_FRAMES)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches", touches,
                              *extra, settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    later = 'Level "Seance" cannot be loaded: the build has no scene "Seance"\n'
    check(errors == output.count("Device profiles: the download brought nothing") + output.count(later) and
          output.count(later) == int(skipped), "%s: %d errors were logged" % (name, errors), output)
    check(output.count('LevelLoader: "Lab" is in at frame') == 1, "%s: the Lab did not load once" % name, output)
    check(output.count("GameController: the level ends\n") == int(skipped), "%s: the level's ends" % name, output)
    blocks = dict((int(f), int(b)) for b, f in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at f(\d+)\n",
                                                          output))
    return output, blocks, shots, loaded


def whole_level_slot(home, host):
    # Slot 0's record fields (the checkpoints counted) and the whole level's host's saver's fields
    # ((path, name) -> value).
    record, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    fields = dict(re.findall(r"<(furthestLevel|currentLevel)>(-?\d+)</\1>", record))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    fields["checkpoints"] = len(re.findall(r"<int>", listed.group(1))) if listed else 0
    saver = re.search(r"<objectName>%s</objectName>\s*<typeName>GraphStateSaver</typeName>(.*?)</SavedState>" %
                      re.escape(host), state, re.S)
    flags = dict(((p, n), v) for p, n, v in
                 re.findall(r"<path>([^<]*)</path>\s*<name>(\w+)</name>\s*<value>(\w+)</value>", saver.group(1))
                 ) if saver else {}
    return fields, flags


def lab_open_slot(home):
    return whole_level_slot(home, "Lab.Graph")


def expect_duplicate_checkpoint_refused(args, variant, graphs):
    # The variant's two checkpoints of one hash: generation fails, naming both and their two graphs.
    result = subprocess.run([args.datagen, "--out", os.path.join(args.work, "duplicate"), "--variant", variant],
                            capture_output=True, text=True, timeout=120)
    twins = re.findall(r"the checkpoints (\S+) \((\w+)\) and (\S+) \((\w+)\) have one hash \((-?\d+)\)",
                       result.stderr)
    check(result.returncode == 1 and len(twins) == 1 and twins[0][0] != twins[0][2] and
          checkpoint_id(twins[0][0]) == checkpoint_id(twins[0][2]) == int(twins[0][4]) and
          twins[0][1] != twins[0][3] and {twins[0][1], twins[0][3]} <= graphs,
          "a duplicate checkpoint hash: status %d\n%s" % (result.returncode, result.stderr))


def case_lab(args):
    # The whole Lab on slot 0. Generation refuses a checkpoint whose hash is another's, naming both
    # and their two graphs.
    # A campaign started at the Lab: the level's loaders list the tutorial, the Lab and a later level;
    # the opening cutscene plays once (its input block held through the first frames, then given
    # back once), the master's scene-loaded reaction runs FerroFluid's "Start" (its 5 s block) among
    # the four; slot 0 saves the Lab as its current level with the master's cutscenePlayed true and
    # every graph's flags under its field path. Slot 0 continued: the saver's flag is back before the
    # late start, so no opening plays; the reaction runs again on this load; a spread on a corner's
    # first face reaches it from the Lab's start face and a pinch comes back; the level's end moves
    # slot 0 on to the level after the Lab.
    expect_duplicate_checkpoint_refused(args, "lab-duplicate-checkpoint", LAB_GRAPHS)
    folder = generate(args, "lab")
    home = os.path.join(args.work, "home")
    output, blocks, _, _ = lab_open_run(args, folder, "started", home, False)
    opening = [f for f, b in sorted(blocks.items()) if b >= 2]
    check(opening and opening[0] == LAB_OPEN_EVERY and all(blocks[f] == 2 for f in opening) and
          all(blocks[f] == 1 for f in blocks if opening[-1] < f < 300) and
          all(blocks[f] == 0 for f in blocks if f > 300),
          "started: the input blocks since the load %r" % blocks, output)
    fields, flags = lab_open_slot(home)
    check(fields == {"furthestLevel": str(LAB_LEVEL - 1), "currentLevel": str(LAB_LEVEL), "checkpoints": 0},
          "started: slot 0 holds %r" % fields)
    check(flags.get(("(graph)", "cutscenePlayed")) == "true" and flags.get(("LAB_Power", "FirstStage")) == "true",
          "started: the master's saver holds %r" % flags)
    output, blocks, shots, loaded = lab_open_run(args, folder, "continued", home, True, skipped=True, entered=True)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "continued: the save was not read",
          output)
    check(all(blocks[f] == 1 for f in blocks if f < 300) and all(blocks[f] == 0 for f in blocks if f > 300),
          "continued: the input blocks since the load %r" % blocks, output)
    # From the start face the spread reached the power corner's first face (its board fills the
    # view), and the pinch brought the camera back to the start face (the row again).
    def busy(after):
        # The written frame nearest to `after` frames since the load.
        frame = min(range(1, loaded + 600, 50), key=lambda f: abs(f - loaded - after))
        return lab_busy(os.path.join(shots, "frame-%06d.png" % frame))
    start, entered, back = busy(300), busy(395), busy(495)
    check(start < 0.03 and entered > 0.08 and back < 0.03,
          "the share of the view the corners fill: at the start face %.3f, the power corner's face %.3f, back %.3f" %
          (start, entered, back))
    # The level's end (here skipped) moved slot 0 on to the campaign's next level, "Seance" (not in
    # this build, so the player goes back to the front end), with no checkpoints.
    fields, flags = lab_open_slot(home)
    check(fields == {"furthestLevel": str(LAB_LEVEL), "currentLevel": str(LAB_LEVEL + 1), "checkpoints": 0},
          "after the level's end slot 0 holds %r" % fields)


# The whole Lab ("lab"): one campaign level holding every corner under its master graph, played by the
# replay tarvo-datagen writes beside it (lab.touches, lab.moments; a continued replay per resume point,
# lab-continue-<moment>.touches). The moments are "<corner's replay>:<moment>", the Lab's own "lab:...".
# The master's connections, each the nested graph's event whose handler runs another graph's input:
# C1-C6 with the corner whose moment shows it has fired (the corner's piece that raises it).
LAB_CONNECTIONS = [
    ("LAB_Cabinet", "Cab_Beam_Solved", "lab-cabinet:end"),         # C1 -> Table Cab_Beam_Solved
    ("LAB_Bench", "LaserSolved", "lab-bench:end"),                 # C2 -> Table Beam1Active
    ("LAB_Table", "MovedToHub", "lab-table:moved-to-hub"),         # C3 -> Hub Start
    ("LAB_Table", "Beam_3_Active", "lab-table:third-beam"),        # C4 -> Kinet Beam_3_Active
    ("LAB_Kinet", "LaserPuzzle2Solved", "lab-kinet:second-laser"), # C5 -> Cabinet LaserBeamActive
    ("LAB_Kinet", "LaserPuzzleSolved", "lab-kinet:laser-solved"),  # C6 -> Cabinet LaserAimedAtBeetle
]


def lab_run(args, folder, name, touches, frames, home, frames_out=None, fresh=True, on_line=None, cpus=None):
    # One run of a whole-Lab replay at 1/60 s frames on its own home (fresh) or the one a run before
    # it saved in: exit 0, every script loaded, no error but the device-profile download's, ASan
    # clean, no input block held at any moment it reached. The checkpoints in the order first
    # reached, and the output.
    output = lab_clean_run(args, folder, name, touches, frames, home, "1/60", frames_out, ["--frames-every", "10"],
                           fresh, 1700, on_line, cpus)
    # Looks (frames inside a chain that holds input) aside.
    with open(os.path.join(folder, touches.replace(".touches", ".moments"))) as f:
        named = [line.split()[0] for line in f if line.strip() and int(line.split()[1]) < frames and
                 not line.rstrip().endswith(" look")]
    blocks = dict((m, int(b)) for b, m in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n",
                                                     output))
    check(all(m in blocks for m in named) and not any(blocks[m] for m in named),
          "%s: the input blocks at the moments are %r" % (name, blocks), output)
    return lab_power_reached(output), output


def lab_slot(home):
    # Slot 0: its record's fields (play time aside) with the checkpoint hashes listed, and its level
    # state's records by (object, type).
    record, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    listed = re.search(r"<checkpoints>(.*?)</checkpoints>", record, re.S)
    ids = [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] if listed else []
    fields = dict((k, v) for k, v in re.findall(r"<(\w+)>([^<]*)</\1>", re.sub(r"<checkpoints>.*?</checkpoints>", "",
                                                                            record, flags=re.S))
                  if "ime" not in k)
    records = {}
    for m in re.finditer(r"<objectName>(.*?)</objectName>\s*<typeName>(.*?)</typeName>(.*?)</SavedState>", state,
                         re.S):
        records[(m.group(1), m.group(2))] = re.sub(r"\s+", "", m.group(3))
    return ids, fields, records


def lab_events(output):
    # The master's connections that fired, as the driver reports its nested graphs' events, in order:
    # (graph, event, frame).
    return [(g, e, int(f)) for g, e, f in
            re.findall(r"GraphInputCheck: Lab\.Graph/(\w+) raised (\w+) at frame (\d+)\n", output)]


def lab_expect_connections(name, output, moments):
    # Each connection whose raising piece was played fires once, by its moment; the others never;
    # MovedToHub only after both of the table's inputs (Bench's LaserSolved, Cabinet's
    # Cab_Beam_Solved).
    events = lab_events(output)
    fired = {}
    for graph, event, frame in events:
        fired.setdefault((graph, event), []).append(frame)
    for graph, event, moment in LAB_CONNECTIONS:
        frames = fired.get((graph, event), [])
        if moment in moments:
            check(len(frames) == 1 and frames[0] <= moments[moment],
                  "%s: %s's %s fired at %r (by %s, frame %d)" % (name, graph, event, frames, moment, moments[moment]),
                  output)
        else:
            check(not frames, "%s: %s's %s fired at %r before its piece" % (name, graph, event, frames), output)
    if fired.get(("LAB_Table", "MovedToHub")):
        for needed in (("LAB_Bench", "LaserSolved"), ("LAB_Cabinet", "Cab_Beam_Solved")):
            check(fired.get(needed) and fired[needed][0] < fired[("LAB_Table", "MovedToHub")][0],
                  "%s: MovedToHub came before %s's %s" % ((name,) + needed), output)
    return events


def lab_expect_early_touches(name, output):
    # An early piece (a corner's steps played before the connection that wakes them has fired) logs
    # no checkpoint, no graph event and no failure between its first moment and its last (the kinetic
    # corner's steps ask for a save).
    early = re.findall(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at (\S+:early-\S+)\n", output)
    check(early, "%s: no early piece was played" % name, output)
    lab_expect_untouched(name, output, early[0], early[-1], replay_saves=True)


def runs_side_by_side(run):
    # run(n, cpus) for n = 0 and 1 at once, the second beside two CPU-bound processes; both results,
    # or a run's failure (a player's time-out among them) raised once both have ended.
    import threading
    # The busy ones end with the case, also when the case itself is killed (a CTest time-out): it spins only
    # while its parent lives, the parent named here (one that asked for its parent after the case
    # had died would spin for ever). At nice 10 it still takes its slices beside the players,
    # preempting them, but on a machine of two CPUs it no longer takes half of them from every other run.
    # With four CPUs or more the second run and the two are held to two of them and the first run to
    # two others, as on a machine of two: the busy ones preempt that player rather than spinning on
    # CPUs of their own, where they took two CPUs' time for the whole run and met it less, and both
    # players size their threads by two CPUs alike.
    allowed = sorted(os.sched_getaffinity(0))
    cpus = [set(allowed[:2]), set(allowed[2:4])] if len(allowed) >= 4 else [None, None]
    spin = ("import os, sys\nos.nice(10)\nparent = int(sys.argv[1])\nif sys.argv[2:]:\n"
            "    os.sched_setaffinity(0, [int(c) for c in sys.argv[2:]])\nwhile os.getppid() == parent:\n    pass")
    busy = [subprocess.Popen([sys.executable, "-c", spin, str(os.getpid())] + [str(c) for c in sorted(cpus[1] or ())])
            for _ in range(2)]
    results = [None, None]

    def play(n):
        try:
            results[n] = run(n, cpus[n])
        except Exception as failure:
            results[n] = failure
    try:
        threads = [threading.Thread(target=play, args=(n,)) for n in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        for p in busy:
            p.kill()
            p.wait()
    for r in results:
        if isinstance(r, Exception):
            raise r
    return results


def case_lab_playthrough(args):
    # The whole Lab's replay, twice side by side, the second with two CPU-bound processes beside it:
    # the campaign on slot 0 at the Lab, every piece of the story the Lab's corners hold; the
    # connections fire once each, in the story's order; no input block at any moment; the same
    # checkpoints in order; every dumped frame the same SHA-1 and the save folders alike byte for
    # byte. Slot 0 holds the passed checkpoints' hashes in order, or after the level's end the next
    # level and none. The first run's slot versions (lab_watch_slot) serve the resumes (lab_resume),
    # each started as soon as the first run has passed the point it plays to (LabEarlyResumes).
    import threading
    folder = generate(args, "lab")
    moments = read_moments(os.path.join(folder, "lab.moments"))
    last = max(moments.values())
    frames = last + 10
    homes = [os.path.join(args.work, "home-%d" % n) for n in range(2)]
    outs = [os.path.join(args.work, "frames-%d" % n) for n in range(2)]
    shutil.rmtree(homes[0], ignore_errors=True)
    shutil.rmtree(homes[0] + "-versions", ignore_errors=True)
    versions, stop = [], threading.Event()
    watcher = threading.Thread(target=lab_watch_slot, args=(homes[0], stop, versions))
    early = LabEarlyResumes(args, folder, moments, versions, 3)
    try:
        watcher.start()
        try:
            results = runs_side_by_side(
                lambda n, cpus: lab_run(args, folder, "run %d" % n, "lab.touches", frames, homes[n], outs[n],
                                        on_line=early.line if n == 0 else None, cpus=cpus))
        finally:
            stop.set()
            watcher.join()
        lab_expect_playthrough(moments, results, homes, outs)
        lab_resume(args, folder, moments, results[0][1], versions, early.started)
    finally:
        early.close()


def lab_expect_playthrough(moments, results, homes, outs):
    # The pair's checks (case_lab_playthrough).
    for n in range(2):
        if isinstance(results[n], Exception):
            raise results[n]
    reached, output = results[0]
    check(reached, "the playthrough reached no checkpoint", output)
    check(results[1][0] == reached, "the runs reached %r and %r" % (reached, results[1][0]), output)
    events = lab_expect_connections("run 0", output, moments)
    lab_expect_early_touches("run 0", output)
    lab_expect_untouched("run 0", output, "lab-table:drawer", "lab-table:pickup-waiting")
    # Nor on the screen: the frame dumped last before each moment (every tenth from the first) is the
    # same, no prompt, no new icon in the strip, the piece still there.
    shown = [os.path.join(outs[0], "frame-%06d.png" % ((moments[m] - 1) // 10 * 10 + 1))
             for m in ("lab-table:drawer", "lab-table:pickup-waiting")]
    check(filecmp.cmp(shown[0], shown[1], shallow=False), "the waiting key piece's touches changed the screen")
    check(lab_events(results[1][1]) == events, "the second run's connections: %r" % lab_events(results[1][1]))
    expect_runs_alike(outs, homes)
    ids, fields, _ = lab_slot(homes[0])
    # The hub's piece ends the level (EndLevel, once, last).
    ends = [output.count("GameController: the level ends\n") for _, output in results]
    check(ends == [int(any(m.startswith("lab-hub:") for m in moments))] * 2, "the runs ended the level %r times" % ends)
    if ends[0]:
        check(not ids and fields.get("currentLevel") == str(LAB_LEVEL + 1) and
              fields.get("furthestLevel") == str(LAB_LEVEL), "after the end slot 0 holds %r, %r" % (ids, fields))
    else:
        check(ids == [checkpoint_id(c) for c in reached], "slot 0 holds %r, not the hashes of %r" % (ids, reached))
        check(fields.get("currentLevel") == str(LAB_LEVEL), "slot 0's record: %r" % fields)


def lab_watch_slot(home, stop, versions):
    # Every version of slot 0's file a run writes, in order, one entry per write: the saver replaces
    # the file whole, so a write is a new file (an identical one too: a save whose state did not
    # change, such as one made after the eyepiece alone was turned, shares the copy before it). A
    # copy holds the content read, also when a later write lands during the copying; a file that
    # cannot be read is read again.
    documents = os.path.join(home, "tarvo3d", "Documents")
    slot = os.path.join(documents, "slot0.save")
    seen, written = None, None
    while not stop.is_set():
        try:
            info = os.stat(slot)
            if (info.st_ino, info.st_mtime_ns, info.st_size) != written:
                with open(slot, "rb") as f:
                    content = f.read()
                if content == seen:
                    versions.append(versions[-1])
                else:
                    lzf_decompress(content)
                    copy = os.path.join(home + "-versions", "%03d" % len(versions), "tarvo3d", "Documents")
                    shutil.rmtree(copy, ignore_errors=True)
                    shutil.copytree(documents, copy)
                    with open(os.path.join(copy, "slot0.save"), "wb") as f:
                        f.write(content)
                    seen = content
                    versions.append(os.path.dirname(os.path.dirname(copy)))
                written = (info.st_ino, info.st_mtime_ns, info.st_size)
        except Exception:
            pass
        time.sleep(0.001)


def lab_resume_points(folder, moments, output, level="lab", looks=(), every=False):
    # The resume points: for each checkpoint in the order first reached (every: each time it is
    # noted, again too: the save there is one a player may go on from), the first moment the
    # continuous run logged after it (not one of `looks`), where a continued replay begins (the steps
    # from the checkpoint on), when the data holds one there (a continued replay enters a corner by
    # its first face: none begins where the next touch is on another). The whole level's replays are
    # "<level>-continue-*".
    logged = [(m.start(), m.group(1)) for m in re.finditer(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at (\S+)\n",
                                                            output) if m.group(1) in moments and m.group(1) not in looks]
    points, seen = [], set()
    for c in re.finditer(r"GameProgress: checkpoint (\S+)\n", output):
        if c.group(1) in seen and not every:
            continue
        seen.add(c.group(1))
        after = [m for at, m in logged if at > c.start()]
        check(after, "no moment follows the checkpoint %s" % c.group(1), output)
        if after[0] not in points and os.path.isfile(
                os.path.join(folder, "%s-continue-%s.touches" % (level, after[0].replace(":", "-")))):
            points.append(after[0])
    return points


def lab_state_meaning(fields, records):
    # A slot's record fields and level state as the resume compares them. A rotating item's pose is
    # saved as an angle in [0, 360] and whole turns: 360 and -1 turns is the pose 0 and 0 turns is,
    # so the two are compared by the total angle. Play-time counters aside: the hint manager's reveal
    # runs on a timer the level state does not hold (a load starts the current entry's delay over), so
    # the last revealed hint and the record's first-hint flag follow the time played since the load;
    # a rotor's speed is its spin-up since it started, at the same clock.
    def total(m):
        return "<angle>%.4f</angle>" % (float(m.group(1)) + 360 * int(m.group(2)))
    state = {}
    for (name, kind), text in records.items():
        text = re.sub(r"<angle>(-?[\d.]+(?:[eE][-+]?\d+)?)</angle><turns>(-?\d+)</turns>", total, text)
        if kind == "HintManager":
            text = re.sub(r"<HintIndex>-?\d+</HintIndex>", "", text)
        if kind == "LabRotor":
            text = re.sub(r"<speed>[^<]*</speed>", "", text)
        state[(name, kind)] = text
    return dict((k, v) for k, v in fields.items() if k != "oneShotShown"), state


def lab_slot_at(output, versions, moment):
    # The slot version (lab_watch_slot's) the continuous run had at a moment it logged: the version
    # after as many saves as were logged before the moment; a save that wrote the file unchanged made
    # no version, so the nearest earlier one holding the checkpoints passed is that save's.
    at = output.find(" at %s\n" % moment)
    check(at >= 0, "the continuous run logged no moment %s" % moment, output)
    passed = [checkpoint_id(c) for c in lab_power_reached(output[:at])]
    at = min(output[:at].count("SaveManager: saving slot 0 at "), len(versions) - 1)
    while at > 0 and lab_slot(versions[at])[0] != passed:
        at -= 1
    check(at >= 0 and lab_slot(versions[at])[0] == passed,
          "no slot version holds the checkpoints passed before %s" % moment)
    return versions[at]


def lab_resume_run(args, folder, k, moment, following, source):
    # The k-th resume point's run: a fresh player on a home holding the slot version `source`
    # continues slot 0 and plays to the next point's moment (following), or with none to the level's
    # end, as a clean run; the save is read back once and right after the load only FerroFluid's
    # start holds input: no opening plays. Its home and output.
    name = "lab-continue-%s" % moment.replace(":", "-")
    later = read_moments(os.path.join(folder, name + ".moments"))
    # Its steps meet the fixed steps (0.02 s, a cycle of 6 frames) as the whole replay's do.
    whole = read_moments(os.path.join(folder, "lab.moments"))
    check(all((whole[m] - f) % 6 == 0 for m, f in later.items() if m in whole),
          "%s: its moments are %r, the whole replay's %r" % (name, later, whole))
    home = os.path.join(args.work, "resumed-%d" % k)
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(source, home)
    # A moment at frame f is logged in frame f + 1, the last one run: the next step's touch begins at
    # f, and a frame more would let a tap it makes (a pickup solved and saved as it is touched) into
    # a slot compared with the continuous run's at the moment.
    end = later[following] + 1 if following else max(later.values()) + 10
    _, run = lab_run(args, folder, "resumed at %s" % moment, name + ".touches", end, home, fresh=False)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(run.count("SaveManager: level state loaded from '%s'" % save) == 1,
          "resumed at %s: the save was not read back" % moment, run)
    # FerroFluid's start holds its one block; an opening would hold another.
    check("LevelLoader: input blocks 1, fades replaced 0 at lab:resumed\n" in run,
          "resumed at %s: the load's input blocks are not FerroFluid's alone" % moment, run)
    return home, run


class LabEarlyResumes:
    # lab_resume's runs started while the continuous run goes on (on_line of its player): a point's
    # run starts once the run has logged the next point (the moment it plays to), on the slot version
    # the run had at the point. Each started run: point -> ((version, next point), future).
    def __init__(self, args, folder, moments, versions, workers):
        import concurrent.futures
        self.args, self.folder, self.moments, self.versions = args, folder, moments, versions
        self.text, self.started, self.passed = [], {}, False
        self.pool = concurrent.futures.ThreadPoolExecutor(workers)

    def line(self, line):
        self.text.append(line)
        # The points change only at a moment logged after a checkpoint.
        self.passed = self.passed or "GameProgress: checkpoint " in line
        moment = re.search(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at (\S+)\n", line)
        if not self.passed or not moment or moment.group(1) not in self.moments:
            return
        self.passed = False
        output = "".join(self.text)
        try:
            points = lab_resume_points(self.folder, self.moments, output)
            for k, point in enumerate(points[:-1]):
                if point not in self.started:
                    source = lab_slot_at(output, self.versions, point)
                    self.started[point] = ((source, points[k + 1]), self.pool.submit(
                        lab_resume_run, self.args, self.folder, k, point, points[k + 1], source))
        except Failure:
            pass  # lab_resume finds it again on the whole output and reports it

    def close(self):
        self.pool.shutdown(wait=True, cancel_futures=True)


def lab_resume(args, folder, moments, output, versions, started=None):
    # One resume per resume point (lab_resume_points), run by lab_resume_run on the slot version the
    # continuous run had at that moment (lab_slot_at), three at a time, or taken from the runs started
    # early (LabEarlyResumes' started) when they began where and ran as far as asked. Each run's slot 0
    # equals the continuous run's version at the next point's moment field by field, numbers within
    # 0.01 (play time aside); the last point's run goes on to the level's end, where slot 0's record
    # equals the continuous run's last. The points.
    import concurrent.futures
    points = lab_resume_points(folder, moments, output)
    check(points, "the whole Lab's replay has no resume point")

    def slot_at(moment):
        return lab_slot_at(output, versions, moment)

    def resumed(k):
        moment = points[k]
        source = slot_at(moment)
        following = points[k + 1] if k + 1 < len(points) else None
        early = (started or {}).get(moment)
        if early and early[0] == (source, following):
            home, _ = early[1].result()
        else:
            if early:
                concurrent.futures.wait([early[1]])  # its home is this run's
            home, _ = lab_resume_run(args, folder, k, moment, following, source)
        ids, fields, records = lab_slot(home)
        want = lab_slot(slot_at(following) if following else versions[-1])
        fields, records = lab_state_meaning(fields, records)
        wanted, expected = lab_state_meaning(want[1], want[2])
        check((ids, fields) == (want[0], wanted),
              "resumed at %s: slot 0's record %r, not %r" % (moment, (ids, fields), (want[0], wanted)))
        differing = [(key, records.get(key), expected.get(key)) for key in sorted(set(records) | set(expected))
                     if not states_alike(records.get(key, ""), expected.get(key, ""), 0.01)]
        check(not differing, "resumed at %s: the saved level state differs (resumed, continuous): %r" %
              (moment, differing))

    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        bad = [pool.submit(run) for run in lab_bad_data_runs(args, output, slot_at)]
        list(pool.map(resumed, range(len(points))))
        for run in bad:
            run.result()
    return points


def lab_bad_data_runs(args, output, slot_at):
    # The whole Lab on bad data, resumed from slot 0 as the continuous run (its `output`) saved it at
    # the hub's first checkpoint (`slot_at(moment)`: a home holding that version) and played by the
    # continued replay there to the level's end, so no whole run of its own. One data folder holds
    # every fault, each shown by its own check: layer B left out of the tag manager (lab-no-layer-b),
    # the particles named otherwise (--rename-object) and the ending movie moved out of its aspect
    # folders, one up, where a name climbing out of them would find it. The load's chain skips the
    # particles and goes on to layer B, which warns once naming it; the movie is missing from its
    # folder (one error naming the file) and ends at once; the level ends once after it with slot 0
    # past the Lab as on good data, input blocks 0 at every moment, a clean run (lab_run). The runs,
    # each a function to call.
    at = re.search(r"GameProgress: checkpoint %s\n" % re.escape(LAB_HUB_CHECKPOINTS[0]), output)
    check(at is not None, "the continuous run passed no %s" % LAB_HUB_CHECKPOINTS[0], output)
    moment = re.search(r"LevelLoader: input blocks -?\d+, fades replaced \d+ at (\S+)\n", output[at.end():])
    check(moment is not None, "no moment follows %s" % LAB_HUB_CHECKPOINTS[0], output)
    replay = "lab-continue-%s" % moment.group(1).replace(":", "-")
    slot = slot_at(moment.group(1))

    def bad_data():
        name = "bad data from %s" % moment.group(1)
        folder = generate_renamed(args, "lab-no-layer-b", "HubParticles")
        movies = os.path.join(folder, "Data", "Raw", os.path.dirname(os.path.dirname(LAB_HUB_MOVIE)))
        movie = os.path.basename(LAB_HUB_MOVIE)
        os.rename(os.path.join(movies, "Wide", movie), os.path.join(movies, movie))
        os.remove(os.path.join(movies, "Standard", movie))
        home = os.path.join(args.work, "bad-data")
        shutil.rmtree(home, ignore_errors=True)
        shutil.copytree(slot, home)
        later = read_moments(os.path.join(folder, replay + ".moments"))
        _, played = lab_run(args, folder, name, replay + ".touches", max(later.values()) + 10, home, fresh=False)
        save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
        check(played.count("SaveManager: level state loaded from '%s'" % save) == 1, "%s: the save was not read" % name,
              played)
        check(played.count("no layer is named") == 1 and
              played.count("Set camera culling mask: no layer is named HubLayerB\n") == 1,
              "%s: the unnamed layer's warnings" % name, played)
        missing = "Error: cannot open '%s': No such file or directory\n" % os.path.join(folder, "Data", "Raw",
                                                                                       LAB_HUB_MOVIE)
        check(played.count(missing) == 1 and played.count("Error: cannot open") == 1,
              "%s: the missing movie's errors" % name, played)
        lab_hub_ended(name, played, home, LAB_HUB_CHECKPOINTS[1:], LAB_LEVEL, LAB_LEVEL + 1)

    return [bad_data]


def case_datagen_quiet(args):
    # The generator writes the built-in resource file itself and reports nothing missing on the way:
    # a room (materials made without a shader ask for the error shader) and a lit scene (its render
    # settings want the spot cookie). The player on the room's data without that file reports the
    # missing error shader once, however many materials ask for it.
    for variant in ("mechanisms", "five-lights"):
        folder = os.path.join(args.work, variant)
        shutil.rmtree(folder, ignore_errors=True)
        result = subprocess.run([args.datagen, "--out", folder, "--variant", variant], capture_output=True, text=True,
                                timeout=60)
        check(result.returncode == 0, "tarvo-datagen --variant %s failed" % variant, result.stdout + result.stderr)
        check("could not be loaded" not in result.stderr, "the generator reported a resource of %s missing" % variant,
              result.stderr)
    room = os.path.join(args.work, "mechanisms")
    os.remove(os.path.join(room, "Data", "tarvo default resources"))
    code, output = run_player(args, room, "--frames", "5", settings={"TARVO_SCREEN_SIZE": "160x120"})
    check(code == 0, "exit status %d" % code, output)
    missing = "The resource Internal-ErrorShader.shader could not be loaded from the resource file!"
    check(output.count(missing) == 1, "the missing error shader was reported %d times" % output.count(missing), output)


def case_canvas_clip(args):
    # The canvas data with the quad's renderer clipping to the quad's left half (canvas x -40..0):
    # every pixel of the clip rectangle (x 120..159, y 80..159 from the bottom) shows the quad's
    # texture, whose texels (64i + 32, 64j + 32, 0) each cover 20x20 pixels, and every other pixel
    # of the frame the camera's blue: 3,200 pixels drawn, not the whole quad's 6,400.
    pixel, output = frame_pixels(args, "canvas-clip", 3)
    if pixel is None:
        return
    check("CanvasCheck: 6 vertices" in output, "the script did not run", output)
    blue = (0, 0, 255)
    drawn = 0
    for y in range(240):
        for x in range(320):
            p = pixel(x, y)
            if 120 <= x < 160 and 80 <= y < 160:
                i, j = (x - 120) // 20, (y - 80) // 20
                want = (64 * i + 32, 64 * j + 32, 0)
                edge = min((x - 120) % 20, (y - 80) % 20, 19 - (x - 120) % 20, 19 - (y - 80) % 20) < 2
                check(near(p, want) or (edge and not near(p, blue)),
                      "inside the clip at (%d, %d): %r, not %r" % (x, y, p, want), output)
            else:
                check(near(p, blue), "outside the clip at (%d, %d): %r" % (x, y, p), output)
            drawn += not near(p, blue)
    check(drawn == 3200, "%d pixels drawn, not 3200" % drawn, output)


UI_EVENT_LINE = re.compile(r"EventLog: (\d+) (\S+) (.+)\n")


def ui_event_run(args, folder, name, lines, frames):
    # One run of the ui-events scene on a small screen without drawing (no pixel is checked): its
    # EventLog lines as (frame, object, event).
    replay = write_replay(args, name, lines)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              replay, "-batchmode", settings={"TARVO_SCREEN_SIZE": "160x120"})
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("MissingMethodException" not in output and "Exception" not in output,
          "%s: an exception was logged" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a script did not load" % name, output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: the player did not run %d frames" % (name, frames),
          output)
    return [(int(f), o, e) for f, o, e in UI_EVENT_LINE.findall(output)], output


def case_ui_events(args):
    # The standalone input module through the player: touches replayed on an event system whose
    # rectangle raycaster hits A at x 10..40 and B at x 60..90 (y 40..80 of a 160 x 120 screen); A
    # takes the tap kinds, B and its parent P every kind (tools/datagen/content/UiEventsRoom.h).
    folder = generate(args, "ui-events")
    # Two taps on A 0.25 s apart, then one beside A and B: each touch's record ends at its release,
    # so both clicks count 1; the tap beside sends nothing.
    taps, output = ui_event_run(args, folder, "ui-taps.txt",
                                "5 touch 1 began 25 60\n6 touch 1 ended 25 60\n20 touch 2 began 25 60\n"
                                "21 touch 2 ended 25 60\n30 touch 3 began 130 60\n31 touch 3 ended 130 60\n", 40)
    tap = [(5, "A", "enter"), (5, "A", "down"), (6, "A", "up"), (6, "A", "click count 1"), (6, "A", "exit")]
    later = [(f + 15, o, e) for f, o, e in tap]
    check(taps == tap + later, "the taps' events %s" % taps, output)
    # B pressed, moved by (3, 4) (the drag threshold of 5), moved again, then onto A and released
    # there: a drag from B dropped on A, with no click.
    drag_lines = ("5 touch 1 began 75 60\n6 touch 1 moved 78 64\n7 touch 1 moved 79 64\n8 touch 1 moved 25 60\n"
                  "9 touch 1 ended 25 60\n")
    drag, output = ui_event_run(args, folder, "ui-drag.txt", drag_lines, 12)
    expected = [(5, "B", "enter"), (5, "P", "enter"), (5, "B", "down"), (5, "B", "potential-drag"),
                (6, "B", "begin-drag"), (6, "B", "drag"), (7, "B", "drag"),
                (8, "B", "exit"), (8, "P", "exit"), (8, "A", "enter"), (8, "B", "drag"),
                (9, "B", "up"), (9, "A", "drop"), (9, "B", "end-drag"), (9, "A", "exit")]
    check(drag == expected, "the drag's events %s" % drag, output)
    again, output = ui_event_run(args, folder, "ui-drag.txt", drag_lines, 12)
    check(again == drag, "the same replay gave other events: %s" % again, output)
    # Bad scene data: a drag threshold of 2^31 - 1 and repeat timings that are not numbers. The
    # threshold squared in float is never reached, so the same touches drag nothing and click nothing.
    broken, output = ui_event_run(args, generate_preset(args, "ui-events", "broken"), "ui-drag.txt", drag_lines, 12)
    check(broken == [(5, "B", "enter"), (5, "P", "enter"), (5, "B", "down"), (5, "B", "potential-drag"),
                     (8, "B", "exit"), (8, "P", "exit"), (8, "A", "enter"), (9, "B", "up"), (9, "A", "exit")],
          "the broken scene's events %s" % broken, output)


def case_ui_rebuild(args):
    # The UI rebuild registry through the player's will-render event: every 10 frames the check
    # queues the leaf of a three-level tree of logged layout groups and itself for a graphic rebuild.
    # Each rebuild frame runs, after LateUpdate, the horizontal sizes leaf to root, the horizontal
    # drivers root to leaf, then the vertical pair, then the graphic stages, which build a red quad
    # (x 10..50, y 10..50 from the bottom) and a green one (x 60..100) through one shared vertex
    # helper and mesh; the renderers are cleared the frame after, so the last frame's quads are that
    # frame's own, built before its canvases were batched (tools/datagen, variant ui-rebuild).
    pixel, output = frame_pixels(args, "ui-rebuild", 30)
    if pixel is None:
        return
    lines = [line.split(" ", 2)[1:] for line in output.splitlines() if line.startswith("RebuildCheck: ")]
    check(all(len(line) == 2 for line in lines), "unreadable check lines", output)
    tree = ["PlayerCheck.RebuildLeaf", "PlayerCheck.RebuildMiddle", "PlayerCheck.RebuildRoot"]
    per_frame = (["queued", "late-update"] +
                 [o + " horizontal-size" for o in tree] + [o + " horizontal-driver" for o in reversed(tree)] +
                 [o + " vertical-size" for o in tree] + [o + " vertical-driver" for o in reversed(tree)] +
                 ["graphic before-render", "quads built", "graphic late-before-render", "graphic done"])
    expected = [[str(frame), what] for frame in (10, 20, 30) for what in per_frame]
    check(lines == expected, "the rebuild calls %s" % lines, output)
    for x0, colour in ((10, (255, 0, 0)), (60, (0, 255, 0))):
        for x in range(x0 + 2, x0 + 39):
            for y in range(12, 49):
                check(near(pixel(x, y), colour), "quad pixel (%d, %d) is %r, not %r" % (x, y, pixel(x, y), colour),
                      output)
    for x, y in [(7, 30), (53, 30), (57, 30), (103, 30), (30, 53), (30, 7), (80, 53), (160, 120)]:
        check(near(pixel(x, y), (0, 0, 255)), "outside the quads at (%d, %d): %r" % (x, y, pixel(x, y)), output)


# The ui-graphics replay (touch y from the top of the 480 x 320 screen): G at frame 5, G again once
# its raycast target is off (frame 20), Q's canvas while a box collider blocks it, Q once blocking
# is off (frame 40).
UI_GRAPHICS_TAPS = ("5 touch 1 began 250 170\n6 touch 1 ended 250 170\n25 touch 2 began 250 170\n"
                    "26 touch 2 ended 250 170\n30 touch 3 began 50 50\n31 touch 3 ended 50 50\n"
                    "45 touch 4 began 50 50\n46 touch 4 ended 50 50\n")
UI_GRAPHICS_LINE = re.compile(r"GraphicCheck: (\d+) (\S+) (\S+)\n")


def ui_graphics_run(args, folder, name, frames_at, taps=UI_GRAPHICS_TAPS, frame_count=50):
    # One run of `frame_count` frames on the fixed clock with the replay: (frames(n) -> pixel(x, y)
    # or None without EGL, the check's lines as (frame, object, what), output). The frames are read
    # and deleted at once.
    frames = os.path.join(args.work, name + "-frames")
    shutil.rmtree(frames, ignore_errors=True)
    replay = write_replay(args, name + ".touches", taps)
    code, output = run_player(args, folder, "--frames", str(frame_count), "--fixed-frame-time", "1/60", "--touches",
                              replay,
                              "--frames-out", frames, "--frames-at", ",".join(str(n) for n in frames_at),
                              settings={"TARVO_SCREEN_SIZE": "480x320"})
    check(code == 0, "%s: exit status %d" % (name, code), output)
    check("Exception" not in output, "%s: an exception was logged" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a script did not load" % name, output)
    pictures = {}
    if has_egl(output):
        for n in frames_at:
            with open(os.path.join(frames, "frame-%06d.png" % n), "rb") as f:
                width, height, rows = decode_png_rgba(f.read())
            check((width, height) == (480, 320), "%s: frame size %dx%d" % (name, width, height), output)
            pictures[n] = (lambda r: lambda x, y: tuple(r[height - 1 - y][4 * x:4 * x + 3]))(rows)
    shutil.rmtree(frames, ignore_errors=True)
    lines = [(int(f), o, w) for f, o, w in UI_GRAPHICS_LINE.findall(output)]
    return (pictures.get if pictures else None), lines, output


def case_ui_graphics(args):
    # UI graphics through the player (tools/datagen, variant ui-graphics): the overlay canvas's quad
    # graphics R (red, x 100..300, y 100..200 from the bottom) and G (white, x 200..400, over R), built
    # one after the other into the one shared mesh, over the camera's dark blue; the tap on G's part
    # reaches G, whose click fades its renderer colour to blue over 0.1 s of unscaled time (each step,
    # the first at the click included, adds 1/60 s: half way at the third, blue from the sixth); with
    # G no raycast target the same tap reaches R; a tap on the camera canvas's Q reaches nothing while
    # a box collider blocks it and Q once blocking is off.
    frames, lines, output = ui_graphics_run(args, generate(args, "ui-graphics"), "ui-graphics",
                                            [1, 6, 7, 8, 11, 12])
    check(lines == [(6, "G", "click"), (6, "G", "fade"), (20, "G", "raycast-target-off"), (26, "R", "click"),
                    (40, "UiGraphics.CameraCanvas", "blocking-none"), (46, "Q", "click")],
          "the check's lines %r" % lines, output)
    if frames is None:
        return
    first = frames(1)
    for x0, x1, colour in ((102, 198, (255, 0, 0)), (202, 398, (255, 255, 255))):
        for x in range(x0, x1, 4):
            for y in range(102, 199, 4):
                check(near(first(x, y), colour), "frame 1 at (%d, %d): %r, not %r" % (x, y, first(x, y), colour),
                      output)
    for x, y in [(97, 150), (403, 150), (150, 97), (350, 203), (240, 40), (240, 300)]:
        check(near(first(x, y), (0, 0, 128)), "frame 1 outside the quads at (%d, %d): %r" % (x, y, first(x, y)),
              output)
    # The camera canvas's Q (yellow, x 20..80, y 240..300 from the bottom) is drawn by its camera.
    for x in range(22, 79, 4):
        for y in range(242, 299, 4):
            check(near(first(x, y), (255, 255, 0)), "frame 1 Q at (%d, %d): %r" % (x, y, first(x, y)), output)
    for x, y in [(17, 270), (83, 270), (50, 237), (50, 303)]:
        check(near(first(x, y), (0, 0, 128)), "frame 1 outside Q at (%d, %d): %r" % (x, y, first(x, y)), output)
    # The fade's frames: the click's frame a sixth of the way, 0.05 s (the third step) half way, the
    # sixth step and later blue; R keeps its colour.
    for frame, colour in ((6, (212, 212, 255)), (8, (128, 128, 255)), (11, (0, 0, 255)), (12, (0, 0, 255))):
        for x, y in [(250, 150), (350, 120), (390, 190)]:
            check(near(frames(frame)(x, y), colour),
                  "frame %d at (%d, %d): %r, not %r" % (frame, x, y, frames(frame)(x, y), colour), output)
        check(near(frames(frame)(150, 150), (255, 0, 0)), "frame %d: R changed" % frame, output)
    check(frames(7)(250, 150)[0] < 212 and frames(7)(250, 150)[0] > 128, "frame 7 is not between", output)


def case_ui_graphics_broken(args):
    # Bad scene data (--preset broken): R's colour stored as NaN (drawn black), G's material a
    # reference that loads as missing (G draws with the default material, white), a graphic
    # raycaster on the event system's object, which holds no canvas, and the camera canvas's
    # blocking stored as 9, which blocks with neither physics kind: the replay runs without an
    # exception, and the tap on Q already reaches it while the box collider stands before it.
    frames, lines, output = ui_graphics_run(args, generate_preset(args, "ui-graphics", "broken"), "broken", [1])
    check(lines == [(6, "G", "click"), (6, "G", "fade"), (20, "G", "raycast-target-off"), (26, "R", "click"),
                    (31, "Q", "click"), (40, "UiGraphics.CameraCanvas", "blocking-none"), (46, "Q", "click")],
          "broken: the check's lines %r" % lines, output)
    if frames is None:
        return
    check(near(frames(1)(150, 150), (0, 0, 0)), "broken: R at %r" % (frames(1)(150, 150),), output)
    check(near(frames(1)(350, 150), (255, 255, 255)), "broken: G at %r" % (frames(1)(350, 150),), output)


# Shadows: the shadow room's top-down orthographic camera (2 units half-height at 320x240: 60 pixels a
# unit, +x right, +z up) over a white floor at y = 0 and a unit box centred at (0, 0.5, 0).
SHADOW_ROOM_PIXELS_PER_UNIT = 60


def shadow_room_pixel(x, z):
    return (160 + int(round(SHADOW_ROOM_PIXELS_PER_UNIT * x)), 120 + int(round(SHADOW_ROOM_PIXELS_PER_UNIT * z)))


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def shadow_room_frame(args, variant, cpus=None):
    # The third frame on the fixed clock, and its bytes (for the digests).
    frames = os.path.join(args.work, variant + "-frames")
    shutil.rmtree(frames, ignore_errors=True)
    code, output = run_player(args, generate(args, variant), "--frames", "3", "--fixed-frame-time", "1/30",
                              "--frames-out", frames, settings={"TARVO_SCREEN_SIZE": "320x240"}, cpus=cpus)
    if not has_egl(output):
        return None, None, output
    check(code == 0, "exit status %d" % code, output)
    with open(os.path.join(frames, "frame-%06d.png" % 3), "rb") as f:
        data = f.read()
    width, height, rows = decode_png_rgba(data)
    check((width, height) == (320, 240), "frame size %dx%d" % (width, height), output)
    return (lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])), hashlib.sha1(data).hexdigest(), output


def case_shadow_room(args):
    # The sun travels along (1, -1, 0) / sqrt(2): a floor point is in shadow when the ray back to the
    # sun, (x - t, t, z) for t in [0, 1], meets the box, i.e. for x in [-0.5, 1.5] and |z| <= 0.5; the
    # floor left in view (beside the box top) is shadowed over x in [0.5, 1.5]. The spot at (0, 3, 0)
    # projects the box top (y = 1) onto the floor scaled by 3 / (3 - 1): the square of half-width
    # 0.75 around the box's footprint. Ambient is 0.2 (taken to linear, as the lit shader reads it);
    # the sun adds cos 45 degrees.
    ambient = 255 * srgb_to_linear(0.2)
    lit = ambient + 255 * math.sqrt(0.5)
    pixel, digest, output = shadow_room_frame(args, "shadow-room")
    if pixel is None:
        return
    shadowed = [(0.7, 0.0), (1.0, 0.3), (1.4, -0.4), (1.0, 0.0)]
    sunny = [(1.7, 0.0), (1.0, 0.7), (-1.0, 0.0), (0.0, 0.0), (1.0, -0.8), (-2.0, 1.5)]
    for x, z in shadowed:
        at = pixel(*shadow_room_pixel(x, z))
        check(near(at, (ambient,) * 3), "sun: (%.1f, %.1f) should be in shadow (%.1f), reads %r" % (x, z, ambient, at),
              output)
    for x, z in sunny:
        at = pixel(*shadow_room_pixel(x, z))
        check(near(at, (lit,) * 3), "sun: (%.1f, %.1f) should be lit (%.1f), reads %r" % (x, z, lit, at), output)
    # The far edge at x = 1.5 within 1.5 texels (far below a pixel here): the pixels either side.
    edge = shadow_room_pixel(1.5, 0.0)[0]
    row = [pixel(x, 120)[0] for x in range(edge - 3, edge + 4)]
    check(row[1] < ambient + 3 and row[5] > lit - 3, "sun: the shadow's far edge is not at x = 1.5: %r" % row, output)

    # The same frame for any number of job workers.
    available = sorted(os.sched_getaffinity(0))
    _, one, output = shadow_room_frame(args, "shadow-room", cpus={available[0]})
    _, many, output = shadow_room_frame(args, "shadow-room", cpus=set(available[:5]))
    check(one == digest and many == digest, "the frame differs between runs or worker counts", output)

    # The spot and the point light at (0, 3, 0) throw the same square; the point light's map is a
    # cube, whose faces meet at the square's corners.
    for variant in ("shadow-room-spot", "shadow-room-point"):
        pixel, _, output = shadow_room_frame(args, variant)
        if pixel is None:
            return
        for x, z in [(0.62, 0.0), (-0.62, 0.0), (0.0, 0.62), (0.0, -0.7), (0.7, 0.7), (-0.6, -0.6), (0.72, -0.72)]:
            at = pixel(*shadow_room_pixel(x, z))
            check(near(at, (ambient,) * 3), "%s: (%.2f, %.2f) should be in shadow, reads %r" % (variant, x, z, at),
                  output)
        for x, z in [(0.85, 0.0), (-0.85, 0.0), (0.0, 0.85), (0.9, 0.9), (0.0, 0.0), (1.5, 0.0), (-0.8, -0.8)]:
            at = pixel(*shadow_room_pixel(x, z))
            check(at[0] > ambient + 100, "%s: (%.2f, %.2f) should be lit, reads %r" % (variant, x, z, at), output)
        # The square's edge at x = 0.75 within 1.5 texels (a 256-texel map's texel is under a pixel
        # here): the pixels two either side.
        edge = shadow_room_pixel(0.75, 0.0)[0]
        row = [pixel(x, 120)[0] for x in range(edge - 2, edge + 3)]
        check(row[0] < ambient + 3 and row[4] > ambient + 100, "%s: the edge is not at x = 0.75: %r" % (variant, row),
              output)


# The row of boxes (shadow-cascades-N, N cascades fitted closely, or -stable, four fitted stably): a
# perspective camera (60 degrees vertical, 640x480) at (1, 4, -6) pitched down 25 degrees over unit
# boxes centred at (0, 0.5, 5k), k = 0..7, on a white floor, the sun travelling along
# (1, -1, 0) / sqrt(2), shadow distance 45.
SHADOW_ROW_CAMERA = (1.0, 4.0, -6.0)
SHADOW_ROW_PITCH = math.radians(25.0)
SHADOW_ROW_SIZE = (640, 480)


def shadow_row_project(x, y, z):
    # The pixel (x right, y up) holding a world point, and the world width of a pixel at its depth.
    width, height = SHADOW_ROW_SIZE
    dx, dy, dz = x - SHADOW_ROW_CAMERA[0], y - SHADOW_ROW_CAMERA[1], z - SHADOW_ROW_CAMERA[2]
    s, c = math.sin(SHADOW_ROW_PITCH), math.cos(SHADOW_ROW_PITCH)
    forward, up = -s * dy + c * dz, c * dy + s * dz
    t = math.tan(math.radians(30.0))
    px = (dx / (forward * t * width / height) + 1) / 2 * width
    py = (up / (forward * t) + 1) / 2 * height
    return int(math.floor(px)), int(math.floor(py)), 2 * forward * t * (width / height) / width


def case_shadow_cascades(args):
    # The sun's ray back from a floor point (x, 0, z) meets the box of row k for x in [0.5, 1.5] (the
    # part beside the box) and |z - 5k| <= 0.5, whichever cascade holds it. Every box's shadow is
    # checked inside, outside and either side of its far edge at x = 1.5 (by 1.5 texels of the
    # cascade plus a pixel: at the far end of the row a pixel is wider than a texel). The light
    # collects its cascades on the screen: nothing says the collection is off.
    ambient = 255 * srgb_to_linear(0.2)
    lit = ambient + 255 * math.sqrt(0.5)
    middle = (ambient + lit) / 2
    digests = {}
    for count in (1, 2, 4, "stable"):
        variant = "shadow-cascades-%s" % count
        frames = os.path.join(args.work, variant + "-frames")
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, generate(args, variant), "--frames", "3", "--fixed-frame-time", "1/30",
                                  "--frames-out", frames, settings={"TARVO_SCREEN_SIZE": "%dx%d" % SHADOW_ROW_SIZE})
        if not has_egl(output):
            return
        check(code == 0, "exit status %d" % code, output)
        check("Screenspace cascaded shadow map support is disabled" not in output,
              "%s: the collection is off" % variant, output)
        with open(os.path.join(frames, "frame-%06d.png" % 3), "rb") as f:
            data = f.read()
        digests[count] = hashlib.sha1(data).hexdigest()
        width, height, rows = decode_png_rgba(data)
        shutil.rmtree(frames, ignore_errors=True)

        def at(x, z):
            px, py, _ = shadow_row_project(x, 0.0, z)
            return tuple(rows[height - 1 - py][4 * px:4 * px + 3])

        for k in range(8):
            zb = 5.0 * k
            for x, z in [(1.0, zb), (0.75, zb + 0.25), (1.25, zb - 0.25)]:
                check(near(at(x, z), (ambient,) * 3), "%s: (%.2f, %.2f) should be in shadow, reads %r" %
                      (variant, x, z, at(x, z)), output)
            for x, z in [(2.0, zb), (3.0, zb - 1.0), (1.0, zb + 2.0), (1.0, zb - 2.0)]:
                check(near(at(x, z), (lit,) * 3), "%s: (%.2f, %.2f) should be lit, reads %r" %
                      (variant, x, z, at(x, z)), output)
            # 1.5 texels of a 1024-texel cascade over at most 45 units, and a pixel.
            margin = 1.5 * 45.0 / 1024 + shadow_row_project(1.5, 0.0, zb)[2]
            inside, outside = at(1.5 - margin, zb)[0], at(1.5 + margin, zb)[0]
            check(inside < middle < outside, "%s: box %d's shadow edge is not at x = 1.5 (%d, %d)" %
                  (variant, k, inside, outside), output)

    # The same frame again, and for one and for five job workers.
    available = sorted(os.sched_getaffinity(0))
    for cpus in (None, {available[0]}, set(available[:5])):
        frames = os.path.join(args.work, "shadow-cascades-again")
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, generate(args, "shadow-cascades-4"), "--frames", "3", "--fixed-frame-time",
                                  "1/30", "--frames-out", frames,
                                  settings={"TARVO_SCREEN_SIZE": "%dx%d" % SHADOW_ROW_SIZE}, cpus=cpus)
        check(code == 0, "exit status %d" % code, output)
        with open(os.path.join(frames, "frame-%06d.png" % 3), "rb") as f:
            again = hashlib.sha1(f.read()).hexdigest()
        shutil.rmtree(frames, ignore_errors=True)
        check(again == digests[4], "four cascades: the frame differs between runs or worker counts (%r)" % cpus,
              output)


GAME_FRONT_END = (13, 26, 51)  # the front end's clear colour
GAME_BUTTON = (76, 76, 89)  # a control's box
# The tutorial's checkpoints in the order a new game's playthrough reaches them, the tutorial's own
# order: the sixth as the start face's first box closes, though the opening's line after a shorter
# cutscene than the default data's already waits for a tap.
GAME_TUTORIAL_CHECKPOINTS = ["tutorial_checkpoint_%02d" % n for n in (6, 7, 3, 1, 8, 9, 2, 5, 10, 4, 11, 12)]
# The game's level list: the tutorial, then the Lab (the last level built).
GAME_LAB_LEVEL = 1


def game_saves(home):
    # The save folder's files: name -> bytes.
    documents = os.path.join(home, "tarvo3d", "Documents")
    names = sorted(os.listdir(documents)) if os.path.isdir(documents) else []
    result = {}
    for name in names:
        with open(os.path.join(documents, name), "rb") as f:
            result[name] = f.read()
    return result


def game_slot_finished(record, furthest=GAME_LAB_LEVEL, current=-1):
    # The slot as the campaign leaves it after a level: the typed name, the furthest level reached,
    # the level to play next (-1 after the last: none), no checkpoint.
    return (all(field in record for field in ("<name>Ada</name>", "<furthestLevel>%d</furthestLevel>" % furthest,
                                               "<currentLevel>%d</currentLevel>" % current)) and
            not re.search(r"<checkpoints>\s*<int>", record))


def case_game_continue(args):
    # The game stopped after a checkpoint of the tutorial, then played again from its title on that
    # home by game-continue.touches: the slot chosen, "continue" on the game screen; the tutorial
    # resumes there, passes the checkpoints after it, ends, and the level-end screen's "menu" brings
    # the front end back with the slot at the Lab. Compared by the log and the slot, not pixels, on
    # the null device.
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game.moments"))
    continued = read_moments(os.path.join(folder, "game-continue.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    code, first = run_player(args, folder, "-batchmode", "--fixed-frame-time", "1/60", "--touches",
                             os.path.join(folder, "game.touches"), "--frames", str(moments["receivers-joined"] + 10),
                             settings={"XDG_DATA_HOME": home}, timeout=720)
    check(code == 0, "the stopped run: exit status %d" % code, first)
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", first)
    check(passed and passed == GAME_TUTORIAL_CHECKPOINTS[:len(passed)], "the stopped run's checkpoints", first)
    record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check("<currentLevel>0</currentLevel>" in record, "the stopped run's slot is not in the tutorial", record)
    code, output = run_player(args, folder, "-batchmode", "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, "game-continue.touches"), "--frames",
                              str(continued["front-end-again"] + 1), settings={"XDG_DATA_HOME": home}, timeout=720)
    check(code == 0, "the continued run: exit status %d" % code, output)
    with open(os.path.join(folder, "game-continue.touches")) as f:
        check(set(line.split()[1] for line in f) <= {"touch"}, "the continued replay holds more than touches")
    check(re.findall(r"GameProgress: checkpoint (\S+)\n", output) == GAME_TUTORIAL_CHECKPOINTS[len(passed):],
          "the continued run's checkpoints after %r" % passed, output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Tutorial", "FrontEnd"], "the continued run's loads: %r" % loads, output)
    check(output.count("GameController: the level ends") == 1, "the continued level did not end once", output)
    check("Exception" not in output, "a script failed", output)
    record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check(game_slot_finished(record, 0, GAME_LAB_LEVEL), "the continued slot is not at the Lab", record)


class CheckpointSaves:
    # A run's save folder just after each checkpoint's save (on_line of its player): copied to
    # ROOT/<checkpoint>/Documents at the first line after the save that follows the checkpoint's.
    def __init__(self, home, root):
        self.documents, self.root, self.pending, self.saving = os.path.join(home, "tarvo3d", "Documents"), root, None, False
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)

    def line(self, line):
        if self.saving and self.pending:
            copy = os.path.join(self.root, self.pending)
            for _ in range(20):
                shutil.rmtree(copy, ignore_errors=True)
                try:
                    shutil.copytree(self.documents, os.path.join(copy, "Documents"))
                    break
                except OSError:
                    time.sleep(0.005)
            self.pending, self.saving = None, False
        checkpoint = re.match(r"GameProgress: checkpoint (\S+)", line)
        if checkpoint:
            self.pending, self.saving = checkpoint.group(1), False
        elif self.pending and line.startswith("SaveManager: saving slot 0"):
            self.saving = True


def case_game_continue_every_checkpoint(args):
    # A new game by game.touches to the tutorial's level-end screen, its slot kept just after each
    # checkpoint; then from each kept slot a run from the title by game-continue-NN.touches (the
    # slot chosen, "continue"): the tutorial goes on from the checkpoint (from the one inside the
    # opening, with the opening again) through the checkpoints after it to its end, and the
    # level-end screen's "menu" brings the front end back with the slot at the Lab. Compared by the
    # log and the slot file, the continued runs on the null device, three at a time.
    import concurrent.futures
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    saves = CheckpointSaves(home, os.path.join(args.work, "checkpoint-saves"))
    # The slots are copied as the run goes on: drawn, the run leaves the copy time to finish before
    # the next save.
    code, reference = run_player(args, folder, "--fixed-frame-time", "1/60", "--touches",
                                 os.path.join(folder, "game.touches"), "--frames", str(moments["level-end"] + 10),
                                 settings={"XDG_DATA_HOME": home}, timeout=900, on_line=saves.line)
    check(code == 0, "the new game: exit status %d" % code, reference)
    if not has_egl(reference):
        return
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", reference)
    check(passed == GAME_TUTORIAL_CHECKPOINTS, "the new game's checkpoints %r" % passed, reference)
    written = sorted(f[len("game-continue-"):-len(".touches")] for f in os.listdir(folder)
                     if re.fullmatch(r"game-continue-\d\d\.touches", f))
    branch = [c for c in passed if c[-2:] in written]
    check(len(branch) == len(written), "continued replays %r for the checkpoints %r" % (written, passed))

    def run(checkpoint):
        name = "game-continue-" + checkpoint[-2:]
        later = read_moments(os.path.join(folder, name + ".moments"))
        own = os.path.join(args.work, "home-" + checkpoint[-2:])
        shutil.rmtree(own, ignore_errors=True)
        kept = os.path.join(saves.root, checkpoint, "Documents")
        if not os.path.isdir(kept):
            return ["%s: no slot kept" % checkpoint]
        shutil.copytree(kept, os.path.join(own, "tarvo3d", "Documents"))
        save = os.path.join(own, "tarvo3d", "Documents", "slot0.save")
        before, _ = read_slot_file(save)
        code, output = run_player(args, folder, "-batchmode", "--fixed-frame-time", "1/60", "--touches",
                                  os.path.join(folder, name + ".touches"), "--frames",
                                  str(later["front-end-again"] + 1), settings={"XDG_DATA_HOME": own}, timeout=900)
        failures = []

        def expect(condition, text):
            if not condition:
                failures.append("%s: %s" % (checkpoint, text))
        expect(code == 0, "exit status %d" % code)
        upto = passed[:passed.index(checkpoint) + 1]
        listed = re.search(r"<checkpoints>(.*?)</checkpoints>", before, re.S)
        expect(listed and [int(n) for n in re.findall(r"<int>(-?\d+)</int>", listed.group(1))] ==
               [checkpoint_id(c) for c in upto], "the slot continued does not hold the checkpoints %r" % upto)
        again = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
        expect(again == passed[len(upto):], "passed %r, not %r" % (again, passed[len(upto):]))
        loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
        expect(loads == ["Tutorial", "FrontEnd"], "the loads: %r" % loads)
        expect(output.count("GameController: the level ends") == 1, "the level did not end once")
        expect("Exception" not in output, "a script failed")
        record, _ = read_slot_file(save)
        expect(game_slot_finished(record, 0, GAME_LAB_LEVEL), "the slot is not at the Lab:\n" + record)
        if failures:
            failures.append(output[-3000:])
        else:
            shutil.rmtree(own, ignore_errors=True)
        return failures
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        results = list(pool.map(run, branch))
    failures = [f for result in results for f in result]
    check(not failures, "\n".join(failures))


def case_game_moves(args):
    # Wrong moves on the way to a new game (game-moves.touches): the first slot opened and left by
    # the name screen's back, opened again, a name typed with a letter the font has no glyph for (it
    # is refused), the options opened and closed, the credits opened from the options twice (left to
    # roll to their end, then tapped early), a second slot made, deleted from the options and made
    # again under another name, "new game" tapped twice. The back, the options' close and the
    # credits come back to the game screen, the deleted slot's row is empty again, the first slot is
    # kept under the name without that letter, the second holds only its new name, and the tutorial
    # loads once, on the second.
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game-moves.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    back = ("game-screen-again", "credits-ended", "credits-tapped", "second-slot", "re-created")
    read = {moments[m] - 1 for m in ("options", "credits", "deleted") + back}
    pixels, output = replay_frames(args, folder, os.path.join(folder, "game-moves.touches"),
                                   moments["tutorial-first"] + 10, "moves-frames", settings={"XDG_DATA_HOME": home},
                                   at=read)
    if pixels is None:
        return
    options, credits = pixels(moments["options"] - 1), pixels(moments["credits"] - 1)
    check(near(options(200, 300), GAME_BUTTON) and near(options(200, 250), GAME_FRONT_END) and
          near(options(200, 200), GAME_BUTTON), "the options screen is not shown alone with its credits", output)
    check(all(near(credits(200, y), GAME_FRONT_END) for y in (200, 250, 300)),
          "the credits are not rolling on a screen of their own", output)
    for moment in back:
        again = pixels(moments[moment] - 1)
        for y in (200, 250, 300):
            check(near(again(200, y), GAME_BUTTON), "at %s the game screen is not back (at y %d)" % (moment, y), output)
        # A slot short of the last level has no levels item: nothing stands above new game.
        check(near(again(200, 150), GAME_FRONT_END), "at %s the game screen offers the levels" % moment, output)
    # The slot rows after the deletion: the first's three-letter name, then two empty rows' longer text.
    deleted = pixels(moments["deleted"] - 1)
    check(near(deleted(268, 100), GAME_BUTTON) and all(near(deleted(268, y), (255, 255, 255)) for y in (160, 220)),
          "after the deletion the second row is not empty", output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Tutorial"], "the loads: %r" % loads, output)
    check("Exception" not in output, "a script failed", output)
    saves = game_saves(home)
    check(sorted(saves) == ["slot0.save", "slot1.save"], "the save folder holds %r" % sorted(saves), output)
    first, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check("<name>Ada</name>" in first and "<currentLevel>-1</currentLevel>" in first, "the first slot", first)
    second, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot1.save"))
    check("<name>Cy</name>" in second and "<currentLevel>0</currentLevel>" in second and "Bob" not in second,
          "the slot made again", second)


def game_slot_bytes(version, truncated=False, level_state=b"", furthest=0, current=0):
    # A slot file of one record in the given format version (and the level state's bytes given, the
    # levels reached and in progress), packed as literal LZF runs; cut short in its packed stream
    # when asked.
    record = (b'<?xml version="1.0" encoding="utf-8"?>\n<SlotRecord><name>Kept</name>'
              b'<furthestLevel>%d</furthestLevel><currentLevel>%d</currentLevel></SlotRecord>' % (furthest, current))
    content = struct.pack("<4i", version, len(record), len(level_state), 16 + len(record)) + record + level_state
    packed = b"".join(bytes([len(content[i:i + 32]) - 1]) + content[i:i + 32] for i in range(0, len(content), 32))
    return packed[:len(packed) // 2] if truncated else packed


def case_game_levels(args):
    # A slot that has reached the last level (the Lab), nothing in progress, played by
    # game-levels.touches: its game screen stacks the levels item above options and new game above
    # it; the level screen lists the tutorial and the Lab with the default entry's (the tutorial's)
    # title; a click on the Lab centres it and shows its title, a second plays it: the chosen level's
    # screen, then "start" plays the Lab alone. The slot's file is not written over.
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game-levels.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    documents = os.path.join(home, "tarvo3d", "Documents")
    os.makedirs(documents)
    slot = game_slot_bytes(2, furthest=1, current=-1)
    with open(os.path.join(documents, "slot0.save"), "wb") as f:
        f.write(slot)
    shown = ("game-screen", "levels", "lab-centred", "level-chosen")
    pixels, output = replay_frames(args, folder, os.path.join(folder, "game-levels.touches"),
                                   moments["level-first"] + 10, "levels-frames", settings={"XDG_DATA_HOME": home},
                                   at={moments[m] - 1 for m in shown})
    if pixels is None:
        return
    game = pixels(moments["game-screen"] - 1)
    check(all(near(game(200, y), GAME_BUTTON) for y in (150, 200, 250, 300)),
          "the game screen does not stack four items", output)

    def title_width(at):
        # The centred level's title (y 150): its white block glyphs' extent.
        lit = [x for x in range(640) if at(x, 150) == (255, 255, 255)]
        return lit[-1] - lit[0] if lit else 0
    listed = pixels(moments["levels"] - 1)
    check(all(near(listed(x, 100), GAME_BUTTON) for x in (60, 280, 360, 580)) and near(listed(320, 100), GAME_FRONT_END),
          "the level screen does not list two levels side by side", output)
    centred = pixels(moments["lab-centred"] - 1)
    tutorial, lab = title_width(listed), title_width(centred)
    check(80 < tutorial < 110 and 20 < lab < 45, "the titles are %d and %d pixels wide, not TUTORIAL's and LAB's" %
          (tutorial, lab), output)
    chosen = pixels(moments["level-chosen"] - 1)
    check(near(chosen(200, 200), GAME_BUTTON) and near(chosen(200, 300), GAME_BUTTON) and
          near(chosen(200, 100), GAME_FRONT_END), "the chosen level's screen is not shown", output)
    check("LevelLoader: level 1 is played alone from frame" in output, "the Lab was not played alone", output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Lab"], "the loads: %r" % loads, output)
    check("Exception" not in output, "a script failed", output)
    with open(os.path.join(documents, "slot0.save"), "rb") as f:
        check(f.read() == slot, "the slot's file was written over")


def game_moves_plain(folder, moments):
    # game-moves.touches without its credits and its second slot (the lines from the game screen's
    # return after the options to the slot made again): the way to a new game that the bad-data
    # cases replay, its last taps at the same ticks.
    with open(os.path.join(folder, "game-moves.touches")) as f:
        lines = f.read().splitlines(True)
    cut = range(moments["game-screen-again"], moments["re-created"])
    return [line for line in lines if int(line.split()[0]) not in cut]


def case_game_bad_slots(args):
    # A second slot's file that cannot be read (cut short, or from a newer format) beside the run of
    # game-moves.touches without its credits and second slot, its taps on the first row moved to the
    # second (the free one): warnings
    # naming the file, the file's bytes kept, and the menu (which opens on the slots, not on the one
    # unreadable slot) still makes the new slot and starts the tutorial.
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game-moves.moments"))
    touches = "".join(game_moves_plain(folder, moments)).replace(" 320.0 100.0", " 320.0 160.0")
    replay = os.path.join(args.work, "moves-second-row.touches")
    with open(replay, "w") as f:
        f.write(touches)
    for name, content in (("truncated", game_slot_bytes(2, truncated=True)), ("newer", game_slot_bytes(99))):
        home = os.path.join(args.work, name)
        shutil.rmtree(home, ignore_errors=True)
        documents = os.path.join(home, "tarvo3d", "Documents")
        os.makedirs(documents)
        with open(os.path.join(documents, "slot1.save"), "wb") as f:
            f.write(content)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--touches", replay, "--frames",
                                  str(moments["tutorial-first"] + 10), settings={"XDG_DATA_HOME": home}, timeout=300)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        if not has_egl(output):
            return
        # The cut file is set aside at its first read; a newer game's file stays where it is, read
        # again at each read of every slot (each show of the slot screen), and is warned about once.
        warned = re.findall(r"SaveManager: cannot read save file '[^']*slot1\.save'", output)
        check(len(warned) == 1, "%s: %d warnings name the slot's file" % (name, len(warned)), output)
        if name == "newer":
            check(output.count("GameProgress: loading all slots") > 1 and
                  "slot1.save' still cannot be read" in output, "newer: the slots were read once", output)
        kept = [n for n in os.listdir(documents) if n.startswith("slot1.save")]
        check(len(kept) == 1, "%s: the second slot's files: %r" % (name, kept), output)
        with open(os.path.join(documents, kept[0]), "rb") as f:
            check(f.read() == content, "%s: the second slot's bytes changed" % name, output)
        check(re.findall(r'LevelLoader: "(\w+)" is in at frame', output) == ["Tutorial"],
              "%s: the new game did not start" % name, output)
        record, _ = read_slot_file(os.path.join(documents, "slot0.save"))
        check("<name>Ada</name>" in record, "%s: the new slot" % name, record)


def case_game_unreadable_level_state(args):
    # Slot 0 in the tutorial, its level state bytes that are no level state, continued from the
    # front end by game-continue.touches: one warning naming the file, the tutorial loaded and then
    # loaded again from its beginning (the slot's file rewritten without the state, still in the
    # tutorial), no stuck screen: its opening plays and its first checkpoints are reached.
    folder = generated(args, "game")
    continued = read_moments(os.path.join(folder, "game-continue.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    documents = os.path.join(home, "tarvo3d", "Documents")
    os.makedirs(documents)
    with open(os.path.join(documents, "slot0.save"), "wb") as f:
        f.write(game_slot_bytes(2, level_state=b"<LevelStateDocument><states><not closed"))
    code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, "game-continue.touches"), "--frames",
                              str(continued["continue-settled"] + 900), settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "exit status %d" % code, output)
    if not has_egl(output):
        return
    warned = re.findall(r"SaveManager: cannot read save file '[^']*slot0\.save'", output)
    check(len(warned) == 1, "%d warnings name the slot's file" % len(warned), output)
    check("LevelLoader: the slot's level state cannot be read; the level starts again" in output,
          "the level did not start again", output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Tutorial", "Tutorial"], "the loads: %r" % loads, output)
    check("Exception" not in output, "a script failed", output)
    record, state = read_slot_file(os.path.join(documents, "slot0.save"))
    check("<name>Kept</name>" in record and "<currentLevel>0</currentLevel>" in record and "not closed" not in state,
          "the slot's file after the restart", record + state)


def case_game_bad_front_end(args):
    # Bad front-end data, each played by game-moves.touches without its credits and second slot: (1)
    # the options place without its screen: the options tap is warned about once and the game screen
    # stays, usable (the options' back tap, which has nothing to close, left out), and New Game
    # starts the tutorial; (2) the level list's first level a scene the build does not hold: New Game
    # logs that level once and brings the front end back, the new slot kept and no other file made.
    for variant in ("game-missing-screen", "game-missing-level"):
        folder = generated(args, variant)
        moments = read_moments(os.path.join(folder, "game-moves.moments"))
        lines = game_moves_plain(folder, moments)
        if variant == "game-missing-screen":
            options = min(int(line.split()[0]) for line in lines if line.endswith(" 320.0 250.0\n"))
            lines = [line for line in lines if not (line.endswith(" 320.0 300.0\n") and int(line.split()[0]) > options)]
        replay = os.path.join(args.work, variant + ".touches")
        with open(replay, "w") as f:
            f.write("".join(lines))
        home = os.path.join(args.work, variant)
        shutil.rmtree(home, ignore_errors=True)
        last = moments["tutorial-first"] + 300
        read = {moments["options"] - 1, last}
        pixels, output = replay_frames(args, folder, replay, last, variant + "-frames",
                                       settings={"XDG_DATA_HOME": home}, at=read)
        if pixels is None:
            return
        loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
        if variant == "game-missing-screen":
            warned = output.count("MainMenu: no PanelGroupAlpha on screen 10; the menu stays on its screen")
            check(warned == 1, "%s: %d warnings name the missing place" % (variant, warned), output)
            for y in (200, 250, 300):
                check(near(pixels(moments["options"] - 1)(200, y), GAME_BUTTON),
                      "%s: the game screen did not stay (at y %d)" % (variant, y), output)
            check(loads == ["Tutorial"], "%s: the loads: %r" % (variant, loads), output)
        else:
            failed = output.count('Level "Nowhere" cannot be loaded: the build has no scene "Nowhere"')
            check(failed == 1, "%s: the missing scene logged %d times" % (variant, failed), output)
            check(loads == ["FrontEnd"], "%s: the loads: %r" % (variant, loads), output)
            at = pixels(last)
            check(near(at(20, 20), GAME_FRONT_END) and
                  any(near(at(200, y), GAME_BUTTON) for y in (100, 160, 200, 220, 250, 300)),
                  "%s: the front end is not shown again" % variant, output)
        saves = game_saves(home)
        check(sorted(saves) == ["slot0.save"], "%s: the save folder holds %r" % (variant, sorted(saves)), output)
        record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
        check("<name>Ada</name>" in record, "%s: the new slot" % variant, record)


def case_game_continue_lab(args):
    # The game stopped in the Lab after its first corner (game.touches to the moment lab-power:end),
    # then played again from its title on that home by game-continue-next.touches: the slot chosen,
    # "continue" on the game screen; the Lab comes back with the corner's checkpoints, its other
    # corners are played by touch to the hub's end, and its level-end screen's "next" brings the front
    # end back with the campaign finished. Compared by the log and the slot, not pixels, on the null
    # device.
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game.moments"))
    continued = read_moments(os.path.join(folder, "game-continue-next.moments"))
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    code, first = run_player(args, folder, "-batchmode", "--fixed-frame-time", "1/60", "--touches",
                             os.path.join(folder, "game.touches"), "--frames", str(moments["lab-power:end"] + 10),
                             settings={"XDG_DATA_HOME": home}, timeout=720)
    check(code == 0, "the stopped run: exit status %d" % code, first)
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", first)[len(GAME_TUTORIAL_CHECKPOINTS):]
    check(passed and all(c.startswith("LabPower.") for c in passed), "the stopped run's Lab checkpoints: %r" % passed,
          first)
    record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check("<currentLevel>%d</currentLevel>" % GAME_LAB_LEVEL in record, "the stopped run's slot is not in the Lab",
          record)
    replay = os.path.join(folder, "game-continue-next.touches")
    with open(replay) as f:
        check(set(line.split()[1] for line in f) <= {"touch"}, "the continued replay holds more than touches")
    code, output = run_player(args, folder, "-batchmode", "--fixed-frame-time", "1/60", "--touches", replay, "--frames",
                              str(continued["front-end-again"] + 1), settings={"XDG_DATA_HOME": home}, timeout=720)
    check(code == 0, "the continued run: exit status %d" % code, output)
    later = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(later and not set(later) & set(passed) and later[-1].startswith("Hub."),
          "the continued run's checkpoints after %r: %r" % (passed, later), output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Lab", "FrontEnd"], "the continued run's loads: %r" % loads, output)
    check(output.count("GameController: the level ends") == 1, "the continued level did not end once", output)
    check("Exception" not in output, "a script failed", output)
    record, _ = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    check(game_slot_finished(record), "the continued slot is not the campaign's finished one", record)


def case_game(args):
    # The game from its title by touches and typed text alone (game.touches, no control line): the
    # title (its red camera), the front end's save slots, the first slot's name typed on the keyboard
    # and done, the game screen with the name, "new game", the whole tutorial, its level-end screen's
    # "next", the whole Lab (its eyepiece by the HUD's button), its level-end screen's "next", and
    # past the last level the front end's game screen again, now offering the levels. Two runs side
    # by side on homes of their own: every frame's digest and the slot files alike.
    import threading
    folder = generated(args, "game")
    moments = read_moments(os.path.join(folder, "game.moments"))
    touches = os.path.join(folder, "game.touches")
    with open(touches) as f:
        commands = set(line.split()[1] for line in f)
    check(commands <= {"touch", "text", "done"}, "the replay holds control lines: %r" % sorted(commands))
    frames = moments["front-end-again"] + 1
    # Each level-end screen before its "next" is tapped: the tutorial's a little before; the Lab's
    # every fifth frame of the wait before its tap (the player's frames in the Lab's later corners
    # fall behind the table's count, so its moments' frames come late).
    lab_end = list(range(moments["next-level-end"] - 150, moments["next-level-end"], 5))
    read = {1, moments["slots"], moments["game-screen"], moments["level-end"] - 10, moments["front-end-again"]}
    read.update(lab_end)
    homes = [os.path.join(args.work, name) for name in ("first-home", "second-home")]
    runs = [None, None]

    def play(i):
        try:
            shutil.rmtree(homes[i], ignore_errors=True)
            listed = os.path.join(args.work, "game-%d.digests" % i)
            # Both levels' whole playthroughs, every frame's digest: minutes on a loaded machine.
            pixels, output = replay_frames(args, folder, touches, frames, "game-frames-%d" % i,
                                           settings={"XDG_DATA_HOME": homes[i]}, at=read if i == 0 else {1},
                                           digests=listed, timeout=1400)
            runs[i] = (pixels, output, read_frame_digests(listed, frames, output) if pixels else None)
        except Exception as failure:  # raised below, a player's time-out among them
            runs[i] = failure
    threads = [threading.Thread(target=play, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for run in runs:
        if isinstance(run, Exception):
            raise run
    pixels, output, digests = runs[0]
    if pixels is None:
        return
    check(near(pixels(1)(320, 180), (204, 26, 26)), "frame 1 is not the title: %r" % (pixels(1)(320, 180),), output)
    for moment, boxes in (("slots", [(200, 100), (200, 160), (200, 220)]),
                          ("game-screen", [(200, 200), (200, 250), (200, 300)]),
                          ("front-end-again", [(200, 150), (200, 200), (200, 250), (200, 300)])):
        at = pixels(moments[moment])
        check(near(at(20, 20), GAME_FRONT_END), "%s: not the front end (%r)" % (moment, at(20, 20)), output)
        for x, y in boxes:
            check(near(at(x, y), GAME_BUTTON), "%s: no control at (%d, %d): %r" % (moment, x, y, at(x, y)), output)
    # Before the tutorial "new game" stands right above the options; after it the levels item comes
    # between them.
    check(near(pixels(moments["game-screen"])(200, 150), GAME_FRONT_END), "the levels show before a level", output)
    for moment, frames in (("level-end", [moments["level-end"] - 10]), ("next-level-end", lab_end)):
        check(any(near(pixels(n)(320, 240), (255, 255, 255), 8) or near(pixels(n)(312, 240), (255, 255, 255), 8)
                  for n in frames), "%s: the level-end screen's next button is not drawn" % moment, output)
    passed = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    tutorial = len(GAME_TUTORIAL_CHECKPOINTS)
    check(passed[:tutorial] == GAME_TUTORIAL_CHECKPOINTS, "the tutorial's checkpoints", output)
    # The Lab's from its first corner to the hub's, which ends it, the same in both runs.
    lab = passed[tutorial:]
    check(lab and lab[0].startswith("LabPower.") and lab[-1].startswith("Hub.") and
          re.findall(r"GameProgress: checkpoint (\S+)\n", runs[1][1]) == passed, "the Lab's checkpoints: %r" % lab,
          output)
    loads = re.findall(r'LevelLoader: "(\w+)" is in at frame', output)
    check(loads == ["Tutorial", "Lab", "FrontEnd"], "the loads: %r" % loads, output)
    check(output.count("GameController: the level ends") == 2, "the levels did not end once each", output)
    check("Exception" not in output and not MISSING_SCRIPT.search(output), "a script failed", output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing") <= 1,
          "%d errors were logged" % errors, output)
    saves = [game_saves(home) for home in homes]
    check(sorted(saves[0]) == ["slot0.save"], "the save folder holds %r" % sorted(saves[0]), output)
    record, _ = read_slot_file(os.path.join(homes[0], "tarvo3d", "Documents", "slot0.save"))
    check(saves[0] == saves[1], "the slot files differ between two runs", output)
    check(game_slot_finished(record), "the slot is not the campaign's finished one", record)
    second = runs[1][2]
    differing = [n for n in sorted(digests) if digests[n] != second.get(n)]
    check(not differing, "%d frames differ between two runs, the first %r" % (len(differing), differing[:1]), output)


# The Seance desk (variant seance-desk, objects named from Game/Graphs/Seance/SeanceData.def) at 1/60 s
# a frame, every entry group played: "Begin" by the graph-input driver's message line (checkpoint 1),
# the solved item 14 ("Inked") taken, dropped on the fifth receiver in the wrong state (its text; it
# stays) and taken by the third; the gate's pieces hidden in the order 17, 10, 2, the item given back
# between them and, given the states the fifth and first receivers ask for by the stand-in for the
# Seance's other graphs, taken by each (the three cutscenes: 9, 6 and 3); each locked piece touched
# while locked (the not-yet text each time) and the pickup touched while locked; the solved item 16 (the fourth cutscene: 4); the
# pickup taken (the fifth cutscene, its flag with the item 10 hidden: 5); the solved items 18 (10), 15,
# 11 (8), 7 (2), 13, 6 (16), 1 and 9; the watched faces reached and left and the solved item 12 (the
# hint set); the board's second word typed first (out of order: 17) and its four words in order (17
# each time, stored once); the switches brought into play (14) and thrown to the combination (15); the
# solved item 3; the solved item 8 taken (11) and on the second receiver; the solved item 4 taken (12)
# and on the fourth receiver (13 and "End").
SEANCE_DESK_BEFORE = ["SeanceDesk.Step01", "SeanceDesk.Step09", "SeanceDesk.Step06", "SeanceDesk.Step03",
                      "SeanceDesk.Step04", "SeanceDesk.Step05", "SeanceDesk.Step10", "SeanceDesk.Step08",
                      "SeanceDesk.Step02", "SeanceDesk.Step16"]
SEANCE_DESK_RIDDLES = ["SeanceDesk.Step17"] * 4
SEANCE_DESK_AFTER = ["SeanceDesk.Step11", "SeanceDesk.Step12", "SeanceDesk.Step13"]
# The checkpoints as a run logs them (the lettering step's after the word out of order and each word
# in order) up to just after the combination, where the continued run takes over.
SEANCE_DESK_TO_CONTINUE = (SEANCE_DESK_BEFORE + ["SeanceDesk.Step17"] + SEANCE_DESK_RIDDLES +
                           ["SeanceDesk.Step14", "SeanceDesk.Step15"])
SEANCE_DESK_CHECKPOINTS = SEANCE_DESK_TO_CONTINUE + SEANCE_DESK_AFTER
# Slot 0's checkpoints: each once, in the order first reached (D159 never: the pickup's flag is set
# after the solved item 10 is hidden).
SEANCE_DESK_SAVED = SEANCE_DESK_BEFORE + ["SeanceDesk.Step17", "SeanceDesk.Step14", "SeanceDesk.Step15"] + \
    SEANCE_DESK_AFTER
SEANCE_DESK_HOST = "Seance.Desk.Graph"
SEANCE_DESK_FLAGS = ["PickupCutsceneDone", "Item17Hidden", "Item2Hidden", "Item10Hidden", "CombinationTaken",
                     "WatchedFace1Seen", "WatchedFace2Seen", "Item12Solved"]
SEANCE_DESK_BOX = (320, 150)  # the message box's middle
SEANCE_DESK_BOX_GREY = (187, 185, 190)  # its grey over the desk
# The graph's texts the replay shows: the wrong state's, the not-yet text of each locked piece.
SEANCE_DESK_TEXTS = ("wrong-state", "not-yet-first", "not-yet-second", "not-yet")


def seance_desk_run(args, folder, name, touches, frames, home, frames_out=None, fresh=True, frames_at=None):
    # One run of the desk at 1/60 s frames (lab_clean_run's checks; its frames one in LAB_COMPARED_EVERY
    # or `frames_at`'s): no input block held at a named moment (a look's aside); the checkpoints
    # reached, the times "End" was raised and the output.
    output = lab_clean_run(args, folder, name, touches, frames, home, "1/60", frames_out,
                           frames_at or ["--frames-every", str(LAB_COMPARED_EVERY)], fresh, 600)
    with open(os.path.join(folder, touches.replace(".touches", ".moments"))) as f:
        named = [line.split()[0] for line in f if line.strip() and int(line.split()[1]) < frames]
    blocks = dict((m, int(b)) for b, m in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n",
                                                     output))
    check(sorted(blocks) == sorted(named) and not any(blocks.values()),
          "%s: the input blocks at the moments are %r" % (name, blocks), output)
    ends = len(re.findall(r"GraphInputCheck: %s raised End at frame \d+\n" % re.escape(SEANCE_DESK_HOST), output))
    return re.findall(r"GameProgress: checkpoint (\S+)\n", output), ends, output


def seance_desk_flags(home):
    # Slot 0's checkpoints and the desk's eight flags as its host's saver keeps them.
    ids, records = lab_kinet_slot(home)
    saved = records.get((SEANCE_DESK_HOST, "GraphStateSaver"), "")
    return ids, dict(re.findall(r"<path>\(graph\)</path><name>(\w+)</name><value>(\w+)</value>", saved)), records


def seance_desk_expected_flags(taken):
    # Every flag set (the gate's three, the pickup's cutscene's, the hint-set gate's three); the
    # combination's guard when it was taken.
    return dict((f, "true" if f != "CombinationTaken" or taken else "false") for f in SEANCE_DESK_FLAGS)


def case_seance_desk(args):
    # The desk generated twice to the same bytes and played twice by its replay to "End": the
    # checkpoints in order, "End" once, no error, no input block at a moment; the same SHA-1 every
    # frame written (one in LAB_COMPARED_EVERY and the texts' frames) and the same save folders; slot 0
    # holds the checkpoints (each once), all eight flags, every receiver off, the pickup taken; the
    # graph's texts each in the HUD's message box, closed by a touch.
    folder = generations_alike(args, "seance-desk")
    moments = read_moments(os.path.join(folder, "seance-desk.moments"))
    frames = moments["end"] + 5
    at = lab_frames_at(frames, moments, [t + "-text" for t in SEANCE_DESK_TEXTS] + list(SEANCE_DESK_TEXTS))
    runs = []
    for n in range(2):
        home = os.path.join(args.work, "home-%d" % n)
        out = os.path.join(args.work, "frames-%d" % n)
        reached, ends, output = seance_desk_run(args, folder, "run %d" % n, "seance-desk.touches", frames, home, out,
                                                frames_at=at)
        check(reached == SEANCE_DESK_CHECKPOINTS, "run %d: the checkpoints reached: %r" % (n, reached), output)
        check(ends == 1, "run %d: \"End\" was raised %d times" % (n, ends), output)
        runs.append((home, out))
    expect_runs_alike([run[1] for run in runs], [run[0] for run in runs], len(at[1].split(",")))
    ids, flags, records = seance_desk_flags(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SEANCE_DESK_SAVED], "slot 0 holds the checkpoints %r" % ids)
    check(flags == seance_desk_expected_flags(True), "slot 0 holds the flags %r" % flags)
    for receiver in ("Receiver1", "Receiver2", "Receiver3", "Receiver4", "Receiver5"):
        check("<State>0</State>" in records.get(("Seance.Desk." + receiver, "PuzzleItemReceiveInventory"), ""),
              "the %s is not saved off" % receiver, repr(records))
    check("<Solved>true</Solved><State>0</State>" in records.get(("Seance.Desk.Pickup", "InventoryItemPickup"), ""),
          "the pickup is not saved taken", repr(records))
    read = frame_reader(runs[0][1])

    def pixel(moment, point):
        width, height, colour = read(moments[moment])
        return colour(point[0], height - 1 - point[1])

    for text in SEANCE_DESK_TEXTS:
        check(near(pixel(text + "-text", SEANCE_DESK_BOX), SEANCE_DESK_BOX_GREY, 12), "the %s text's box is not shown"
              % text)
        check(not near(pixel(text, SEANCE_DESK_BOX), SEANCE_DESK_BOX_GREY, 12), "the %s text's box was not closed"
              % text)


def case_seance_desk_continue(args):
    # The replay to just after the combination, then slot 0 continued twice by
    # seance-desk-continue.touches: the save read back, no second combination chain (its checkpoint
    # not saved again), the flags as saved; the board's four words typed from the first again are taken
    # in order (its progress is not saved: each word's chain to the lettering step runs again, no word
    # is out of order); the rest of the checkpoints in order and "End" once; both continued runs, on
    # the null device, give the same log and the same save folders.
    folder = generate(args, "seance-desk")
    moments = read_moments(os.path.join(folder, "seance-desk.moments"))
    later = read_moments(os.path.join(folder, "seance-desk-continue.moments"))
    home = os.path.join(args.work, "home")
    reached, _, output = seance_desk_run(args, folder, "to the combination", "seance-desk.touches",
                                         moments["combination"] + 2, home, NULL_DEVICE)
    check(reached == SEANCE_DESK_TO_CONTINUE, "to the combination: the checkpoints reached: %r" % reached, output)
    ids, flags, _ = seance_desk_flags(home)
    check(flags == seance_desk_expected_flags(True), "slot 0 holds the flags %r" % flags)
    check(["riddle-%d" % n for n in range(1, 5)] == [m for m in sorted(later, key=later.get) if m.startswith("riddle")],
          "the continued run does not type the four words: %r" % sorted(later))
    runs = []
    for n in range(2):
        again = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(again, ignore_errors=True)
        shutil.copytree(home, again)
        reached, ends, output = seance_desk_run(args, folder, "continued %d" % n, "seance-desk-continue.touches",
                                                later["end"] + 5, again, NULL_DEVICE, fresh=False)
        save = os.path.join(again, "tarvo3d", "Documents", "slot0.save")
        check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "the save was not read back",
              output)
        check(reached == SEANCE_DESK_RIDDLES + SEANCE_DESK_AFTER, "continued %d reached %r" % (n, reached), output)
        check(output.count("checkpoint already reached: SeanceDesk.Step17") == 4,
              "continued %d: the words' lettering steps did not each run once" % n, output)
        check(ends == 1, "continued %d: \"End\" was raised %d times" % (n, ends), output)
        runs.append((again, output))
    expect_continued_alike([run[1] for run in runs], [run[0] for run in runs])
    ids, flags, _ = seance_desk_flags(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SEANCE_DESK_SAVED], "slot 0 holds the checkpoints %r" % ids)
    check(flags == seance_desk_expected_flags(True), "slot 0 holds the flags %r" % flags)


def case_seance_desk_broken(args):
    # Bad scene data played by the whole replay (seance-desk-broken: switch 6 named otherwise, the riddle
    # board without its typewriter, which stands on an object of its own): the combination's first test
    # finds no switch and warns once naming its node, so the combination is never taken; the words typed
    # are heard by no graph; the second-line read finds no typewriter, warns once naming the board and
    # goes on with its cached flag to checkpoint 14; every other checkpoint and "End" follow; no crash,
    # no error.
    folder = generate(args, "seance-desk-broken")
    moments = read_moments(os.path.join(folder, "seance-desk.moments"))
    home = os.path.join(args.work, "home")
    reached, ends, output = seance_desk_run(args, folder, "broken", "seance-desk.touches", moments["end"] + 5, home)
    check(output.count("Compare Switch State: no switch object for switchSide1\n") == 1,
          "the missing switch was not warned about once", output)
    check(output.count(skipped_step_warning("Seance.Desk.RiddleBoard", "PuzzleItemTypewriter")) == 1,
          "the board's read was not warned about once", output)
    expected = [c for c in SEANCE_DESK_CHECKPOINTS if c not in ("SeanceDesk.Step15", "SeanceDesk.Step17")]
    check(reached == expected, "the broken desk reached %r" % reached, output)
    check(ends == 1, "\"End\" was raised %d times" % ends, output)
    _, flags, _ = seance_desk_flags(home)
    check(flags == seance_desk_expected_flags(False), "slot 0 holds the flags %r" % flags)


def prefs_random_literals():
    # The check graph's literals (its log labels and keys).
    graph = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Game", "Graphs", "Check",
                         "PreferenceRandomCheck.graph")
    with open(graph, encoding="utf-8") as f:
        return dict(re.findall(r'^literal (\w+) "([^"]*)"', f.read(), re.M))


def prefs_random_home(args, name, prefs_text=None):
    # A home of the case's own, with a preferences file of the given text when there is one.
    home = os.path.join(args.work, name)
    shutil.rmtree(home, ignore_errors=True)
    prefs = os.path.join(home, "tarvo3d", "Library", "Preferences")
    os.makedirs(prefs)
    if prefs_text is not None:
        with open(os.path.join(prefs, "player.prefs"), "w") as f:
            f.write(prefs_text)
    return {"XDG_DATA_HOME": home}


def red_centroid(path):
    # The mean place of the red pixels in a frame (x right, y up from the bottom row), None without any.
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    xs = ys = count = 0
    for y in range(height):
        row = rows[height - 1 - y]
        for x in range(width):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if r > 200 and g < 60 and b < 60:
                xs, ys, count = xs + x, ys + y, count + 1
    return None if count == 0 else (xs / count, ys / count)


def case_node_prefs_random(args):
    # Two runs of the preference and random check on one home. The first finds no count (0), no
    # stored Vector3 or Rect (each warns once and gives its default), stores the count + 1 and the
    # two values and saves; the second reads count 1 and the values as they were written. Seeded
    # with 7 both draw the same three numbers. The cube goes 2 units out and back (1 s each way,
    # eased): the player's clock stands still in the first frame and moves by the nominal 0.02 s in
    # the second, then by 1/60, so the outward pass reaches its end in update 61, the turn comes in
    # update 62, the way back ends in update 121 and Finished comes in update 122 (frame 122), with
    # the cube at its start. Frame 30 of both runs shows the cube at the same place, right of the
    # middle where it starts.
    literals = prefs_random_literals()
    settings = prefs_random_home(args, "home")
    folder = generate(args, "node-prefs-random")
    runs = []
    for run in (1, 2):
        frames = os.path.join(args.work, "frames-%d" % run)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--frames", "150", "--screen-size",
                                  "320x180", "--frames-out", frames, "--frames-at", "30,150", settings=settings)
        check(code == 0, "run %d: exit status %d" % (run, code), output)
        expect_good_run(output, 150)
        check("Exception" not in output, "run %d: a chain failed" % run, output)
        graph = re.findall(r"\[Graphs\] (.*)\n", output)
        count = [int(line.split()[-1]) for line in graph if line.startswith(literals["CountLabel"] + " ")]
        check(count == [run - 1], "run %d: the count logged is %s" % (run, count), output)
        draws = [int(line.split()[-1]) for line in graph if line.startswith(literals["DrawLabel"] + " ")]
        check(len(draws) == 3 and all(1 <= d <= 100 for d in draws), "run %d: the draws %s" % (run, draws), output)
        stored = [line[len(literals[label]) + 1:] for label in ("VectorLabel", "RectLabel") for line in graph
                  if line.startswith(literals[label] + " ")]
        expected = (["0, 0, 0", "0, 0, 0, 0"] if run == 1 else ["1.5, -2, 0.25", "10, 20, 300, 40"])
        check(stored == expected, "run %d: stored %s" % (run, stored), output)
        warnings = [line for line in graph if line.startswith("Get Preference Key (")]
        check(len(warnings) == (2 if run == 1 else 0), "run %d: the warnings %s" % (run, warnings), output)
        finished = [re.fullmatch(re.escape(literals["FinishedLabel"]) + r" (.*) at frame (\d+)", line) for line in graph]
        finished = [m for m in finished if m is not None]
        check(len(finished) == 1, "run %d: Finished was logged %d times" % (run, len(finished)), output)
        check(finished[0].group(1) == "0, 0, 0", "run %d: the cube ended at %s" % (run, finished[0].group(1)), output)
        frame = int(finished[0].group(2))
        check(abs(frame - 122) <= 1, "run %d: Finished at frame %d, not 122" % (run, frame), output)
        places = [red_centroid(os.path.join(frames, "frame-%06d.png" % n)) for n in (30, 150)]
        check(None not in places, "run %d: the cube is not drawn" % run, output)
        check(abs(places[1][0] - 160) <= 1 and abs(places[1][1] - 90) <= 1,
              "run %d: the cube is not back in the middle: %s" % (run, places[1]), output)
        check(places[0][0] > places[1][0] + 5, "run %d: the cube did not move out: %s" % (run, places), output)
        runs.append((draws, places[0]))
        shutil.rmtree(frames, ignore_errors=True)
    check(runs[0][0] == runs[1][0], "the seeded draws differ: %s and %s" % (runs[0][0], runs[1][0]))
    check(runs[0][1] == runs[1][1], "frame 30 differs: the cube at %s and %s" % (runs[0][1], runs[1][1]))


def case_node_prefs_random_bad(args):
    # Bad preference data: a file cut short is one clear error, and the graph starts as on a fresh
    # home (count 0, then the rest of its start); a stored Vector3 "a|b|c" fails its Get with the
    # format failure, logged once for the start's chain, which ends there: the vector is never
    # logged or written. Neither run crashes.
    literals = prefs_random_literals()
    folder = generate(args, "node-prefs-random")
    whole = ('{"format":"tarvo-prefs","version":2,"values":[{"key":"%s","int":4},'
             '{"key":"%s","string":"a|b|c"}]}\n' % (literals["CountKey"], literals["VectorKey"]))
    for name, text in (("cut", whole[:40]), ("letters", whole)):
        settings = prefs_random_home(args, name, text)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--frames", "10", settings=settings)
        check(code == 0, "%s: exit status %d" % (name, code), output)
        expect_good_run(output, 10)
        graph = re.findall(r"\[Graphs\] (.*)\n", output)
        if name == "cut":
            check(output.count("is damaged") == 1, "the cut file was not reported once", output)
            check(literals["CountLabel"] + " 0" in graph, "the cut file's count is not 0", output)
            check(sum(line.startswith(literals["DrawLabel"]) for line in graph) == 3, "the start did not go on",
                  output)
        else:
            check(literals["CountLabel"] + " 4" in graph, "the stored count was not read", output)
            check(output.count("System.FormatException: ") == 1, "the format failure was not logged once", output)
            check(not any(line.startswith(literals["VectorLabel"]) for line in graph), "the vector was written",
                  output)
            check(not any(line.startswith(literals["DrawLabel"]) for line in graph), "the chain went on", output)


def case_value_nodes(args):
    # The value nodes check on the screen of 320 x 180: at the start it logs the last of [1.5, 2,
    # 40.25], that plus [10, 5.5] (55.75), the sum clamped to 0..50 and a 50 x 32 rectangle at the
    # screen's bottom right; a tap at frame 60 pushes the resting ball with an impulse of (0, 5, 0)
    # (mass 1). Its height 30 fixed steps (0.02 s) later matches the fixed-step integration of that
    # push and gravity (velocity first, then place) from its rest height within 1 % (the floor's
    # contact lifts it a little in the first step). Frame 90 shows the ball higher on the screen
    # than frame 58, and a second run gives the same log and the same frames.
    replay = write_replay(args, "value-nodes.txt", "60 touch 1 began 160 90\n64 touch 1 ended 160 90\n")
    folder = generate(args, "value-nodes")
    runs = []
    for run in (1, 2):
        frames = os.path.join(args.work, "frames-%d" % run)
        digests = os.path.join(args.work, "digests-%d.txt" % run)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--frames", "100", "--screen-size",
                                  "320x180", "--touches", replay, "--frames-out", frames, "--frames-at", "58,90",
                                  "--frame-digests", digests)
        check(code == 0, "run %d: exit status %d" % (run, code), output)
        expect_good_run(output, 100)
        check("Exception" not in output, "run %d: a chain failed" % run, output)
        graph = re.findall(r"\[Graphs\] value nodes check: (.*)\n", output)
        check(graph[:4] == ["last 40.25", "sum 55.75", "clamped 50", "screen rect 270, 148, 50, 32"],
              "run %d: the values %s" % (run, graph[:4]), output)
        check(graph.count("pushed") == 1, "run %d: the tap did not push once" % run, output)
        heights = dict((m.group(1), float(m.group(2))) for m in
                       (re.fullmatch(r"ball height (.*) (-?[0-9.]+)", line) for line in graph) if m is not None)
        check(set(heights) == {"before the push", "after 30 fixed steps"}, "run %d: heights %s" % (run, heights),
              output)
        dt, g, v, y = 0.02, -9.81, 5.0, heights["before the push"]
        for _ in range(30):
            v += g * dt
            y += v * dt
        got = heights["after 30 fixed steps"]
        check(abs(got - y) <= 0.01 * abs(y), "run %d: the ball is at %.5f, the integration gives %.5f" % (run, got, y),
              output)
        places = [red_centroid(os.path.join(frames, "frame-%06d.png" % n)) for n in (58, 90)]
        check(None not in places, "run %d: the ball is not drawn" % run, output)
        check(places[1][1] > places[0][1] + 5, "run %d: the ball did not rise on the screen: %s" % (run, places),
              output)
        with open(digests) as f:
            runs.append((graph, f.read()))
        shutil.rmtree(frames, ignore_errors=True)
    check(runs[0][0] == runs[1][0], "the two runs logged %s and %s" % (runs[0][0], runs[1][0]))
    check(runs[0][1] == runs[1][1], "the two runs drew different frames")


# The miniature ship's first section (objects named from the Ship's name table) in its sub-room,
# played by the replay tarvo-datagen writes beside it, by touches: the first face seen (the first
# item's hint), the first item (the part's clip, the receiver item active), the receiver item taken
# (checkpoint 2), both swap sequences, the hinted item (the receiver cutscene, the receiver active,
# checkpoint 3), a wrong item dropped on the receiver (it stays in the strip), the receiver item
# dropped (the inserted item shown), the inserted item (the reveal), the revealed item (the release,
# checkpoint 1), the chest key taken (checkpoint 4, "ChestKeyPickedUp") and the finale item (two clips,
# the finale cutscene, "End", which the host's driver reports).
SHIP_FIRST_SECTION_CHECKPOINTS = ["firstSectionCheckpoint2", "firstSectionCheckpoint3",
                                  "firstSectionCheckpoint1", "firstSectionCheckpoint4"]
SHIP_FIRST_SECTION_HOST = "Ship.FirstSection.Graph"


def ship_first_section_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "ShipFirstSection" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_first_section_moments(folder, name):
    # The moments and looks ("NAME FRAME" or "NAME FRAME look"), in the table's order.
    with open(os.path.join(folder, name + ".moments")) as f:
        return {line.split()[0]: int(line.split()[1]) for line in f if line.strip()}


def check_room_run(output, reached, expected, moments, looks=()):
    # A sub-room's replay as planned: no error but the device-profile download's (its address never
    # resolves here), the checkpoints in order, input free at every moment but the looks in a chain.
    errors = output.count("TarvoEngine.Debug:LogError")
    downloads = output.count("Device profiles: the download brought nothing")
    check(downloads <= 1 and errors == downloads, "%d errors were logged" % errors, output)
    check(reached == expected, "the checkpoints reached: %r" % reached, output)
    for moment in moments:
        if moment not in looks:
            check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)


def ship_first_section_warnings(output):
    # The warnings logged, each by its text line.
    lines = output.split("\n")
    return [lines[i - 1] for i in range(1, len(lines)) if lines[i].startswith("TarvoEngine.Debug:LogWarning")]


def ship_first_section_events(output, event):
    return re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (re.escape(SHIP_FIRST_SECTION_HOST), event),
                      output)


def case_ship_first_section(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment (but the two looks inside the cutscenes)
    # leaves input free; the wrong item stays in the strip; "End" and "ChestKeyPickedUp" are raised
    # once each; slot 0 holds checkpoints 2, 3, 1, 4 and the saver's record of both flags.
    first = generations_alike(args, "ship-first-section")
    moments = ship_first_section_moments(first, "ship-first-section")
    check(list(moments)[0] == "first-face" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_first_section_run(args, first, "run %d" % n, "ship-first-section.touches", frames, home, out,
                                        at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), SHIP_FIRST_SECTION_CHECKPOINTS,
                       moments, ("receiver-cutscene", "finale-clips"))
        ends = ship_first_section_events(output, "End")
        keys = ship_first_section_events(output, "ChestKeyPickedUp")
        check(len(ends) == 1 and int(ends[0]) < moments["end"], "End raised at %r" % ends, output)
        check(len(keys) == 1 and moments["released"] < int(keys[0]) < moments["key-taken"],
              "ChestKeyPickedUp raised at %r" % keys, output)
        return output

    lab_shared_run(args, "ship_first_section", first, lambda: run(0), "ship-first-section.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_FIRST_SECTION_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Ship.FirstSection.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("Ship.receiverItem" not in inventory, "the receiver item is still held", inventory)
    check("<Solved>true</Solved>" in records.get(("Ship.shipReceiver", "PuzzleItemReceiveInventory"), ""),
          "the receiver is not saved solved", repr(records))
    saver = records.get((SHIP_FIRST_SECTION_HOST, "GraphStateSaver"), "")
    for flag, value in (("firstFaceVisited", "true"), ("chestFrontKeyUncovered", "false")):
        check(re.search(r"<name>%s</name>\s*<value>%s</value>" % (flag, value), saver) is not None,
              "the saver's record lacks %s %s" % (flag, value), saver)


def case_ship_first_section_continue(args):
    # A run stopped after checkpoint 1 (the reveal done) and a run on its home that continues slot 0
    # with the rest of the replay: it ends as the uninterrupted run does ("End" once, checkpoint 4
    # reached, the same records). Two continued runs, on the null device, give the same log and save folders.
    folder = generate(args, "ship-first-section")
    moments = ship_first_section_moments(folder, "ship-first-section")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return ship_first_section_run(args, folder, "uninterrupted", "ship-first-section.touches", frames, whole)
    _, where = lab_shared_run(args, "ship_first_section", folder, uninterrupted, "ship-first-section.touches",
                              frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "ship-first-section-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_first_section_run(args, folder, "to checkpoint 1", "ship-first-section.touches",
                                        moments["released"] + 10, home, NULL_DEVICE)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_FIRST_SECTION_CHECKPOINTS[:3]],
              "checkpoints after the first run %r" % ids, output)
        output = ship_first_section_run(args, folder, "continued", "ship-first-section-continue.touches",
                                        later["end"] + 10, home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
        check(reached == SHIP_FIRST_SECTION_CHECKPOINTS[3:], "the continued run reached %r" % reached, output)
        check(len(ship_first_section_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SHIP_FIRST_SECTION_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_ship_first_section_broken(args):
    # Bad scene data, each played by the sub-room's replay; none crashes or logs an exception. The
    # receiver named otherwise (--rename-object shipReceiver): its name is warned about once at the
    # binding, the drops on it reach no chain (no match, no null reference) and the section stops
    # before the reveal. The receiver without its receiving script: its drop event warns once and no
    # drop arrives, so the section stops there too. The reveal face without its view: the focus warns
    # once and takes no block (every later moment leaves input free), and the section stops before
    # the release (the face itself warns at each binding that it has no view).
    def play(folder, name):
        moments = ship_first_section_moments(folder, "ship-first-section")
        home = os.path.join(args.work, "home-" + name)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_first_section_run(args, folder, name, "ship-first-section.touches", moments["end"] + 10, home)
        check("Exception" not in output, "%s: a chain failed" % name, output)
        check(not ship_first_section_events(output, "End"), "%s: End was raised" % name, output)
        return output, ship_first_section_warnings(output), re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)

    # A binding warns once: the level's own load binds, and the replay's campaign loads it again.
    output, warned, reached = play(generate_renamed(args, "ship-first-section", "shipReceiver"), "renamed")
    check(warned == ["Ship_MiniShipFirstSection finds no object named Ship.shipReceiver (shipReceiver)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(reached == SHIP_FIRST_SECTION_CHECKPOINTS[:2], "renamed: the checkpoints reached %r" % reached, output)

    output, warned, reached = play(generate(args, "ship-first-section-no-receive"), "no-receive")
    check(warned == ["InventoryDroppedOnReceiverEvent: no PuzzleItemReceiveInventory on Ship.shipReceiver"] * 2,
          "no-receive: warnings %r" % warned, output)
    check(reached == SHIP_FIRST_SECTION_CHECKPOINTS[:2], "no-receive: the checkpoints reached %r" % reached, output)

    output, warned, reached = play(generate(args, "ship-first-section-no-face-camera"), "no-face-camera")
    # The face says so at each binding too.
    check(warned == ["Face: no view below Ship.revealFace"] * 2 +
          ["Focus On Face: the face Ship.revealFace has no camera target"],
          "no-face-camera: warnings %r" % warned, output)
    check(reached == SHIP_FIRST_SECTION_CHECKPOINTS[:2], "no-face-camera: the checkpoints reached %r" % reached,
          output)
    for moment in ("revealed", "released", "key-taken", "end"):
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)


# The Temple's dagger in its sub-room (tarvo-datagen --variant temple-dagger): "Begin" called through
# the host's driver, the wrong item refused by receiver 1, item 1 taken (checkpoint 1) and placed (the
# first cutscene, checkpoint 2), the condition item tapped and item 2 taken (the hints, checkpoint 3),
# item 2 placed (receiver 2's clip, the second cutscene, checkpoint 4 and "End", which the driver
# reports).
TEMPLE_DAGGER_CHECKPOINTS = ["daggerCheckpoint1", "daggerCheckpoint2", "daggerCheckpoint3", "daggerCheckpoint4"]
TEMPLE_DAGGER_HOST = "Temple.Dagger.Graph"
TEMPLE_DAGGER_LOOKS = ("first-cutscene", "receiver-clip", "second-cutscene")


def temple_dagger_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleDagger" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_dagger_events(output, event):
    return re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (re.escape(TEMPLE_DAGGER_HOST), event),
                      output)


def temple_dagger_reached(output):
    return re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)


def case_temple_dagger(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks inside the held chains leaves
    # input free; the wrong item stays in the strip; "End" is raised once, after the second cutscene;
    # slot 0 holds checkpoints 1 to 4 in order, receiver 1 locked and the saver's record of the
    # condition's last value (true: the condition item was solved).
    first = generations_alike(args, "temple-dagger")
    moments = ship_first_section_moments(first, "temple-dagger")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_dagger_run(args, first, "run %d" % n, "temple-dagger.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_DAGGER_CHECKPOINTS, moments, TEMPLE_DAGGER_LOOKS)
        ends = temple_dagger_events(output, "End")
        check(len(ends) == 1 and moments["item-2-taken"] < int(ends[0]) < moments["end"], "End raised at %r" % ends,
              output)
        return output

    lab_shared_run(args, "temple_dagger", first, lambda: run(0), "temple-dagger.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_DAGGER_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Temple.Dagger.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("Temple.daggerItem" not in inventory, "a placed item is still held", inventory)
    saver = records.get((TEMPLE_DAGGER_HOST, "GraphStateSaver"), "")
    check(re.search(r"<name>lastConditionValue</name>\s*<value>true</value>", saver) is not None,
          "the saver's record lacks the condition's last value", saver)


def case_temple_dagger_continue(args):
    # A run stopped after checkpoint 2 (the first cutscene over) and a run on its home that continues
    # slot 0 with the rest of the replay: it ends as the uninterrupted run does ("End" once,
    # checkpoints 3 and 4 reached, the same records). Two continued runs, on the null device, give the same log
    # and save folders.
    folder = generate(args, "temple-dagger")
    moments = ship_first_section_moments(folder, "temple-dagger")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return temple_dagger_run(args, folder, "uninterrupted", "temple-dagger.touches", frames, whole)
    _, where = lab_shared_run(args, "temple_dagger", folder, uninterrupted, "temple-dagger.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "temple-dagger-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_dagger_run(args, folder, "to checkpoint 2", "temple-dagger.touches",
                                   moments["first-placed"] + 10, home, NULL_DEVICE)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_DAGGER_CHECKPOINTS[:2]],
              "checkpoints after the first run %r" % ids, output)
        output = temple_dagger_run(args, folder, "continued", "temple-dagger-continue.touches", later["end"] + 10,
                                   home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_DAGGER_CHECKPOINTS[2:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_dagger_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_DAGGER_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_dagger_broken(args):
    # Bad scene data, each played by the sub-room's replay; none crashes or logs an exception. The hint
    # object named otherwise (--rename-object daggerHintObject): its name is warned about once at each
    # binding (the level's own load, and the replay's campaign loads it again), its hint steps skip it
    # and the dagger still reaches "End" with every checkpoint. Without the cutscene camera (its name
    # warned about at each binding too): the first cutscene warns once and never starts, so nothing
    # follows it (no checkpoint 2, no "End") and every moment leaves input free.
    def play(folder, name):
        moments = ship_first_section_moments(folder, "temple-dagger")
        home = os.path.join(args.work, "home-" + name)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_dagger_run(args, folder, name, "temple-dagger.touches", moments["end"] + 10, home)
        return output, ship_first_section_warnings(output), temple_dagger_reached(output), moments

    output, warned, reached, _ = play(generate_renamed(args, "temple-dagger", "daggerHintObject"), "renamed")
    check(warned == ["Temple_Dagger finds no object named Temple.daggerHintObject (hintObject)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(reached == TEMPLE_DAGGER_CHECKPOINTS, "renamed: the checkpoints reached %r" % reached, output)
    check(len(temple_dagger_events(output, "End")) == 1, "renamed: End was not raised once", output)

    output, warned, reached, moments = play(generate(args, "temple-dagger-no-cutscene-camera"), "no-camera")
    # The missing name is warned about at each binding, the cutscene once, when it cannot start.
    check(warned == ["Temple_Dagger finds no object named Temple.CutsceneCamera (firstCutsceneCamera)"] * 2 +
          ["Trigger Cutscene: the controller, cutscene, camera or end face object is missing"],
          "no-camera: warnings %r" % warned, output)
    check(reached == TEMPLE_DAGGER_CHECKPOINTS[:1], "no-camera: the checkpoints reached %r" % reached, output)
    check(not temple_dagger_events(output, "End"), "no-camera: End was raised", output)
    for moment in moments:
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "no-camera: input held at %s" % moment,
              output)


# The Ship chest's water puzzle in its sub-room (tools/datagen/content/ShipWaterChestPart.cpp): "Begin"
# by the driver (checkpoint 1), the first target's two elements turned (stage 1, checkpoint 2), the
# stage-1 item (the compartment, checkpoint 3), the wrong item refused by the receiver, the chest
# piece matched, the revealed item (water sequence A), group A's element (stage 2, checkpoint 4), the
# eyepiece on at its face, the rotating item turned past its balance (water sequence B), group B's
# element (stage 3, checkpoint 5) and the pickup taken (the cutscene, "End").
SHIP_WATER_CHEST_CHECKPOINTS = ["waterChestCheckpoint1", "waterChestCheckpoint2", "waterChestCheckpoint3",
                                "waterChestCheckpoint4", "waterChestCheckpoint5"]
SHIP_WATER_CHEST_HOST = "Ship.WaterChest.Graph"


def ship_water_chest_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "ShipWaterChest" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_water_chest_events(output, event):
    return re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (re.escape(SHIP_WATER_CHEST_HOST), event),
                      output)


def case_ship_water_chest(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment (but the looks inside the held chains) leaves
    # input free; the wrong item stays in the strip; "End" is raised once; slot 0 holds the five
    # checkpoints in the order first reached and the saver's record of both stage flags.
    first = generations_alike(args, "ship-water-chest")
    moments = ship_first_section_moments(first, "ship-water-chest")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_water_chest_run(args, first, "run %d" % n, "ship-water-chest.touches", frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), SHIP_WATER_CHEST_CHECKPOINTS,
                       moments, ("before-b", "cutscene"))
        ends = ship_water_chest_events(output, "End")
        check(len(ends) == 1 and moments["stage3"] < int(ends[0]) < moments["end"], "End raised at %r" % ends, output)
        return output

    lab_shared_run(args, "ship_water_chest", first, lambda: run(0), "ship-water-chest.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_WATER_CHEST_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Ship.WaterChest.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("Ship.chestPiece13" not in inventory, "the chest piece is still held", inventory)
    saver = records.get((SHIP_WATER_CHEST_HOST, "GraphStateSaver"), "")
    for flag in ("stage1Done", "stage2Done", "gogglesDiscovered"):
        check(re.search(r"<name>%s</name>\s*<value>true</value>" % flag, saver) is not None,
              "the saver's record lacks %s" % flag, saver)


def case_ship_water_chest_continue(args):
    # A run stopped after the first stage's checkpoint and a run on its home that continues slot 0 with
    # the rest of the replay: the next solve of the mechanism starts the second stage (the saver kept
    # the stage flag), and the run ends as the uninterrupted one does ("End" once, checkpoints 3 to 5).
    # Two continued runs, on the null device, give the same log and save folders.
    folder = generate(args, "ship-water-chest")
    moments = ship_first_section_moments(folder, "ship-water-chest")
    later = ship_first_section_moments(folder, "ship-water-chest-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_water_chest_run(args, folder, "to stage 1", "ship-water-chest.touches", moments["stage1"] + 10,
                                      home, NULL_DEVICE)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_WATER_CHEST_CHECKPOINTS[:2]],
              "checkpoints after the first run %r" % ids, output)
        output = ship_water_chest_run(args, folder, "continued", "ship-water-chest-continue.touches",
                                      later["end"] + 10, home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
        check(reached == SHIP_WATER_CHEST_CHECKPOINTS[2:], "the continued run reached %r" % reached, output)
        check(len(ship_water_chest_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)


def case_ship_water_chest_broken(args):
    # Bad scene data played by the sub-room's replay: sequence B empty warns once and its block is
    # given back (every later moment leaves input free), the rotating item with one clip runs and
    # stops without a word, the ambient object without its clip player skips only that call with the
    # kit's one warning; "End" still comes, no chain fails, nothing crashes.
    folder = generate(args, "ship-water-chest-broken")
    moments = ship_first_section_moments(folder, "ship-water-chest")
    home = os.path.join(args.work, "home-broken")
    shutil.rmtree(home, ignore_errors=True)
    output = ship_water_chest_run(args, folder, "broken", "ship-water-chest.touches", moments["end"] + 10, home)
    check("Exception" not in output, "a chain failed", output)
    warned = ship_first_section_warnings(output)
    sequence = [w for w in warned if "empty water sequence" in w]
    player = [w for w in warned if "RandomClipPlayer" in w]
    check(len(sequence) == 1 and len(player) == 1 and len(warned) == 2, "warnings %r" % warned, output)
    for moment in ("sequence-b", "stage3", "end"):
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)
    check(len(ship_water_chest_events(output, "End")) == 1, "End was not raised once", output)


def case_physics2d_query(args):
    # The falling quad's script asks the 2D world through the scripting API in its first frame. No
    # collider class exists in the player, so every cast misses: a miss is a record whose collider
    # is null and that converts to false; the non-allocating cast answers 0 for a null array and for
    # a two-slot one; a 3D ray parallel to the planes gives an empty array, not null. The legacy
    # filter (-5, 10, -10) orders its depths, (400, -20) validates to (0, 359.9999), and the lookups
    # by instance ID answer the rigid body for its own ID and no collider for it.
    code, output = run_player(args, generate(args, "physics2d-query"), "--frames", "3", "-batchmode",
                              settings={"TARVO_SCREEN_SIZE": "64x48"})
    check(code == 0, "exit status %d" % code, output)
    for line in ["Physics2DQueryCheck: raycast hit 0 collider null 1 linecast hit 0",
                 "Physics2DQueryCheck: nonalloc null 0 two 0 parallel length 0 intersection hit 0",
                 "Physics2DQueryCheck: legacy depth -10.0000 10.0000 triggers 1 angles 0.0000 359.9999",
                 "Physics2DQueryCheck: body by id 1 collider by id 0"]:
        check(output.count(line) == 1, "missing or repeated: %r" % line, output)


# The Ship's first chest (objects named from the Ship's name table) in its sub-room, played by the
# replay tarvo-datagen writes beside it, by touches: "Begin" (checkpoint 1, called by the host's
# driver), both notes (the message box, closed by a touch), the gate's two items (the first one's
# clip only saves; the second one's runs reveal 1), the panel, the lid, the hatch (reveal 2), the
# dial, the slider, the lens (reveal 3) and the crank (reveal 4, then the receiver wakes: checkpoint
# 2), each reveal after the eyepiece's button turned it on; a wrong item dropped on the receiver (it
# stays in the strip), the piece placed (checkpoint 3) and the placed item ("End", which the host's
# driver reports).
SHIP_CHEST_DARIEN_CHECKPOINTS = ["darienCheckpoint1", "darienCheckpoint2", "darienCheckpoint3"]
SHIP_CHEST_DARIEN_HOST = "Ship.ChestDarien.Graph"
SHIP_CHEST_DARIEN_FLAGS = ["gateFirstSet", "gateSecondSet", "reveal1Done", "reveal2Done", "reveal3Done",
                           "reveal4Done"]


def ship_chest_darien_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "ShipChestDarien" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_chest_darien_events(output, event):
    return re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (re.escape(SHIP_CHEST_DARIEN_HOST), event),
                      output)


def ship_chest_darien_checkpoints(output):
    return re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)


def ship_chest_darien_saver(records):
    # The host's saver's record: each published flag's value.
    saver = records.get((SHIP_CHEST_DARIEN_HOST, "GraphStateSaver"), "")
    return dict(re.findall(r"<name>(\w+)</name>\s*<value>(\w+)</value>", saver))


def ship_chest_darien_lens_mark(path):
    # How many pixels of a frame are white: the mark the sub-room shows only while the eyepiece is on
    # (nothing else in the room is drawn white).
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    return sum(1 for row in rows for x in range(width) if min(row[4 * x], row[4 * x + 1], row[4 * x + 2]) > 245)


def case_ship_chest_darien(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the reveals' second waits leaves input
    # free; the eyepiece is on at each look after its button and off again once the reveal has taken
    # it off (its mark drawn, then gone); the frame after each reveal's clip differs from the one in
    # its second wait; the wrong item stays in the strip and the piece leaves it; "End" is raised
    # once; slot 0 holds checkpoints 1, 2, 3, the saver's record of the six flags, all set, and every
    # clip but the lid's.
    first = generations_alike(args, "ship-chest-darien")
    moments = ship_first_section_moments(first, "ship-chest-darien")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    reveals = [("reveal-%d-held" % n, "reveal-%d" % n) for n in range(1, 5)]
    at = lab_frames_at(frames, moments, [name for pair in reveals for name in pair] +
                       ["eyepiece-on-%d" % n for n in range(1, 5)])

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_chest_darien_run(args, first, "run %d" % n, "ship-chest-darien.touches", frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, ship_chest_darien_checkpoints(output), SHIP_CHEST_DARIEN_CHECKPOINTS, ())
        for moment in moments:
            held = moment.endswith("-held")
            check(("input blocks %d, fades replaced 0 at %s\n" % (1 if held else 0, moment)) in output,
                  "input at %s" % moment, output)
        for n in range(1, 5):
            check("eyepiece on, button hidden, depth blur none at eyepiece-on-%d\n" % n in output,
                  "the eyepiece is not on before reveal %d" % n, output)
            check("eyepiece off, button hidden, depth blur none at reveal-%d-held\n" % n in output,
                  "reveal %d did not take the eyepiece off" % n, output)
        ends = ship_chest_darien_events(output, "End")
        check(len(ends) == 1 and moments["placed"] < int(ends[0]) < moments["end"], "End raised at %r" % ends, output)
        return output

    lab_shared_run(args, "ship_chest_darien", first, lambda: run(0), "ship-chest-darien.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    for held, after in reveals:
        names = [os.path.join(runs[0][1], "frame-%06d.png" % moments[m]) for m in (held, after)]
        check(not filecmp.cmp(names[0], names[1], shallow=False), "%s: the reveal's clip changed nothing" % after)
    # The eyepiece's mark seen after its button, gone once the reveal has taken it off.
    for n in range(1, 5):
        shown, taken = [ship_chest_darien_lens_mark(os.path.join(runs[0][1], "frame-%06d.png" % moments[m]))
                        for m in ("eyepiece-on-%d" % n, "reveal-%d-held" % n)]
        check(shown > 100 and taken == 0, "reveal %d: the eyepiece's mark %d pixels on, %d off" % (n, shown, taken))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_CHEST_DARIEN_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Ship.ChestDarien.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("Ship.inventoryPiece" not in inventory, "the piece is still held", inventory)
    flags = ship_chest_darien_saver(records)
    check(flags == dict((f, "true") for f in SHIP_CHEST_DARIEN_FLAGS), "the saver's flags %r" % flags, repr(records))
    # The lid's clip is the one played unsaved; every other clip is saved on its object.
    for name, clip, saved in (("Ship.darienLid", "darienClipA", False), ("Ship.darienDial", "darienClipE", True),
                              ("Ship.darienReveal1", "darienClipD", True), ("Ship.darienReveal4", "darienClipI", True)):
        entry = "<ClipName>%s</ClipName>" % clip in records.get((name, "AnimationSaver"), "")
        check(entry == saved, "%s's clip %s saved: %s" % (name, clip, entry), repr(records))


def case_ship_chest_darien_continue(args):
    # A run stopped after reveal 2 and a run on its home that continues slot 0 with the rest of the
    # replay: the saver gives the gate's and the first two reveals' flags back, so the crank's reveal
    # wakes the receiver (checkpoint 2) and the chest ends as the uninterrupted run does ("End" once,
    # the same records). Two continued runs, on the null device, give the same log and save folders.
    folder = generate(args, "ship-chest-darien")
    moments = ship_first_section_moments(folder, "ship-chest-darien")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return ship_chest_darien_run(args, folder, "uninterrupted", "ship-chest-darien.touches", frames, whole)
    _, where = lab_shared_run(args, "ship_chest_darien", folder, uninterrupted, "ship-chest-darien.touches",
                              frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "ship-chest-darien-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_chest_darien_run(args, folder, "to reveal 2", "ship-chest-darien.touches",
                                       moments["reveal-2"] + 10, home, NULL_DEVICE)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_CHEST_DARIEN_CHECKPOINTS[:1]],
              "checkpoints after the first run %r" % ids, output)
        flags = ship_chest_darien_saver(records)
        check(flags == dict((f, "true" if i < 4 else "false") for i, f in enumerate(SHIP_CHEST_DARIEN_FLAGS)),
              "the saver's flags after reveal 2 %r" % flags, repr(records))
        output = ship_chest_darien_run(args, folder, "continued", "ship-chest-darien-continue.touches",
                                       later["end"] + 10, home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        reached = ship_chest_darien_checkpoints(output)
        check(reached == SHIP_CHEST_DARIEN_CHECKPOINTS[1:], "the continued run reached %r" % reached, output)
        check(len(ship_chest_darien_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SHIP_CHEST_DARIEN_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_ship_chest_darien_broken(args):
    # Bad scene data, each played by the sub-room's replay; none crashes. The eyepiece named otherwise
    # (--rename-object GameController, the controller's object that carries it): its name is warned
    # about once at each binding, each reveal the replay reaches (1 and 3) logs one null reference at
    # the eyepiece and ends there, holding no block; the other chains run (the dial's and the
    # slider's saves), and the chest stops after checkpoint 1. The place face without its view: the
    # placed item's focus warns once and takes no block (every later moment leaves input free), and
    # the chest stops after checkpoint 2 (the face itself warns at each binding that it has no view).
    def play(folder, name):
        moments = ship_first_section_moments(folder, "ship-chest-darien")
        home = os.path.join(args.work, "home-" + name)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_chest_darien_run(args, folder, name, "ship-chest-darien.touches", moments["end"] + 10, home)
        check(not ship_chest_darien_events(output, "End"), "%s: End was raised" % name, output)
        for moment in ("reveal-1", "reveal-2", "reveal-3", "reveal-4", "wrong-refused", "placed", "end"):
            check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "%s: input held at %s"
                  % (name, moment), output)
        return output, ship_first_section_warnings(output), ship_chest_darien_checkpoints(output)

    output, warned, reached = play(generate_renamed(args, "ship-chest-darien", "GameController"), "renamed")
    check(warned == ["Ship_ChestDarien finds no object named Game Controller (eyepieceReveal4)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(output.count("System.NullReferenceException: Exception") == 2, "renamed: the reveals' null references",
          output)
    check(reached == SHIP_CHEST_DARIEN_CHECKPOINTS[:1], "renamed: the checkpoints reached %r" % reached, output)

    output, warned, reached = play(generate(args, "ship-chest-darien-no-face-camera"), "no-face-camera")
    check("Exception" not in output, "no-face-camera: a chain failed", output)
    check(warned == ["Face: no view below Ship.darienPlaceFace"] * 2 +
          ["Focus On Face: the face Ship.darienPlaceFace has no camera target"],
          "no-face-camera: warnings %r" % warned, output)
    check(reached == SHIP_CHEST_DARIEN_CHECKPOINTS[:2], "no-face-camera: the checkpoints reached %r" % reached,
          output)


def red_bounds(path):
    # The red pixels' bounds in a frame (x right, y up from the bottom row; the last column and row
    # past them), None without any.
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    found = [(x, y) for y in range(height) for x in range(width)
             if rows[height - 1 - y][4 * x] > 200 and rows[height - 1 - y][4 * x + 1] < 60 and
             rows[height - 1 - y][4 * x + 2] < 60]
    if not found:
        return None
    return (min(x for x, _ in found), min(y for _, y in found), max(x for x, _ in found) + 1,
            max(y for _, y in found) + 1)


def case_node_move_ray(args):
    # The move and ray check on a 320 x 240 screen (60 degrees high), the camera at the room's
    # origin (x 40) facing +z, box A at z 10 behind box B (layer 8) at z 5, the red unit cube at
    # (-1, 2, 8) from the camera. The player's clock gives 0.02 s in frames 1 and 2, then 1/60: the
    # 2-unit move reaches its end in frame 60 and raises Finished there; the turn to 90 degrees
    # uses the time before each frame's step, so it lags one frame. Frames 30 and 60 log the cube
    # where those times and the projection put it; frame 60 shows its silhouette there. A touch at
    # frame 70 on box A's screen point casts from the pointer with layer 8 masked out: past B to A
    # at 9.5 less the near plane (0.3). At the start three refused inputs: a fixed move at a NaN
    # speed warns once and moves nothing, a timed move without a target and a pointer cast
    # without a camera each fail once with the null-reference failure. Two runs give the same log
    # and frames.
    focal = 120 / math.tan(math.radians(30))
    start = (-1.0, 2.0, 8.0)

    def elapsed(frame):
        return 0.02 * min(frame, 2) + max(frame - 2, 0) / 60

    def project(p):
        return (160 + focal * p[0] / p[2], 120 + focal * p[1] / p[2])

    replay = write_replay(args, "move-ray.txt", "70 touch 1 began 160 120\n72 touch 1 ended 160 120\n")
    folder = generate(args, "node-move-ray")
    runs = []
    for run in (1, 2):
        frames = os.path.join(args.work, "frames-%d" % run)
        digests = os.path.join(args.work, "digests-%d.txt" % run)
        shutil.rmtree(frames, ignore_errors=True)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/60", "--frames", "90", "--screen-size",
                                  "320x240", "--touches", replay, "--frames-out", frames, "--frames-at", "60",
                                  "--frame-digests", digests)
        check(code == 0, "run %d: exit status %d" % (run, code), output)
        expect_good_run(output, 90)
        graph = re.findall(r"\[Graphs\] (.*)\n", output)
        places = {}
        for line in graph:
            m = re.fullmatch(r"move ray check: (cube|Finished, cube) at frame (\d+): (\S+), (\S+), (\S+) turned (\S+); "
                             r"(\S+) (\S+) px", line)
            if m is not None:
                values = [float(v) for v in m.groups()[2:]]
                check(all(math.isfinite(v) for v in values), "run %d: %s" % (run, line), output)
                places[(m.group(1), int(m.group(2)))] = values
        check(sorted(places) == [("Finished, cube", 60), ("cube", 30), ("cube", 60)],
              "run %d: the cube was logged at %s" % (run, sorted(places)), output)
        for (what, frame), (x, y, z, turned, sx, sy) in places.items():
            moved = 2 * min(1.0, elapsed(frame))
            # Finished comes from the move's step, before the turn's step of that frame.
            turn_time = elapsed(frame - 1) - (1 / 60 if what.startswith("Finished") else 0)
            want = (40 + start[0] + moved, start[1], start[2])
            check(max(abs(got - w) for got, w in zip((x, y, z), want)) < 1e-3,
                  "run %d: %s at frame %d is at %s, not %s" % (run, what, frame, (x, y, z), want), output)
            check(abs(turned - 90 * min(1.0, turn_time)) < 0.05,
                  "run %d: %s at frame %d turned %s, not %s" % (run, what, frame, turned, 90 * turn_time), output)
            px = project((start[0] + moved, start[1], start[2]))
            check(abs(sx - px[0]) <= 1 and abs(sy - px[1]) <= 1,
                  "run %d: %s at frame %d on the screen at %s, the projection gives %s" % (run, what, frame,
                                                                                         (sx, sy), px), output)
        # Frame 60: the silhouette's bounds are those of the cube's eight corners projected.
        x, y, z, turned = places[("cube", 60)][:4]
        c, s = math.cos(math.radians(turned)), math.sin(math.radians(turned))
        corners = [project((x - 40 + c * dx + s * dz, y + dy, z - s * dx + c * dz))
                   for dx in (-0.5, 0.5) for dy in (-0.5, 0.5) for dz in (-0.5, 0.5)]
        want = (min(p[0] for p in corners), min(p[1] for p in corners), max(p[0] for p in corners),
                max(p[1] for p in corners))
        bounds = red_bounds(os.path.join(frames, "frame-%06d.png" % 60))
        check(bounds is not None, "run %d: frame 60 shows no cube" % run, output)
        check(max(abs(b - w) for b, w in zip(bounds, want)) <= 1,
              "run %d: frame 60 shows the cube over %s, the projection gives %s" % (run, bounds, want), output)
        casts = [line for line in graph if line.startswith("move ray check: Raycast From Mouse Cursor")]
        check(casts == ["move ray check: Raycast From Mouse Cursor MoveRay.BoxA at 9.2"],
              "run %d: the pointer's casts %s" % (run, casts), output)
        check(graph.count("Move To Location Fixed: the speed or End Location is not a number") == 1,
              "run %d: the NaN speed was not refused once" % run, output)
        check(output.count("System.NullReferenceException: ") == 2, "run %d: not two null failures" % run, output)
        for relay in ("Relay_badTarget_In", "Relay_badCamera_In"):
            check(output.count("MoveRayCheck:%s()" % relay) == 1, "run %d: %s did not fail once" % (run, relay),
                  output)
        check("cast without a camera" not in output, "run %d: the cast without a camera went on" % run, output)
        with open(digests) as f:
            runs.append((graph, f.read()))
        shutil.rmtree(frames, ignore_errors=True)
    check(runs[0][0] == runs[1][0], "the two runs logged %s and %s" % (runs[0][0], runs[1][0]))
    check(runs[0][1] == runs[1][1], "the two runs drew different frames")


# The chest's exterior in its sub-room (variant ship-chest-exterior, level "ShipChestExterior"): the
# replay starts a campaign on slot 0, calls "Begin", plays the pieces by touches (the eighth piece
# and its twin in one drag), drops the chest key in its scene state (the box, closed by a touch),
# solves the front key piece, drops the key again (taken), works the inserted key and solves the
# final piece ("End", which the host's driver reports).
SHIP_CHEST_CHECKPOINTS = ["chestCheckpoint1", "chestCheckpoint2", "chestCheckpoint3", "chestCheckpoint5",
                          "chestCheckpoint4", "chestCheckpoint6"]
SHIP_CHEST_HOST = "Ship.ChestExterior.Graph"


def ship_corner_run(args, folder, level, name, touches, frames, home, frames_out=None, at=()):
    # One run of a Ship sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "%s" is in at frame (\d+)\n' % level, output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_corner_events(output, host, event):
    return re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (re.escape(host), event), output)


def ship_frame_pixel(frames, number, x, y):
    # The pixel (x, y) from the top left of a written frame.
    with open(os.path.join(frames, "frame-%06d.png" % number), "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    check((width, height) == (640, 360), "frame size %dx%d" % (width, height))
    return tuple(rows[y][4 * x:4 * x + 3])


def case_ship_chest_exterior(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment leaves input free; the box covers the
    # screen's middle while shown and not once closed; "ChestFrontKeyUncovered" and "End" are raised
    # once each; slot 0 holds the six checkpoints in order, the key has left the strip, the key
    # receiver and the front key piece are saved in state 1 and the saver's record holds the flags.
    first = generations_alike(args, "ship-chest-exterior")
    moments = ship_first_section_moments(first, "ship-chest-exterior")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("box-shown", "box-closed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_corner_run(args, first, "ShipChestExterior", "run %d" % n, "ship-chest-exterior.touches",
                                 frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), SHIP_CHEST_CHECKPOINTS,
                       moments)
        uncovered = ship_corner_events(output, SHIP_CHEST_HOST, "ChestFrontKeyUncovered")
        check(len(uncovered) == 1 and moments["piece-taken"] < int(uncovered[0]) < moments["front-key"],
              "ChestFrontKeyUncovered raised at %r" % uncovered, output)
        ends = ship_corner_events(output, SHIP_CHEST_HOST, "End")
        check(len(ends) == 1 and moments["revealed"] < int(ends[0]) < moments["end"], "End raised at %r" % ends,
              output)
        # The box's grey over the screen's middle, gone once closed.
        shown = ship_frame_pixel(out, moments["box-shown"], 480, 180)
        closed = ship_frame_pixel(out, moments["box-closed"], 480, 180)
        check(min(shown) > 120 and max(closed) < 80, "the box: shown %r, closed %r" % (shown, closed))
        return output

    lab_shared_run(args, "ship_chest_exterior", first, lambda: run(0), "ship-chest-exterior.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_CHEST_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("Ship.chestKey" not in inventory, "the chest key is still held", inventory)
    for name, kind in (("Ship.keyReceiver", "PuzzleItemReceiveInventory"), ("Ship.frontKeyPiece", "PuzzleItemButton")):
        check("<State>1</State>" in records.get((name, kind), ""), "%s is not saved done" % name, repr(records))
    saver = records.get((SHIP_CHEST_HOST, "GraphStateSaver"), "")
    for flag, value in (("returnFaceVisited", "false"), ("chestPiece13Solved", "true"),
                        ("chestKeyPickedUp", "false")):
        check(re.search(r"<name>%s</name>\s*<value>%s</value>" % (flag, value), saver) is not None,
              "the saver's record lacks %s %s" % (flag, value), saver)


def case_ship_chest_exterior_continue(args):
    # A run stopped after checkpoint 6 (the front key uncovered) and a run on its home that continues
    # slot 0 with the rest of the replay: it ends as the uninterrupted run does ("End" once, the same
    # records). Two continued runs, on the null device, give the same log and save folders.
    folder = generate(args, "ship-chest-exterior")
    moments = ship_first_section_moments(folder, "ship-chest-exterior")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return ship_corner_run(args, folder, "ShipChestExterior", "uninterrupted", "ship-chest-exterior.touches",
                               frames, whole)
    _, where = lab_shared_run(args, "ship_chest_exterior", folder, uninterrupted, "ship-chest-exterior.touches",
                              frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "ship-chest-exterior-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_corner_run(args, folder, "ShipChestExterior", "to checkpoint 6", "ship-chest-exterior.touches",
                                 moments["front-key"] + 10, home, NULL_DEVICE)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_CHEST_CHECKPOINTS], "checkpoints after the first run %r" % ids,
              output)
        output = ship_corner_run(args, folder, "ShipChestExterior", "continued", "ship-chest-exterior-continue.touches",
                                 later["end"] + 10, home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        check(not re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), "the continued run saved a checkpoint",
              output)
        check(len(ship_corner_events(output, SHIP_CHEST_HOST, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SHIP_CHEST_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_ship_chest_exterior_broken(args):
    # The key receiver named otherwise (--rename-object keyReceiver), played by the sub-room's replay:
    # its name is warned about once at each binding (the level's own load and the campaign's), the key
    # is never taken (no match, no null reference, no "End") and the chest stops after checkpoint 6.
    folder = generate_renamed(args, "ship-chest-exterior", "keyReceiver")
    moments = ship_first_section_moments(folder, "ship-chest-exterior")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = ship_corner_run(args, folder, "ShipChestExterior", "renamed", "ship-chest-exterior.touches",
                             moments["end"] + 10, home)
    check("Exception" not in output, "a chain failed", output)
    check(not ship_corner_events(output, SHIP_CHEST_HOST, "End"), "End was raised", output)
    warned = ship_first_section_warnings(output)
    check(warned == ["ShipChestExterior finds no object named Ship.keyReceiver (keyReceiver)"] * 2, "warnings %r" % warned, output)
    reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
    check(reached == SHIP_CHEST_CHECKPOINTS, "the checkpoints reached %r" % reached, output)
    ids, records = lab_ferrofluid_save(home)
    check("Ship.chestKey" in records.get(("Game Controller", "InventoryManager"), ""), "the key left the strip",
          repr(records))


# The miniature ship's second section in its sub-room (variant ship-second-section, level
# "ShipSecondSection"): the replay starts a campaign on slot 0, calls "Begin", drops a wrong item on
# the first receiver, then plays the eleven steps by touches (three matches, two pickups, three
# cutscenes, the animated part, the fade reveal, the finale, "End").
SHIP_SECOND_CHECKPOINTS = ["secondSectionCheckpoint%d" % n for n in range(1, 10)]
SHIP_SECOND_HOST = "Ship.SecondSection.Graph"
SHIP_SECOND_LOOKS = ("first-cutscene", "black", "finale-clips")


def case_ship_second_section(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks inside a chain leaves input
    # free; the frame where the reveal is shown (inside the fade) is black and the reveal stands lit
    # once faded in; "End" is raised once; slot 0 holds the nine checkpoints in order, the wrong item
    # stays in the strip and the three receivers' items have left it.
    first = generations_alike(args, "ship-second-section")
    moments = ship_first_section_moments(first, "ship-second-section")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("black", "revealed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_corner_run(args, first, "ShipSecondSection", "run %d" % n, "ship-second-section.touches",
                                 frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), SHIP_SECOND_CHECKPOINTS,
                       moments, SHIP_SECOND_LOOKS)
        ends = ship_corner_events(output, SHIP_SECOND_HOST, "End")
        check(len(ends) == 1 and moments["revealed"] < int(ends[0]) < moments["end"], "End raised at %r" % ends,
              output)
        # The reveal (white, at the board's middle row) while black and once faded in.
        black = ship_frame_pixel(out, moments["black"], 376, 153)
        lit = ship_frame_pixel(out, moments["revealed"], 376, 153)
        check(max(black) <= 2 and min(lit) > 200, "the reveal: while black %r, faded in %r" % (black, lit))
        return output

    lab_shared_run(args, "ship_second_section", first, lambda: run(0), "ship-second-section.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_SECOND_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Ship.SecondSection.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    for item in ("Ship.inventoryItem1", "Ship.second.inventoryItem2", "Ship.second.inventoryItem3"):
        check(item not in inventory, "%s is still held" % item, inventory)
    for receiver in ("Ship.receiver1", "Ship.second.receiver2", "Ship.receiver3"):
        check("<Solved>true</Solved>" in records.get((receiver, "PuzzleItemReceiveInventory"), ""),
              "%s is not saved solved" % receiver, repr(records))


def case_ship_second_section_continue(args):
    # A run stopped after checkpoint 6 (face 5 reached) and a run on its home that continues slot 0
    # with the rest of the replay: it reaches checkpoints 7 to 9 and "End" as the uninterrupted run
    # does, with the same records. Two continued runs, on the null device, give the same log and save folders.
    folder = generate(args, "ship-second-section")
    moments = ship_first_section_moments(folder, "ship-second-section")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return ship_corner_run(args, folder, "ShipSecondSection", "uninterrupted", "ship-second-section.touches",
                               frames, whole)
    _, where = lab_shared_run(args, "ship_second_section", folder, uninterrupted, "ship-second-section.touches",
                              frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "ship-second-section-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        # Stopped in the moment's frame: the next row's first touch picks an item up at once.
        output = ship_corner_run(args, folder, "ShipSecondSection", "to checkpoint 6", "ship-second-section.touches",
                                 moments["face5"] + 1, home, NULL_DEVICE)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_SECOND_CHECKPOINTS[:6]],
              "checkpoints after the first run %r" % ids, output)
        output = ship_corner_run(args, folder, "ShipSecondSection", "continued", "ship-second-section-continue.touches",
                                 later["end"] + 10, home, NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
        check(reached == SHIP_SECOND_CHECKPOINTS[6:], "the continued run reached %r" % reached, output)
        check(len(ship_corner_events(output, SHIP_SECOND_HOST, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SHIP_SECOND_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_ship_second_section_broken(args):
    # The reveal's cutscene object without its Cutscene (ship-second-section-broken), played by the
    # sub-room's replay: the cutscene node warns once, raises no Finished (face 6 stays locked, no
    # checkpoint 9, the finale's item never wakes, no "End"), the fade's block is given back (input
    # free at the later moments), and nothing crashes or logs an exception.
    folder = generate(args, "ship-second-section-broken")
    moments = ship_first_section_moments(folder, "ship-second-section")
    home = os.path.join(args.work, "home-broken")
    shutil.rmtree(home, ignore_errors=True)
    output = ship_corner_run(args, folder, "ShipSecondSection", "broken", "ship-second-section.touches",
                             moments["end"] + 10, home)
    check("Exception" not in output, "a chain failed", output)
    check(not ship_corner_events(output, SHIP_SECOND_HOST, "End"), "End was raised", output)
    warned = ship_first_section_warnings(output)
    check(warned == ["Trigger Cutscene: the controller, cutscene, camera or end face component is missing"],
          "warnings %r" % warned, output)
    reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
    check(reached == SHIP_SECOND_CHECKPOINTS[:8], "the checkpoints reached %r" % reached, output)
    for moment in ("revealed", "end"):
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)


# The Ship's weights table (tarvo-datagen --variant ship-weights): "Begin" (checkpoint 1), the first
# weight taken (2), dropped first on the second weight's receiver (it stays in the strip), then on
# its own (3); the sixth item (4), the seventh item placed, the tenth item freeing the second weight
# (5), taken (6) and placed (7); the eleventh item freeing the third weight (8), taken (9), the
# fourth item (12); the slider dragged, the ninth item placed, the twelfth freeing the fourth weight
# (11); the third weight placed (10), the fourth (13); the thirteenth item freeing the fifth weight
# (14), taken (15), the sixth taken (16); the fifth placed (17) and the sixth, whose chain runs the
# closing cutscene to "End". The one warning is the closing clip group's (3, clamped to 2).
SHIP_WEIGHTS_CHECKPOINTS = ["weightsCheckpoint%d" % k for k in (1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 10, 13, 14, 15,
                                                                 16, 17)]
SHIP_WEIGHTS_LOOKS = ("side-a", "side-b", "closing")
SHIP_WEIGHTS_HOST = "Ship.Weights.Graph"
SHIP_WEIGHTS_CLIP_GROUP = "RandomClipPlayer: clip group 3 of 3 on Ship.ambientSoundObject"


def ship_weights_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" % re.escape(SHIP_WEIGHTS_HOST),
                                       output)]


def ship_weights_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "ShipWeights" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_weights_loads(records):
    # The table's two loads and its angle, from its Scales record.
    table = records.get(("Ship.table.roundTable", "Scales"), "")
    values = [re.search(r"<%s>([-\d.e]+)</%s>" % (f, f), table) for f in ("leftWeight", "rightWeight", "angle")]
    check(all(values), "no table record: %r" % table)
    return [float(v.group(1)) for v in values]


def case_ship_weights(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning but the clip group's, no error but the profiles' download, no exception;
    # every moment but the looks leaves input free; the first weight is placed only by its second
    # drop; "End" is raised once, in the closing sequence; slot 0 holds the checkpoints in order and,
    # from the last (the fifth weight's), the table's 35 and 36, the slider's gate, the sway's lamps
    # on and the saver's flags.
    first = generations_alike(args, "ship-weights")
    moments = ship_first_section_moments(first, "ship-weights")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_weights_run(args, first, "run %d" % n, "ship-weights.touches", frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        warned = ship_first_section_warnings(output)
        check(warned == [SHIP_WEIGHTS_CLIP_GROUP], "warnings: %r" % warned, output)
        ends = ship_weights_ends(output)
        check(len(ends) == 1 and moments["closing"] < ends[0] < moments["end"], "End raised at %r" % ends, output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), SHIP_WEIGHTS_CHECKPOINTS,
                       moments, SHIP_WEIGHTS_LOOKS)
        # The wrong receiver placed nothing: the first weight's checkpoint follows the second drop.
        check(output.index("at wrong-refused\n") < output.index("checkpoint weightsCheckpoint3\n"),
              "the first weight was placed by its wrong drop", output)
        return output

    lab_shared_run(args, "ship_weights", first, lambda: run(0), "ship-weights.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SHIP_WEIGHTS_CHECKPOINTS], "slot checkpoints %r" % ids)
    left, right, angle = ship_weights_loads(records)
    # The last save is the fifth weight's checkpoint: the sixth weight's chain saves nothing more.
    check(left == 35 and right == 36 and abs(angle) < 15, "the table holds %r %r at %r" % (left, right, angle))
    check("<canSlide>true</canSlide>" in records.get(("Ship.table.springSlider", "SpringSliderPuzzleItem"), ""),
          "the slider's gate is not saved", repr(records))
    sway = records.get(("Ship.Weights.Sway", "ShipSway"), "")
    for lamp in ("light2Enabled", "light3Enabled"):
        check("<%s>true</%s>" % (lamp, lamp) in sway, "the sway's record lacks %s" % lamp, sway)
    saver = records.get((SHIP_WEIGHTS_HOST, "GraphStateSaver"), "")
    for flag, value in (("item9Solved", "true"), ("weight5Placed", "true"), ("weight6Placed", "false")):
        check(re.search(r"<name>%s</name>\s*<value>%s</value>" % (flag, value), saver) is not None,
              "the saver's record lacks %s %s" % (flag, value), saver)


def case_ship_weights_continue(args):
    # A run stopped after the fifth weight's placing (checkpoint 17) and a run on its home that
    # continues slot 0 with the rest of the replay: the saver brings the fifth weight's flag back, so
    # the sixth weight runs the closing cutscene to "End"; the table keeps its loads from the save
    # (35 and 36, as the uninterrupted run's last save), the sway its lamps; the other records are
    # the uninterrupted run's (the table's swing aside, whose phase the reload shifts). Two continued runs, on the
    # null device, give the same log and save folders.
    folder = generate(args, "ship-weights")
    moments = ship_first_section_moments(folder, "ship-weights")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return ship_weights_run(args, folder, "uninterrupted", "ship-weights.touches", frames, whole)
    _, where = lab_shared_run(args, "ship_weights", folder, uninterrupted, "ship-weights.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "ship-weights-continue")
    homes, outputs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_weights_run(args, folder, "to checkpoint 17", "ship-weights.touches",
                                  moments["weight5-placed"] + 10, home, NULL_DEVICE)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_WEIGHTS_CHECKPOINTS], "checkpoints after the first run %r" % ids,
              output)
        check(ship_weights_loads(records)[:2] == [35, 36], "the table before the reload: %r" % records, output)
        output = ship_weights_run(args, folder, "continued", "ship-weights-continue.touches", later["end"] + 10, home,
                                  NULL_DEVICE)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        check(not re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output), "the continued run saved a checkpoint",
              output)
        check(len(ship_weights_ends(output)) == 1, "End was not raised once", output)
        homes.append(home)
        outputs.append(output)
    expect_continued_alike(outputs, homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SHIP_WEIGHTS_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(ship_weights_loads(continued)[:2] == ship_weights_loads(uninterrupted_records)[:2] == [35, 36],
          "the loads after the continuation: %r" % continued.get(("Ship.table.roundTable", "Scales")))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        if key == ("Ship.table.roundTable", "Scales"):
            continue
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_ship_weights_broken(args):
    # Bad scene data, each played by the sub-room's replay; none crashes. The table without its
    # Scales: each placement warns once for its reference (six warnings), loads nothing, and the
    # camera still moves: every checkpoint is reached and the chains go on to "End". The table named
    # otherwise (--rename-object roundTable): its name is warned about once at each binding, the
    # first placement logs one null reference before its focus step, and the table stops there.
    def play(folder, name):
        moments = ship_first_section_moments(folder, "ship-weights")
        home = os.path.join(args.work, "home-" + name)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_weights_run(args, folder, name, "ship-weights.touches", moments["end"] + 10, home)
        return output, ship_first_section_warnings(output), re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)

    output, warned, reached = play(generate(args, "ship-weights-no-scales"), "no-scales")
    check(warned == ["Ship.table.roundTable has no Scales: the graph's step there is skipped"] * 6 +
          [SHIP_WEIGHTS_CLIP_GROUP], "no-scales: warnings %r" % warned, output)
    check(reached == SHIP_WEIGHTS_CHECKPOINTS, "no-scales: the checkpoints reached %r" % reached, output)
    check("Exception" not in output, "no-scales: a chain failed", output)
    check(len(ship_weights_ends(output)) == 1, "no-scales: End was not raised once", output)

    output, warned, reached = play(generate_renamed(args, "ship-weights", "roundTable"), "renamed")
    check(warned == ["Ship_RoundTableWeights finds no object named Ship.table.roundTable (roundTable1)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(output.count("System.NullReferenceException: ") == 1, "renamed: not one null reference", output)
    check(reached == SHIP_WEIGHTS_CHECKPOINTS[:2], "renamed: the checkpoints reached %r" % reached, output)
    check(not ship_weights_ends(output), "renamed: End was raised", output)
    for moment in ("first-placed", "end"):
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)


def gi_room_run(args, variant, name):
    # The GI room at 320x240 for 30 fixed frames: (pixel, digests, exit status, out, err), pixel None
    # without EGL.
    shot, digests = os.path.join(args.work, name + ".png"), os.path.join(args.work, name + ".digests")
    code, out, err = run_player_streams(args, generate(args, variant), "--frames", "30", "--fixed-frame-time", "1/30",
                                        "--screenshot", shot, "--frame-digests", digests,
                                        settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(out):
        return None, None, code, out, err
    with open(shot, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    with open(digests) as f:
        listed = f.read()
    return (lambda x, y: tuple(rows[height - 1 - y][4 * x:4 * x + 3])), listed, code, out, err


def case_gi_room(args):
    # The quad shows the floor's realtime lightmap, solved from the scene's GI data folder: under
    # the panel's centre the floor receives the panel's emission times the form factor of a point
    # to a parallel 1 x 1 rectangle 1.5 above it (walls of albedo 0 add nothing). Two runs give the
    # same frames.
    runs = [gi_room_run(args, "gi-room", "run%d" % i) for i in range(2)]
    pixel, digests, code, out, err = runs[0]
    check(code == 0 and "Error" not in err and "rror" not in out, "the GI room's run: status %d" % code, out + err)
    check("Setting up" in out and "worker threads for Enlighten." in out, "the GI workers never started", out)
    if pixel is None:
        return
    # One corner's quarter of the panel: X = Y = 0.5 / 1.5; emission 4.
    x = 0.5 / 1.5
    root = math.sqrt(1.0 + x * x)
    corner = 1.0 / (2.0 * math.pi) * 2.0 * x / root * math.atan(x / root)
    expected = 4.0 * 4.0 * corner * 255.0
    centre = pixel(160, 120)[0]
    check(abs(centre - expected) <= 0.03 * expected, "under the panel %d, not %.1f" % (centre, expected), out)
    check(pixel(160, 120)[0] > pixel(120, 120)[0] > 0, "the floor does not darken away from the panel", out)
    check(max(pixel(5, 5)) <= 2, "the background is %r" % (pixel(5, 5),), out)
    check(digests == runs[1][1] and digests, "two runs give other frames", out)


def case_gi_room_hostile(args):
    # Three damaged systems: each reports its fault once, none is added, the realtime lightmap the
    # quad shows is black, and the player runs to its end.
    pixel, _, code, out, err = gi_room_run(args, "gi-room-hostile", "hostile")
    check(code == 0, "exit status %d" % code, out + err)
    check("AddressSanitizer" not in err and "runtime error" not in err, "a sanitizer report", err)
    for message in ("ReadInputWorkspace failed : corrupt data", "ReadRadSystemCore failed : invalid data format",
                    "Its output does not fit its atlas.", "Failed to allocate system.",
                    "RadiosityData is missing."):
        check(err.count(message) == 1, "%r %d times" % (message, err.count(message)), err)
    check(err.count("GI output for inputsystem: ") == 3, "the missing outputs", err)
    check("worker threads for Enlighten." not in out, "a damaged system was solved", out)
    if pixel is not None:
        check(max(pixel(160, 120)) <= 1, "the quad is %r, not black" % (pixel(160, 120),), out)


# The Seance camera in its sub-room (tarvo-datagen --variant seance-camera): "Begin" called through the
# host's driver, the wrong item refused by receiver 1, the shutter released before arming (its press's
# checkpoint 9, the refusal), item 1 taken (checkpoint 1) and placed (the first cutscene, checkpoint 2),
# item 2 taken and placed (checkpoints 3 and 4), item 3 placed (the camera armed, checkpoint 7), the
# shutter again (checkpoint 9 noted as reached, the picture, checkpoint 8 and "Picture taken"), the
# flash piece (the flash sequence and its cutscene, checkpoint 10), piece 1 (checkpoint 5) and piece 2
# (the closing, checkpoint 6 and "End").
SEANCE_CAMERA_CHECKPOINTS = ["SeanceCamera.Step%02d" % n for n in (9, 1, 2, 3, 4, 7, 8, 10, 5, 6)]
# As the log reports them: the second press saves checkpoint 9 again.
SEANCE_CAMERA_LOGGED = ["SeanceCamera.Step%02d" % n for n in (9, 1, 2, 3, 4, 7, 9, 8, 10, 5, 6)]
SEANCE_CAMERA_HOST = "Seance.Camera.Graph"
SEANCE_CAMERA_LOOKS = ("refusal", "first-cutscene", "picture", "flipbook", "white", "closing")
# The one warning a plain run logs: the second press saves checkpoint 9 again.
SEANCE_CAMERA_AGAIN = "GameProgress: checkpoint already reached: SeanceCamera.Step09"
# The first receiver's two cutscenes' markers in the bottom right corner of the screen.
SEANCE_CAMERA_MARKERS = {"large": (0, 0, 255), "small": (0, 255, 0)}


def seance_camera_run(args, folder, name, touches, frames, home, frames_out=None, at=(), extra=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    written = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *written, *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "SeanceCamera" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def seance_camera_events(output, event):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" %
                                       (re.escape(SEANCE_CAMERA_HOST), event), output)]


def seance_camera_played(output, moments, name):
    # The whole replay as planned: the checkpoints in order, "Picture taken" after the picture's look
    # and "End" after the closing's, once each; the wrong item refused (no checkpoint before the press).
    check_room_run(output, temple_dagger_reached(output), SEANCE_CAMERA_LOGGED, moments, SEANCE_CAMERA_LOOKS)
    pictures, ends = seance_camera_events(output, "Picture taken"), seance_camera_events(output, "End")
    check(len(pictures) == 1 and moments["picture"] < pictures[0] < moments["picture-taken"],
          "%s: Picture taken raised at %r" % (name, pictures), output)
    check(len(ends) == 1 and moments["closing"] < ends[0] < moments["end"], "%s: End raised at %r" % (name, ends),
          output)


def case_seance_camera(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. One warning (checkpoint 9 saved again by the second press), no error; every moment
    # but the looks inside the held chains leaves input free; the plate changes with the picture; the
    # flash's middle frame is white; slot 0
    # holds the ten checkpoints in the order reached, the wrong item still held and both flags true in
    # the saver's record.
    first = generations_alike(args, "seance-camera")
    moments = ship_first_section_moments(first, "seance-camera")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("first-cutscene", "white", "armed", "picture", "wrong-refused", "refused"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = seance_camera_run(args, first, "run %d" % n, "seance-camera.touches", frames, home, out, at)
        warned = ship_first_section_warnings(output)
        check(warned == [SEANCE_CAMERA_AGAIN], "warnings: %r" % warned, output)
        check("small screen" not in output, "run %d: the screen counted as small" % n, output)
        seance_camera_played(output, moments, "run %d" % n)
        return output

    lab_shared_run(args, "seance_camera", first, lambda: run(0), "seance-camera.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    # The large screen's cutscene shows its marker (blue) in the bottom right corner.
    marker = ship_frame_pixel(runs[0][1], moments["first-cutscene"], 630, 355)
    check(marker == SEANCE_CAMERA_MARKERS["large"], "the first cutscene's marker is %r" % (marker,))
    white = ship_frame_pixel(runs[0][1], moments["white"], 320, 180)
    check(white == (255, 255, 255), "the flash's middle frame is %r, not white" % (white,))
    check(ship_frame_pixel(runs[0][1], moments["armed"], 320, 180) != white, "white before the flash")
    # The plate shows the picture camera's target: black until the release renders the picture into
    # it, then the picture (its camera's clear colour where the board leaves it free).
    plate = [ship_frame_pixel(runs[0][1], moments[m], 366, 257) for m in ("armed", "picture")]
    check(plate == [(0, 0, 0), (230, 128, 26)], "the plate before and after the picture: %r" % plate)
    seance_camera_snapshot_blurred(runs[0][1], moments)

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SEANCE_CAMERA_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Seance.CameraPuzzle.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    saver = records.get((SEANCE_CAMERA_HOST, "GraphStateSaver"), "")
    for flag in ("CameraArmed", "FlashSequencePlayed"):
        check(re.search(r"<name>%s</name>\s*<value>true</value>" % flag, saver) is not None,
              "the saver's record lacks %s" % flag, saver)


def seance_camera_snapshot_blurred(frames, moments):
    # The snapshot's plate, texel by texel, along its middle row: black before the first capture (no
    # result yet); after the release's capture and its ten blur steps, the dark mark's sharp edge
    # against the white clear colour is a ramp of many greys with no step of the sharp edge's height.
    row = range(404, 451)
    before = [ship_frame_pixel(frames, moments["wrong-refused"], x, 257) for x in row]
    check(all(p == (0, 0, 0) for p in before), "the snapshot plate before a capture: %r" % before)
    after = [ship_frame_pixel(frames, moments["refused"], x, 257)[0] for x in row]
    steps = [b - a for a, b in zip(after, after[1:])]
    greys = set(v for v in after if 40 < v < 230)
    check(after[0] <= 30 and after[-1] >= 250 and min(steps) >= 0 and max(steps) < 100 and len(greys) >= 6,
          "the snapshot is not blurred: %r" % after)


def case_seance_camera_small(args):
    # The same room on a phone-sized screen (640x360 points at 326 DPI, about 2.3 inches across): the
    # device settings count it as small, so the first receiver takes the small screen's cutscene, and
    # the replay plays on to "End" as on the large screen.
    folder = generate(args, "seance-camera-small")
    moments = ship_first_section_moments(folder, "seance-camera")
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    out = os.path.join(args.work, "frames")
    output = seance_camera_run(args, folder, "small", "seance-camera.touches", moments["end"] + 10, home, out,
                               ["--frames-at", str(moments["first-cutscene"])],
                               extra=("--screen-size", "640x360", "--screen-dpi", "326"))
    marker = ship_frame_pixel(out, moments["first-cutscene"], 630, 355)
    check(marker == SEANCE_CAMERA_MARKERS["small"], "the first cutscene's marker is %r, not the small screen's"
          % (marker,))
    check("Device: small screen, diagonal 2.25" in output, "the screen did not count as small", output)
    check(ship_first_section_warnings(output) == [SEANCE_CAMERA_AGAIN],
          "warnings: %r" % ship_first_section_warnings(output), output)
    seance_camera_played(output, moments, "small")


def seance_camera_log(output):
    # What a run's log says of the play: the checkpoints, the events raised, the moments' lines and the
    # warnings, in order (no path, no timing).
    pattern = re.compile(r"^(GameProgress: .*|GraphInputCheck: .*|LevelLoader: .* at \S+|"
                         r"SaveManager: saving slot \d+)$", re.M)
    return pattern.findall(re.sub(r" at [\d.]+ s$", "", output, flags=re.M)) + ship_first_section_warnings(output)


def case_seance_camera_continue(args):
    # A run stopped after checkpoint 7 (the camera armed) and a run on its home that continues slot 0
    # with the rest of the replay: the saver gives the armed flag back, so its first release takes the
    # picture; it ends as the uninterrupted run does (the same checkpoints and records). Both runs of
    # each pair play on the null device: two continued runs give the same log and save folders.
    folder = generate(args, "seance-camera")
    moments = ship_first_section_moments(folder, "seance-camera")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return seance_camera_run(args, folder, "uninterrupted", "seance-camera.touches", frames, whole)
    _, where = lab_shared_run(args, "seance_camera", folder, uninterrupted, "seance-camera.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "seance-camera-continue")
    homes, logs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = seance_camera_run(args, folder, "to checkpoint 7", "seance-camera.touches", moments["armed"] + 10,
                                   home, extra=("-batchmode",))
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SEANCE_CAMERA_CHECKPOINTS[:6]],
              "checkpoints after the first run %r" % ids, output)
        output = seance_camera_run(args, folder, "continued", "seance-camera-continue.touches", later["end"] + 10,
                                   home, extra=("-batchmode",))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == SEANCE_CAMERA_LOGGED[6:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        pictures = seance_camera_events(output, "Picture taken")
        check(len(pictures) == 1 and later["picture"] < pictures[0] < later["picture-taken"],
              "the first release took no picture: %r" % pictures, output)
        check(len(seance_camera_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
        logs.append(seance_camera_log(output))
    check(logs[0] == logs[1], "the two continued runs logged otherwise:\n%s\n--\n%s" %
          ("\n".join(logs[0]), "\n".join(logs[1])))
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SEANCE_CAMERA_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_seance_camera_broken(args):
    # Bad scene data, played by the sub-room's replay: the picture camera without its Camera, the rig's
    # layer out of the tag manager, the flash's cutscene object named otherwise. No crash, no exception:
    # the flash's cutscene name is warned about at each binding; the picture is taken without a render
    # (one warning naming the object), the mask is left (one warning naming the layer) and the flash's
    # cutscene cannot start (one warning), so checkpoint 10 is never reached; "Picture taken" and "End"
    # still come once each.
    folder = generate(args, "seance-camera-broken")
    moments = ship_first_section_moments(folder, "seance-camera")
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = seance_camera_run(args, folder, "broken", "seance-camera.touches", moments["end"] + 10, home)
    warned = ship_first_section_warnings(output)
    expected = (["Seance_Camera finds no object named Seance.CameraPuzzle.FlashCutscene (flashCutscene)"] * 2 +
                [SEANCE_CAMERA_AGAIN, "Seance.CameraPuzzle.PictureCamera has no Camera: the graph's step there is "
                 "skipped", "Set camera culling mask: no layer is named SeanceCameraReveal",
                 "Trigger Cutscene: the controller, cutscene, camera or end face object is missing"])
    check(warned == expected, "warnings %r" % warned, output)
    reached = temple_dagger_reached(output)
    check(reached == [c for c in SEANCE_CAMERA_LOGGED if c != "SeanceCamera.Step10"],
          "the checkpoints reached %r" % reached, output)
    check(len(seance_camera_events(output, "Picture taken")) == 1, "Picture taken was not raised once", output)
    check(len(seance_camera_events(output, "End")) == 1, "End was not raised once", output)


# The Temple's mirror in its sub-room (tarvo-datagen --variant temple-mirror): "Begin" through the
# host's driver, a wrong item refused by the receiver box, the expected item taken and placed (the
# flash, 0.1 s held, the boxes swapped and cutscene A; then the spinner group active, the mood and the
# checkpoint), the watched item tapped, both sliders onto their ends (the first swap: the two cameras'
# layers crossed, "End", cutscene B) and slider B back and on again (the second swap: the true side
# again, "End" again). The two cameras draw the left and the right half of the screen: layer A's mark
# is green, layer B's blue.
TEMPLE_MIRROR_CHECKPOINTS = ["mirrorCheckpoint1"]
TEMPLE_MIRROR_HOST = "Temple.Mirror.Graph"
TEMPLE_MIRROR_LOOKS = ("placed", "first-swap", "second-swap")
TEMPLE_MIRROR_GREEN, TEMPLE_MIRROR_BLUE = (51, 230, 76), (51, 102, 242)
# Where each camera draws each mark: (the first camera's, the second camera's) place of A's and B's.
TEMPLE_MIRROR_MARKS = {"first": {"A": (113, 274), "B": (207, 274)}, "second": {"A": (433, 274), "B": (527, 274)}}
# The middle of the spinner box's front face, which shows its reflection's middle: where no object
# stands, the colour its reflection camera clears to (a colour nothing else in the room has).
TEMPLE_MIRROR_SPINNER_FACE, TEMPLE_MIRROR_REFLECTION = (430, 117), (242, 115, 26)


def temple_mirror_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleMirror" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_mirror_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_MIRROR_HOST), output)]


def temple_mirror_marks(pixel):
    # The marks each camera draws: {"first": [...], "second": [...]} of "A" and "B".
    colour = {"A": TEMPLE_MIRROR_GREEN, "B": TEMPLE_MIRROR_BLUE}
    return {camera: sorted(mark for mark, at in places.items() if near(pixel(*at), colour[mark], 12))
            for camera, places in TEMPLE_MIRROR_MARKS.items()}


def temple_mirror_flags(records):
    saver = records.get((TEMPLE_MIRROR_HOST, "GraphStateSaver"), "")
    return dict(re.findall(r"<name>(\w+)</name>\s*<value>(true|false)</value>", saver))


def case_temple_mirror(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks inside the held chains leaves
    # input free; the wrong item stays in the strip; "End" is raised once by each swap; the cameras
    # draw the true set-up before the first swap and after the second, the crossed one between, and the
    # spinner box shows the reflection rendered into its target; slot 0 holds the checkpoint and the
    # saver's record of the four flags and the watched item's value.
    first = generations_alike(args, "temple-mirror")
    moments = ship_first_section_moments(first, "temple-mirror")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "swapped-twice", "moments %r" % moments)
    frames = moments["swapped-twice"] + 10
    read = ("spinner-ready", "swapped-once", "swapped-twice")
    at = lab_frames_at(frames, moments, read)

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_mirror_run(args, first, "run %d" % n, "temple-mirror.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_MIRROR_CHECKPOINTS, moments, TEMPLE_MIRROR_LOOKS)
        ends = temple_mirror_ends(output)
        check(len(ends) == 2 and moments["watched-solved"] < ends[0] < moments["swapped-once"] < ends[1] <
              moments["swapped-twice"], "End raised at %r" % ends, output)
        pixels = written_frame_pixels(out, output)
        for moment, side in (("spinner-ready", True), ("swapped-once", False), ("swapped-twice", True)):
            seen = temple_mirror_marks(pixels(moments[moment]))
            want = {"first": ["A"], "second": ["B"]} if side else {"first": ["B"], "second": ["A"]}
            check(seen == want, "the cameras draw %r at %s" % (seen, moment), output)
            face = pixels(moments[moment])(*TEMPLE_MIRROR_SPINNER_FACE)
            check(near(face, TEMPLE_MIRROR_REFLECTION, 12), "the spinner box shows %r, not its reflection, at %s" %
                  (face, moment), output)
        return output

    lab_shared_run(args, "temple_mirror", first, lambda: run(0), "temple-mirror.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_MIRROR_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Temple.Mirror.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("Temple.mirrorExpectedItem" not in inventory, "the placed item is still held", inventory)
    flags = temple_mirror_flags(records)
    check(flags == {"swapState": "true", "itemPlaced": "true", "spinnerSolvedBefore": "true",
                    "swappedSideReached": "true", "watchedItemSolved": "true"}, "the saver's flags %r" % flags)


def case_temple_mirror_continue(args):
    # A run stopped after the first swap (swapState false saved) and a run on its home that continues
    # slot 0 with the rest of the replay: its swap flips the restored flag back and applies the true
    # set-up ("End" once), ending with the records of the uninterrupted run; the loaded game renders
    # the placed (spinner) box's reflection again at once. Two continued runs write the same frames and
    # save folders.
    folder = generate(args, "temple-mirror")
    moments = ship_first_section_moments(folder, "temple-mirror")
    frames = moments["swapped-twice"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return temple_mirror_run(args, folder, "uninterrupted", "temple-mirror.touches", frames, whole)
    _, where = lab_shared_run(args, "temple_mirror", folder, uninterrupted, "temple-mirror.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "temple-mirror-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_mirror_run(args, folder, "to the first swap", "temple-mirror.touches",
                                   moments["swapped-once"] + 10, home)
        _, records = lab_ferrofluid_save(home)
        check(temple_mirror_flags(records).get("swapState") == "false", "the first swap's flag was not saved",
              output)
        out = os.path.join(args.work, "frames-continued-%d" % n)
        frames_on = later["swapped-twice"] + 10
        # Frame 20: the loaded level's first frames, before any swap renders a reflection.
        output = temple_mirror_run(args, folder, "continued", "temple-mirror-continue.touches", frames_on, home, out,
                                   lab_frames_at(frames_on, dict(later, loaded=20), ("loaded", "swapped-twice")))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(len(temple_mirror_ends(output)) == 1, "End was not raised once", output)
        pixels = written_frame_pixels(out, output)
        seen = temple_mirror_marks(pixels(later["swapped-twice"]))
        check(seen == {"first": ["A"], "second": ["B"]}, "the continued swap draws %r" % seen, output)
        face = pixels(20)(*TEMPLE_MIRROR_SPINNER_FACE)
        check(near(face, TEMPLE_MIRROR_REFLECTION, 12),
              "the loaded game's spinner box shows %r, not its reflection" % (face,), output)
        homes.append(home)
    expect_runs_alike([os.path.join(args.work, "frames-continued-%d" % n) for n in range(2)], homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_MIRROR_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(temple_mirror_flags(continued) == temple_mirror_flags(uninterrupted_records),
          "the flags %r after the continuation" % temple_mirror_flags(continued))


def case_temple_mirror_broken(args):
    # Layer B left out of the tag manager (temple-mirror-no-layer): the graph warns once naming it,
    # though both swaps' steps reach it, each leaving its bit as it was (never bit 31); layer A still
    # moves, so after the first swap the first camera draws nothing and the second both marks; both
    # swaps still save and raise "End". No crash, no exception, every moment but the looks leaves
    # input free.
    folder = generate(args, "temple-mirror-no-layer")
    moments = ship_first_section_moments(folder, "temple-mirror")
    frames = moments["swapped-twice"] + 10
    home = os.path.join(args.work, "home-no-layer")
    shutil.rmtree(home, ignore_errors=True)
    out = os.path.join(args.work, "frames-no-layer")
    output = temple_mirror_run(args, folder, "no-layer", "temple-mirror.touches", frames, home, out,
                               lab_frames_at(frames, moments, ("swapped-once",), False))
    warned = ship_first_section_warnings(output)
    check(warned == ["Set camera culling mask: no layer is named TempleMirrorB"], "warnings %r" % warned, output)
    check_room_run(output, temple_dagger_reached(output), TEMPLE_MIRROR_CHECKPOINTS, moments, TEMPLE_MIRROR_LOOKS)
    check(len(temple_mirror_ends(output)) == 2, "End was not raised by each swap", output)
    check(output.count("SaveManager: saving slot 0") >= 5, "a swap did not save", output)
    seen = temple_mirror_marks(written_frame_pixels(out, output)(moments["swapped-once"]))
    check(seen == {"first": [], "second": ["A", "B"]}, "the cameras draw %r after the first swap" % seen, output)
    shutil.rmtree(out, ignore_errors=True)


# The Temple's fire run in its sub-room (tarvo-datagen --variant temple-fire-run): "Begin" through the
# host's driver, receiver 2 touched before its time (its message box, closed by a touch), item 2 and
# item 1 taken (checkpoints 1, 2), item 1 placed (checkpoint 4), the mechanism tapped (both clips,
# input held, checkpoint 5), item 3 taken and placed (checkpoints 3, 6), item 2 placed on receiver 2
# (checkpoint 7; a touch on it then shows nothing), placed object 3 tapped (the cutscene, the finale,
# checkpoint 8 and "End").
TEMPLE_FIRE_RUN_CHECKPOINTS = ["fireRunCheckpoint%d" % n for n in (1, 2, 4, 5, 3, 6, 7, 8)]
TEMPLE_FIRE_RUN_HOST = "Temple.FireRun.Graph"
TEMPLE_FIRE_RUN_LOOKS = ("box-shown", "clips", "cutscene")
# A point inside the message box's grey, and the room's background colour there.
TEMPLE_FIRE_RUN_BOX_POINT, TEMPLE_FIRE_RUN_BACKGROUND = (320, 150), (20, 26, 41)


def temple_fire_run_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleFireRun" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_fire_run_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_FIRE_RUN_HOST), output)]


def case_temple_fire_run(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free and the clips
    # hold two blocks; the box is up after the early touch and gone once closed, and the touch after
    # receiver 2's match shows none; the checkpoints come in the order 1, 2, 4, 5, 3, 6, 7, 8 and "End"
    # once, after the cutscene; slot 0 holds them and the ambience's clip group 2.
    first = generations_alike(args, "temple-fire-run")
    moments = ship_first_section_moments(first, "temple-fire-run")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("box-shown", "box-closed", "item-2-placed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_fire_run_run(args, first, "run %d" % n, "temple-fire-run.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_FIRE_RUN_CHECKPOINTS, moments,
                       TEMPLE_FIRE_RUN_LOOKS)
        check("input blocks 2, fades replaced 0 at clips\n" in output, "the clips do not hold two blocks", output)
        ends = temple_fire_run_ends(output)
        check(len(ends) == 1 and moments["cutscene"] < ends[0] < moments["end"], "End raised at %r" % ends, output)
        pixels = written_frame_pixels(out, output)
        for moment, shown in (("box-shown", True), ("box-closed", False), ("item-2-placed", False)):
            box = not near(pixels(moments[moment])(*TEMPLE_FIRE_RUN_BOX_POINT), TEMPLE_FIRE_RUN_BACKGROUND, 12)
            check(box == shown, "the message box is %s at %s" % ("up" if box else "gone", moment), output)
        return output

    lab_shared_run(args, "temple_fire_run", first, lambda: run(0), "temple-fire-run.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_FIRE_RUN_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("Temple.fireRunItem" not in inventory and "Temple.daggerFinalItem" not in inventory,
          "a placed item is still held", inventory)
    ambience = records.get(("Temple.ambience", "RandomClipPlayer"), "")
    check(re.search(r"<clipGroup>2</clipGroup>", ambience) is not None, "the clip group is not 2", ambience)


def case_temple_fire_run_continue(args):
    # A run stopped after checkpoint 5 (the clips over) and a run on its home that continues slot 0
    # with the rest of the replay: it ends as the uninterrupted run does ("End" once, checkpoints 3, 6,
    # 7 and 8 reached, the same records). Two continued runs write the same frames and save folders.
    folder = generate(args, "temple-fire-run")
    moments = ship_first_section_moments(folder, "temple-fire-run")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return temple_fire_run_run(args, folder, "uninterrupted", "temple-fire-run.touches", frames, whole)
    _, where = lab_shared_run(args, "temple_fire_run", folder, uninterrupted, "temple-fire-run.touches", frames,
                              "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "temple-fire-run-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_fire_run_run(args, folder, "to checkpoint 5", "temple-fire-run.touches",
                                     moments["clips-done"] + 10, home)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_FIRE_RUN_CHECKPOINTS[:4]],
              "checkpoints after the first run %r" % ids, output)
        output = temple_fire_run_run(args, folder, "continued", "temple-fire-run-continue.touches", later["end"] + 10,
                                     home, os.path.join(args.work, "frames-continued-%d" % n),
                                     lab_frames_at(later["end"] + 10, later, ()))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_FIRE_RUN_CHECKPOINTS[4:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_fire_run_ends(output)) == 1, "End was not raised once", output)
        homes.append(home)
    expect_runs_alike([os.path.join(args.work, "frames-continued-%d" % n) for n in range(2)], homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_FIRE_RUN_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_fire_run_broken(args):
    # The ambience object named otherwise (--rename-object AmbienceObject): its name is warned about
    # once at each binding (the level's own load, and the replay's campaign loads it again); the
    # finale skips its clip group with one warning naming the reference, and still switches the mood,
    # shows its object, saves checkpoint 8 and raises "End". No crash, no exception.
    folder = generate_renamed(args, "temple-fire-run", "AmbienceObject")
    moments = ship_first_section_moments(folder, "temple-fire-run")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_fire_run_run(args, folder, "renamed", "temple-fire-run.touches", moments["end"] + 10, home)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_FireRun finds no object named Temple.ambience (ambience)"] * 2 +
          ["Temple_FireRun: ambience is missing: its step is skipped"], "renamed: warnings %r" % warned, output)
    check_room_run(output, temple_dagger_reached(output), TEMPLE_FIRE_RUN_CHECKPOINTS, moments, TEMPLE_FIRE_RUN_LOOKS)
    check(len(temple_fire_run_ends(output)) == 1, "renamed: End was not raised once", output)


# The Temple's compass in its sub-room (tarvo-datagen --variant temple-compass): "Begin" through the
# host's driver (a save), receiver A touched while locked (its message box, closed by a touch), the
# first key taken and dropped on receiver C (checkpoint 1), item 1 (checkpoint 3), the second key
# taken and dropped on receiver A (its clip, checkpoint 2), item 2 (item 3's clip, checkpoint 4), the
# eyepiece put on, item 3 (the eyepiece off, the cutscene, checkpoint 5) and item 4 (checkpoint 6 and
# "End").
TEMPLE_COMPASS_CHECKPOINTS = ["compassCheckpoint%d" % n for n in (1, 3, 2, 4, 5, 6)]
TEMPLE_COMPASS_HOST = "Temple.Compass.Graph"
TEMPLE_COMPASS_LOOKS = ("box-shown", "receiver-a-clip", "item-3-clip", "cutscene")


def temple_compass_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleCompass" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_compass_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_COMPASS_HOST), output)]


def case_temple_compass(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free; the box is up
    # after the early touch and gone once closed; the eyepiece is on before item 3 and off from the
    # cutscene on; the checkpoints come in the order 1, 3, 2, 4, 5, 6 and "End" once, after item 4;
    # slot 0 holds them and the switch holder's first flag set.
    first = generations_alike(args, "temple-compass")
    moments = ship_first_section_moments(first, "temple-compass")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("box-shown", "box-closed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_compass_run(args, first, "run %d" % n, "temple-compass.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_COMPASS_CHECKPOINTS, moments,
                       TEMPLE_COMPASS_LOOKS)
        for moment, on in (("item-2-solved", False), ("eyepiece-on", True), ("cutscene", False), ("end", False)):
            check(("eyepiece %s, button hidden, depth blur none at %s\n" % ("on" if on else "off", moment)) in output,
                  "the eyepiece is not %s at %s" % ("on" if on else "off", moment), output)
        ends = temple_compass_ends(output)
        check(len(ends) == 1 and moments["item-3-solved"] < ends[0] < moments["end"], "End raised at %r" % ends,
              output)
        pixels = written_frame_pixels(out, output)
        for moment, shown in (("box-shown", True), ("box-closed", False)):
            box = not near(pixels(moments[moment])(*TEMPLE_FIRE_RUN_BOX_POINT), TEMPLE_FIRE_RUN_BACKGROUND, 12)
            check(box == shown, "the message box is %s at %s" % ("up" if box else "gone", moment), output)
        return output

    lab_shared_run(args, "temple_compass", first, lambda: run(0), "temple-compass.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_COMPASS_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("Temple.compass" not in inventory, "a placed key is still held", inventory)
    switch = records.get(("Temple.compassSwitchHolder", "SavedFlagPair"), "")
    check(re.search(r"<name>FirstFlag</name>\s*<value[^>]*>true</value>", switch) is not None,
          "the switch's first flag is not set", switch)


def case_temple_compass_continue(args):
    # A run stopped after checkpoint 2 (receiver A's clip over) and a run on its home that continues
    # slot 0 with the rest of the replay: it ends as the uninterrupted run does ("End" once,
    # checkpoints 4, 5 and 6 reached, the same records). Two continued runs write the same frames and
    # save folders.
    folder = generate(args, "temple-compass")
    moments = ship_first_section_moments(folder, "temple-compass")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return temple_compass_run(args, folder, "uninterrupted", "temple-compass.touches", frames, whole)
    _, where = lab_shared_run(args, "temple_compass", folder, uninterrupted, "temple-compass.touches", frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "temple-compass-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_compass_run(args, folder, "to checkpoint 2", "temple-compass.touches",
                                    moments["receiver-a-done"] + 10, home)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_COMPASS_CHECKPOINTS[:3]],
              "checkpoints after the first run %r" % ids, output)
        output = temple_compass_run(args, folder, "continued", "temple-compass-continue.touches", later["end"] + 10,
                                    home, os.path.join(args.work, "frames-continued-%d" % n),
                                    lab_frames_at(later["end"] + 10, later, ()))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_COMPASS_CHECKPOINTS[3:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_compass_ends(output)) == 1, "End was not raised once", output)
        homes.append(home)
    expect_runs_alike([os.path.join(args.work, "frames-continued-%d" % n) for n in range(2)], homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_COMPASS_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_compass_broken(args):
    # The switch holder named otherwise (--rename-object CompassSwitchHolder): its name is warned about
    # once at each binding (the level's own load, and the replay's campaign loads it again); item 2's
    # flow skips the switch step with one warning naming the reference and still reaches checkpoint 4,
    # and the compass plays to its "End". No crash, no exception.
    folder = generate_renamed(args, "temple-compass", "CompassSwitchHolder")
    moments = ship_first_section_moments(folder, "temple-compass")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_compass_run(args, folder, "renamed", "temple-compass.touches", moments["end"] + 10, home)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_CompassPuzzle finds no object named Temple.compassSwitchHolder (switchHolder)"] * 2 +
          ["Temple_CompassPuzzle: switchHolder is missing: its step is skipped"], "renamed: warnings %r" % warned,
          output)
    check_room_run(output, temple_dagger_reached(output), TEMPLE_COMPASS_CHECKPOINTS, moments, TEMPLE_COMPASS_LOOKS)
    check(len(temple_compass_ends(output)) == 1, "renamed: End was not raised once", output)


# The Ship's chronograph (objects named from Ship_Chronograph's table) played by the replays
# tarvo-datagen writes beside it, on slot 0's campaign: "Begin", the wrong item on the first receiver
# (it stays in the strip), every receiver and item by touches (the spinner turned onto its mark, the
# winder wound, the clock set, the slider dragged), the eyepiece's way out and in behind white, the last
# item to the level's end. The 21 checkpoints in the order first reached; "End" comes inside "Begin".
SHIP_CHRONOGRAPH_CHECKPOINTS = ["chronoCheckpoint%d" % n for n in (4, 155, 154, 156, 157, 158, 160, 161, 162, 163,
                                                                    164, 165, 159, 166, 167, 168, 169, 170, 171, 172,
                                                                    173)]
SHIP_CHRONOGRAPH_HOST = "Ship.Chronograph.Graph"
# The looks inside held chains: the two white frames and the black one before the level's end; and
# the key's text showing.
SHIP_CHRONOGRAPH_LOOKS = ("white-out", "white-in", "black")
SHIP_CHRONOGRAPH_HELD = SHIP_CHRONOGRAPH_LOOKS + ("key-text",)


def ship_chronograph_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded
    # once by the replay's campaign lines, no crash). A run that writes no frames draws none: it runs
    # on the null device.
    extra = frames_options(frames_out or NULL_DEVICE, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=400)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "ShipChronograph" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("does not have receiver" not in output and "not found!" not in output,
          "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def ship_chronograph_ended(name, output, home, reached_expected):
    # The checkpoints passed in order, the level ended once, and slot 0 past the level: no current
    # level (the sub-room's only one), the level furthest, no checkpoints.
    reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
    check(reached == reached_expected, "%s: reached %r" % (name, reached), output)
    check(output.count("GameController: the level ends\n") == 1, "%s: the level did not end once" % name, output)
    record, _ = lab_hub_slot(home)
    check("<furthestLevel>0</furthestLevel>" in record and "<currentLevel>-1</currentLevel>" in record and
          re.search(r"<checkpoints>\s*</checkpoints>|<checkpoints />", record) is not None,
          "%s: after the level's end slot 0 holds %s" % (name, record))


def case_ship_chronograph(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the three looks leaves input free; "End"
    # is raised once, inside "Begin"; the white frames are white, the end's black frame black; the
    # level ends once with slot 0 past it.
    first = generations_alike(args, "ship-chronograph")
    moments = ship_first_section_moments(first, "ship-chronograph")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, SHIP_CHRONOGRAPH_LOOKS)

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = ship_chronograph_run(args, first, "run %d" % n, "ship-chronograph.touches", frames, home, out, at)
        check("Exception" not in output, "a chain failed", output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output),
                       SHIP_CHRONOGRAPH_CHECKPOINTS, moments, SHIP_CHRONOGRAPH_HELD)
        ends = re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" % re.escape(SHIP_CHRONOGRAPH_HOST),
                          output)
        check(len(ends) == 1 and int(ends[0]) < moments["begun"], "End raised at %r" % ends, output)
        ship_chronograph_ended("run %d" % n, output, home, SHIP_CHRONOGRAPH_CHECKPOINTS)
        if has_egl(output):
            read = frame_reader(out)
            for look, colour in (("white-out", (255, 255, 255)), ("white-in", (255, 255, 255)), ("black", (0, 0, 0))):
                pixel = read(moments[look])[2]
                seen = [pixel(x, y) for x, y in ((20, 20), (320, 180), (620, 340))]
                check(all(near(p, colour, 3) for p in seen), "%s shows %r" % (look, seen), output)
        return output

    lab_shared_run(args, "ship_chronograph", first, lambda: run(0), "ship-chronograph.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))


def case_ship_chronograph_continue(args):
    # A run stopped after the checkpoint of the eyepiece's way out: slot 0 holds the 19 checkpoints
    # first reached in order, the wrong item still in the strip and the saver's record of the hint
    # check's three steps. A run on its home continuing slot 0 with the rest of the replay reads the
    # save once and goes on as the uninterrupted run does: stopped after the weights' match, its slot
    # file holds the same checkpoints, fields (play time aside) and records; played to the end, it
    # passes the last two checkpoints, logs the same input blocks at each moment and ends the level
    # with the same slot record. Every run on the null device, compared by the log and the slot file;
    # two continued runs leave the same save folders.
    folder = generate(args, "ship-chronograph")
    moments = ship_first_section_moments(folder, "ship-chronograph")
    later = ship_first_section_moments(folder, "ship-chronograph-continue")
    after = list(moments)[list(moments).index("view-left") + 1:]
    check(list(later) == after, "the continued moments %r, not %r" % (list(later), after))

    def blocks(output):
        return re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced (\d+) at (\S+)\n", output)

    def uninterrupted(stop):
        home = os.path.join(args.work, "home-whole-%s" % stop)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_chronograph_run(args, folder, "uninterrupted to %s" % stop, "ship-chronograph.touches",
                                      moments[stop] + 10, home)
        return home, output

    whole_mid, _ = uninterrupted("weights")
    whole_end, whole_output = uninterrupted("end")
    ship_chronograph_ended("uninterrupted", whole_output, whole_end, SHIP_CHRONOGRAPH_CHECKPOINTS)
    whole_blocks = [b for b in blocks(whole_output) if b[2] in after]
    homes = []
    for n, stop in enumerate(("weights", "end", "end")):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = ship_chronograph_run(args, folder, "to the way out", "ship-chronograph.touches",
                                      moments["view-left"] + 10, home)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SHIP_CHRONOGRAPH_CHECKPOINTS[:19]],
              "checkpoints after the first run %r" % ids, output)
        inventory = records.get(("Game Controller", "InventoryManager"), "")
        check("<String>Ship.Chronograph.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
        saver = records.get((SHIP_CHRONOGRAPH_HOST, "GraphStateSaver"), "")
        for flag in ("stepAReached", "stepBReached", "stepCReached"):
            check(re.search(r"<name>%s</name>\s*<value>true</value>" % flag, saver) is not None,
                  "the saver's record lacks %s" % flag, saver)
        output = ship_chronograph_run(args, folder, "continued to %s" % stop, "ship-chronograph-continue.touches",
                                      later[stop] + 10, home)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check("Exception" not in output, "a chain failed", output)
        if stop == "weights":
            reached = re.findall(r"GameProgress: checkpoint ([\w.]+)\n", output)
            check(reached == SHIP_CHRONOGRAPH_CHECKPOINTS[19:], "continued: reached %r" % reached, output)
            check(lab_slot(home) == lab_slot(whole_mid), "continued: slot 0 after the weights' match differs from "
                  "the uninterrupted run's:\n%r\n%r" % (lab_slot(home), lab_slot(whole_mid)))
            continue
        ship_chronograph_ended("continued", output, home, SHIP_CHRONOGRAPH_CHECKPOINTS[19:])
        check(blocks(output) == whole_blocks, "continued: input blocks %r, uninterrupted %r" %
              (blocks(output), whole_blocks), output)
        check(lab_slot(home) == lab_slot(whole_end), "continued: slot 0 at the end differs", output)
        homes.append(home)
    expect_saves_alike(homes)


def case_ship_chronograph_broken(args):
    # Bad scene data played by the sub-room's replay: the weights' cutscene object without its
    # cutscene warns once and raises nothing, yet the five seconds after it still run to their
    # checkpoint; the clock a plain button skips only its SetSolvable with the kit's one warning, and
    # the winder's chain still saves its checkpoint. Every checkpoint is reached, the level still
    # ends, no chain fails, nothing crashes.
    folder = generate(args, "ship-chronograph-broken")
    moments = ship_first_section_moments(folder, "ship-chronograph")
    home = os.path.join(args.work, "home-broken")
    shutil.rmtree(home, ignore_errors=True)
    output = ship_chronograph_run(args, folder, "broken", "ship-chronograph.touches", moments["end"] + 10, home)
    check("Exception" not in output, "a chain failed", output)
    warned = ship_first_section_warnings(output)
    cutscene = [w for w in warned if w.startswith("Trigger Cutscene:")]
    clock = [w for w in warned if "PuzzleItemClock" in w]
    check(len(cutscene) == 1 and len(clock) == 1 and len(warned) == 2, "warnings %r" % warned, output)
    for moment in ("weights-woken", "winder", "end"):
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)
    ship_chronograph_ended("broken", output, home, SHIP_CHRONOGRAPH_CHECKPOINTS)


def case_metal_backend(args):
    # The readback data lists Metal first. Without the Metal setting its probe fails and the player
    # runs on OpenGL ES; with it the player runs on the Metal stand-in. Both clear a render texture
    # red and the screen to (0.25, 0.5, 0.75) and read the texture back: the logged pixels, the
    # frame digests and the last frame agree, and two Metal runs are alike.
    folder = generate(args, "render-texture-readback")
    runs = {}
    for name, settings in [("gles", {}), ("metal", {"TARVO_METAL": "present"}), ("metal-again", {"TARVO_METAL": "present"})]:
        digests = os.path.join(args.work, name + ".digests")
        shot = os.path.join(args.work, name + ".png")
        settings = dict(settings, TARVO_SCREEN_SIZE="64x48")
        code, output = run_player(args, folder, "--fixed-frame-time", "1/30", "--frames", "3", "--frame-digests",
                                  digests, "--screenshot", shot, settings=settings)
        if name == "gles" and not has_egl(output):
            return
        check(code == 0, "%s: exit status %d" % (name, code), output)
        on_metal = "Initializing Metal device caps: Stand-in GPU\n" in output
        check(on_metal == (name != "gles"), "%s: Metal device made: %r" % (name, on_metal), output)
        pixel = re.findall(r"RenderTextureCheck: the 64x64 target reads back (RGBA\([^)]*\))\n", output)
        check(pixel == ["RGBA(1.000, 0.000, 0.000, 1.000)"], "%s: the target read back %r" % (name, pixel), output)
        with open(digests) as f:
            lines = f.read().splitlines()
        check(len(lines) == 3, "%s: %d digest lines" % (name, len(lines)), output)
        with open(shot, "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        centre = tuple(rows[height // 2][4 * (width // 2):4 * (width // 2) + 3])
        check(near(centre, (64, 128, 191), 1), "%s: the screen's clear is %r" % (name, centre), output)
        runs[name] = lines
    check(runs["metal"] == runs["gles"], "Metal digests %r differ from OpenGL ES %r" % (runs["metal"], runs["gles"]))
    check(runs["metal-again"] == runs["metal"], "two Metal runs differ: %r, %r" % (runs["metal"], runs["metal-again"]))


def metal_frames_differ(gles, metal):
    # The frames' differences past the tolerance: (pixels off by more than 2/255 in a channel where
    # the OpenGL ES frame's 3 x 3 neighbourhood is uniform, those at edges, the frame's pixel count).
    width, height, a = gles
    _, _, b = metal
    flat = edges = 0
    for y in range(height):
        for x in range(width):
            if max(abs(a[y][4 * x + k] - b[y][4 * x + k]) for k in range(3)) <= 2:
                continue
            here = a[y][4 * x:4 * x + 3]
            uniform = all(a[yy][4 * xx:4 * xx + 3] == here for yy in range(max(0, y - 1), min(height, y + 2))
                          for xx in range(max(0, x - 1), min(width, x + 2)))
            if uniform:
                flat += 1
            else:
                edges += 1
    return flat, edges, width * height


def case_metal_smoke_room(args):
    # The smoke room drawn on OpenGL ES and on the Metal stand-in (its shaders' Metal programs run
    # by the stand-in's executor): frames 1, 30 and 60 agree within 2/255 per channel but at edges,
    # which stay under 0.5% of the frame; the Metal draws all ran, and two Metal runs are alike.
    folder = generate(args, "smoke-room")
    frames = ["frame-%06d.png" % n for n in (1, 30, 60)]
    runs = {}
    for name, settings in [("gles", {}), ("metal", {"TARVO_METAL": "present"}),
                           ("metal-again", {"TARVO_METAL": "present"})]:
        out = os.path.join(args.work, name)
        shutil.rmtree(out, ignore_errors=True)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/30", "--frames", "60", "--frames-out", out,
                                  "--frames-at", "1,30,60", settings=dict(settings, TARVO_SCREEN_SIZE="64x48"),
                                  timeout=240)
        if name == "gles" and not has_egl(output):
            return
        check(code == 0, "%s: exit status %d" % (name, code), output)
        on_metal = "Initializing Metal device caps: Stand-in GPU\n" in output
        check(on_metal == (name != "gles"), "%s: Metal device made: %r" % (name, on_metal), output)
        check("a draw is not run by the executor" not in output and "Compilation failed" not in output,
              "%s: a draw did not run" % name, output)
        check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: the player crashed" % name,
              output)
        runs[name] = []
        for frame in frames:
            with open(os.path.join(out, frame), "rb") as f:
                runs[name].append(f.read())
    for index, frame in enumerate(frames):
        flat, edges, total = metal_frames_differ(decode_png_rgba(runs["gles"][index]),
                                                 decode_png_rgba(runs["metal"][index]))
        check(flat == 0 and edges * 200 <= total,
              "%s: %d pixels differ inside surfaces, %d at edges of %d" % (frame, flat, edges, total))
    check(runs["metal-again"] == runs["metal"], "two Metal runs differ")


def case_metal_smoke_room_broken(args):
    # Three cubes whose shaders' Metal programs are hostile (a vertex blob cut before its source, a
    # loop outside the subset, constants at bind index 31): on Metal each is refused with its one
    # error (the loop's library fails for both programs made from its source), the shader falls
    # back to the error shader and the cubes draw magenta with the rest of the frame; OpenGL ES,
    # which reads the GLSL, draws them green.
    folder = generate_preset(args, "smoke-room", "broken")
    for name, settings in [("gles", {}), ("metal", {"TARVO_METAL": "present"})]:
        out = os.path.join(args.work, "broken-" + name)
        shutil.rmtree(out, ignore_errors=True)
        code, output = run_player(args, folder, "--fixed-frame-time", "1/30", "--frames", "3", "--frames-out", out,
                                  "--frames-at", "3", settings=dict(settings, TARVO_SCREEN_SIZE="64x48"))
        if name == "gles" and not has_egl(output):
            return
        check(code == 0, "%s: exit status %d" % (name, code), output)
        check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: the player crashed" % name,
              output)
        with open(os.path.join(out, "frame-000003.png"), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        def pixels(red, green, blue):
            return sum(1 for y in range(height) for x in range(width)
                       if near(tuple(rows[y][4 * x:4 * x + 3]), (red, green, blue), 40))

        green, magenta = pixels(0, 255, 0), pixels(255, 0, 255)
        centre = tuple(rows[height // 2][4 * (width // 2):4 * (width // 2) + 3])
        check(near(centre, (255, 0, 0), 2), "%s: the room's cube is %r" % (name, centre), output)
        if name == "gles":
            check(green > 20, "gles: the cubes drew %d green pixels" % green, output)
            continue
        check(green == 0 and magenta > 20, "metal: the refused cubes drew %d green, %d magenta pixels" %
              (green, magenta), output)
        for shader in ("CutMetalBlob", "MetalLoop", "MetalBind31"):
            check("Shader Unsupported: 'SmokeRoom/%s' - Setting to default shader." % shader in output,
                  "metal: %s did not fall back" % shader, output)
        refusals = {
            "Metal: malformed program data (source offset 9, length 8); the program is not compiled": 1,
            "line 32: 'while' is not in the subset": 2,
            "Metal: program 'SmokeRoom/MetalBind31' is not supported: constant buffer bind index 31 is outside 0..30":
            1,
        }
        for line, times in refusals.items():
            check(output.count(line) == times, "metal: %r logged %d times" % (line, output.count(line)), output)
        check(output.count("Compilation failed") == 2, "metal: other programs failed to compile", output)


def case_avatar(args):
    # The humanoid avatar loads through the scene's preload list with its constant accepted; in the
    # broken preset each hostile avatar logs one error naming it (its constant dropped) and the run
    # goes on. One short run per preset on the null screen size's default.
    code, output = run_player(args, generate(args, "avatar"), "--frames", "3")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 3)
    check("corrupt avatar constant" not in output, "the humanoid avatar was refused", output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "the player crashed", output)
    code, output = run_player(args, generate_preset(args, "avatar", "broken"), "--frames", "3")
    check(code == 0, "broken: exit status %d" % code, output)
    expect_good_run(output, 3)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "broken: the player crashed",
          output)
    check(output.count("corrupt avatar constant") == 3, "broken: not three refusals", output)
    for name in ("ParentAfterChild", "BoneIndex999", "NaNPoseLane"):
        check(output.count("Avatar %s has a corrupt avatar constant" % name) == 1, "broken: %s not refused once" % name,
              output)
    check("Avatar Humanoid has a corrupt" not in output, "broken: the humanoid was refused", output)


def avatar_asset_runs(args, refusal, named):
    # The avatar variant's asset loads with no `refusal`; the broken preset's bad asset is dropped with
    # one error, the one naming it (`named`), and the run goes on.
    code, output = run_player(args, generate(args, "avatar"), "--frames", "3")
    check(code == 0, "exit status %d" % code, output)
    expect_good_run(output, 3)
    check(refusal not in output, "the asset was refused", output)
    code, output = run_player(args, generate_preset(args, "avatar", "broken"), "--frames", "3")
    check(code == 0, "broken: exit status %d" % code, output)
    expect_good_run(output, 3)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "broken: the player crashed",
          output)
    check(output.count(refusal) == 1, "broken: not one refusal", output)
    check(named in output, "broken: the bad asset not named", output)


def case_avatar_clips(args):
    # The humanoid's walk and run clips (built by the runtime's clip builder) load with their muscle
    # clips accepted; the broken preset's clip whose key names a missing curve is refused by name.
    avatar_asset_runs(args, "corrupt muscle clip", "Animation Clip HumanoidBadKey has a corrupt muscle clip")


def case_avatar_controller(args):
    # The humanoid's controller (its states, transitions, blend tree and parameters stored field by
    # field) loads through the scene's preload list with its constant accepted; the broken preset's
    # controller, which leaves for a state it lacks, is refused by name.
    avatar_asset_runs(args, "corrupt controller constant",
                      "AnimatorController HumanoidLocomotionBroken has a corrupt controller constant (state machine 0:")


# The Temple's sarcophagus in its sub-room (tarvo-datagen --variant temple-sarcophagus): "Begin"
# through the host's driver, the eyepiece worn twice while the sarcophagus is unsolved, the pickup
# tapped (into the inventory with its message, hidden) and its message dismissed (the sarcophagus
# active, checkpoint 1), the sarcophagus tapped (its cutscene, blended in; then the six final items,
# the mood, checkpoint 2 and "End"). The end face's view stands a unit above the others: on it the
# sarcophagus is drawn lower.
TEMPLE_SARCOPHAGUS_CHECKPOINTS = ["sarcophagusCheckpoint1", "sarcophagusCheckpoint2"]
TEMPLE_SARCOPHAGUS_HOST = "Temple.Sarcophagus.Graph"
TEMPLE_SARCOPHAGUS_COLOUR = (140, 115, 77)
# A point the sarcophagus covers from the start face's view only, and one from the end face's only.
TEMPLE_SARCOPHAGUS_FROM_START, TEMPLE_SARCOPHAGUS_FROM_END = (229, 110), (229, 160)


def temple_sarcophagus_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleSarcophagus" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_sarcophagus_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_SARCOPHAGUS_HOST), output)]


def temple_sarcophagus_view(pixel):
    # Which face's view the frame is drawn from: "start", "end" or None.
    start = near(pixel(*TEMPLE_SARCOPHAGUS_FROM_START), TEMPLE_SARCOPHAGUS_COLOUR, 12)
    end = near(pixel(*TEMPLE_SARCOPHAGUS_FROM_END), TEMPLE_SARCOPHAGUS_COLOUR, 12)
    return "start" if start and not end else "end" if end and not start else None


def case_temple_sarcophagus(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the cutscene's look leaves input free;
    # "End" is raised once, after checkpoint 2; the camera starts on the start face's view and the
    # cutscene leaves it on the end face's; slot 0 holds checkpoints 1 and 2 and the pickup in the
    # inventory.
    first = generations_alike(args, "temple-sarcophagus")
    moments = ship_first_section_moments(first, "temple-sarcophagus")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "settled", "moments %r" % moments)
    frames = moments["settled"] + 10
    at = lab_frames_at(frames, moments, ("begun", "settled"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_sarcophagus_run(args, first, "run %d" % n, "temple-sarcophagus.touches", frames, home, out,
                                        at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_SARCOPHAGUS_CHECKPOINTS, moments, ("cutscene",))
        ends = temple_sarcophagus_ends(output)
        check(len(ends) == 1 and moments["cutscene"] < ends[0] < moments["end"], "End raised at %r" % ends, output)
        at_end = output.index("GameProgress: checkpoint sarcophagusCheckpoint2")
        check(at_end < output.index("raised End at frame"), "End came before checkpoint 2", output)
        for moment, on in (("eyepiece-on", True), ("eyepiece-again", True), ("eyepiece-off", False)):
            check(("eyepiece %s, button hidden, depth blur none at %s\n" % ("on" if on else "off", moment)) in output,
                  "the eyepiece is not %s at %s" % ("on" if on else "off", moment), output)
        pixels = written_frame_pixels(out, output)
        for moment, face in (("begun", "start"), ("settled", "end")):
            view = temple_sarcophagus_view(pixels(moments[moment]))
            check(view == face, "the frame at %s is drawn from %r" % (moment, view), output)
        return output

    lab_shared_run(args, "temple_sarcophagus", first, lambda: run(0), "temple-sarcophagus.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_SARCOPHAGUS_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Temple.sarcophagusPickup</String>" in inventory, "the pickup is not held", inventory)


def case_temple_sarcophagus_continue(args):
    # A run stopped after checkpoint 2 ("End") and a run on its home that continues slot 0: the loaded
    # game's sarcophagus is solved, so the camera starts on the end face at once (a level loaded
    # starts on the start face); nothing is saved or raised again. Two continued runs write the same
    # frames and save folders.
    folder = generate(args, "temple-sarcophagus")
    moments = ship_first_section_moments(folder, "temple-sarcophagus")
    later = ship_first_section_moments(folder, "temple-sarcophagus-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_sarcophagus_run(args, folder, "to checkpoint 2", "temple-sarcophagus.touches",
                                        moments["end"] + 10, home)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_SARCOPHAGUS_CHECKPOINTS],
              "checkpoints after the first run %r" % ids, output)
        out = os.path.join(args.work, "frames-continued-%d" % n)
        frames_on = later["settled"] + 10
        # Frame 20: the loaded level's first frames.
        output = temple_sarcophagus_run(args, folder, "continued", "temple-sarcophagus-continue.touches", frames_on,
                                        home, out, lab_frames_at(frames_on, dict(later, loaded=20), ("loaded",),
                                                                 False))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(not temple_dagger_reached(output) and not temple_sarcophagus_ends(output),
              "the continued run went on: %r" % temple_dagger_reached(output), output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        view = temple_sarcophagus_view(written_frame_pixels(out, output)(20))
        check(view == "end", "the loaded game's frame is drawn from %r" % view, output)
        homes.append(home)
    expect_runs_alike([os.path.join(args.work, "frames-continued-%d" % n) for n in range(2)], homes)


def case_temple_sarcophagus_broken(args):
    # Bad scene data played by the sub-room's replay on the null device: the hint sound's source named
    # otherwise (--rename-object sarcophagusHintSound) is warned about once at each binding (the
    # level's own load, and the replay's campaign loads it again); the eyepiece's sound step finds no
    # source and the sarcophagus still reaches "End" with both checkpoints. No crash, no exception.
    folder = generate_renamed(args, "temple-sarcophagus", "sarcophagusHintSound")
    moments = ship_first_section_moments(folder, "temple-sarcophagus")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    code, output = run_player(args, folder, "-batchmode", "--frames", str(moments["settled"] + 10),
                              "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, "temple-sarcophagus.touches"), settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "renamed: exit status %d" % code, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "renamed: crashed", output)
    check("Exception" not in output, "renamed: a chain failed", output)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_Sarcophagus finds no object named Temple.sarcophagusHintSound (hintSoundSource)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(temple_dagger_reached(output) == TEMPLE_SARCOPHAGUS_CHECKPOINTS,
          "renamed: the checkpoints reached %r" % temple_dagger_reached(output), output)
    check(len(temple_sarcophagus_ends(output)) == 1, "renamed: End was not raised once", output)


# The Temple's new box door in its sub-room (tarvo-datagen --variant temple-new-box-door): "Begin"
# through the host's driver, the watched face looked at twice (a spread on it, the back button), item
# A tapped (its sound, cutscene 1, checkpoint 1), the watched face once more, item B (the flash,
# the held waits, its toggle, cutscene 2, checkpoint 2), item C (likewise to cutscene 3; its end's
# flash, 0.1 s held, the final objects, the final hint, checkpoint 3 and "End").
TEMPLE_NEW_BOX_DOOR_CHECKPOINTS = ["newBoxDoorCheckpoint1", "newBoxDoorCheckpoint2", "newBoxDoorCheckpoint3"]
TEMPLE_NEW_BOX_DOOR_HOST = "Temple.NewBoxDoor.Graph"
TEMPLE_NEW_BOX_DOOR_LOOKS = ("cutscene-1", "item-b-wait", "item-c-wait")


def temple_new_box_door_run(args, folder, name, touches, frames, home, frames_out=None, at=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleNewBoxDoor" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_new_box_door_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_NEW_BOX_DOOR_HOST), output)]


def temple_new_box_door_saves(output, after, before):
    # The slot saves logged between two moments' lines (`after` a moment or any text of the log).
    start = output.index(after if after.startswith("SaveManager") else "fades replaced 0 at %s\n" % after)
    return output.count("SaveManager: saving slot 0 at", start, output.index("fades replaced 0 at %s\n" % before))


def case_temple_new_box_door(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks inside the held chains leaves
    # input free; "End" is raised once, after checkpoint 3; slot 0 holds checkpoints 1 to 3 in order.
    first = generations_alike(args, "temple-new-box-door")
    moments = ship_first_section_moments(first, "temple-new-box-door")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_new_box_door_run(args, first, "run %d" % n, "temple-new-box-door.touches", frames, home, out,
                                         at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_NEW_BOX_DOOR_CHECKPOINTS, moments,
                       TEMPLE_NEW_BOX_DOOR_LOOKS)
        ends = temple_new_box_door_ends(output)
        check(len(ends) == 1 and moments["item-b-done"] < ends[0] < moments["end"], "End raised at %r" % ends,
              output)
        check(output.index("GameProgress: checkpoint newBoxDoorCheckpoint3") < output.index("raised End at frame"),
              "End came before checkpoint 3", output)
        # The watched face: the first look saves (its hint and first item offered), later looks nothing.
        looks = [temple_new_box_door_saves(output, *m) for m in
                 (("begun", "watched"), ("watched", "looked"), ("item-a-done", "watched-later-left"))]
        check(looks == [1, 0, 0], "saves at the watched face's looks %r" % looks, output)
        return output

    lab_shared_run(args, "temple_new_box_door", first, lambda: run(0), "temple-new-box-door.touches", frames,
                   "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, _ = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_NEW_BOX_DOOR_CHECKPOINTS], "slot checkpoints %r" % ids)


def case_temple_new_box_door_continue(args):
    # A run stopped after checkpoint 1 (cutscene 1 over) and two runs on its home, on the null device,
    # that continue slot 0 with the rest of the replay: each ends as the uninterrupted run does ("End"
    # once, checkpoints 2 and 3 reached) with save folders alike.
    folder = generate(args, "temple-new-box-door")
    moments = ship_first_section_moments(folder, "temple-new-box-door")
    later = ship_first_section_moments(folder, "temple-new-box-door-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_new_box_door_run(args, folder, "to checkpoint 1", "temple-new-box-door.touches",
                                         moments["item-a-done"] + 10, home)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_NEW_BOX_DOOR_CHECKPOINTS[:1]],
              "checkpoints after the first run %r" % ids, output)
        code, output = run_player(args, folder, "-batchmode", "--frames", str(later["end"] + 10), "--fixed-frame-time",
                                  "1/60", "--touches", os.path.join(folder, "temple-new-box-door-continue.touches"),
                                  settings={"XDG_DATA_HOME": home}, timeout=300)
        check(code == 0, "continued: exit status %d" % code, output)
        check("Exception" not in output, "continued: a chain failed", output)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_NEW_BOX_DOOR_CHECKPOINTS[1:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_new_box_door_ends(output)) == 1, "End was not raised once", output)
        # The loaded game's first look at the watched face offers nothing: the look is kept with the slot.
        check(temple_new_box_door_saves(output, "SaveManager: level state loaded from", "watched-later-left") == 0,
              "continued: the first look saved again", output)
        homes.append(home)
    expect_saves_alike(homes)
    ids, _ = lab_ferrofluid_save(homes[0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_NEW_BOX_DOOR_CHECKPOINTS], "checkpoints %r" % ids)


def case_temple_new_box_door_broken(args):
    # Bad scene data on the null device: final object 2 named otherwise (--rename-object
    # newBoxDoorFinalObject2) is warned about once at each binding (the level's own load, and the
    # replay's campaign loads it again); the finale's toggle skips it and the door still reaches "End"
    # with every checkpoint. No crash, no exception.
    folder = generate_renamed(args, "temple-new-box-door", "newBoxDoorFinalObject2")
    moments = ship_first_section_moments(folder, "temple-new-box-door")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    code, output = run_player(args, folder, "-batchmode", "--frames", str(moments["end"] + 10), "--fixed-frame-time",
                              "1/60", "--touches", os.path.join(folder, "temple-new-box-door.touches"),
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "renamed: exit status %d" % code, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "renamed: crashed", output)
    check("Exception" not in output, "renamed: a chain failed", output)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_NewBoxDoor finds no object named Temple.newBoxDoorFinalObject2 (finalObject2)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(temple_dagger_reached(output) == TEMPLE_NEW_BOX_DOOR_CHECKPOINTS,
          "renamed: the checkpoints reached %r" % temple_dagger_reached(output), output)
    check(len(temple_new_box_door_ends(output)) == 1, "renamed: End was not raised once", output)


# The Temple's first crossbow section in its sub-room (tarvo-datagen --variant temple-first-crossbow):
# "Begin" through the host's driver (a save), the swap (checkpoints 1 and 2), item 4 taken (checkpoint
# 6) and dropped on receiver 4 and on the shared receiver before its time (the not-ready box each
# time, closed by a touch; item 4 stays),
# receiver 1 (checkpoint 7), receiver 2 (checkpoint 3), the cutscene (checkpoint 4), item 3 taken and
# on receiver 3 (checkpoints 5 and 8), item 4 on receiver 4 (checkpoint 9) and the camera sequence
# (checkpoint 10), mechanism 2, item 5 on receiver 5 (the crossbow armed), face F1 spread onto, the
# crossbow dragged into its latch there, back, and "EyeGetsShot" as the master would call it.
TEMPLE_FIRST_CROSSBOW_CHECKPOINTS = ["crossbowSectionCheckpoint%d" % n for n in (1, 2, 6, 7, 3, 4, 5, 8, 9, 10)]
TEMPLE_FIRST_CROSSBOW_LOOKS = ("swap-clip", "not-ready-box", "shared-box", "cutscene", "sequence")
TEMPLE_FIRST_CROSSBOW_FLAGS = ("EyeShot", "FaceF3Visited", "FaceF2Visited", "Receiver4Filled", "Receiver3Filled")


def temple_first_crossbow_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home (on the null device when `batch`); the
    # output (exit 0, the level loaded once by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=400)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleFirstCrossbow" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    if not batch:
        expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("does not have receiver" not in output and "not found!" not in output,
          "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_first_crossbow_flags(records):
    # The graph saver's record of the host: its fields by name.
    saved = records.get(("Temple.FirstCrossbow.Graph", "GraphStateSaver"), "")
    return dict(re.findall(r"<path>\(graph\)</path>\s*<name>(\w+)</name>\s*<value>(\w+)</value>", saved))


def case_temple_first_crossbow(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free; the box is up
    # after each early drop and gone once closed, item 4 still held; the checkpoints come in the order
    # first reached, 1, 2, 6, 7, 3, 4, 5, 8, 9, 10, and slot 0 holds them; the saver's record holds the
    # five flags (both receivers' set), the crossbow armed and latched, the strip empty, and mechanism
    # 1's first flag off as saved at the latch on face F1.
    first = generations_alike(args, "temple-first-crossbow")
    moments = ship_first_section_moments(first, "temple-first-crossbow")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "eye-shot", "moments %r" % moments)
    frames = moments["eye-shot"] + 10
    at = lab_frames_at(frames, moments, ("not-ready-box", "box-closed", "shared-box", "shared-box-closed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_first_crossbow_run(args, first, "run %d" % n, "temple-first-crossbow.touches", frames, home,
                                           out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_FIRST_CROSSBOW_CHECKPOINTS, moments,
                       TEMPLE_FIRST_CROSSBOW_LOOKS)
        check("input blocks 1, fades replaced 0 at sequence\n" in output, "the camera sequence holds no input", output)
        pixels = written_frame_pixels(out, output)
        for moment, shown in (("not-ready-box", True), ("box-closed", False), ("shared-box", True),
                              ("shared-box-closed", False)):
            box = not near(pixels(moments[moment])(*TEMPLE_FIRE_RUN_BOX_POINT), TEMPLE_FIRE_RUN_BACKGROUND, 12)
            check(box == shown, "the message box is %s at %s" % ("up" if box else "gone", moment), output)
        return output

    lab_shared_run(args, "temple_first_crossbow", first, lambda: run(0), "temple-first-crossbow.touches", frames,
                   "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))

    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_FIRST_CROSSBOW_CHECKPOINTS], "slot checkpoints %r" % ids)
    flags = temple_first_crossbow_flags(records)
    check(all(f in flags for f in TEMPLE_FIRST_CROSSBOW_FLAGS), "the saver keeps %r" % flags)
    check(flags["Receiver3Filled"] == flags["Receiver4Filled"] == "true", "the receivers' flags %r" % flags)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("Temple.crossbowSection" not in inventory, "a placed item is still held", inventory)
    crossbow = records.get(("Temple.crossbow", "PuzzleItemCrossbow"), "")
    check("<State>2</State>" in crossbow and "<latched>true</latched>" in crossbow, "the crossbow %s" % crossbow)
    switch = records.get(("Temple.crossbowSectionMechanism1", "SavedFlagPair"), "")
    check(re.search(r"<name>FirstFlag</name>\s*<value[^>]*>false</value>", switch) is not None,
          "mechanism 1's first flag is not off on face F1", switch)


def case_temple_first_crossbow_continue(args):
    # On the null device: a run stopped after checkpoint 8 (receiver 3 filled, Receiver3Filled saved
    # true) and a run on its home that continues slot 0 with the rest of the replay: receiver 4's fill
    # runs the camera sequence (checkpoints 9 and 10) and the run ends as the uninterrupted one does
    # (the same checkpoints and records). Two continued runs leave the same save folders.
    folder = generate(args, "temple-first-crossbow")
    moments = ship_first_section_moments(folder, "temple-first-crossbow")
    frames = moments["eye-shot"] + 10
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    temple_first_crossbow_run(args, folder, "uninterrupted", "temple-first-crossbow.touches", frames, whole,
                              batch=True)
    later = ship_first_section_moments(folder, "temple-first-crossbow-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_first_crossbow_run(args, folder, "to checkpoint 8", "temple-first-crossbow.touches",
                                           moments["receiver-3-filled"] + 10, home, batch=True)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_FIRST_CROSSBOW_CHECKPOINTS[:8]],
              "checkpoints after the first run %r" % ids, output)
        flags = temple_first_crossbow_flags(records)
        check(flags.get("Receiver3Filled") == "true" and flags.get("Receiver4Filled") == "false",
              "saved flags %r" % flags, output)
        output = temple_first_crossbow_run(args, folder, "continued", "temple-first-crossbow-continue.touches",
                                           later["eye-shot"] + 10, home, batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_FIRST_CROSSBOW_CHECKPOINTS[8:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        homes.append(home)
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_FIRST_CROSSBOW_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_first_crossbow_broken(args):
    # On the null device. Mechanism 1 named otherwise (--rename-object CrossbowSectionMechanism1): its
    # name is warned about once at each binding (the level's own load, and the replay's campaign loads
    # it again); the camera sequence's clip on it plays nothing, so the sequence ends there with input
    # free and checkpoint 10 never comes (face F1 stays locked, so its switch step is not reached here;
    # the graph tests cover its skip). Focus face 2 without its face (temple-first-crossbow-no-face): the
    # focus warns once, takes no block, and the sequence ends there. No crash, no exception.
    folder = generate_renamed(args, "temple-first-crossbow", "CrossbowSectionMechanism1")
    moments = ship_first_section_moments(folder, "temple-first-crossbow")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_first_crossbow_run(args, folder, "renamed", "temple-first-crossbow.touches",
                                       moments["eye-shot"] + 10, home, batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_FirstCrossbowSection finds no object named Temple.crossbowSectionMechanism1 "
                     "(mechanism1Animated)"] * 2 +
          ["[Graphs] Play Saved Animation: a target is missing; not playing crossbowSectionMechanism1Clip"],
          "renamed: warnings %r" % warned, output)
    check(temple_dagger_reached(output) == TEMPLE_FIRST_CROSSBOW_CHECKPOINTS[:-1],
          "renamed: reached %r" % temple_dagger_reached(output), output)
    check("input blocks 0, fades replaced 0 at eye-shot\n" in output, "renamed: input held at the end", output)

    folder = generate(args, "temple-first-crossbow-no-face")
    home = os.path.join(args.work, "home-no-face")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_first_crossbow_run(args, folder, "no face", "temple-first-crossbow.touches",
                                       moments["eye-shot"] + 10, home, batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Focus On Face: Temple.crossbowSectionFocusFace2 has no Face"], "no face: warnings %r" % warned,
          output)
    check(temple_dagger_reached(output) == TEMPLE_FIRST_CROSSBOW_CHECKPOINTS[:-1],
          "no face: reached %r" % temple_dagger_reached(output), output)
    check("input blocks 0, fades replaced 0 at eye-shot\n" in output, "no face: input held at the end", output)


# The Temple's board game in its sub-room (tarvo-datagen --variant temple-board-game): "Begin" through
# the host's driver, the locked receiver touched (its message box, closed by a touch), the watched
# face spread onto and left (its first look's hints, a save), the expected item taken (checkpoint 1)
# and placed (checkpoint 2), the first item (the cutscene), the second item and the next item taken
# (checkpoint 3 and "End").
TEMPLE_BOARD_GAME_CHECKPOINTS = ["boardGameCheckpoint%d" % n for n in (1, 2, 3)]
TEMPLE_BOARD_GAME_HOST = "Temple.BoardGame.Graph"
TEMPLE_BOARD_GAME_LOOKS = ("box-shown", "cutscene")


def temple_board_game_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home (on the null device when `batch`); the
    # output (exit 0, the level loaded once by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleBoardGame" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    if not batch:
        expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("no graph on" not in output, "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_board_game_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_BOARD_GAME_HOST), output)]


def case_temple_board_game(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free; the box is up
    # after the early touch and gone once closed; checkpoints 1, 2, 3 and "End" once, after the next
    # item's pick-up; slot 0 holds them, the first look's hints (the receiver's, the hinted item's) and
    # the next receiver's.
    first = generations_alike(args, "temple-board-game")
    moments = ship_first_section_moments(first, "temple-board-game")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("box-shown", "box-closed"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_board_game_run(args, first, "run %d" % n, "temple-board-game.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_BOARD_GAME_CHECKPOINTS, moments,
                       TEMPLE_BOARD_GAME_LOOKS)
        ends = temple_board_game_ends(output)
        check(len(ends) == 1 and moments["second-solved"] < ends[0] < moments["end"], "End raised at %r" % ends,
              output)
        pixels = written_frame_pixels(out, output)
        for moment, shown in (("box-shown", True), ("box-closed", False)):
            box = not near(pixels(moments[moment])(*TEMPLE_FIRE_RUN_BOX_POINT), TEMPLE_FIRE_RUN_BACKGROUND, 12)
            check(box == shown, "the message box is %s at %s" % ("up" if box else "gone", moment), output)
        return output

    lab_shared_run(args, "temple_board_game", first, lambda: run(0), "temple-board-game.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_BOARD_GAME_CHECKPOINTS], "slot checkpoints %r" % ids)
    for name, kind in (("Temple.boardGameReceiver", "PuzzleItemReceiveInventory"),
                       ("Temple.boardGameHintedItem", "PuzzleItemButton"),
                       ("Temple.hammerReceiverA", "PuzzleItemReceiveInventory")):
        check("<HintAvailable>true</HintAvailable>" in records.get((name, kind), ""), "%s is not hinted" % name)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("Temple.boardGameExpectedItem" not in inventory, "the placed item is still held", inventory)


def case_temple_board_game_continue(args):
    # On the null device: a run stopped after checkpoint 2 (the expected item placed) and a run on its
    # home that continues slot 0 with the rest of the replay: the cutscene, checkpoint 3 and "End"
    # once, as the uninterrupted run (the same checkpoints and records). Two continued runs leave the
    # same save folders.
    folder = generate(args, "temple-board-game")
    moments = ship_first_section_moments(folder, "temple-board-game")
    frames = moments["end"] + 10
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    temple_board_game_run(args, folder, "uninterrupted", "temple-board-game.touches", frames, whole, batch=True)
    later = ship_first_section_moments(folder, "temple-board-game-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_board_game_run(args, folder, "to checkpoint 2", "temple-board-game.touches",
                                       moments["placed"] + 10, home, batch=True)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_BOARD_GAME_CHECKPOINTS[:2]],
              "checkpoints after the first run %r" % ids, output)
        output = temple_board_game_run(args, folder, "continued", "temple-board-game-continue.touches",
                                       later["end"] + 10, home, batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_BOARD_GAME_CHECKPOINTS[2:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_board_game_ends(output)) == 1, "End was not raised once", output)
        homes.append(home)
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_BOARD_GAME_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_board_game_broken(args):
    # On the null device. The hinted item named otherwise (--rename-object BoardGameHintedItem): its
    # name is warned about once at each binding (the level's own load, and the replay's campaign loads
    # it again); the first look's hint step passes over the missing object and still saves, and the
    # game plays to its "End". No crash, no exception.
    folder = generate_renamed(args, "temple-board-game", "BoardGameHintedItem")
    moments = ship_first_section_moments(folder, "temple-board-game")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_board_game_run(args, folder, "renamed", "temple-board-game.touches", moments["end"] + 10, home,
                                   batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_BoardGame finds no object named Temple.boardGameHintedItem (hintedItem)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(temple_dagger_reached(output) == TEMPLE_BOARD_GAME_CHECKPOINTS,
          "renamed: reached %r" % temple_dagger_reached(output), output)
    check(len(temple_board_game_ends(output)) == 1, "renamed: End was not raised once", output)


# The Temple's hammer in its sub-room (tarvo-datagen --variant temple-hammer): "Begin" through the
# host's driver (a save), item A taken and placed (checkpoint 1), item 1 (the cutscene, checkpoint 2),
# item 2 (a save), item B taken (checkpoint 3) and placed (the wheel released, the camera to face 1,
# checkpoint 4), the wheel solved by its message (the camera to face 5, checkpoint 5), item 4
# (checkpoint 6 and "End").
TEMPLE_HAMMER_CHECKPOINTS = ["hammerCheckpoint%d" % n for n in range(1, 7)]
TEMPLE_HAMMER_HOST = "Temple.Hammer.Graph"
TEMPLE_HAMMER_LOOKS = ("cutscene", "to-face-1", "to-face-5")


def temple_hammer_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home (on the null device when `batch`); the
    # output (exit 0, the level loaded once by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleHammer" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    if not batch:
        expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("no graph on" not in output and "does not have receiver" not in output and "not found!" not in output,
          "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_hammer_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_HAMMER_HOST), output)]


def case_temple_hammer(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free (the camera's
    # moves to faces 1 and 5 hold it); checkpoints 1 to 6 and "End" once, after item 4; slot 0 holds
    # them, the saver's solvedBefore set, the wheel hinted and solved.
    first = generations_alike(args, "temple-hammer")
    moments = ship_first_section_moments(first, "temple-hammer")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("placed-a", "wheel-solved"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_hammer_run(args, first, "run %d" % n, "temple-hammer.touches", frames, home, out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_HAMMER_CHECKPOINTS, moments, TEMPLE_HAMMER_LOOKS)
        for look in ("to-face-1", "to-face-5"):
            check("input blocks 1, fades replaced 0 at %s\n" % look in output, "no camera move at %s" % look, output)
        ends = temple_hammer_ends(output)
        check(len(ends) == 1 and moments["wheel-solved"] < ends[0] < moments["end"], "End raised at %r" % ends,
              output)
        return output

    lab_shared_run(args, "temple_hammer", first, lambda: run(0), "temple-hammer.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_HAMMER_CHECKPOINTS], "slot checkpoints %r" % ids)
    saved = records.get((TEMPLE_HAMMER_HOST, "GraphStateSaver"), "")
    check(re.search(r"<name>solvedBefore</name>\s*<value>true</value>", saved) is not None,
          "solvedBefore is not saved", saved)
    wheel = records.get(("Temple.hammerWheel", "PuzzleItemHandleWinder"), "")
    check("<Solved>true</Solved>" in wheel and "<HintAvailable>true</HintAvailable>" in wheel, "the wheel %s" % wheel)


def case_temple_hammer_continue(args):
    # On the null device: a run stopped after checkpoint 3 (item B taken, solvedBefore saved true) and
    # a run on its home that continues slot 0 with the rest of the replay: checkpoints 4 to 6 and "End"
    # once, as the uninterrupted run (the same checkpoints and records). Two continued runs leave the
    # same save folders.
    folder = generate(args, "temple-hammer")
    moments = ship_first_section_moments(folder, "temple-hammer")
    frames = moments["end"] + 10
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    temple_hammer_run(args, folder, "uninterrupted", "temple-hammer.touches", frames, whole, batch=True)
    later = ship_first_section_moments(folder, "temple-hammer-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_hammer_run(args, folder, "to checkpoint 3", "temple-hammer.touches",
                                   moments["item-b-taken"] + 10, home, batch=True)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_HAMMER_CHECKPOINTS[:3]],
              "checkpoints after the first run %r" % ids, output)
        saved = records.get((TEMPLE_HAMMER_HOST, "GraphStateSaver"), "")
        check(re.search(r"<name>solvedBefore</name>\s*<value>true</value>", saved) is not None,
              "solvedBefore is not saved", saved)
        output = temple_hammer_run(args, folder, "continued", "temple-hammer-continue.touches", later["end"] + 10,
                                   home, batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_HAMMER_CHECKPOINTS[3:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(len(temple_hammer_ends(output)) == 1, "End was not raised once", output)
        homes.append(home)
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_HAMMER_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_hammer_broken(args):
    # On the null device. Face 1 named otherwise (--rename-object HammerFace1): its name is warned
    # about once at each binding (the level's own load, and the replay's campaign loads it again);
    # "Begin" unlocks face 2 alone, placement B's camera move is skipped and checkpoint 4 is saved all
    # the same, and the hammer plays to its "End". No crash, no exception.
    folder = generate_renamed(args, "temple-hammer", "HammerFace1")
    moments = ship_first_section_moments(folder, "temple-hammer")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_hammer_run(args, folder, "renamed", "temple-hammer.touches", moments["end"] + 10, home,
                               batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_Hammer finds no object named Temple.hammerFace1 (face1Unlock)"] * 2,
          "renamed: warnings %r" % warned, output)
    check("input blocks 0, fades replaced 0 at to-face-1\n" in output, "renamed: the camera moved", output)
    check(temple_dagger_reached(output) == TEMPLE_HAMMER_CHECKPOINTS,
          "renamed: reached %r" % temple_dagger_reached(output), output)
    check(len(temple_hammer_ends(output)) == 1, "renamed: End was not raised once", output)



# The Seance cabinet in its sub-room (tarvo-datagen --variant seance-cabinet): "Begin" called through the
# host's driver, item B on receiver B in no state (text 2, dismissed; it stays), receiver D touched
# twice before its item (its locked touch: text 1 each time, dismissed in between), readied and placed
# (checkpoint 1), chain K (item B given back, checkpoint 2), chain L's cutscene and the face links
# (checkpoint 6), item C on receiver C (7), chains B and J, G (5), M (8), I, H, N and O (3), item A taken
# (9) and placed (4), item D placed (10), receiver D touched once locked (no text: the controller hands
# locked items no touch), chain R's cutscene with the white flash 3.0 s in (11).
SEANCE_CABINET_CHECKPOINTS = ["SeanceCabinet.Step%02d" % n for n in (1, 2, 6, 7, 5, 8, 3, 9, 4, 10, 11)]
SEANCE_CABINET_HOST = "Seance.Cabinet.Graph"
SEANCE_CABINET_LOOKS = ("wrong-state-text", "receiver-d-touched-text", "receiver-d-again-text", "panel-before",
                        "in-cutscene", "white", "panel-after")
SEANCE_CABINET_LINKED = ["Seance.Cabinet.Face%d" % n for n in (1, 2, 3, 4, 5, 6)]


def seance_cabinet_run(args, folder, name, touches, frames, home, frames_out=None, at=(), extra=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    written = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *written, *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "SeanceCabinet" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def seance_cabinet_links(home):
    # The faces' records in slot 0: the six chain L links to face 27 each name it.
    _, records = lab_ferrofluid_save(home)
    return {face: records.get((face, "Face"), "") for face in SEANCE_CABINET_LINKED}


def case_seance_cabinet(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; every moment but the looks leaves input free; text 2
    # shown; item B still held after the wrong state (and given back by chain K); slot 0 holds the eleven
    # checkpoints in the order reached and the six faces' links to face 27; the flash's middle frame is
    # white (and no other frame read); the panel hidden through chain R's cutscene and shown after it.
    first = generations_alike(args, "seance-cabinet")
    moments = ship_first_section_moments(first, "seance-cabinet")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("white", "panel-before", "panel-after", "wrong-state-text", "locked-touch",
                                         "receiver-d-touched-text", "receiver-d-touched", "receiver-d-again-text"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = seance_cabinet_run(args, first, "run %d" % n, "seance-cabinet.touches", frames, home, out, at)
        warned = ship_first_section_warnings(output)
        check(warned == [], "warnings: %r" % warned, output)
        check_room_run(output, temple_dagger_reached(output), SEANCE_CABINET_CHECKPOINTS, moments,
                       SEANCE_CABINET_LOOKS)
        # The eyepiece's button (the panel): hidden through chain R's cutscene, shown after it.
        for moment, shown in (("in-cutscene", "hidden"), ("white", "hidden"), ("panel-after", "shown")):
            check("button %s, depth blur none at %s\n" % (shown, moment) in output, "the panel at %s" % moment, output)
        return output

    lab_shared_run(args, "seance_cabinet", first, lambda: run(0), "seance-cabinet.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    white = ship_frame_pixel(runs[0][1], moments["white"], 320, 180)
    check(white == (255, 255, 255), "the flash's middle frame is %r, not white" % (white,))
    for moment in ("panel-before", "panel-after", "wrong-state-text"):
        check(ship_frame_pixel(runs[0][1], moments[moment], 320, 180) != white, "white at %s" % moment)
    # Text 2 in the message box over the screen's middle (its grey), gone once dismissed; a touch on
    # receiver D once it is locked brings no box (the controller hands locked items no touch).
    shown = [ship_frame_pixel(runs[0][1], moments[m], 320, 180) for m in ("wrong-state-text", "locked-touch")]
    closed = ship_frame_pixel(runs[0][1], moments["panel-before"], 320, 180)
    check(shown[0] != closed and shown[1] == closed, "the message box at the texts %r, closed %r" % (shown, closed))
    # Receiver D's locked touch before its item: text 1's box up after each touch (the touch's frames and
    # its release raise it more than once, the graph shows it once), closed between them.
    touched = [ship_frame_pixel(runs[0][1], moments[m], 320, 180)
               for m in ("receiver-d-touched-text", "receiver-d-touched", "receiver-d-again-text")]
    check(touched == [shown[0], closed, shown[0]], "the locked touch's box %r, closed %r" % (touched, closed))
    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in SEANCE_CABINET_CHECKPOINTS], "slot checkpoints %r" % ids)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Seance.Cabinet.ItemB</String>" in inventory, "item B is not held at the end", inventory)
    for face, record in seance_cabinet_links(runs[0][0]).items():
        check("Seance.Cabinet.Face27" in record, "%s is not linked to face 27" % face, record)


def seance_cabinet_log(output):
    # What a run's log says of the play: the checkpoints, the events raised, the moments' lines and the
    # warnings, in order (no path, no timing).
    pattern = re.compile(r"^(GameProgress: .*|GraphInputCheck: .*|LevelLoader: .* at \S+|"
                         r"SaveManager: saving slot \d+)$", re.M)
    return pattern.findall(re.sub(r" at [\d.]+ s$", "", output, flags=re.M)) + ship_first_section_warnings(output)


def case_seance_cabinet_continue(args):
    # A run stopped after checkpoint 6 (chain L's cutscene and the face links) and a run on its home
    # that continues slot 0 with the rest of the replay: the links come back from the faces' records and
    # it ends as the uninterrupted run does (the same checkpoints and records). Both runs of each pair
    # play on the null device: two continued runs give the same log and save folders.
    folder = generate(args, "seance-cabinet")
    moments = ship_first_section_moments(folder, "seance-cabinet")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return seance_cabinet_run(args, folder, "uninterrupted", "seance-cabinet.touches", frames, whole)
    _, where = lab_shared_run(args, "seance_cabinet", folder, uninterrupted, "seance-cabinet.touches", frames,
                              "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "seance-cabinet-continue")
    homes, logs = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = seance_cabinet_run(args, folder, "to checkpoint 6", "seance-cabinet.touches",
                                    moments["chain-l"] + 10, home, extra=("-batchmode",))
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in SEANCE_CABINET_CHECKPOINTS[:3]],
              "checkpoints after the first run %r" % ids, output)
        for face, record in seance_cabinet_links(home).items():
            check("Seance.Cabinet.Face27" in record, "%s is not linked to face 27 when saved" % face, record)
        output = seance_cabinet_run(args, folder, "continued", "seance-cabinet-continue.touches", later["end"] + 10,
                                    home, extra=("-batchmode",))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == SEANCE_CABINET_CHECKPOINTS[3:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(ship_first_section_warnings(output) == [], "warnings %r" % ship_first_section_warnings(output),
              output)
        homes.append(home)
        logs.append(seance_cabinet_log(output))
    check(logs[0] == logs[1], "the two continued runs logged otherwise:\n%s\n--\n%s" %
          ("\n".join(logs[0]), "\n".join(logs[1])))
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in SEANCE_CABINET_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_seance_cabinet_broken(args):
    # Bad scene data, played by the sub-room's replay: the cabinet's layer out of the tag manager and the
    # latch without its puzzle item. No crash, no exception: chain K's read of the latch is warned about
    # once (it takes the cached not-locked branch and gives item B back), chains L and M's hints on it
    # once each, the mask is left (one warning naming the layer); every checkpoint is still reached in
    # order, 11 the last.
    folder = generate(args, "seance-cabinet-broken")
    moments = ship_first_section_moments(folder, "seance-cabinet")
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = seance_cabinet_run(args, folder, "broken", "seance-cabinet.touches", moments["end"] + 10, home)
    warned = ship_first_section_warnings(output)
    expected = ["Seance.Cabinet.Latch has no PuzzleItem: the graph's step there is skipped"] + \
        ["Set hint available: Seance.Cabinet.Latch has neither PuzzleItem nor Face"] * 2 + \
        ["Set camera culling mask: no layer is named SeanceCabinetReveal"]
    check(warned == expected, "warnings %r" % warned, output)
    check(temple_dagger_reached(output) == SEANCE_CABINET_CHECKPOINTS, "the checkpoints reached %r" %
          temple_dagger_reached(output), output)
    _, records = lab_ferrofluid_save(home)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Seance.Cabinet.ItemB</String>" in inventory, "chain K did not give item B back", inventory)



# The whole Ship ("ship"): one campaign level holding every Ship corner under the master graph, the
# objects several of its graphs name made once. The Ship is the campaign's fourth level.
SHIP_LEVEL = 3
SHIP_GRAPHS = {"ship", "Ship_MiniShipFirstSection", "ShipChestExterior", "Ship_ChestDarien", "Ship_ChestWaterPuzzle",
               "Ship_MiniShipSecondSection", "Ship_RoundTableWeights", "Ship_Chronograph"}
SHIP_OPEN_EVERY = 30
SHIP_OPEN_FRAMES = 360


def ship_open_run(args, folder, name, home, continued):
    # The whole Ship on slot 0 at 1/60 s frames on the null device: a campaign started at the Ship
    # (its levels before passed) or slot 0 continued; the input blocks logged every SHIP_OPEN_EVERY
    # frames, a save 320 frames in. Exit 0, every script loaded, no error but the device-profile
    # download's, no exception, ASan clean, the level loaded once. The output and the input blocks by
    # frame since the load.
    loader = "LevelLoader(Clone)"
    start = ([(2, "SetCurrentSlot 0"), (4, "ContinueGame")] if continued else
             [(2, "CreateSlot Player"), (4, "SetCurrentSlot 0"), (6, "StartCampaignAt %d" % SHIP_LEVEL)])
    lines = ["%d message %s %s" % (tick, loader, line) for tick, line in start]
    loaded = start[-1][0] // 2 + 4
    for frame in range(SHIP_OPEN_EVERY, SHIP_OPEN_FRAMES, SHIP_OPEN_EVERY):
        lines.append("%d message %s LogInputBlocks f%d" % (2 * (loaded + frame), loader, frame))
    lines.append("%d message %s RequestSave" % (2 * (loaded + 320), loader))
    lines.sort(key=lambda l: int(l.split()[0]))
    touches = write_replay(args, name + ".touches", "\n".join(lines) + "\n")
    if not continued:
        shutil.rmtree(home, ignore_errors=True)
    frames = loaded + SHIP_OPEN_FRAMES
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches", touches,
                              "-batchmode", settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing"),
          "%s: %d errors were logged" % (name, errors), output)
    check(output.count('LevelLoader: "Ship" is in at frame') == 1, "%s: the Ship did not load once" % name, output)
    blocks = dict((int(f), int(b)) for b, f in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at f(\d+)\n",
                                                          output))
    check(sorted(blocks) == list(range(SHIP_OPEN_EVERY, SHIP_OPEN_FRAMES, SHIP_OPEN_EVERY)),
          "%s: the input blocks were logged at %r" % (name, sorted(blocks)), output)
    return output, blocks


def ship_open_slot(home):
    return whole_level_slot(home, "Ship.Graph")


def case_ship(args):
    # The whole Ship on slot 0. Generation refuses a checkpoint whose hash is another's, naming both
    # and their two graphs. A campaign started at the Ship: the first load's sequence holds input
    # (the black, the fade-in and the cutscene beside the first section's own) and gives it all back
    # by the 300th frame; slot 0 saves the Ship as its current level with the master's first-load
    # flag false and every nested graph's flags under its field path. Slot 0 continued: the flag is
    # back before the load's reaction, so no first-load sequence holds input; the flag stays false. A
    # second start writes the same slot file.
    expect_duplicate_checkpoint_refused(args, "ship-duplicate-checkpoint", SHIP_GRAPHS)
    folder = generate(args, "ship")
    home = os.path.join(args.work, "home")
    output, blocks = ship_open_run(args, folder, "started", home, False)
    check(blocks[SHIP_OPEN_EVERY] >= 2 and all(blocks[f] >= 1 for f in blocks if f < 150) and
          all(blocks[f] == 0 for f in blocks if f >= 300) and
          all(blocks[a] >= blocks[b] for a, b in zip(sorted(blocks), sorted(blocks)[1:])),
          "started: the input blocks since the load %r" % blocks, output)
    check(ship_first_section_warnings(output) == [], "started: warnings %r" % ship_first_section_warnings(output),
          output)
    fields, flags = ship_open_slot(home)
    check(fields == {"furthestLevel": str(SHIP_LEVEL - 1), "currentLevel": str(SHIP_LEVEL), "checkpoints": 0},
          "started: slot 0 holds %r" % fields)
    # The same start again writes the same slot file, byte for byte.
    again = os.path.join(args.work, "home-again")
    ship_open_run(args, folder, "started-again", again, False)
    with open(os.path.join(home, "tarvo3d", "Documents", "slot0.save"), "rb") as first, \
            open(os.path.join(again, "tarvo3d", "Documents", "slot0.save"), "rb") as second:
        check(first.read() == second.read(), "started twice: the slot files differ")
    nested = set(p for p, _ in flags) - {"(graph)"}
    check(flags.get(("(graph)", "firstLoad")) == "false" and nested <= SHIP_GRAPHS and len(nested) >= 6 and
          flags.get(("Ship_ChestDarien", "gateFirstSet")) == "false",
          "started: the master's saver holds %r" % flags)
    output, blocks = ship_open_run(args, folder, "continued", home, True)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "continued: the save was not read",
          output)
    check(all(blocks[f] < 2 for f in blocks) and all(blocks[f] == 0 for f in blocks if f >= 300),
          "continued: the input blocks since the load %r" % blocks, output)
    fields, flags = ship_open_slot(home)
    check(fields["currentLevel"] == str(SHIP_LEVEL) and flags.get(("(graph)", "firstLoad")) == "false",
          "continued: slot 0 holds %r, the saver %r" % (fields, flags))


def case_ship_broken(args):
    # Bad scene data in the whole Ship, each on a campaign started at the Ship: the first-load
    # cutscene's object left out (ship-no-master-cutscene, its checks off) warns once and the first
    # load still gives every input block back (the screen's fades run); the first section's first
    # face named otherwise (--rename-object firstFace) is warned about once, naming it, at binding,
    # and the rest of the room loads and plays on.
    folder = generate(args, "ship-no-master-cutscene")
    home = os.path.join(args.work, "home-no-cutscene")
    # The data's first scene is the Ship itself, which the campaign then loads again: each load warns.
    output, blocks = ship_open_run(args, folder, "no-cutscene", home, False)
    warned = ship_first_section_warnings(output)
    check(warned == ["ship finds no object named Ship.openingCutscene (openingCutscene)",
                     "Trigger Cutscene: the controller, cutscene, camera or end face object is missing"] * 2,
          "no cutscene: warnings %r" % warned, output)
    check(all(blocks[f] == 0 for f in blocks if f >= 300), "no cutscene: the input blocks %r" % blocks, output)
    fields, flags = ship_open_slot(home)
    check(fields["currentLevel"] == str(SHIP_LEVEL) and flags.get(("(graph)", "firstLoad")) == "false",
          "no cutscene: slot 0 holds %r, the saver %r" % (fields, flags))
    # No cutscene raises no "Finished": the opening object stays; the whole replay still plays every
    # graph to the level's end.
    opening = lab_slot(home)[2].get(("Ship.openingObject", "VisibilityController"), "")
    check("<shown>true</shown>" in opening, "no cutscene: the opening object %r" % opening)
    moments = read_moments(os.path.join(folder, "ship.moments"))
    reached, output = ship_whole_run(args, folder, "no cutscene, played", "ship.touches", max(moments.values()) + 10,
                                     os.path.join(args.work, "home-no-cutscene-whole"), warned=warned)
    check(reached == SHIP_WHOLE_CHECKPOINTS, "no cutscene: the checkpoints reached %r" % reached, output)
    check(output.count("GameController: the level ends\n") == 1, "no cutscene: the level did not end once", output)
    folder = generate_renamed(args, "ship", "firstFace")
    home = os.path.join(args.work, "home-renamed")
    output, blocks = ship_open_run(args, folder, "renamed", home, False)
    warned = ship_first_section_warnings(output)
    check(len(warned) == 2 and warned[0] == warned[1] and "Ship.firstFace" in warned[0],
          "renamed: warnings %r" % warned, output)
    check(all(blocks[f] == 0 for f in blocks if f >= 300), "renamed: the input blocks %r" % blocks, output)
    # Through the whole replay the renamed face is warned about once at each binding (the data's first
    # scene and the campaign's load), its first focus is never heard, so the first item's hint is
    # never offered; every checkpoint is still reached and the level still ends.
    moments = read_moments(os.path.join(folder, "ship.moments"))
    renamed = ["Ship_MiniShipFirstSection finds no object named Ship.firstFace (firstFace)"] * 2
    home = os.path.join(args.work, "home-renamed-section")
    ship_whole_run(args, folder, "renamed to the receiver", "ship.touches",
                   moments["ship-first-section:receiver-active"] + 5, home, warned=renamed)
    _, _, records = lab_slot(home)
    _, flags = ship_open_slot(home)
    check("<HintAvailable>false</HintAvailable>" in records.get(("Ship.firstItem", "PuzzleItemButton"), "") and
          "<String>Ship.firstItem</String>" not in records.get(("Hints", "HintManager"), "") and
          flags.get(("Ship_MiniShipFirstSection", "firstFaceVisited")) == "false",
          "renamed: the first item's hint was offered: %r" % records.get(("Hints", "HintManager")))
    home = os.path.join(args.work, "home-renamed-whole")
    reached, output = ship_whole_run(args, folder, "renamed", "ship.touches", max(moments.values()) + 10, home,
                                     warned=renamed)
    check(reached == SHIP_WHOLE_CHECKPOINTS, "renamed: the checkpoints reached %r" % reached, output)
    check(output.count("GameController: the level ends\n") == 1, "renamed: the level did not end once", output)

# The Seance focus camera in its sub-room (tarvo-datagen --variant seance-focus-camera): the wrong item
# refused by receiver 2, the button pressed unarmed (nothing), item 1 placed (face 1 focused, clip 1,
# item 2 active), item 2 placed (piece 1 shown and active), pieces 1 and 2 solved (clips 3 and 2, the
# box hidden, "End"), item 3 placed (the button armed, the level saved), then two presses (0.5 s, the
# white flash, the picture camera's render, 1.0 s, face 2 unlocked and focused, face 1 left so the face
# camera renders, clip 4, the reveal layer on the main camera, face 3 unlocked).
SEANCE_FOCUS_HOST = "Seance.FocusCamera.Graph"
SEANCE_FOCUS_LOOKS = ("first-placed", "white-1", "focus-1", "white-2", "focus-2")
# The reveal box (on the graph's layer), the picture camera's plate and the face camera's plate, with
# the colours they show once drawn: magenta, the two cameras' clear colours.
SEANCE_FOCUS_REVEAL = ((225, 273), (255, 0, 255))
SEANCE_FOCUS_PLATES = {"picture": ((366, 257), (230, 128, 26)), "face": ((428, 257), (26, 178, 76))}


def seance_focus_run(args, folder, name, touches, frames, home, frames_out=None, at=(), extra=()):
    # One run of the sub-room with a replay on its own home; the output (exit 0, the level loaded once
    # by the replay's campaign lines, no crash, no exception).
    written = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *written, *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "SeanceFocusCamera" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: not every frame ran" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a flow failed" % name, output)
    return output


def seance_focus_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" % re.escape(SEANCE_FOCUS_HOST),
                                       output)]


def seance_focus_armed(home):
    # Slot 0's saver record of the host: ButtonArmed true, and nothing else of the graph's.
    _, records = lab_ferrofluid_save(home)
    saver = records.get((SEANCE_FOCUS_HOST, "GraphStateSaver"), "")
    names = re.findall(r"<name>(\w+)</name>", saver)
    return names, re.search(r"<name>ButtonArmed</name>\s*<value>true</value>", saver) is not None, records


def case_seance_focus_camera(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning, no error; every moment but the looks inside the held flows leaves input
    # free; "End" once after piece 2's tap; each press's middle flash frame is white; the reveal box
    # shows after the first press and not before; the two plates are black until their cameras render
    # and then their clear colours; slot 0 holds the wrong item and the saver's ButtonArmed only.
    first = generations_alike(args, "seance-focus-camera")
    moments = ship_first_section_moments(first, "seance-focus-camera")
    check(list(moments)[0] == "wrong-refused" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    read = ("first", "armed", "white-1", "pressed-1", "white-2")
    at = lab_frames_at(frames, moments, read)

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = seance_focus_run(args, first, "run %d" % n, "seance-focus-camera.touches", frames, home, out, at)
        check(ship_first_section_warnings(output) == [], "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), [], moments, SEANCE_FOCUS_LOOKS)
        ends = seance_focus_ends(output)
        check(len(ends) == 1 and moments["piece-1-solved"] < ends[0] < moments["ended"], "End raised at %r" % ends,
              output)
        return output

    lab_shared_run(args, "seance_focus_camera", first, lambda: run(0), "seance-focus-camera.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    frames_out = runs[0][1]
    for moment in ("white-1", "white-2"):
        white = ship_frame_pixel(frames_out, moments[moment], 320, 180)
        check(white == (255, 255, 255), "the flash's middle frame at %s is %r, not white" % (moment, white))
    check(ship_frame_pixel(frames_out, moments["armed"], 320, 180) != (255, 255, 255), "white before the flash")
    (x, y), magenta = SEANCE_FOCUS_REVEAL
    shown = [ship_frame_pixel(frames_out, moments[m], x, y) for m in ("armed", "pressed-1")]
    check(shown[0] != magenta and shown[1] == magenta, "the reveal box before and after the press: %r" % shown)
    for name, ((x, y), colour) in SEANCE_FOCUS_PLATES.items():
        # The face camera renders only when face 1 is left (the press's focus); the picture camera in
        # the flash's frame.
        plate = [ship_frame_pixel(frames_out, moments[m], x, y) for m in ("first", "armed", "pressed-1")]
        check(plate == [(0, 0, 0), (0, 0, 0), colour], "the %s plate: %r" % (name, plate))
    names, armed, records = seance_focus_armed(runs[0][0])
    check(armed and names == ["ButtonArmed"], "the saver's record holds %r" % names)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Seance.FocusCamera.WrongItem</String>" in inventory, "the wrong item left the strip", inventory)
    check("<String>Seance.FocusCamera.Item3</String>" not in inventory, "item 3 is still held", inventory)


def case_seance_focus_camera_continue(args):
    # A run stopped after the button is armed and saved, and a run on its home that continues slot 0
    # on the null device with the rest of the replay: receiver 3 is spent and its item gone, but the
    # saver gives ButtonArmed back, so both presses run to face 3 (input free at their ends). Two
    # continued runs write the same save folders; the slot's records equal the uninterrupted run's.
    folder = generate(args, "seance-focus-camera")
    moments = ship_first_section_moments(folder, "seance-focus-camera")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return seance_focus_run(args, folder, "uninterrupted", "seance-focus-camera.touches", frames, whole)
    _, where = lab_shared_run(args, "seance_focus_camera", folder, uninterrupted, "seance-focus-camera.touches",
                              frames, "1/60")
    whole = os.path.join(where, "home-0")
    later = ship_first_section_moments(folder, "seance-focus-camera-continue")
    logs, homes = [], []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        seance_focus_run(args, folder, "to the arming", "seance-focus-camera.touches", moments["armed"] + 10, home,
                         extra=("-batchmode",))
        names, armed, _ = seance_focus_armed(home)
        check(armed and names == ["ButtonArmed"], "the first run saved %r" % names)
        output = seance_focus_run(args, folder, "continued", "seance-focus-camera-continue.touches",
                                  later["end"] + 10, home, extra=("-batchmode",))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        for moment in ("pressed-1", "pressed-2", "end"):
            check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)
        for moment in ("white-1", "focus-1", "white-2", "focus-2"):
            check("input blocks 1, fades replaced 0 at %s\n" % moment in output,
                  "the press did not run at %s" % moment, output)
        check(seance_focus_ends(output) == [], "End raised again", output)
        logs.append(re.sub(r"\d+\.\d+ ms", "", output))
        homes.append(home)
    expect_saves_alike(homes)
    _, continued = lab_ferrofluid_save(homes[0])
    _, uninterrupted_records = lab_ferrofluid_save(whole)
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key in ((SEANCE_FOCUS_HOST, "GraphStateSaver"), ("Game Controller", "InventoryManager")):
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", uninterrupted_records[key]),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + uninterrupted_records[key])


def case_seance_focus_camera_broken(args):
    # Bad scene data, played by the sub-room's replay: the picture and face cameras without their
    # Camera, the reveal layer out of the tag manager. No crash, no exception: each camera's step
    # warns once naming its object and goes on, the first press warns once naming the layer (the graph
    # warns of a name once) and both leave the mask, and every flow and both presses still run to their
    # ends (input free, "End" once).
    folder = generate(args, "seance-focus-camera-broken")
    moments = ship_first_section_moments(folder, "seance-focus-camera")
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = seance_focus_run(args, folder, "broken", "seance-focus-camera.touches", moments["end"] + 10, home,
                              extra=("-batchmode",))
    warned = ship_first_section_warnings(output)
    layer = "Set camera culling mask: no layer is named SeanceFocusReveal"
    expected = ["Seance.FocusCamera.PictureCamera has no Camera: the graph's step there is skipped", layer,
                "Seance.FocusCamera.FaceCamera has no Camera: the graph's step there is skipped"]
    check(sorted(warned) == sorted(expected), "warnings %r" % warned, output)
    check_room_run(output, temple_dagger_reached(output), [], moments, SEANCE_FOCUS_LOOKS)
    check(len(seance_focus_ends(output)) == 1, "End was not raised once", output)


# The Seance table in its sub-room (tarvo-datagen --variant seance-table): "Begin" twice, a card on the
# place before the release (the not-released text, dismissed), the first pickup (the item handed over,
# checkpoint 6), that item on receiver 1 without its state (the wrong state's text, the item stays),
# "SetPictureFlag", one card dropped beside the slots (refused), the four riddles (each row's face,
# waits, clips, cutscene and reset; checkpoints 2-5, the fourth's 10.35 s), the chain to receiver 1
# (7, 9), the item in its state on it, the cascade (8) and its piece (1), the sequence (10, 11), the
# last pickup on receiver 2, its piece (12) and the closing: black 4.5 s after, then checkpoint 13 and
# the level's end.
SEANCE_TABLE_HOST = "Seance.Table.Graph"
SEANCE_TABLE_LOOPS = ["Play Saved Animation: SeanceTableClip104 loops and never ends; input is not blocked",
                      "Play Saved Animation: SeanceTableClip84 loops and never ends; input is not blocked"]
SEANCE_TABLE_ORDER = ["SeanceTable.Step%02d" % n for n in (6, 2, 3, 4, 5, 7, 9, 8, 1, 10, 11, 12, 13)]
# The moments inside a held flow: the texts' looks, the closing's black and the fourth riddle's row
# (none of them is where the player acts).
SEANCE_TABLE_HELD = ("not-released-text", "wrong-state-text", "item-examined", "closing-black")


def seance_table_run(args, folder, name, touches, frames, home, frames_out=None, at=(), extra=()):
    written = frames_options(frames_out, at)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *written, *extra, settings={"XDG_DATA_HOME": home},
                              timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "SeanceTable" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    check("tarvo-player: ran %d frames\n" % frames in output, "%s: not every frame ran" % name, output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    return output


def seance_table_saved(home):
    # Slot 0's checkpoints and the host saver's fields (CardsReleased only).
    checkpoints, records = lab_ferrofluid_save(home)
    saver = records.get((SEANCE_TABLE_HOST, "GraphStateSaver"), "")
    names = re.findall(r"<name>(\w+)</name>", saver)
    released = re.search(r"<name>CardsReleased</name>\s*<value>true</value>", saver) is not None
    return checkpoints, names, released, records


def seance_table_past(name, home):
    # Slot 0 past the level once its panel has recorded the end: no current level (the sub-room's only
    # one), the level furthest, no checkpoints and no level state left.
    record, _ = lab_hub_slot(home)
    checkpoints, records = lab_ferrofluid_save(home)
    check("<furthestLevel>0</furthestLevel>" in record and "<currentLevel>-1</currentLevel>" in record and
          re.search(r"<checkpoints>\s*</checkpoints>|<checkpoints />", record) is not None and not checkpoints and
          not records, "%s: after the level's end slot 0 holds %s and %r" % (name, record, sorted(records)))


def seance_table_before_end(name, home, checkpoints_reached):
    # Slot 0 before the closing: the checkpoints reached in order, CardsReleased alone in the host's
    # saver, the three taken items out of the strip.
    checkpoints, names, released, records = seance_table_saved(home)
    check(checkpoints == [checkpoint_id(c) for c in checkpoints_reached] and released and names == ["CardsReleased"],
          "%s: slot 0 holds %r and the saver %r" % (name, checkpoints, names))
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    for item in ("Object21", "Object29", "Object76"):
        check("<String>Seance.Table.%s</String>" not in inventory, "%s: %s is still held" % (name, item), inventory)


def case_seance_table(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No error, no warning but the two looped clips'; no exception; input free at every
    # moment where the player acts; the 13 checkpoints in the order reached and the level's end once,
    # after checkpoint 13; the closing's frame black; slot 0 then past the level (its panel records the
    # end: no checkpoint, no level state left).
    first = generations_alike(args, "seance-table")
    moments = ship_first_section_moments(first, "seance-table")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("wrong-card", "riddle-4", "closing-black"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = seance_table_run(args, first, "run %d" % n, "seance-table.touches", frames, home, out, at)
        check("Exception" not in output, "a flow failed", output)
        check(ship_first_section_warnings(output) == SEANCE_TABLE_LOOPS,
              "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), SEANCE_TABLE_ORDER, moments, SEANCE_TABLE_HELD)
        check(output.count("GameController: the level ends\n") == 1 and
              output.index("checkpoint SeanceTable.Step13") < output.index("GameController: the level ends"),
              "the level did not end once after checkpoint 13", output)
        return output

    lab_shared_run(args, "seance_table", first, lambda: run(0), "seance-table.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    black = ship_frame_pixel(runs[0][1], moments["closing-black"], 320, 180)
    check(black == (0, 0, 0), "the closing's frame is %r, not black" % (black,))
    check(ship_frame_pixel(runs[0][1], moments["wrong-card"], 320, 180) != (0, 0, 0), "black before the closing")
    for home, _ in runs:
        seance_table_past("run", home)


def case_seance_table_continue(args):
    # A run stopped after the second riddle (checkpoint 3) on the null device, and a run on its home
    # that continues slot 0: the saver gives the release back (no card refused for it), the board goes
    # on at riddle 3 (its riddle saved: the first checkpoint after the load is riddle 3's), and it ends
    # alike, slot 0 past the level. Two continued runs write the same save folders and the same log. A
    # third, stopped before the closing, leaves slot 0 as the uninterrupted run stopped there does:
    # checkpoints 1-12 in the order reached, the release, the saver's and the strip's records alike.
    folder = generate(args, "seance-table")
    moments = ship_first_section_moments(folder, "seance-table")
    frames = moments["end"] + 10

    def uninterrupted():
        whole = os.path.join(args.work, "home-0")
        shutil.rmtree(whole, ignore_errors=True)
        return seance_table_run(args, folder, "uninterrupted", "seance-table.touches", frames, whole,
                                extra=("-batchmode",))
    _, where = lab_shared_run(args, "seance_table", folder, uninterrupted, "seance-table.touches", frames, "1/60")
    seance_table_past("uninterrupted", os.path.join(where, "home-0"))
    before_end = os.path.join(args.work, "home-before-end")
    shutil.rmtree(before_end, ignore_errors=True)
    seance_table_run(args, folder, "uninterrupted to the closing", "seance-table.touches", moments["last-active"] + 10,
                     before_end, extra=("-batchmode",))
    seance_table_before_end("uninterrupted to the closing", before_end, SEANCE_TABLE_ORDER[:12])
    later = ship_first_section_moments(folder, "seance-table-continue")
    outputs, homes = [], []
    for n in range(3):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        seance_table_run(args, folder, "to the second riddle", "seance-table.touches", moments["riddle-2"] + 10, home,
                         extra=("-batchmode",))
        checkpoints, names, released, _ = seance_table_saved(home)
        check(len(checkpoints) == 3 and released and names == ["CardsReleased"],
              "the first run saved %r and %r" % (checkpoints, names))
        stop = "last-active" if n == 2 else "end"
        output = seance_table_run(args, folder, "continued", "seance-table-continue.touches", later[stop] + 10, home,
                                  extra=("-batchmode",))
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        noted = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
        check("already reached: SeanceTable.Step02" not in output and
              "already reached: SeanceTable.Step03" not in output and noted[:1] == ["SeanceTable.Step04"],
              "the board did not go on at riddle 3: %r" % noted, output)
        if n == 2:
            seance_table_before_end("continued to the closing", home, SEANCE_TABLE_ORDER[:12])
            _, continued = lab_ferrofluid_save(home)
            _, uninterrupted_records = lab_ferrofluid_save(before_end)
            check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
            for key in ((SEANCE_TABLE_HOST, "GraphStateSaver"), ("Game Controller", "InventoryManager")):
                check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", uninterrupted_records[key]),
                      "%s %s differs after the continuation" % key, continued[key] + "\n" + uninterrupted_records[key])
            continue
        check(temple_dagger_reached(output) == SEANCE_TABLE_ORDER[3:], "the checkpoints after the continuation",
              output)
        check(output.count("GameController: the level ends\n") == 1, "the level did not end once", output)
        seance_table_past("continued", home)
        for moment in later:
            if moment not in SEANCE_TABLE_HELD:
                check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment,
                      output)
        outputs.append(output)
        homes.append(home)
    expect_continued_alike(outputs, homes)


def case_seance_table_broken(args):
    # Bad scene data, played by the sub-room's replay on the null device: the particles' object renamed
    # (one look-up warning and one null reference when the fourth riddle's delay ends, the particles
    # skipped), the locked piece without its puzzle item (its hint and its locked read warn, the
    # not-locked branch hands the item back), the closing's end face without a view (refused: the
    # cutscene calls back at once, checkpoint 13 is saved and the level ends, slot 0 past it). No crash.
    folder = generate(args, "seance-table-broken")
    moments = ship_first_section_moments(folder, "seance-table")
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    output = seance_table_run(args, folder, "broken", "seance-table.touches", moments["end"] + 10, home,
                              extra=("-batchmode",))
    warned = ship_first_section_warnings(output)
    face = "Face: no view below Seance.Table.Object44"
    lookup = "Seance_Table finds no object named Seance.Table.Object165 (object165)"
    refused = "GameController: the return face has no camera target: Seance.Table.Object44"
    expected = [face, lookup, face, lookup,
                "Set hint available: Seance.Table.Object13 has neither PuzzleItem nor Face",
                "Seance.Table.Object13 has no PuzzleItem: the graph's step there is skipped"] + SEANCE_TABLE_LOOPS + [
                    refused, refused]
    check(sorted(warned) == sorted(expected), "warnings %r" % warned, output)
    check(output.count("System.NullReferenceException: Exception of type") == 1 and "Relay_playParticles_Call" in output,
          "the particles' null reference was not logged once", output)
    check("has no PuzzleItem" in output and "SeanceTable.Step13" in output, "the chains did not run", output)
    check_room_run(output, temple_dagger_reached(output), SEANCE_TABLE_ORDER, moments, SEANCE_TABLE_HELD)
    check(output.count("GameController: the level ends\n") == 1, "the level did not end once", output)
    seance_table_past("broken", home)
    # Stopped after the second receiver, the strip still holds the item the not-locked branch handed back.
    before_end = os.path.join(args.work, "home-before-end")
    shutil.rmtree(before_end, ignore_errors=True)
    seance_table_run(args, folder, "broken to the closing", "seance-table.touches", moments["receiver-2"] + 10,
                     before_end, extra=("-batchmode",))
    _, records = lab_ferrofluid_save(before_end)
    inventory = records.get(("Game Controller", "InventoryManager"), "")
    check("<String>Seance.Table.Object21</String>" in inventory, "the not-locked branch kept the item", inventory)


# The Temple's plaque in its sub-room (tarvo-datagen --variant temple-plaque): "Begin" through the
# host's driver, stage 1 dragged in one touch that is handed on to stages 2 and 3 (their clips 2 and
# 1, the revealed item, the closing item active), the closing item tapped (the focus face unlocked,
# the camera onto it, clip 3 on arrival, the completion item, the checkpoint and "End").
TEMPLE_PLAQUE_CHECKPOINTS = ["plaqueCheckpoint1"]
TEMPLE_PLAQUE_HOST = "Temple.Plaque.Graph"


def temple_plaque_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home: exit 0, the level loaded once by the
    # replay's campaign lines, no crash, no exception.
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TemplePlaque" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_plaque_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_PLAQUE_HOST), output)]


def case_temple_plaque(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; input free at every moment but the camera's move onto the
    # focus face. The closing item takes a tap only once stage 3 has made it active, so "End" after the
    # tap shows the one drag solved all three stages; it is raised once, after the checkpoint, between
    # the tap and the end moment, and slot 0 holds the checkpoint.
    first = generations_alike(args, "temple-plaque")
    moments = ship_first_section_moments(first, "temple-plaque")
    check(list(moments) == ["begun", "staged", "focusing", "end", "settled"], "moments %r" % moments)
    frames = moments["settled"] + 10
    at = lab_frames_at(frames, moments, ())

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_plaque_run(args, first, "run %d" % n, "temple-plaque.touches", frames, home, out, at)
        expect_good_run(output, frames, frames - int(re.search(r'"TemplePlaque" is in at frame (\d+)', output)
                                                     .group(1)) + 1)
        check(not MISSING_SCRIPT.search(output), "run %d: a game script did not load" % n, output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_PLAQUE_CHECKPOINTS, moments, ("focusing",))
        check("input blocks 1, fades replaced 0 at focusing\n" in output, "the camera's move held no input", output)
        ends = temple_plaque_ends(output)
        check(len(ends) == 1 and moments["focusing"] < ends[0] < moments["end"], "End raised at %r" % ends, output)
        check(output.index("GameProgress: checkpoint plaqueCheckpoint1") < output.index("raised End at frame"),
              "End came before the checkpoint", output)
        return output

    lab_shared_run(args, "temple_plaque", first, lambda: run(0), "temple-plaque.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, _ = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_PLAQUE_CHECKPOINTS], "slot checkpoints %r" % ids)
    for n in range(2):
        shutil.rmtree(runs[n][1], ignore_errors=True)


def case_temple_plaque_continue(args):
    # A run stopped after the checkpoint ("End") and two runs on its home, on the null device, that
    # continue slot 0: the save is read back once, nothing is saved as a checkpoint or raised again, no
    # warning; the slot keeps its one checkpoint and the two homes end alike.
    folder = generate(args, "temple-plaque")
    moments = ship_first_section_moments(folder, "temple-plaque")
    later = ship_first_section_moments(folder, "temple-plaque-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_plaque_run(args, folder, "to the checkpoint", "temple-plaque.touches", moments["end"] + 10,
                                   home, batch=True)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_PLAQUE_CHECKPOINTS], "checkpoints after the first run %r" % ids,
              output)
        output = temple_plaque_run(args, folder, "continued", "temple-plaque-continue.touches",
                                   later["settled"] + 10, home, batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(not temple_dagger_reached(output) and not temple_plaque_ends(output),
              "the continued run went on: %r" % temple_dagger_reached(output), output)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        homes.append(home)
    expect_saves_alike(homes)
    ids, _ = lab_ferrofluid_save(homes[0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_PLAQUE_CHECKPOINTS], "checkpoints %r" % ids)


def case_temple_plaque_broken(args):
    # Bad scene data on the null device: the focus face named otherwise (--rename-object
    # plaqueFocusFace) is warned about once at each binding (the level's own load, and the replay's
    # campaign loads it again) and nothing else; the stages still play, but the closing chain stops
    # with no block held (input free at every moment), no checkpoint and no "End". No crash.
    folder = generate_renamed(args, "temple-plaque", "plaqueFocusFace")
    moments = ship_first_section_moments(folder, "temple-plaque")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_plaque_run(args, folder, "renamed", "temple-plaque.touches", moments["settled"] + 10, home,
                               batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_PlaquePuzzle finds no object named Temple.plaqueFocusFace (focusFace)"] * 2,
          "renamed: warnings %r" % warned, output)
    for moment in moments:
        check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "renamed: input held at %s" % moment,
              output)
    check(not temple_dagger_reached(output), "renamed: the checkpoints reached %r" % temple_dagger_reached(output),
          output)
    check(not temple_plaque_ends(output), "renamed: End was raised", output)


def case_temple_new_box_door_busy_cutscene(args):
    # Bad scene data on the null device (tarvo-datagen --variant temple-new-box-door-busy-cutscene): item
    # C tapped first, and item A solved while C's long cutscene 3 plays. Item A's cutscene 1 is refused
    # with one warning and gives its block back (one block, cutscene 3's, while it plays; none at the
    # end), so item A's chain stops there: no checkpoint 1 (item B stays locked). Cutscene 3's end
    # still leads to checkpoint 3 and "End" once. No crash, no exception.
    folder = generate(args, "temple-new-box-door-busy-cutscene")
    moments = ship_first_section_moments(folder, "temple-new-box-door")
    home = os.path.join(args.work, "home-busy")
    shutil.rmtree(home, ignore_errors=True)
    code, output = run_player(args, folder, "-batchmode", "--frames", str(moments["end"] + 10), "--fixed-frame-time",
                              "1/60", "--touches", os.path.join(folder, "temple-new-box-door.touches"),
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "busy: exit status %d" % code, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "busy: crashed", output)
    check("Exception" not in output, "busy: a chain failed", output)
    warned = ship_first_section_warnings(output)
    check(warned == ["GameController: a cutscene is already playing"], "busy: warnings %r" % warned, output)
    for moment, blocks in (("begun", 0), ("busy", 1), ("refused", 1), ("end", 0)):
        check("input blocks %d, fades replaced 0 at %s\n" % (blocks, moment) in output,
              "busy: not %d blocks at %s" % (blocks, moment), output)
    check(temple_dagger_reached(output) == TEMPLE_NEW_BOX_DOOR_CHECKPOINTS[2:],
          "busy: the checkpoints reached %r" % temple_dagger_reached(output), output)
    check(len(temple_new_box_door_ends(output)) == 1, "busy: End was not raised once", output)


# The Temple's crossbow shots (tools/datagen/content/TempleCrossbowPart.cpp): the locked pickup's box,
# "Fired at sandbag" with the fire unlit (nothing), "Fired at eye" with no bolt (the eye face held 2.0 s,
# then the return face), the crossbow cocked by a drag and fired by its trigger at the eye ("EyeHasBeenShot"
# at the hit, the first cutscene after the wait, checkpoint 1), re-armed and fired past the locked eye at
# the sandbag with the fire lit (the second cutscene at the hit, checkpoint 2 and "End").
TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS = ["crossbowFiredCheckpoint1", "crossbowFiredCheckpoint2"]
TEMPLE_CROSSBOW_SHOTS_HOST = "Temple.CrossbowShots.Graph"
TEMPLE_CROSSBOW_SHOTS_LOOKS = ("pickup-box", "eye-face", "eye-hit", "sandbag-hit")


def temple_crossbow_shots_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home (on the null device when `batch`); the
    # output (exit 0, the level loaded once by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleCrossbowShots" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    if not batch:
        expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("no graph on" not in output and "does not have receiver" not in output and "not found!" not in output,
          "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_crossbow_shots_events(output, event):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" %
                                       (re.escape(TEMPLE_CROSSBOW_SHOTS_HOST), event), output)]


def case_temple_crossbow_shots(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No warning and no error; the crossbow turned on its mount by drags: the bolt at the
    # sandbag (not yet active) with the fire unlit and the bolt past the eye hold nothing and solve
    # nothing, the eye's wait holds input; "EyeHasBeenShot" once while the first bolt flies, "End" once after the second; checkpoints 1
    # and 2 in slot 0 with both flags saved, both targets solved, the ambience on clip group 1, the final
    # items active and the pickup still locked.
    first = generations_alike(args, "temple-crossbow-shots")
    moments = ship_first_section_moments(first, "temple-crossbow-shots")
    check(list(moments)[0] == "pickup-box" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("missed", "eye-done"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_crossbow_shots_run(args, first, "run %d" % n, "temple-crossbow-shots.touches", frames, home,
                                           out, at)
        check(not ship_first_section_warnings(output), "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS, moments,
                       TEMPLE_CROSSBOW_SHOTS_LOOKS)
        for look in ("eye-face", "eye-hit", "sandbag-hit"):
            check("input blocks 1, fades replaced 0 at %s\n" % look in output, "input free at %s" % look, output)
        # The bolts at the sandbag before it is active and past the eye solve nothing and hold nothing.
        for moment in ("sandbag-unlit", "missed", "latched"):
            check("input blocks 0, fades replaced 0 at %s\n" % moment in output, "input held at %s" % moment, output)
        # The crossbow's relay passes each shot on once, with the target in line: the sandbag, the eye
        # (missed, then hit), the sandbag.
        relayed = re.findall(r"crossbow relay: a shot at (\S+) at frame \d+\n", output)
        check(relayed == ["Temple.sandbagTarget", "Temple.eyeTarget", "Temple.eyeTarget", "Temple.sandbagTarget"],
              "relayed shots %r" % relayed, output)
        eye = temple_crossbow_shots_events(output, "EyeHasBeenShot")
        check(len(eye) == 1 and moments["latched"] < eye[0] < moments["latched"] + 120,
              "EyeHasBeenShot raised at %r" % eye, output)
        ends = temple_crossbow_shots_events(output, "End")
        check(len(ends) == 1 and moments["relatched"] < ends[0] < moments["end"], "End raised at %r" % ends, output)
        return output

    lab_shared_run(args, "temple_crossbow_shots", first, lambda: run(0), "temple-crossbow-shots.touches", frames,
                   "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS], "slot checkpoints %r" % ids)
    saved = records.get((TEMPLE_CROSSBOW_SHOTS_HOST, "GraphStateSaver"), "")
    for flag in ("eyeShot", "sandbagHit"):
        check(re.search(r"<name>%s</name>\s*<value>true</value>" % flag, saved) is not None,
              "%s is not saved" % flag, saved)
    for target in ("Temple.eyeTarget", "Temple.sandbagTarget"):
        record = records.get((target, "PuzzleItemCrossbowTarget"), "")
        check("<Solved>true</Solved>" in record, "%s was not hit: %s" % (target, record))
    check("<clipGroup>1</clipGroup>" in records.get(("Temple.ambience", "RandomClipPlayer"), ""),
          "the ambience's clip group was not set")
    for n in range(1, 4):
        record = records.get(("Temple.crossbowFinalItem%d" % n, "PuzzleItemButton"), "")
        check("<State>2</State>" in record, "final item %d %s" % (n, record))
    check("<State>1</State>" in records.get(("Temple.crossbowPickupItem", "InventoryItemPickup"), ""),
          "the pickup is no longer locked")


def case_temple_crossbow_shots_continue(args):
    # On the null device: a run stopped after checkpoint 1 (the eye shot, its flag saved) and a run on
    # its home that continues slot 0 with the rest of the replay: the second shot reaches checkpoint 2
    # and "End" once, as the uninterrupted run (the same checkpoints and records); a second "Fired at
    # eye" after the reload does nothing (no wait, no second "EyeHasBeenShot"). Two
    # continued runs leave the same save folders.
    folder = generate(args, "temple-crossbow-shots")
    moments = ship_first_section_moments(folder, "temple-crossbow-shots")
    frames = moments["end"] + 10
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    temple_crossbow_shots_run(args, folder, "uninterrupted", "temple-crossbow-shots.touches", frames, whole,
                              batch=True)
    later = ship_first_section_moments(folder, "temple-crossbow-shots-continue")
    host = TEMPLE_CROSSBOW_SHOTS_HOST
    again = write_replay(args, "eye-again.touches", "\n".join(
                         ["2 message LevelLoader(Clone) SetCurrentSlot 0", "4 message LevelLoader(Clone) ContinueGame",
                          "60 message %s CallInput Fired at eye false" % host,
                          "70 message LevelLoader(Clone) LogInputBlocks eye-again"]) + "\n")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_crossbow_shots_run(args, folder, "to checkpoint 1", "temple-crossbow-shots.touches",
                                           moments["eye-done"] + 10, home, batch=True)
        ids, records = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS[0])], "checkpoints after the first run %r" % ids,
              output)
        saved = records.get((TEMPLE_CROSSBOW_SHOTS_HOST, "GraphStateSaver"), "")
        check(re.search(r"<name>eyeShot</name>\s*<value>true</value>", saved) is not None, "eyeShot is not saved",
              saved)
        if n == 0:
            # Checkpoint 1 read back: "Fired at eye" once more holds nothing and raises nothing.
            copy = os.path.join(args.work, "home-again")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(home, copy)
            output = temple_crossbow_shots_run(args, folder, "eye again", again, 80, copy, batch=True)
            check(output.count("SaveManager: level state loaded from") == 1, "eye again: the save was not read",
                  output)
            check("input blocks 0, fades replaced 0 at eye-again\n" in output, "eye again: input held", output)
            check(not temple_crossbow_shots_events(output, "EyeHasBeenShot"), "eye again: the eye was shot", output)
        output = temple_crossbow_shots_run(args, folder, "continued", "temple-crossbow-shots-continue.touches",
                                           later["end"] + 10, home, batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS[1:],
              "the continued run reached %r" % temple_dagger_reached(output), output)
        check(not temple_crossbow_shots_events(output, "EyeHasBeenShot"), "the eye was shot again", output)
        check(len(temple_crossbow_shots_events(output, "End")) == 1, "End was not raised once", output)
        homes.append(home)
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_crossbow_shots_broken(args):
    # On the null device. The eye target named otherwise (--rename-object TempleEyeTarget): its name is
    # warned about once at each binding (the level's own load, and the replay's campaign loads it
    # again); the first bolt still hits the renamed eye, but the graph hears nothing: no
    # "EyeHasBeenShot", and after the wait no first cutscene and no checkpoint 1 (the camera goes to
    # the return face); the second bolt still reaches the sandbag: checkpoint 2 and "End". No crash.
    folder = generate_renamed(args, "temple-crossbow-shots", "TempleEyeTarget")
    moments = ship_first_section_moments(folder, "temple-crossbow-shots")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_crossbow_shots_run(args, folder, "renamed", "temple-crossbow-shots.touches", moments["end"] + 10,
                                       home, batch=True)
    warned = ship_first_section_warnings(output)
    check(warned == ["Temple_CrossbowFired finds no object named Temple.eyeTarget (eyeTarget)"] * 2,
          "renamed: warnings %r" % warned, output)
    check(not temple_crossbow_shots_events(output, "EyeHasBeenShot"), "renamed: the eye was heard", output)
    check("input blocks 0, fades replaced 0 at eye-done\n" in output, "renamed: input held after the wait", output)
    check(temple_dagger_reached(output) == TEMPLE_CROSSBOW_SHOTS_CHECKPOINTS[1:],
          "renamed: reached %r" % temple_dagger_reached(output), output)
    check(len(temple_crossbow_shots_events(output, "End")) == 1, "renamed: End was not raised once", output)


# The whole Ship's replay (ship.touches, ship.moments; tarvo-datagen writes them with the variant
# "ship"): slot 0's campaign started at the Ship, the corners' step tables in the master's chain. The
# host's driver reports each nested graph's event as "GraphInputCheck: Ship.Graph/FIELD raised EVENT".
# The graphs whose "End" the replay reaches, in the master's fan-out order; the key relays.
SHIP_PLAYED_ENDS = ["Ship_MiniShipFirstSection", "ShipChestExterior", "Ship_ChestDarien", "Ship_ChestWaterPuzzle",
                    "Ship_MiniShipSecondSection", "Ship_RoundTableWeights", "Ship_Chronograph"]
SHIP_RELAYS = [("Ship_MiniShipFirstSection", "ChestKeyPickedUp"), ("ShipChestExterior", "ChestFrontKeyUncovered")]
# Every checkpoint the replay passes: each graph's as its sub-room's replay reaches them, in the
# chain's order (the Ship names 66: the weights' eighteenth saves only when its sixth weight goes on
# before its fifth, and the replay places the fifth first).
SHIP_WHOLE_CHECKPOINTS = (SHIP_FIRST_SECTION_CHECKPOINTS + SHIP_CHEST_CHECKPOINTS + SHIP_CHEST_DARIEN_CHECKPOINTS +
                          SHIP_WATER_CHEST_CHECKPOINTS + SHIP_SECOND_CHECKPOINTS + SHIP_WEIGHTS_CHECKPOINTS +
                          SHIP_CHRONOGRAPH_CHECKPOINTS)


def ship_events(output):
    return [(g, e) for g, e in re.findall(r"GraphInputCheck: Ship\.Graph/(\w+) raised (\w+) at frame \d+\n", output)]


def ship_whole_run(args, folder, name, touches, frames, home, frames_out=None, cpus=None, warned=(), fresh=True):
    # One run of a whole-Ship replay at 1/60 s frames on its own home (fresh) or the one a run before
    # it saved in (its frames every tenth to frames_out, or the null device): exit 0, every script
    # loaded, no error but the device-profile download's, no warning but those `warned` (bad data's),
    # ASan clean, the level loaded once, no input block held at any moment (the looks inside a held
    # chain aside). The checkpoints in the order reached, and the output.
    output = lab_clean_run(args, folder, name, touches, frames, home, "1/60",
                           frames_out if frames_out is not None else NULL_DEVICE,
                           ["--frames-every", "10"] if frames_out is not None else [], fresh, 1200, cpus=cpus)
    # The weights table's closing clip group (3, clamped to 2) is the one warning a run may give.
    warnings = ship_first_section_warnings(output)
    check(warnings in (list(warned), list(warned) + [SHIP_WEIGHTS_CLIP_GROUP]), "%s: warnings %r" % (name, warnings),
          output)
    check(output.count('LevelLoader: "Ship" is in at frame') == 1, "%s: the Ship did not load once" % name, output)
    with open(os.path.join(folder, touches.replace(".touches", ".moments"))) as f:
        named = [line.split()[0] for line in f if line.strip() and int(line.split()[1]) < frames and
                 not line.rstrip().endswith(" look")]
    blocks = dict((m, int(b)) for b, m in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n",
                                                     output))
    check(all(m in blocks for m in named) and not any(blocks[m] for m in named),
          "%s: the input blocks at the moments are %r" % (name, blocks), output)
    return temple_dagger_reached(output), output


def case_ship_playthrough(args):
    # The whole Ship's replay, twice side by side, the second with two CPU-bound processes beside it:
    # each nested graph the replay plays raises "End" once, in the master's fan-out order, and the key
    # relays once each before the chest exterior's end; the checkpoints come in the corners' order,
    # distinct; no input block at any moment; the chronograph's last item ends the level once and
    # slot 0 is at the next level with no checkpoints; the wrong moves on the way change nothing;
    # every dumped frame the same SHA-1 and the save folders alike.
    folder = generate(args, "ship")
    moments = read_moments(os.path.join(folder, "ship.moments"))
    frames = max(moments.values()) + 10
    homes = [os.path.join(args.work, "home-%d" % n) for n in range(2)]
    outs = [os.path.join(args.work, "frames-%d" % n) for n in range(2)]
    results = runs_side_by_side(lambda n, cpus: ship_whole_run(args, folder, "run %d" % n, "ship.touches", frames,
                                                               homes[n], outs[n], cpus=cpus))
    reached, output = results[0]
    check(results[1][0] == reached, "the runs reached %r and %r" % (reached, results[1][0]), output)
    check(ship_first_section_warnings(output) == [SHIP_WEIGHTS_CLIP_GROUP], "the weights' clip group warned not once",
          output)
    events = ship_events(output)
    check([g for g, e in events if e == "End"] == SHIP_PLAYED_ENDS, "the graphs' ends: %r" % events, output)
    for relay in SHIP_RELAYS:
        check(events.count(relay) == 1 and events.index(relay) < events.index(("ShipChestExterior", "End")),
              "the relay %r: %r" % (relay, events), output)
    check(ship_events(results[1][1]) == events, "the second run's events: %r" % ship_events(results[1][1]))
    # The corners' checkpoints in the chain's order, each corner's as its sub-room reaches them; the
    # weights' "End" begins the chronograph, whose "Begin" saves its first checkpoint and raises its
    # "End"; its last item ends the level once.
    check(reached == SHIP_WHOLE_CHECKPOINTS, "the checkpoints reached %r" % reached, output)
    check(output.count("GameController: the level ends\n") == 1, "the level did not end once", output)
    expect_runs_alike(outs, homes)
    # The level's end moved slot 0 on to the campaign's next level, with no checkpoints (the slot
    # before the end: case_ship_continue).
    fields, _ = whole_level_slot(homes[0], "Ship.Graph")
    check(fields == {"furthestLevel": str(SHIP_LEVEL), "currentLevel": str(SHIP_LEVEL + 1), "checkpoints": 0},
          "after the level's end slot 0 holds %r" % fields)
    # Two wrong moves. A chronograph pickup tapped before the chronograph's "Begin" (its faces locked,
    # the camera on the start face): no save, no checkpoint, no event since the moment before.
    early = output[output.find(" at ship-first-section:end\n"):output.find(" at ship-chronograph:early-pickup-a\n")]
    check(early and "SaveManager: saving" not in early and "GameProgress:" not in early and "raised" not in early,
          "the early chronograph touch was answered", output)
    # The chest key dropped on its receiver in the wrong state: the box with its text covers the
    # screen's middle (the first frame written 5 frames into it) until a touch closes it, and the key
    # stays for its second drop (checkpoints and ends above).
    if has_egl(output):
        def written(frame):
            return frame + (1 - frame) % 10
        shown = ship_frame_pixel(outs[0], written(moments["ship-chest-exterior:box-shown"] + 5), 480, 180)
        closed = ship_frame_pixel(outs[0], written(moments["ship-chest-exterior:box-closed"]), 480, 180)
        check(min(shown) > 120 and max(closed) < 80, "the key's box: shown %r, closed %r" % (shown, closed))
    for n in range(2):
        shutil.rmtree(outs[n], ignore_errors=True)


# A resume point in each corner the whole Ship's replay plays, just after a checkpoint's save, and the
# corner's place in the chain (the first graph whose "End" the continued run raises; the chronograph's
# comes inside its "Begin", before its point).
SHIP_RESUMES = [("ship-first-section:receiver-active", 0), ("ship-chest-exterior:piece-taken", 1),
                ("ship-chest-darien:reveal-4", 2), ("ship-water-chest:compartment", 3), ("ship-second-section:begun", 4),
                ("ship-weights:weight5-placed", 5), ("ship-chronograph:weights", 7)]


def case_ship_continue(args):
    # The whole Ship continued on the null device at a resume point of each corner it plays, from the
    # slot file a run of ship.touches stopped just after the point saved, which holds the hashes of
    # the checkpoints passed in order: no first-load sequence (every input block given back when the
    # load has settled), the checkpoints after the point reached as the uninterrupted run reaches
    # them, the graphs' ends from the point's corner on, and at the end the slot file the
    # uninterrupted run writes at the level's end, field by field (play time aside), with every level
    # record alike. Before the end (the chronograph's last checkpoint) slot 0 holds every checkpoint
    # passed, every wrong item dropped on a receiver on the way is still in the strip and every item
    # placed has left it.
    folder = generate(args, "ship")
    moments = read_moments(os.path.join(folder, "ship.moments"))
    whole = os.path.join(args.work, "home-whole")
    reached, output = ship_whole_run(args, folder, "uninterrupted", "ship.touches", max(moments.values()) + 10, whole)
    ends = [g for g, e in ship_events(output) if e == "End"]
    expected = lab_slot(whole)
    for point, corner in SHIP_RESUMES:
        home = os.path.join(args.work, "home-" + point.replace(":", "-"))
        before, _ = ship_whole_run(args, folder, "to " + point, "ship.touches", moments[point] + 5, home)
        ids, _, records = lab_slot(home)
        check(ids == [checkpoint_id(c) for c in before], "%s: slot 0 holds %r, not the hashes of %r" % (point, ids, before))
        if point == SHIP_RESUMES[-1][0]:
            check(before == SHIP_WHOLE_CHECKPOINTS, "before the end: reached %r" % before)
            inventory = records.get(("Game Controller", "InventoryManager"), "")
            for kept in ("FirstSection", "ChestDarien", "WaterChest", "SecondSection", "Chronograph"):
                check("<String>Ship.%s.WrongItem</String>" % kept in inventory,
                      "the %s's wrong item left the strip" % kept, inventory)
            for placed in ["receiverItem", "chestKey", "inventoryPiece", "chestPiece13", "inventoryItem1",
                           "second.inventoryItem2", "second.inventoryItem3"] + ["chronoPickup" + c for c in "ABCDEFG"]:
                check("<String>Ship.%s</String>" % placed not in inventory, "%s is still held" % placed, inventory)
        name = "ship-continue-" + point.replace(":", "-")
        later = read_moments(os.path.join(folder, name + ".moments"))
        code, output = run_player(args, folder, "--frames", str(max(later.values()) + 10), "--fixed-frame-time", "1/60",
                                  "--touches", os.path.join(folder, name + ".touches"), "-batchmode",
                                  settings={"XDG_DATA_HOME": home}, timeout=600)
        check(code == 0 and "Exception" not in output and "runtime error" not in output,
              "%s: exit status %d" % (name, code), output)
        # A continued run that plays on through the weights table: its closing clip group warns once.
        warned = [SHIP_WEIGHTS_CLIP_GROUP] if corner <= SHIP_PLAYED_ENDS.index("Ship_RoundTableWeights") else []
        check(ship_first_section_warnings(output) == warned,
              "%s: warnings %r" % (name, ship_first_section_warnings(output)), output)
        blocks = dict((m, int(b)) for b, m in
                      re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n", output))
        check(blocks.get("ship:resumed", 2) < 2 and blocks.get("ship:resumed-settled") == 0,
              "%s: the input blocks after the load %r" % (name, blocks), output)
        check(before + temple_dagger_reached(output) == reached,
              "%s: reached %r then %r, not %r" % (name, before, temple_dagger_reached(output), reached), output)
        check([g for g, e in ship_events(output) if e == "End"] == ends[corner:],
              "%s: the graphs' ends %r" % (name, ship_events(output)), output)
        check(output.count("GameController: the level ends\n") == 1, "%s: the level did not end once" % name, output)
        ids, fields, records = lab_slot(home)
        check((ids, fields) == expected[:2], "%s: slot 0 holds %r, %r, not %r" % (name, ids, fields, expected[:2]))
        check(records == expected[2], "%s: the level records differ: %r" %
              (name, sorted(k for k in records if records[k] != expected[2].get(k))))


def case_ship_after_seance(args):
    # The campaign as the Seance's end leaves it: the whole Seance's replay played to its end on the
    # null device (slot 0 then at the Ship, the Seance furthest, no checkpoint), then the Ship's data
    # on that home with slot 0 continued instead of a campaign started at the Ship, the replay's
    # touches at the same ticks. The first-load sequence holds input once the Ship is in, the graphs
    # end in the master's order, the checkpoints come as the uninterrupted run's, the level ends once
    # and slot 0 moves on to the level after the Ship.
    seance = generate(args, "seance")
    seance_moments = read_moments(os.path.join(seance, "seance.moments"))
    home = os.path.join(args.work, "home")
    seance_whole_run(args, seance, "the Seance", seance_moments["seance-table:end"] + 60, home)
    fields, _ = whole_level_slot(home, "Seance.Graph")
    check(fields == {"furthestLevel": str(SEANCE_LEVEL), "currentLevel": str(SHIP_LEVEL), "checkpoints": 0},
          "the Seance's end left slot 0 at %r" % fields)
    folder = generate(args, "ship")
    loader = "message LevelLoader(Clone) "
    with open(os.path.join(folder, "ship.touches")) as f:
        lines = f.read().splitlines()
    check(lines[:3] == ["2 %sCreateSlot Player" % loader, "4 %sSetCurrentSlot 0" % loader,
                        "6 %sStartCampaignAt %d" % (loader, SHIP_LEVEL)], "the replay starts with %r" % lines[:3])
    # Frame 30 since the load (the Ship is in at frame 7): the black and the fade-in hold input.
    start = ["4 %sSetCurrentSlot 0" % loader, "6 %sContinueGame" % loader, "74 %sLogInputBlocks first-load" % loader]
    touches = write_replay(args, "ship-after-seance.touches", "\n".join(start + lines[3:]) + "\n")
    shutil.copy(os.path.join(folder, "ship.moments"), os.path.join(args.work, "ship-after-seance.moments"))
    moments = read_moments(os.path.join(folder, "ship.moments"))
    reached, output = ship_whole_run(args, folder, "the Ship", touches, max(moments.values()) + 10, home, fresh=False)
    check(re.search(r"LevelLoader: input blocks ([2-9]|\d\d+), fades replaced \d+ at first-load\n", output),
          "no first-load sequence held input", output)
    check([g for g, e in ship_events(output) if e == "End"] == SHIP_PLAYED_ENDS,
          "the graphs' ends: %r" % ship_events(output), output)
    check(reached == SHIP_WHOLE_CHECKPOINTS, "the checkpoints reached %r" % reached, output)
    check(output.count("GameController: the level ends\n") == 1, "the level did not end once", output)
    fields, _ = whole_level_slot(home, "Ship.Graph")
    check(fields == {"furthestLevel": str(SHIP_LEVEL), "currentLevel": str(SHIP_LEVEL + 1), "checkpoints": 0},
          "after the level's end slot 0 holds %r" % fields)


# The whole Seance ("seance"): one campaign level holding every Seance corner under the master graph
# (the focus camera on its own host), the objects several of its graphs name made once. The Seance is
# the campaign's third level, after the Lab.
SEANCE_LEVEL = 2
SEANCE_GRAPHS = {"Seance", "Seance_Desk", "Seance_Camera", "Seance_Cabinet", "Seance_Table", "Seance_FocusCamera"}
SEANCE_OPEN_EVERY = 30
SEANCE_OPEN_FRAMES = 360


def whole_level_open_run(args, folder, name, home, continued, level, level_name, extra=()):
    # A whole level on slot 0 at 1/60 s frames on the null device: a campaign started at the level
    # (its levels before passed) or slot 0 continued; the input blocks logged every SEANCE_OPEN_EVERY
    # frames, a save 320 frames in. Exit 0, every script loaded, no error but the device-profile
    # download's, no exception, ASan clean, the level loaded once. The output and the input blocks by
    # frame since the load.
    loader = "LevelLoader(Clone)"
    start = ([(2, "SetCurrentSlot 0"), (4, "ContinueGame")] if continued else
             [(2, "CreateSlot Player"), (4, "SetCurrentSlot 0"), (6, "StartCampaignAt %d" % level)])
    lines = ["%d message %s %s" % (tick, loader, line) for tick, line in start]
    loaded = start[-1][0] // 2 + 4
    for frame in range(SEANCE_OPEN_EVERY, SEANCE_OPEN_FRAMES, SEANCE_OPEN_EVERY):
        lines.append("%d message %s LogInputBlocks f%d" % (2 * (loaded + frame), loader, frame))
    lines.append("%d message %s RequestSave" % (2 * (loaded + 320), loader))
    lines.sort(key=lambda l: int(l.split()[0]))
    touches = write_replay(args, name + ".touches", "\n".join(lines) + "\n")
    if not continued:
        shutil.rmtree(home, ignore_errors=True)
    frames = loaded + SEANCE_OPEN_FRAMES
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches", touches,
                              "-batchmode", *extra, settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing"),
          "%s: %d errors were logged" % (name, errors), output)
    check(output.count('LevelLoader: "%s" is in at frame' % level_name) == 1,
          "%s: %s did not load once" % (name, level_name), output)
    logged = re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at f(\d+)\n", output)
    blocks = dict((int(f), int(b)) for b, f in logged)
    check(sorted(blocks) == list(range(SEANCE_OPEN_EVERY, SEANCE_OPEN_FRAMES, SEANCE_OPEN_EVERY)),
          "%s: the input blocks were logged at %r" % (name, sorted(blocks)), output)
    return output, blocks


def seance_open_run(args, folder, name, home, continued, extra=()):
    return whole_level_open_run(args, folder, name, home, continued, SEANCE_LEVEL, "Seance", extra)


def seance_open_loudest(args, name):
    # The loudest sample the run's mix (its --audio-wav file, seance_open_wav) holds.
    _, channels = read_float_wav(seance_open_wav(args, name))
    return max(max(abs(x) for x in c) for c in channels)


def seance_open_wav(args, name):
    return os.path.join(args.work, name + ".wav")


def seance_open_saves(output):
    # The frames (since the start) slot 0 was saved at.
    return [float(t) for t in re.findall(r"SaveManager: saving slot 0 at ([\d.]+) s\n", output)]


def case_seance(args):
    # The whole Seance on slot 0. Generation refuses a checkpoint whose hash is another's, naming both
    # and their two graphs. A campaign started at the Seance (the Lab passed: the Seance current, the
    # Lab furthest): the introduction plays once, holding input (the black, the 2 s fade-in and the
    # cut cutscene) and giving it all back by the 270th frame, then saves once before the replay's own
    # save; its sound is in the mix; no warning. Slot 0 saves the Seance as its current level with no
    # checkpoint, the master's IntroPending false and every nested graph's published flags under its
    # field path (the picture's and the release's among them), the focus camera's saver its armed
    # button. A second start writes the same slot file. Slot 0 continued: the flag is back before the
    # load's reaction, so no introduction holds input nor saves; the flag stays false.
    expect_duplicate_checkpoint_refused(args, "seance-duplicate-checkpoint", SEANCE_GRAPHS)
    folder = generate(args, "seance")
    home = os.path.join(args.work, "home")
    output, blocks = seance_open_run(args, folder, "started", home, False,
                                     ("--audio-wav", seance_open_wav(args, "started")))
    check(seance_open_loudest(args, "started") > 0.1, "started: the introduction's sound is not heard")
    check(all(blocks[f] >= 1 for f in blocks if f < 120) and all(blocks[f] == 0 for f in blocks if f >= 270) and
          all(blocks[a] >= blocks[b] for a, b in zip(sorted(blocks), sorted(blocks)[1:])),
          "started: the input blocks since the load %r" % blocks, output)
    check(ship_first_section_warnings(output) == [], "started: warnings %r" % ship_first_section_warnings(output),
          output)
    saves = seance_open_saves(output)
    check(len(saves) == 2 and saves[0] < 270 / 60.0 + 0.5, "started: slot 0 saved at %r" % saves, output)
    fields, flags = whole_level_slot(home, "Seance.Graph")
    check(fields == {"furthestLevel": str(SEANCE_LEVEL - 1), "currentLevel": str(SEANCE_LEVEL), "checkpoints": 0},
          "started: slot 0 holds %r" % fields)
    nested = set(p for p, _ in flags) - {"(graph)"}
    check(flags.get(("(graph)", "IntroPending")) == "false" and
          nested == {"Seance_Desk", "Seance_Camera", "Seance_Table"} and
          flags.get(("Seance_Camera", "CameraArmed")) == "false" and
          flags.get(("Seance_Table", "CardsReleased")) == "false" and
          len([p for p, _ in flags if p == "Seance_Desk"]) == 8,
          "started: the master's saver holds %r" % flags)
    _, focus = whole_level_slot(home, "Seance.FocusCamera.Graph")
    check(focus == {("(graph)", "ButtonArmed"): "false"}, "started: the focus camera's saver holds %r" % focus)
    again = os.path.join(args.work, "home-again")
    seance_open_run(args, folder, "started-again", again, False)
    with open(os.path.join(home, "tarvo3d", "Documents", "slot0.save"), "rb") as first, \
            open(os.path.join(again, "tarvo3d", "Documents", "slot0.save"), "rb") as second:
        check(first.read() == second.read(), "started twice: the slot files differ")
    output, blocks = seance_open_run(args, folder, "continued", home, True)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "continued: the save was not read",
          output)
    check(all(blocks[f] == 0 for f in blocks), "continued: the input blocks since the load %r" % blocks, output)
    check(len(seance_open_saves(output)) == 1, "continued: slot 0 saved at %r" % seance_open_saves(output), output)
    fields, flags = whole_level_slot(home, "Seance.Graph")
    check(fields["currentLevel"] == str(SEANCE_LEVEL) and flags.get(("(graph)", "IntroPending")) == "false",
          "continued: slot 0 holds %r, the saver %r" % (fields, flags))


def case_seance_broken(args):
    # Bad scene data in the whole Seance, each on a campaign started at the Seance: the introduction's
    # cutscene named otherwise (--rename-object IntroCutscene) is warned about at binding and refused
    # by its node (no Finished: its object stays shown, nothing saved but the replay's own save), the
    # input given back; the sound's object named otherwise (--rename-object IntroSound) is warned about
    # at binding only (the audio node skips the missing target): the mix stays silent, and the
    # cutscene plays and saves.
    folder = generate_renamed(args, "seance", "IntroCutscene")
    home = os.path.join(args.work, "home-no-cutscene")
    output, blocks = seance_open_run(args, folder, "no-cutscene", home, False)
    warned = ship_first_section_warnings(output)
    # The data's first scene is the Seance itself, which the campaign then loads again: each load warns.
    check(warned == ["Seance finds no object named Seance.IntroCutscene (introCutscene)",
                     "Trigger Cutscene: the controller, cutscene, camera or end face object is missing"] * 2,
          "no cutscene: warnings %r" % warned, output)
    check(all(blocks[f] == 0 for f in blocks if f >= 150), "no cutscene: the input blocks %r" % blocks, output)
    check(len(seance_open_saves(output)) == 1, "no cutscene: slot 0 saved at %r" % seance_open_saves(output), output)
    fields, flags = whole_level_slot(home, "Seance.Graph")
    check(fields["currentLevel"] == str(SEANCE_LEVEL) and flags.get(("(graph)", "IntroPending")) == "false",
          "no cutscene: slot 0 holds %r, the saver %r" % (fields, flags))
    folder = generate_renamed(args, "seance", "IntroSound")
    home = os.path.join(args.work, "home-no-sound")
    output, blocks = seance_open_run(args, folder, "no-sound", home, False,
                                     ("--audio-wav", seance_open_wav(args, "no-sound")))
    check(seance_open_loudest(args, "no-sound") == 0.0, "no sound: a sound is heard")
    warned = ship_first_section_warnings(output)
    check(warned == ["Seance finds no object named Seance.IntroSound (soundObject)"] * 2,
          "no sound: warnings %r" % warned, output)
    check(all(blocks[f] == 0 for f in blocks if f >= 270), "no sound: the input blocks %r" % blocks, output)
    saves = seance_open_saves(output)
    check(len(saves) == 2 and saves[0] < 270 / 60.0 + 0.5, "no sound: slot 0 saved at %r" % saves, output)



# The whole Seance's replay (seance.touches, written by the generator from the master's story over the
# corners' step tables): the campaign on slot 0 at the Seance, its introduction, the focus camera's
# table on its own and the cabinet's after the graph start's "Begin", to the table's first piece.
SEANCE_WHOLE_CABINET = ["SeanceCabinet.Step%02d" % n for n in (1, 2, 6, 7, 5, 8, 3, 9, 4, 10, 11)]


def case_seance_whole_opening(args):
    # On the null device: exit 0, the level loaded once, no error but the device-profile download's,
    # no warning; no input block at any moment of the two corners' (looks and the cabinet's closing
    # cutscene aside); the focus camera's "End" raised once, by its moment; the cabinet's eleven
    # checkpoints in its order and no other; slot 0 then holds them with the Seance current.
    folder = generate(args, "seance")
    moments = read_moments(os.path.join(folder, "seance.moments"))
    looks = set()
    with open(os.path.join(folder, "seance.moments")) as f:
        looks = set(line.split()[0] for line in f if line.split()[2:] == ["look"])
    frames = moments["seance-table:begun"]
    home = os.path.join(args.work, "home")
    shutil.rmtree(home, ignore_errors=True)
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, "seance.touches"), "-batchmode", settings={"XDG_DATA_HOME": home},
                              timeout=600)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "exit status %d" % code, output)
    check(not MISSING_SCRIPT.search(output), "a game script did not load", output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "a script or a message failed", output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "crashed", output)
    check(output.count("TarvoEngine.Debug:LogError") == output.count("Device profiles: the download brought nothing"),
          "an error was logged", output)
    check(output.count('LevelLoader: "Seance" is in at frame') == 1, "the Seance did not load once", output)
    check(ship_first_section_warnings(output) == [], "warnings %r" % ship_first_section_warnings(output), output)
    blocks = dict((m, int(b)) for b, m in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n",
                                                     output))
    played = [m for m in moments if m.startswith(("seance-focus-camera:", "seance-cabinet:")) or m == "seance:opening"]
    check(all(m in blocks for m in played), "moments not reached: %r" % [m for m in played if m not in blocks], output)
    held = [m for m in played if m not in looks and m != "seance-cabinet:end" and blocks.get(m) != 0]
    check(not held, "input held at %r" % held, output)
    ended = [int(f) for f in re.findall(r"GraphInputCheck: Seance\.FocusCamera\.Graph raised End at frame (\d+)\n",
                                        output)]
    check(len(ended) == 1 and ended[0] <= moments["seance-focus-camera:ended"],
          "the focus camera's End at %r" % ended, output)
    checkpoints = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(checkpoints == SEANCE_WHOLE_CABINET, "checkpoints %r" % checkpoints, output)
    fields, _ = whole_level_slot(home, "Seance.Graph")
    check(fields == {"furthestLevel": str(SEANCE_LEVEL - 1), "currentLevel": str(SEANCE_LEVEL),
                     "checkpoints": len(SEANCE_WHOLE_CABINET)}, "slot 0 holds %r" % fields)


# The whole replay's checkpoints as the log reports them, in the story's order: the cabinet's, the
# table's first pickup, the camera's (its second press notes 9 again), the desk's "Begin" inside the
# camera's "End", the table's riddles and chains, the desk's (the board's words note 17 again), the
# table's closing.
SEANCE_WHOLE_CHECKPOINTS = (SEANCE_WHOLE_CABINET + ["SeanceTable.Step06"] + SEANCE_CAMERA_LOGGED +
                            ["SeanceDesk.Step01"] +
                            ["SeanceTable.Step%02d" % n for n in (2, 3, 4, 5, 7, 9, 8, 1, 10, 11, 12)] +
                            ["SeanceDesk.Step%02d" % n for n in (9, 6, 3, 4, 5, 10, 8, 2, 16, 17, 17, 17, 17, 17, 14,
                                                                 15, 11, 12, 13)] +
                            ["SeanceTable.Step13"])
# The master's connections and the focus camera's end: (host, event, the moment it comes by).
SEANCE_WHOLE_EVENTS = [("Seance\\.FocusCamera\\.Graph", "End", "seance-focus-camera:ended"),
                       ("Seance\\.Graph/Seance_Camera", "Picture taken", "seance-camera:picture-taken"),
                       ("Seance\\.Graph/Seance_Camera", "End", "seance-camera:end"),
                       ("Seance\\.Graph/Seance_Desk", "End", "seance-desk:end")]


def seance_whole_run(args, folder, name, frames, home, digests=None, cpus=None, touches="seance.touches", fresh=True):
    # A whole-level replay (the whole replay) on slot 0 from a fresh home, or the one a run before it
    # saved in: rendered with a digest of every frame, or on the null device. Exit 0, the Seance
    # loaded once, no error but the device-profile download's, no exception, no crash. The output.
    if fresh:
        shutil.rmtree(home, ignore_errors=True)
    shown = ["--frame-digests", digests] if digests else ["-batchmode"]
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *shown, settings={"XDG_DATA_HOME": home},
                              timeout=900, cpus=cpus)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check(output.count("TarvoEngine.Debug:LogError") == output.count("Device profiles: the download brought nothing"),
          "%s: an error was logged" % name, output)
    check(output.count('LevelLoader: "Seance" is in at frame') == 1, "%s: the Seance did not load once" % name, output)
    return output


def case_seance_whole(args):
    # The whole Seance's replay to the level's end, twice side by side, the second beside two CPU-bound
    # processes: the introduction once; every corner's chains in the story's order (its checkpoints in
    # order); the focus camera's "End" and each of the master's connections once, by its moment; no
    # input block at a moment (looks inside a chain aside); the warnings only the sub-rooms'
    # own (a checkpoint noted again, a looped clip); a desk touch before the desk's "Begin" answered by
    # nothing. After the table's closing slot 0 holds the next
    # level, the Seance furthest, no checkpoint. Every frame's SHA-1 and the save folders alike.
    folder = generate(args, "seance")
    moments = read_moments(os.path.join(folder, "seance.moments"))
    with open(os.path.join(folder, "seance.moments")) as f:
        looks = set(line.split()[0] for line in f if line.split()[2:] == ["look"])
    frames = moments["seance-table:end"] + 60
    homes = [os.path.join(args.work, "home-%d" % n) for n in range(2)]
    digests = [os.path.join(args.work, "digests-%d" % n) for n in range(2)]
    results = runs_side_by_side(
        lambda n, cpus: seance_whole_run(args, folder, "run %d" % n, frames, homes[n], digests[n], cpus))
    output = results[0]
    checkpoints = re.findall(r"GameProgress: checkpoint (\S+)\n", output)
    check(checkpoints == SEANCE_WHOLE_CHECKPOINTS, "checkpoints %r" % checkpoints, output)
    for host, event, moment in SEANCE_WHOLE_EVENTS:
        fired = [int(f) for f in re.findall(r"GraphInputCheck: %s raised %s at frame (\d+)\n" % (host, event), output)]
        check(len(fired) == 1 and fired[0] <= moments[moment], "%s's %s at %r (by %s, frame %d)" %
              (host, event, fired, moment, moments[moment]), output)
    blocks = dict((m, int(b)) for b, m in
                  re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n", output))
    check(all(m in blocks for m in moments), "moments not reached: %r" % [m for m in moments if m not in blocks],
          output)
    held = [m for m in moments if m not in looks and blocks[m] != 0]
    check(not held, "input held at %r" % held, output)
    # The early desk touch (its faces locked): no save, no checkpoint, no event since the moment before.
    early = output[output.find(" at seance-cabinet:end\n"):output.find(" at seance-desk:early-item14\n")]
    check(early and "SaveManager: saving" not in early and "GameProgress:" not in early and "raised" not in early,
          "the early desk touch was answered", output)
    warned = [w for w in ship_first_section_warnings(output)
              if not w.startswith("GameProgress: checkpoint already reached: ") and "loops and never ends" not in w]
    check(warned == [], "warnings %r" % warned, output)
    fields, _ = whole_level_slot(homes[0], "Seance.Graph")
    check(fields == {"furthestLevel": str(SEANCE_LEVEL), "currentLevel": str(SEANCE_LEVEL + 1), "checkpoints": 0},
          "slot 0 holds %r after the end" % fields)
    with open(digests[0]) as first, open(digests[1]) as second:
        a, b = first.read(), second.read()
    check(a == b and len(a.splitlines()) == frames, "the two runs' frames differ (%d, %d digests)" %
          (len(a.splitlines()), len(b.splitlines())))
    documents = [os.path.join(h, "tarvo3d", "Documents") for h in homes]
    listed = [sorted(os.listdir(d)) for d in documents]
    check(listed[0] == listed[1], "the save folders hold %r and %r" % tuple(listed))
    for name in listed[0]:
        with open(os.path.join(documents[0], name), "rb") as x, open(os.path.join(documents[1], name), "rb") as y:
            check(x.read() == y.read(), "the save folders' %s differ" % name)


def seance_whole_looks(folder, name):
    # The looks of a replay's moments file (moments inside a chain, which may hold input).
    with open(os.path.join(folder, name + ".moments")) as f:
        return set(line.split()[0] for line in f if line.split()[2:] == ["look"])


def seance_whole_between(output, start, moment):
    # The checkpoints and the master's connections a run logged after the text position `start` up
    # to its log of the moment (the end of the output with none).
    end = output.find(" at %s\n" % moment, start) if moment else -1
    part = output[start:end if end >= 0 else len(output)]
    fired = [len(re.findall(r"GraphInputCheck: %s raised %s at frame" % (host, event), part))
             for host, event, _ in SEANCE_WHOLE_EVENTS]
    return re.findall(r"GameProgress: checkpoint (\S+)\n", part), fired


# A load empties the desk's paper (the riddle board keeps no word), so a resumed paper holds only
# what was typed since, the words before the point typed again once: the end of the whole run's.
SEANCE_WHOLE_PAPER = ("Seance.Desk.RiddleBoard.Paper", "PrintedTextDisplay")


def seance_paper_texts(record):
    # The paper record's (first, second) texts; an empty text may be written as an empty element.
    found = [re.search(r"<name>%s</name>\s*<value[^>]*?(?:/>|>([^<]*)</value>)" % field, record)
             for field in ("firstText", "secondText")]
    return tuple((f.group(1) or "") if f else "" for f in found)


def case_seance_whole_continue(args):
    # On the null device. The whole replay to the level's end; its resume points: the first moment
    # (no look) after each checkpoint noted, a checkpoint noted again too (lab_resume_points). Slot
    # 0 at a point is the game's save when a run of the whole replay stops at the point's moment. From
    # each point a fresh run on that slot continues slot 0 with the point's continued replay, to the
    # next point's moment (the last to the level's end): the save read back once, no introduction (no
    # save before the load's input blocks are given back), every moment reached with no input block
    # (looks aside); the desk's riddle board keeps no word in the save, so among its words the replay
    # types the words before the point again on the paper a load empties (the chalkboard keeps its
    # riddle), so each prints once, after which the checkpoints and the master's connections are the
    # whole run's between the two points; then slot
    # 0 equals the whole run's there field by field (play time aside, lab_state_meaning; the paper's
    # texts the end of the whole run's), after the last point the whole run's end record.
    import concurrent.futures
    folder = generate(args, "seance")
    moments = read_moments(os.path.join(folder, "seance.moments"))
    frames = moments["seance-table:end"] + 60
    whole_home = os.path.join(args.work, "home-whole")
    whole = seance_whole_run(args, folder, "whole", frames, whole_home)
    points = lab_resume_points(folder, moments, whole, "seance", seance_whole_looks(folder, "seance"), True)
    # Among them the points inside both boards' answers.
    boards = ["seance-%s:riddle-%d" % (corner, n) for corner in ("table", "desk") for n in (1, 2, 3)]
    check(all(p in points for p in boards), "the resume points %r lack %r" % (points, [p for p in boards
                                                                                     if p not in points]))
    homes = dict((p, os.path.join(args.work, "home-" + p.replace(":", "-"))) for p in points)

    def saved_at(point):
        seance_whole_run(args, folder, "to " + point, moments[point] + 1, homes[point])

    def resumed(k):
        point = points[k]
        following = points[k + 1] if k + 1 < len(points) else None
        name = "seance-continue-" + point.replace(":", "-")
        later = read_moments(os.path.join(folder, name + ".moments"))
        looks = seance_whole_looks(folder, name)
        home = os.path.join(args.work, "resumed-" + point.replace(":", "-"))
        shutil.rmtree(home, ignore_errors=True)
        shutil.copytree(homes[point], home)
        end = later[following] + 1 if following else max(later.values()) + 60
        output = seance_whole_run(args, folder, name, end, home, touches=name + ".touches", fresh=False)
        save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
        check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "%s: the save was not read back" %
              name, output)
        settled = output.find(" at seance:resumed-settled\n")
        check(settled > 0 and "SaveManager: saving slot 0" not in output[:settled],
              "%s: the introduction played again" % name, output)
        blocks = dict((m, int(b)) for b, m in
                      re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n", output))
        named = [m for m, f in later.items() if f < end and m not in looks]
        check(all(blocks.get(m) == 0 for m in named), "%s: the input blocks at the moments %r" % (name, blocks),
              output)
        again = [m.end() for m in re.finditer(r" at seance-[\w-]+:again-[\w-]+\n", output)]
        answered = seance_whole_between(output, again[-1] if again else settled, following)
        expected = seance_whole_between(whole, whole.find(" at %s\n" % point), following)
        check(answered == expected, "%s: checkpoints and connections %r, the whole run's %r" % (name, answered,
                                                                                              expected), output)
        ids, fields, records = lab_slot(home)
        want = lab_slot(homes[following] if following else whole_home)
        fields, records = lab_state_meaning(fields, records)
        wanted, records_wanted = lab_state_meaning(want[1], want[2])
        check((ids, fields) == (want[0], wanted),
              "%s: slot 0's record %r, not %r" % (name, (ids, fields), (want[0], wanted)))
        paper, paper_wanted = (seance_paper_texts(r.pop(SEANCE_WHOLE_PAPER, "")) for r in (records, records_wanted))
        check(all(w.endswith(t) for t, w in zip(paper, paper_wanted)),
              "%s: the paper %r is not the end of the whole run's %r" % (name, paper, paper_wanted))
        differing = [(key, records.get(key), records_wanted.get(key))
                     for key in sorted(set(records) | set(records_wanted))
                     if not states_alike(records.get(key, ""), records_wanted.get(key, ""), 0.01)]
        check(not differing, "%s: the saved level state differs (resumed, whole): %r" % (name, differing))

    def failure(k):
        # Every point's failure, not only the first.
        try:
            resumed(k)
            return None
        except Failure as failed:
            return str(failed).splitlines()[0]

    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        list(pool.map(saved_at, points))
        failed = [f for f in pool.map(failure, range(len(points))) if f]
    check(not failed, "%d of %d resume points failed:\n%s" % (len(failed), len(points), "\n".join(failed)))


# The Temple's skull (variant temple-skull): "Begin", the expected item dropped on the inactive receiver
# (it stays), the activator with the receiver empty (cutscene 2 and 0.5 s held), the item placed
# (checkpoint 1), the activator again (cutscene 1, checkpoint 2), the second item (the clips, the white
# fade, the eyepiece's sequence, cutscene 3) and the final item (cutscene 4, 15 s held, the black fade,
# "End").
TEMPLE_SKULL_CHECKPOINTS = ["skullCheckpoint1", "skullCheckpoint2"]
TEMPLE_SKULL_HOST = "Temple.Skull.Graph"
TEMPLE_SKULL_LOOKS = ("short-cutscene", "cutscene-1", "clips", "white", "cutscene-4", "black")


def temple_skull_run(args, folder, name, touches, frames, home, frames_out=None, at=(), batch=False):
    # One run of the sub-room with a replay on its own home (on the null device when `batch`); the
    # output (exit 0, the level loaded once by the replay's campaign lines, no crash, no exception).
    extra = frames_options(frames_out, at)
    code, output = run_player(args, folder, *(["-batchmode"] if batch else []), "--frames", str(frames),
                              "--fixed-frame-time", "1/60", "--touches", os.path.join(folder, touches), *extra,
                              settings={"XDG_DATA_HOME": home}, timeout=300)
    check(code == 0, "%s: exit status %d" % (name, code), output)
    loaded = [int(n) for n in re.findall(r'LevelLoader: "TempleSkull" is in at frame (\d+)\n', output)]
    check(len(loaded) == 1 and loaded[0] < 10, "%s: the level was loaded at %r" % (name, loaded), output)
    if not batch:
        expect_good_run(output, frames, frames - loaded[0] + 1)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("could not be loaded" not in output, "%s: a component was not written" % name, output)
    check("no graph on" not in output and "does not have receiver" not in output and "not found!" not in output,
          "%s: a replay message reached nothing" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check("Exception" not in output, "%s: a chain failed" % name, output)
    return output


def temple_skull_ends(output):
    return [int(n) for n in re.findall(r"GraphInputCheck: %s raised End at frame (\d+)\n" %
                                       re.escape(TEMPLE_SKULL_HOST), output)]


def temple_skull_mean(path):
    # The frame's mean red, green and blue.
    with open(path, "rb") as f:
        width, height, rows = decode_png_rgba(f.read())
    sums = [0, 0, 0]
    for row in rows:
        for channel in range(3):
            sums[channel] += sum(row[channel::4])
    return [total / float(width * height) for total in sums]


def case_temple_skull(args):
    # Generated twice to the same bytes; two runs give every frame written the same SHA-1 and the same
    # save folder. No error; the one warning the looping clip 3's block input gives; input free at
    # every moment but the looks (cutscenes 2, 1 and 4, clip 1, the held waits and the fades); the
    # early drop leaves the item held (no checkpoint before the placement); checkpoints 1 and 2 in slot
    # 0; the frame at the white fade's peak white, the last before "End" black; "End" once, at least
    # 16 s after the final item's tap.
    first = generations_alike(args, "temple-skull")
    moments = ship_first_section_moments(first, "temple-skull")
    check(list(moments)[0] == "begun" and list(moments)[-1] == "end", "moments %r" % moments)
    frames = moments["end"] + 10
    at = lab_frames_at(frames, moments, ("white", "black", "second-ready"))

    def run(n):
        home = os.path.join(args.work, "home-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        out = os.path.join(args.work, "frames-%d" % n)
        output = temple_skull_run(args, first, "run %d" % n, "temple-skull.touches", frames, home, out, at)
        check(ship_first_section_warnings(output) == ["Play Saved Animation: skullClip3 loops and never ends; "
                                                      "input is not blocked"],
              "warnings: %r" % ship_first_section_warnings(output), output)
        check_room_run(output, temple_dagger_reached(output), TEMPLE_SKULL_CHECKPOINTS, moments, TEMPLE_SKULL_LOOKS)
        saves = [m.start() for m in re.finditer(r"GameProgress: checkpoint skullCheckpoint1\n", output)]
        early = output.find("input blocks 0, fades replaced 0 at dropped-early\n")
        check(len(saves) == 1 and 0 <= early < saves[0], "the early drop was taken", output)
        ends = temple_skull_ends(output)
        check(len(ends) == 1 and moments["black"] < ends[0] <= moments["end"] and
              ends[0] - moments["cutscene-4"] >= 16 * 60 - 20, "End raised at %r" % ends, output)
        white = temple_skull_mean(os.path.join(out, "frame-%06d.png" % moments["white"]))
        black = temple_skull_mean(os.path.join(out, "frame-%06d.png" % moments["black"]))
        check(all(c > 230 for c in white), "the white fade's peak is %r" % white)
        check(all(c < 2 for c in black), "the last frame before End is %r" % black)
        return output

    lab_shared_run(args, "temple_skull", first, lambda: run(0), "temple-skull.touches", frames, "1/60")
    run(1)
    runs = [(os.path.join(args.work, "home-%d" % n), os.path.join(args.work, "frames-%d" % n)) for n in range(2)]
    expect_runs_alike([r[1] for r in runs], [r[0] for r in runs], len(at[1].split(",")))
    ids, records = lab_ferrofluid_save(runs[0][0])
    check(ids == [checkpoint_id(c) for c in TEMPLE_SKULL_CHECKPOINTS], "slot checkpoints %r" % ids)
    check("<Solved>true</Solved>" in records.get(("Temple.skullReceiver", "PuzzleItemReceiveInventory"), ""),
          "the receiver is not solved")
    check("<State>0</State>" in records.get(("Temple.skullActivator", "PuzzleItemButton"), ""),
          "the activator is not locked")


def case_temple_skull_continue(args):
    # On the null device: a run stopped after checkpoint 2 (the second item active) and a run on its
    # home that continues slot 0 with the rest of the replay: the second and final items reach "End"
    # once, as the uninterrupted run does, with no checkpoint saved again; the same records. Two
    # continued runs leave the same save folders.
    folder = generate(args, "temple-skull")
    moments = ship_first_section_moments(folder, "temple-skull")
    frames = moments["end"] + 10
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    temple_skull_run(args, folder, "uninterrupted", "temple-skull.touches", frames, whole, batch=True)
    later = ship_first_section_moments(folder, "temple-skull-continue")
    homes = []
    for n in range(2):
        home = os.path.join(args.work, "home-continued-%d" % n)
        shutil.rmtree(home, ignore_errors=True)
        output = temple_skull_run(args, folder, "to checkpoint 2", "temple-skull.touches",
                                  moments["second-ready"] + 10, home, batch=True)
        ids, _ = lab_ferrofluid_save(home)
        check(ids == [checkpoint_id(c) for c in TEMPLE_SKULL_CHECKPOINTS], "checkpoints after the first run %r" % ids,
              output)
        output = temple_skull_run(args, folder, "continued", "temple-skull-continue.touches", later["end"] + 10, home,
                                  batch=True)
        check(output.count("SaveManager: level state loaded from") == 1, "the save was not read back", output)
        check(temple_dagger_reached(output) == [], "the continued run reached %r" % temple_dagger_reached(output),
              output)
        check(len(temple_skull_ends(output)) == 1, "End was not raised once", output)
        check("input blocks 0, fades replaced 0 at end\n" in output, "input held at the end", output)
        homes.append(home)
    expect_saves_alike(homes)
    continued_ids, continued = lab_ferrofluid_save(homes[0])
    whole_ids, uninterrupted_records = lab_ferrofluid_save(whole)
    check(continued_ids == whole_ids == [checkpoint_id(c) for c in TEMPLE_SKULL_CHECKPOINTS],
          "checkpoints %r, uninterrupted %r" % (continued_ids, whole_ids))
    check(sorted(continued) == sorted(uninterrupted_records), "other records: %r" % sorted(continued))
    for key, value in uninterrupted_records.items():
        check(re.sub(r"\s+", "", continued[key]) == re.sub(r"\s+", "", value),
              "%s %s differs after the continuation" % key, continued[key] + "\n" + value)


def case_temple_skull_broken(args):
    # On the null device. The eyepiece's view switch named otherwise (--rename-object SkullSequence; the
    # eyepiece itself is the controller's, which every cutscene needs): its name is warned about once at
    # each binding (the level's own load, and the replay's campaign loads it again); behind the white
    # fade the arm and play steps are skipped with one warning each and the chain goes on (the eyepiece
    # on); the final item's solve skips the stop with one warning; checkpoints 1 and 2, "End" once, input
    # free at the end. No crash.
    folder = generate_renamed(args, "temple-skull", "SkullSequence")
    moments = ship_first_section_moments(folder, "temple-skull")
    home = os.path.join(args.work, "home-renamed")
    shutil.rmtree(home, ignore_errors=True)
    output = temple_skull_run(args, folder, "renamed", "temple-skull.touches", moments["end"] + 10, home, batch=True)
    warned = [w for w in ship_first_section_warnings(output) if w.startswith("Temple_Skull")]
    check(warned == ["Temple_Skull finds no object named Temple.skullSequence (sequenceToArm)"] * 2 +
          ["Temple_Skull: %s is missing: its step is skipped" % r
           for r in ("sequenceToArm", "sequenceToPlay", "sequenceToStop")], "renamed: warnings %r" % warned, output)
    check("eyepiece on, button hidden, depth blur none at revealed\n" in output, "renamed: the eyepiece is off",
          output)
    check(temple_dagger_reached(output) == TEMPLE_SKULL_CHECKPOINTS,
          "renamed: reached %r" % temple_dagger_reached(output), output)
    check(len(temple_skull_ends(output)) == 1, "renamed: End was not raised once", output)
    check("input blocks 0, fades replaced 0 at end\n" in output, "renamed: input held at the end", output)

# The whole Temple ("temple"): one campaign level holding every Temple corner under the master graph,
# the objects several of its graphs name made once. The Temple is the campaign's fifth and last level.
TEMPLE_LEVEL = 4
TEMPLE_GRAPHS = {"temple", "Temple_Sarcophagus", "Temple_BoardGame", "Temple_Hammer", "Temple_Dagger",
                 "Temple_FireRun", "Temple_CompassPuzzle", "Temple_Mirror", "Temple_PlaquePuzzle", "Temple_Skull",
                 "Temple_NewBoxDoor", "Temple_CrossbowFired", "Temple_FirstCrossbowSection"}
TEMPLE_OPEN_EVERY = 30
TEMPLE_OPEN_FRAMES = 360


def temple_open_run(args, folder, name, home, continued):
    # The whole Temple on slot 0 at 1/60 s frames on the null device: a campaign started at the Temple
    # (its levels before passed) or slot 0 continued; the input blocks logged every TEMPLE_OPEN_EVERY
    # frames, a save 320 frames in. Exit 0, every script loaded, no error but the device-profile
    # download's, no exception, ASan clean, the level loaded once. The output and the input blocks by
    # frame since the load.
    loader = "LevelLoader(Clone)"
    start = ([(2, "SetCurrentSlot 0"), (4, "ContinueGame")] if continued else
             [(2, "CreateSlot Player"), (4, "SetCurrentSlot 0"), (6, "StartCampaignAt %d" % TEMPLE_LEVEL)])
    lines = ["%d message %s %s" % (tick, loader, line) for tick, line in start]
    loaded = start[-1][0] // 2 + 4
    for frame in range(TEMPLE_OPEN_EVERY, TEMPLE_OPEN_FRAMES, TEMPLE_OPEN_EVERY):
        lines.append("%d message %s LogInputBlocks f%d" % (2 * (loaded + frame), loader, frame))
    lines.append("%d message %s RequestSave" % (2 * (loaded + 320), loader))
    lines.sort(key=lambda l: int(l.split()[0]))
    touches = write_replay(args, name + ".touches", "\n".join(lines) + "\n")
    if not continued:
        shutil.rmtree(home, ignore_errors=True)
    frames = loaded + TEMPLE_OPEN_FRAMES
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches", touches,
                              "-batchmode", settings={"XDG_DATA_HOME": home}, timeout=600)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    errors = output.count("TarvoEngine.Debug:LogError")
    check(errors == output.count("Device profiles: the download brought nothing"),
          "%s: %d errors were logged" % (name, errors), output)
    check(output.count('LevelLoader: "Temple" is in at frame') == 1, "%s: the Temple did not load once" % name, output)
    blocks = dict((int(f), int(b)) for b, f in re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at f(\d+)\n",
                                                          output))
    check(sorted(blocks) == list(range(TEMPLE_OPEN_EVERY, TEMPLE_OPEN_FRAMES, TEMPLE_OPEN_EVERY)),
          "%s: the input blocks were logged at %r" % (name, sorted(blocks)), output)
    return output, blocks


def temple_open_slot(home):
    return whole_level_slot(home, "Temple.Graph")


def temple_begun(home):
    # Whether slot 0's level state has the sarcophagus's begin face unlocked, which its "Begin" does.
    _, state = read_slot_file(os.path.join(home, "tarvo3d", "Documents", "slot0.save"))
    face = re.search(r"<objectName>Temple\.sarcophagusBeginFace</objectName>.*?<Locked>(\w+)</Locked>", state, re.S)
    check(face is not None, "the sarcophagus's begin face is not saved", state)
    return face.group(1) == "false"



def case_temple(args):
    # The whole Temple on slot 0. Generation refuses a checkpoint whose hash is another's, naming both
    # and their two graphs. A campaign started at the Temple: every name binds (no warning), the graph
    # start begins the sarcophagus, whose "Begin" holds no input; slot 0 saves the Temple as its
    # current level with the master's fire unlit and every nested graph's fields under its field path.
    # A second start writes the same slot file; slot 0 continued reads the save and plays on.
    expect_duplicate_checkpoint_refused(args, "temple-duplicate-checkpoint", TEMPLE_GRAPHS)
    folder = generate(args, "temple")
    home = os.path.join(args.work, "home")
    output, blocks = temple_open_run(args, folder, "started", home, False)
    check(ship_first_section_warnings(output) == [], "started: warnings %r" % ship_first_section_warnings(output),
          output)
    check(all(blocks[f] == 0 for f in blocks), "started: the input blocks since the load %r" % blocks, output)
    fields, flags = temple_open_slot(home)
    check(fields["furthestLevel"] == str(TEMPLE_LEVEL - 1) and fields["currentLevel"] == str(TEMPLE_LEVEL),
          "started: slot 0 holds %r" % fields)
    check(temple_begun(home), "started: the sarcophagus did not begin")
    nested = set(p for p, _ in flags) - {"(graph)"}
    check(flags.get(("(graph)", "fireHasBeenLit")) == "false" and nested <= TEMPLE_GRAPHS and
          flags.get(("Temple_Hammer", "solvedBefore")) == "false" and
          flags.get(("Temple_Mirror", "swapState")) == "true",
          "started: the master's saver holds %r" % flags)
    again = os.path.join(args.work, "home-again")
    temple_open_run(args, folder, "started-again", again, False)
    with open(os.path.join(home, "tarvo3d", "Documents", "slot0.save"), "rb") as first, \
            open(os.path.join(again, "tarvo3d", "Documents", "slot0.save"), "rb") as second:
        check(first.read() == second.read(), "started twice: the slot files differ")
    output, blocks = temple_open_run(args, folder, "continued", home, True)
    save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
    check(output.count("SaveManager: level state loaded from '%s'" % save) == 1, "continued: the save was not read",
          output)
    check(all(blocks[f] == 0 for f in blocks if f >= 300), "continued: the input blocks since the load %r" % blocks,
          output)
    continued, _ = temple_open_slot(home)
    check(continued["currentLevel"] == str(TEMPLE_LEVEL), "continued: slot 0 holds %r" % continued)
    # Slot 0 as the Ship's end leaves it (the loader's record of a level completed that is not the
    # campaign's last: the Ship furthest, the next level in the campaign's list current, no checkpoint,
    # no level state), continued by the front end's path: the Temple begins as a campaign started at
    # it does, and slot 0 then saves the same progress and level state as the started run's.
    shipped = os.path.join(args.work, "home-ship-end")
    shutil.rmtree(shipped, ignore_errors=True)
    documents = os.path.join(shipped, "tarvo3d", "Documents")
    os.makedirs(documents)
    with open(os.path.join(documents, "slot0.save"), "wb") as f:
        f.write(game_slot_bytes(2, furthest=SHIP_LEVEL, current=SHIP_LEVEL + 1))
    output, blocks = temple_open_run(args, folder, "from-ship-end", shipped, True)
    check(ship_first_section_warnings(output) == [], "from the Ship's end: warnings %r" %
          ship_first_section_warnings(output), output)
    check("SaveManager: level state loaded" not in output, "from the Ship's end: a level state was loaded", output)
    check(all(blocks[f] == 0 for f in blocks), "from the Ship's end: the input blocks %r" % blocks, output)
    check(temple_begun(shipped), "from the Ship's end: the sarcophagus did not begin")
    check(temple_open_slot(shipped) == (fields, flags), "from the Ship's end: slot 0 holds %r, not %r" %
          (temple_open_slot(shipped), (fields, flags)))
    check(read_slot_file(os.path.join(documents, "slot0.save"))[1] ==
          read_slot_file(os.path.join(again, "tarvo3d", "Documents", "slot0.save"))[1],
          "from the Ship's end: the level state differs from a campaign started at the Temple")


def case_temple_broken(args):
    # Bad scene data in the whole Temple, each on a campaign started at the Temple: no master object
    # (temple-no-master-object, its checks off: the object inactive and named otherwise): the master
    # warns once at each binding (the level's own load, and the replay's campaign loads it again),
    # naming the object it misses, nothing begins (the sarcophagus's begin face stays locked) and the
    # level runs with nothing holding input; the eye target named otherwise (--rename-object TempleEyeTarget) is warned about at
    # binding, naming it, by the master and the crossbow graph, and the rest of the room loads and
    # plays on.
    folder = generate(args, "temple-no-master-object")
    home = os.path.join(args.work, "home-no-master")
    output, blocks = temple_open_run(args, folder, "no-master", home, False)
    check(all(blocks[f] == 0 for f in blocks), "no master: the input blocks %r" % blocks, output)
    warned = ship_first_section_warnings(output)
    check(warned == ["temple finds no object named Graph Master (master object)"] * 2,
          "no master: warnings %r" % warned, output)
    check(not temple_begun(home), "no master: the sarcophagus began")
    folder = generate_renamed(args, "temple", "TempleEyeTarget")
    home = os.path.join(args.work, "home-renamed")
    output, blocks = temple_open_run(args, folder, "renamed", home, False)
    warned = ship_first_section_warnings(output)
    check(len(warned) >= 1 and all("Temple.eyeTarget" in w for w in warned) and
          any(w.startswith("temple finds no object named Temple.eyeTarget (eye)") for w in warned),
          "renamed: warnings %r" % warned, output)
    check(all(blocks[f] == 0 for f in blocks if f >= 300), "renamed: the input blocks %r" % blocks, output)


# The whole Temple's replay (temple.touches; tarvo-datagen writes it with the variant "temple"): slot 0's
# campaign started at the Temple, the corners' step tables in the master's chain, the first crossbow
# section played to its armed crossbow (the latch and the two shots are not in the story). The graphs'
# ends as the host's driver reports them, one per raise: the mirror's once per swap.
TEMPLE_WHOLE_ENDS = ["Temple_Sarcophagus", "Temple_PlaquePuzzle", "Temple_BoardGame", "Temple_Hammer", "Temple_Mirror",
                     "Temple_Mirror", "Temple_NewBoxDoor", "Temple_Dagger", "Temple_FireRun", "Temple_CompassPuzzle",
                     "Temple_Skull"]
# The corners' checkpoint names in the story's order, and how many each saves on the way.
TEMPLE_WHOLE_CORNERS = [("sarcophagus", 2), ("plaque", 1), ("crossbowSection", 10), ("boardGame", 3), ("hammer", 6),
                        ("mirror", 1), ("newBoxDoor", 3), ("dagger", 4), ("fireRun", 8), ("compass", 6), ("skull", 2)]
# The skull's third clip loops: its player warns once and holds no input.
TEMPLE_SKULL_LOOP = "Play Saved Animation: skullClip3 loops and never ends; input is not blocked"


def temple_whole_events(output):
    return re.findall(r"GraphInputCheck: Temple\.Graph/(\w+) raised (\w+) at frame \d+\n", output)


def temple_whole_run(args, folder, name, touches, frames, home, digests=None, cpus=None, fresh=True):
    # A whole-Temple replay at 1/60 s frames on its own home (every frame's digest to `digests`, or the
    # null device): exit 0, every script loaded, no error but the device-profile download's, no
    # exception, ASan clean, the Temple loaded once. The checkpoints in the order reached, and the output.
    if fresh:
        shutil.rmtree(home, ignore_errors=True)
    shown = ["--frame-digests", digests] if digests else ["-batchmode"]
    code, output = run_player(args, folder, "--frames", str(frames), "--fixed-frame-time", "1/60", "--touches",
                              os.path.join(folder, touches), *shown, settings={"XDG_DATA_HOME": home}, timeout=1500,
                              cpus=cpus)
    check(code == 0 and "tarvo-player: ran %d frames\n" % frames in output, "%s: exit status %d" % (name, code), output)
    check(not MISSING_SCRIPT.search(output), "%s: a game script did not load" % name, output)
    check("Exception" not in output and "SendMessage:" not in output and "Failed to call" not in output,
          "%s: a script or a message failed" % name, output)
    check("ERROR: AddressSanitizer" not in output and "runtime error" not in output, "%s: crashed" % name, output)
    check(output.count("TarvoEngine.Debug:LogError") == output.count("Device profiles: the download brought nothing"),
          "%s: an error was logged" % name, output)
    check(output.count('LevelLoader: "Temple" is in at frame') == 1, "%s: the Temple did not load once" % name, output)
    return re.findall(r"GameProgress: checkpoint (\S+)\n", output), output


def case_temple_whole(args):
    # The whole Temple's replay to the level's end, twice side by side, the second beside two CPU-bound
    # processes: each nested graph's "End" once per raise in the master's chain order (the mirror's
    # second swap raises it again and begins the door again); every checkpoint the story passes once,
    # the corners' in the story's order; no input block at a moment (looks inside a chain aside); the
    # one warning the skull's looped clip's. The skull's end ends the level once: slot 0 then holds the
    # campaign completed (the Temple furthest, no current level, no checkpoints). Every frame's SHA-1
    # and the save folders alike.
    folder = generate(args, "temple")
    moments = read_moments(os.path.join(folder, "temple.moments"))
    with open(os.path.join(folder, "temple.moments")) as f:
        looks = set(line.split()[0] for line in f if line.split()[2:] == ["look"])
    frames = max(moments.values()) + 10
    homes = [os.path.join(args.work, "home-%d" % n) for n in range(2)]
    digests = [os.path.join(args.work, "digests-%d" % n) for n in range(2)]
    results = runs_side_by_side(lambda n, cpus: temple_whole_run(args, folder, "run %d" % n, "temple.touches", frames,
                                                                 homes[n], digests[n], cpus))
    reached, output = results[0]
    check(results[1][0] == reached, "the runs reached %r and %r" % (reached, results[1][0]), output)
    ends = [g for g, e in temple_whole_events(output) if e == "End"]
    check(ends == TEMPLE_WHOLE_ENDS, "the graphs' ends: %r" % temple_whole_events(output), output)
    check(temple_whole_events(results[1][1]) == temple_whole_events(output), "the second run's events differ")
    order = [c for c, _ in TEMPLE_WHOLE_CORNERS]
    corners = [next((k for k, c in enumerate(order) if r.startswith(c + "Checkpoint")), len(order)) for r in reached]
    check(len(set(reached)) == len(reached) == sum(n for _, n in TEMPLE_WHOLE_CORNERS) and corners == sorted(corners)
          and [corners.count(k) for k in range(len(order))] == [n for _, n in TEMPLE_WHOLE_CORNERS],
          "the checkpoints reached %r" % reached, output)
    blocks = dict((m, int(b)) for b, m in
                  re.findall(r"LevelLoader: input blocks (-?\d+), fades replaced \d+ at (\S+)\n", output))
    check(all(m in blocks for m in moments), "moments not reached: %r" % [m for m in moments if m not in blocks],
          output)
    held = [m for m in moments if m not in looks and blocks[m] != 0]
    check(not held, "input held at %r" % held, output)
    check(ship_first_section_warnings(output) == [TEMPLE_SKULL_LOOP],
          "warnings %r" % ship_first_section_warnings(output), output)
    check(output.count("GameController: the level ends\n") == 1, "the level did not end once", output)
    check(output.find("GraphInputCheck: Temple.Graph/Temple_Skull raised End") >
          output.find(" at temple-skull:revealed\n") > 0, "the level ended before the skull's reveal", output)
    fields, _ = whole_level_slot(homes[0], "Temple.Graph")
    check(fields == {"furthestLevel": str(TEMPLE_LEVEL), "currentLevel": "-1", "checkpoints": 0},
          "slot 0 holds %r after the end" % fields)
    with open(digests[0]) as first, open(digests[1]) as second:
        a, b = first.read(), second.read()
    check(a == b and len(a.splitlines()) == frames, "the two runs' frames differ (%d, %d digests)" %
          (len(a.splitlines()), len(b.splitlines())))
    expect_saves_alike(homes)


def temple_resume_points(folder, moments):
    # The resume points the generator wrote a continued replay for (one in each corner the story
    # plays, each just after a checkpoint's save), in the story's order.
    named = [f[len("temple-continue-"):-len(".touches")] for f in os.listdir(folder)
             if f.startswith("temple-continue-") and f.endswith(".touches")]
    points = sorted((m for m in moments if m.replace(":", "-") in named), key=lambda m: moments[m])
    check(len(points) == len(named), "continued replays without a moment: %r" % named)
    return points


def case_temple_whole_continue(args):
    # The whole Temple continued on the null device at each resume point, from slot 0 as the
    # uninterrupted run of temple.touches saved it there (its slot versions watched as it goes,
    # lab_watch_slot), three at a time: slot 0 at the point holds the checkpoints passed, in order,
    # with the Temple current; the save read back once and no save before the load's input blocks are
    # given back; to the next point the checkpoints and the graphs' ends the uninterrupted run reaches
    # between the two, and there slot 0 equal to the uninterrupted run's field by field (play time
    # aside); the last point's run goes on to the level's end, the slot record the campaign completed.
    import concurrent.futures
    import threading
    folder = generate(args, "temple")
    moments = read_moments(os.path.join(folder, "temple.moments"))
    points = temple_resume_points(folder, moments)
    check(len(points) >= 10, "the whole Temple's replay has the resume points %r" % points)
    whole = os.path.join(args.work, "home-whole")
    shutil.rmtree(whole, ignore_errors=True)
    shutil.rmtree(whole + "-versions", ignore_errors=True)
    versions, stop = [], threading.Event()
    watcher = threading.Thread(target=lab_watch_slot, args=(whole, stop, versions))
    watcher.start()
    try:
        reached, output = temple_whole_run(args, folder, "uninterrupted", "temple.touches",
                                           max(moments.values()) + 10, whole, fresh=False)
    finally:
        stop.set()
        watcher.join()
    expected = lab_slot(whole)

    def between(text, start, end):
        # The part of the uninterrupted run's output from one moment's log to another's (or the end).
        first = text.find(" at %s\n" % start)
        last = text.find(" at %s\n" % end) if end else len(text)
        check(0 <= first < last, "the uninterrupted run logged no %s before %s" % (start, end), text)
        return text[first:last]

    def resumed(k):
        point = points[k]
        following = points[k + 1] if k + 1 < len(points) else None
        source = lab_slot_at(output, versions, point)
        ids, fields, _ = lab_slot(source)
        before = lab_power_reached(output[:output.find(" at %s\n" % point)])
        check(ids == [checkpoint_id(c) for c in before] and fields.get("currentLevel") == str(TEMPLE_LEVEL),
              "%s: slot 0 holds %r, %r, not the hashes of %r" % (point, ids, fields, before))
        name = "temple-continue-" + point.replace(":", "-")
        later = read_moments(os.path.join(folder, name + ".moments"))
        home = os.path.join(args.work, "resumed-%d" % k)
        shutil.rmtree(home, ignore_errors=True)
        shutil.copytree(source, home)
        # A moment at frame f is logged in frame f + 1, the last one run (lab_resume_run).
        end = later[following] + 1 if following else max(later.values()) + 10
        after, run = temple_whole_run(args, folder, name, name + ".touches", end, home, fresh=False)
        save = os.path.join(home, "tarvo3d", "Documents", "slot0.save")
        check(run.count("SaveManager: level state loaded from '%s'" % save) == 1, "%s: the save was not read" % name,
              run)
        settled = run.find(" at temple:resumed-settled\n")
        check(settled > 0 and "SaveManager: saving slot 0" not in run[:settled],
              "%s: a save came before the load settled" % name, run)
        span = between(output, point, following)
        check(after == re.findall(r"GameProgress: checkpoint (\S+)\n", span),
              "%s: reached %r, not %r" % (name, after, re.findall(r"GameProgress: checkpoint (\S+)\n", span)), run)
        check(temple_whole_events(run) == temple_whole_events(span),
              "%s: the graphs' events %r, not %r" % (name, temple_whole_events(run), temple_whole_events(span)), run)
        want = lab_slot(lab_slot_at(output, versions, following)) if following else expected
        check(lab_slot(home)[:2] == want[:2], "%s: slot 0 holds %r, not %r" % (name, lab_slot(home)[:2], want[:2]))

    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        list(pool.map(resumed, range(len(points))))


def case_deferred_shading_setting(args):
    # The stand-in setting that offers the deferred path: "on" or "off" by option or variable, any
    # other value refused before the start; on the smoke room, whose cameras draw forward, it
    # changes no frame (its digests equal those of a run without it, and of a run with it off).
    code, out, err = run_player_streams(args, None, "--deferred-shading", "maybe", timeout=30)
    check(code == 2 and "option '--deferred-shading' cannot use 'maybe'" in err and out == "",
          "a bad --deferred-shading value must be a usage error (status %d)" % code, out + err)
    folder = generate(args, "smoke-room")
    digests = {}
    for setting in (None, "on", "off"):
        target = os.path.join(args.work, "deferred-%s.digests" % setting)
        extra = ["--deferred-shading", setting] if setting is not None else []
        code, out, err = run_player_streams(args, folder, "--frames", "3", "--frame-digests", target, *extra)
        check(code == 0, "--deferred-shading %s: exit status %d" % (setting, code), out + err)
        if not has_egl(out):
            return
        digests[setting] = read_frame_digests(target, 3, out + err)
    check(digests["on"] == digests[None] == digests["off"], "the setting changed the smoke room's frames: %r" % digests)
    code, out, err = run_player_streams(args, folder, "--frames", "1", settings={"TARVO_DEFERRED_SHADING": "yes"})
    check("TARVO_DEFERRED_SHADING" in err, "a bad TARVO_DEFERRED_SHADING is not named", out + err)


def deferred_room_frame(args, folder, setting, name, cpus=None, *extra):
    # The deferred room's third frame at 320x240 with the deferred shading setting (and `extra`
    # engine switches): (rows of RGBA top row first, frame stats, SHA-1 of the PNG, output), or
    # Nones and the output without EGL.
    shot = os.path.join(args.work, "deferred-room-%s.png" % name)
    stats = os.path.join(args.work, "deferred-room-%s.stats" % name)
    code, output = run_player(args, folder, "--frames", "3", "--fixed-frame-time", "1/30", "--screenshot", shot,
                              "--frame-stats", stats, "--deferred-shading", setting, *extra,
                              settings={"TARVO_SCREEN_SIZE": "320x240"}, cpus=cpus)
    if not has_egl(output):
        return None, None, None, output
    check(code == 0, "%s: exit status %d" % (name, code), output)
    with open(shot, "rb") as f:
        data = f.read()
    width, height, rows = decode_png_rgba(data)
    check((width, height) == (320, 240), "%s: frame size %dx%d" % (name, width, height), output)
    return rows, read_frame_stats(stats, output), hashlib.sha1(data).hexdigest(), output


def case_deferred_room(args):
    # One camera on the deferred path over lit boxes and spheres: with the setting on it draws the
    # five G-buffer objects, the sun as a quad and the three point lights and the spot light as
    # volumes, each marked in the stencil first (4 + 4 + 1), the final pass, the box whose shader has
    # no G-buffer pass forward (its base pass and the two lights reaching it), the translucent quad
    # and the stack's copy to the screen: 20 draws; with it off the same camera draws forward, 5
    # passes for each of the five objects, the same 3 + 1 and no copy: 29. The spot casts the four
    # lit shapes' hard shadows: 4 caster draws into its map on each path, again for the forward box's
    # loop and 5 for the camera depth pass on the deferred one. Both frames agree within 3/255
    # per channel on 99% of the pixels and within 8/255 everywhere, and the deferred one is lit by the
    # coloured point lights; under the near sphere both show the spot's shadow. Runs repeat their
    # frame, held to one CPU and to five, and through the threaded device.
    folder = generate(args, "deferred-room")
    deferred, deferred_stats, digest, output = deferred_room_frame(args, folder, "on", "deferred")
    if deferred is None:
        return
    check("Deferred shading" not in output and "renders forward" not in output,
          "the deferred camera fell back to forward", output)
    forward, forward_stats, _, forward_output = deferred_room_frame(args, folder, "off", "forward")
    check(deferred_stats["drawCalls"] == 20 + 4 + 4 + 5 and forward_stats["drawCalls"] == 29 + 4,
          "draws: deferred %d, forward %d" % (deferred_stats["drawCalls"], forward_stats["drawCalls"]),
          output + forward_output)
    gaps = sorted(max(abs(a - b) for a, b in zip(d[4 * x:4 * x + 3], f[4 * x:4 * x + 3]))
                  for d, f in zip(deferred, forward) for x in range(320))
    within = sum(1 for g in gaps if g <= 3)
    check(within >= 0.99 * len(gaps) and gaps[-1] <= 8,
          "deferred against forward: %d of %d pixels within 3/255, the largest gap %d" % (within, len(gaps), gaps[-1]),
          output)
    reddish = sum(1 for row in deferred for x in range(320) if row[4 * x] > row[4 * x + 1] + 20)
    greenish = sum(1 for row in deferred for x in range(320) if row[4 * x + 1] > row[4 * x] + 20)
    check(reddish > 200 and greenish > 200, "the point lights lit %d red and %d green pixels" % (reddish, greenish),
          output)

    def mean(rows, xs):
        values = [rows[y][4 * x + c] for y in range(180, 187) for x in xs for c in range(3)]
        return sum(values) / len(values)

    # The floor in the near sphere's shadow against the floor beside it, which lies farther from the
    # spot's axis and would be the darker without the shadow.
    shade = [(mean(rows, range(152, 169)), mean(rows, range(177, 187))) for rows in (deferred, forward)]
    check(all(lit - shadow >= 4 for shadow, lit in shade) and abs(shade[0][0] - shade[1][0]) <= 3,
          "the sphere's shadow (shadow, lit beside it): deferred %r, forward %r" % tuple(shade), output)
    available = sorted(os.sched_getaffinity(0))
    for name, cpus, extra in (("again", None, ()), ("one-cpu", {available[0]}, ()),
                              ("five-cpus", set(available[:5]), ()), ("threaded", None, ("-force-gfx-mt",))):
        _, _, again, output = deferred_room_frame(args, folder, "on", name, cpus, *extra)
        check(again == digest, "%s: the deferred frame differs" % name, output)


def splash_frames(args, variant, at, frames):
    # The variant at 320x240 on a clock of 1/30 s a frame: (frame n -> (x, y) -> RGB with y from the
    # bottom, output) of the frames `at`, or (None, output) without EGL.
    out = os.path.join(args.work, variant + "-frames")
    shutil.rmtree(out, ignore_errors=True)
    code, output = run_player(args, generate(args, variant), "--fixed-frame-time", "1/30", "--frames", str(frames),
                              "--frames-out", out, "--frames-at", ",".join(str(n) for n in at),
                              settings={"TARVO_SCREEN_SIZE": "320x240"})
    if not has_egl(output):
        return None, output
    check(code == 0, "exit status %d" % code, output)
    read = {}
    for n in at:
        with open(os.path.join(out, "frame-%06d.png" % n), "rb") as f:
            width, height, rows = decode_png_rgba(f.read())
        check((width, height) == (320, 240), "frame %d is %dx%d" % (n, width, height), output)
        read[n] = rows
    shutil.rmtree(out, ignore_errors=True)
    return (lambda n: lambda x, y: tuple(read[n][239 - y][4 * x:4 * x + 3])), output


def case_splash_screen(args):
    # The start-up splash on 320x240: the logo area is (20, 0, 280, 240); beside the engine logo the
    # current logo fills (20, 60, 280, 180), its square box 0.8 of 180 zoomed by 1 / ((end - now) x 0.03
    # + 1), centred at (160, 150), and the engine logo (2:1) 48 x 24 at (136, 36). Logos of 1 s show
    # 2 s each and fade over 0.8 s: alpha 0.5 at 0.4 s (frame 12), 1 at 1 s (frame 30) and at 3 s
    # (frame 90, the second logo). At 4 s the fade-out begins and waits a frame for the first scene,
    # so from frame 137 the lit cube alone is on the screen.
    frames, output = splash_frames(args, "splash", [12, 30, 90, 100, 128, 137], 137)
    if frames is None:
        return
    check("Exception" not in output and "error" not in output.lower(), "the splash run logged a failure", output)
    background = (26, 51, 77)
    logos = [(230, 60, 40), (40, 200, 90)]
    for n, logo, alpha in [(12, logos[0], 0.5), (30, logos[0], 1.0), (90, logos[1], 1.0)]:
        got = frames(n)(160, 150)
        want = blend(logo, alpha, background)
        check(near(got, want, 3), "frame %d: the logo's centre is %r, not %r" % (n, got, want), output)
    # The engine logo (white) is timed over the whole 4 s: faded in and out over its first and last 0.8 s.
    for n in [12, 30, 90, 100]:
        check(near(frames(n)(5, 5), background), "frame %d: the background is %r" % (n, frames(n)(5, 5)), output)
        t = n / 30.0
        engine = blend((255, 255, 255), min(1.0, min(t, 4.0 - t) / 0.8), background)
        check(near(frames(n)(160, 48), engine, 3),
              "frame %d: the engine logo is %r, not %r" % (n, frames(n)(160, 48), engine), output)

    def logo_width(n):
        row = [frames(n)(x, 150) for x in range(320)]
        inside = [x for x in range(320) if not near(row[x], background, 4)]
        return (max(inside) - min(inside) + 1) if inside else 0
    for n, now, end in [(12, 0.4, 2.0), (30, 1.0, 2.0), (90, 3.0, 4.0)]:
        side = 144.0 / ((end - now) * 0.6 * 0.05 + 1.0)
        check(abs(logo_width(n) - side) <= 2, "frame %d: the logo is %d wide, not %.1f" % (n, logo_width(n), side),
              output)
    check(logo_width(12) < logo_width(30), "the logo does not grow", output)
    # Before the fade the cube is hidden: the screen's centre line below the logo is the background.
    check(near(frames(100)(160, 20), background), "frame 100 shows %r below the logo" % (frames(100)(160, 20),),
          output)
    # The fade-out starts again once the scene is active (a frame after 4 s): at frame 128 it has run
    # 7 frames, t = 2 x 7 / 30 and the background's alpha 1 - t^2 (3 - 2 t) over the camera's black.
    t = 2 * 7 / 30.0
    fading = blend(background, 1 - t * t * (3 - 2 * t), (0, 0, 0))
    check(near(frames(128)(5, 5), fading, 3), "frame 128: the fading background is %r, not %r" %
          (frames(128)(5, 5), fading), output)
    cube = frames(137)
    check(near(cube(5, 5), (0, 0, 0)), "after the fade the camera's clear is %r" % (cube(5, 5),), output)
    check(max(cube(160, 120)) > 40, "after the fade the cube's centre is %r" % (cube(160, 120),), output)

    # Without the splash the first frame is the cube.
    first, output = splash_frames(args, "splash-off", [1], 1)
    if first is None:
        return
    check(near(first(1)(5, 5), (0, 0, 0)) and first(1)(160, 120) == cube(160, 120),
          "without the splash the first frame is %r, %r, not the cube" % (first(1)(5, 5), first(1)(160, 120)), output)


def case_script_draw(args):
    # A script draws in immediate mode over its camera's viewport (the upper right eighth of 320x240:
    # x 200-279, y 150-209 from the bottom) GL.LoadOrtho's quad (0, 0)-(1, 1), yellow, and a magenta
    # line strip across its middle; the screen's camera shows the script's line renderer (cyan, at
    # y -1 from x -2 to 2, 0.1 to 0.5 wide: 0.3 at its middle) and the red square its mesh calls wrote
    # (-2.5, 0.5)-(-1.5, 1.5).
    pixel, output = frame_pixels(args, "script-draw", 3)
    if pixel is None:
        return
    check("ScriptDrawCheck: 3 points, 4 vertices" in output, "the script did not fill the line and the mesh", output)
    yellow, cyan, red, black = (255, 255, 0), (0, 255, 255), (255, 0, 0), (0, 0, 0)
    for x, y in [(200, 150), (279, 150), (200, 209), (279, 209), (220, 200)]:
        check(near(pixel(x, y), yellow), "the quad's corner (%d, %d) is %r" % (x, y, pixel(x, y)), output)
    for x, y in [(199, 170), (280, 170), (230, 149), (230, 210)]:
        check(near(pixel(x, y), black), "outside the viewport (%d, %d) is %r" % (x, y, pixel(x, y)), output)
    # The strip lies on the boundary of rows 179 and 180: the samples split it between the two.
    strip = [y for y in range(150, 210) if not near(pixel(240, y), yellow)]
    check(strip == [179, 180] and all(pixel(240, y)[0] == 255 and pixel(240, y)[2] > 100 for y in strip),
          "the line strip covers rows %r at x 240 (%r), not 179-180" % (strip, [pixel(240, y) for y in strip]),
          output)
    check(near(pixel(219, 180), pixel(260, 180)) and near(pixel(206, 180), yellow, 3),
          "the strip does not run from 0.1 to 0.9: %r %r %r" % (pixel(219, 180), pixel(260, 180), pixel(206, 180)),
          output)
    centre_x, centre_y = project((0.0, -1.0, 0.0))
    # Its width at the middle: the column's coverage (the samples blend its edges into the black).
    covered = sum(pixel(centre_x, y)[1] for y in range(centre_y - 20, centre_y + 20)) / 255.0
    width = 0.3 * 240 / (2 * math.tan(math.radians(30)) * 6)
    check(near(pixel(centre_x, centre_y), cyan) and abs(covered - width) <= 1.0,
          "the line is %.1f pixels wide at its middle, not %.1f" % (covered, width), output)
    left, bottom = project((-2.5, 0.5, 0.0))
    right, top = project((-1.5, 1.5, 0.0))
    middle = project((-2.0, 1.0, 0.0))
    check(near(pixel(*middle), red), "the mesh's middle is %r" % (pixel(*middle),), output)
    for x, y, inside in [(left + 2, middle[1], True), (left - 2, middle[1], False), (right - 2, middle[1], True),
                         (right + 2, middle[1], False), (middle[0], bottom + 2, True), (middle[0], bottom - 2, False),
                         (middle[0], top - 2, True), (middle[0], top + 2, False)]:
        check(near(pixel(x, y), red if inside else black),
              "the mesh at (%d, %d) is %r (%s)" % (x, y, pixel(x, y), "inside" if inside else "outside"), output)

# The ui-masks replay (touch y from the top of the 480 x 320 screen): the disc image D's centre, then
# a corner of its square outside the disc.
UI_MASKS_TAPS = "5 touch 1 began 50 270\n6 touch 1 ended 50 270\n10 touch 2 began 14 306\n11 touch 2 ended 14 306\n"
UI_MASKS_CLEAR = (0, 0, 128)


def ui_masks_lines_and_frame(args, preset, variant="ui-masks"):
    folder = generate(args, variant) if preset is None else generate_preset(args, variant, preset)
    frames, lines, output = ui_graphics_run(args, folder, preset or variant, [1], UI_MASKS_TAPS, 20)
    # B lies wholly outside its rect mask: culled; the tap on the disc reaches D, the one on its
    # transparent corner (threshold 0.5) the image G below.
    check(lines == [(2, "B", "culled"), (6, "D", "click"), (11, "G", "click")], "the check's lines %r" % lines,
          output)
    if frames:
        # P, filled a quarter of a clockwise sweep from the bottom: its bottom-left quadrant alone
        # (a start stored as 9 is reset to the bottom on loading; unreset it would name the
        # bottom-right one).
        pixel = frames(1)
        for x, y, colour in ((202, 12, (255, 255, 255)), (238, 48, (255, 255, 255)), (220, 30, (255, 255, 255)),
                             (260, 30, UI_MASKS_CLEAR), (220, 70, UI_MASKS_CLEAR), (260, 70, UI_MASKS_CLEAR),
                             (242, 30, UI_MASKS_CLEAR), (220, 52, UI_MASKS_CLEAR)):
            check(near(pixel(x, y), colour), "the quarter fill at (%d, %d): %r, not %r" % (x, y, pixel(x, y), colour),
                  output)
    return (frames(1) if frames else None), output


def case_ui_masks(args, variant="ui-masks"):
    # Masks and images through the player (tools/datagen, variant ui-masks), positions from the
    # lower left, over the camera's dark blue: the red R clipped by its rect mask to (100, 100, 200,
    # 100) within a pixel and the blue B culled; a disc stencil mask (centre (60, 260), radius 50, its
    # graphic not drawn) over a white image; two nested disc masks (centres (180, 260), (230, 260))
    # leaving their yellow image only in their intersection; the frame sliced to 310..410 x 220..260
    # with its 4 x 4 corners; the checker tiled over 400..464 x 20..84, repeating every 8 pixels; the
    # quarter fill (both cases).
    pixel, output = ui_masks_lines_and_frame(args, None, variant)
    if pixel is None:
        return
    check(variant != "ui-masks-es2" or "Context level  <OpenGL ES 2.0>" in output, "not drawn through OpenGL ES 2",
          output)
    for x in range(101, 299, 3):
        for y in range(101, 199, 3):
            check(near(pixel(x, y), (255, 0, 0)), "inside the rect mask (%d, %d): %r" % (x, y, pixel(x, y)), output)
    for x, y in [(98, 150), (301, 150), (200, 98), (200, 201), (50, 150), (350, 150), (300, 260), (395, 290)]:
        check(near(pixel(x, y), UI_MASKS_CLEAR), "outside the rect mask (%d, %d): %r" % (x, y, pixel(x, y)), output)
    everywhere = [(x, y) for x in range(480) for y in range(320)]
    blue = [at for at in everywhere if near(pixel(*at), (0, 0, 255))]
    check(not blue, "blue pixels, so B was drawn: %r" % blue[:5], output)
    magenta = [at for at in everywhere if near(pixel(*at), (255, 0, 255), 40)]
    check(not magenta, "the disc masks' own colour at %r" % magenta[:5], output)
    for k in range(8):
        a = k * math.pi / 4
        for radius, colour in ((45, (255, 255, 255)), (55, UI_MASKS_CLEAR)):
            x, y = int(round(60 + radius * math.cos(a))), int(round(260 + radius * math.sin(a)))
            if 10 <= x < 110 and 210 <= y < 310:
                check(near(pixel(x, y), colour), "disc mask at radius %d (%d, %d): %r" % (radius, x, y, pixel(x, y)),
                      output)
    for x, y, colour in ((205, 260, (255, 255, 0)), (205, 295, (255, 255, 0)), (205, 225, (255, 255, 0)),
                         (150, 260, UI_MASKS_CLEAR), (260, 260, UI_MASKS_CLEAR), (140, 300, UI_MASKS_CLEAR)):
        check(near(pixel(x, y), colour), "nested masks at (%d, %d): %r, not %r" % (x, y, pixel(x, y), colour), output)
    green, grey = (0, 255, 0), (128, 128, 128)
    for x0, y0 in ((310, 220), (406, 220), (310, 256), (406, 256)):
        for x in range(x0, x0 + 4):
            for y in range(y0, y0 + 4):
                check(near(pixel(x, y), green), "frame corner (%d, %d): %r" % (x, y, pixel(x, y)), output)
    for x, y, colour in ((312, 240, green), (316, 240, grey), (360, 221, green), (360, 225, grey), (360, 240, grey),
                         (407, 240, green), (360, 258, green), (309, 240, UI_MASKS_CLEAR)):
        check(near(pixel(x, y), colour), "frame at (%d, %d): %r, not %r" % (x, y, pixel(x, y), colour), output)
    for x in range(400, 456):
        for y in range(20, 76):
            check(pixel(x, y) == pixel(x + 8, y) == pixel(x, y + 8), "the checker at (%d, %d) does not repeat" % (x, y),
                  output)
            check(pixel(x, y) != pixel(x + 4, y) and pixel(x, y)[0] in (0, 255), "no checker at (%d, %d)" % (x, y),
                  output)


def case_ui_masks_es2(args):
    # The same through OpenGL ES 2 alone: the canvas shader's ES 2 text clips, tests and writes the
    # stencil and drops transparent fragments alike.
    case_ui_masks(args, "ui-masks-es2")


def case_ui_masks_broken(args):
    # Bad scene data (--preset broken): G's sprite a reference that loads as missing (its plain green
    # quad), the checker's kind 9 (nothing drawn) with fill shape -1 and a NaN fill fraction, the
    # frame's sprite 0 x 0 (a plain quad), the quarter fill's start 9: no exception, the same lines.
    pixel, output = ui_masks_lines_and_frame(args, "broken")
    check("Exception" not in output, "broken: an exception was logged", output)
    if pixel is None:
        return
    check(near(pixel(12, 12), (0, 255, 0)), "broken: G at %r" % (pixel(12, 12),), output)
    check(near(pixel(430, 50), UI_MASKS_CLEAR), "broken: the kind-9 checker drew %r" % (pixel(430, 50),), output)
    check(near(pixel(360, 240), (255, 255, 255)), "broken: the frame at %r" % (pixel(360, 240),), output)


IMAGE_EFFECT_CELL = (160, 120)


def image_effect_frame_cells(png, output):
    # cell(i, x, y) -> RGB in cell i's own pixels, y up, of a 640x480 image-effects frame: a 4 x 4 grid
    # of 160 x 120 cells, the first row at the top.
    width, height, rows = decode_png_rgba(png)
    check((width, height) == (640, 480), "screenshot size %dx%d" % (width, height), output)
    w, h = IMAGE_EFFECT_CELL

    def cell(i, x, y):
        px, py = w * (i % 4) + x, h * (3 - i // 4) + y
        return tuple(rows[height - 1 - py][4 * px:4 * px + 3])
    return cell


def image_effect_cells(args, variant, runs=2, frames=None):
    # Plays an image-effects variant for 30 frames at 640x480 twice (the two frames must match byte
    # for byte) and gives (the last frame's cells (image_effect_frame_cells), output), or (None,
    # output) without EGL. With `frames` the first run writes every frame into that folder.
    folder = generate(args, variant)
    shots = []
    for run in range(runs):
        target = os.path.join(args.work, "%s-%d.png" % (variant, run))
        extra = ["--frames-out", frames] if frames is not None and run == 0 else []
        code, output = run_player(args, folder, "--screen-size", "640x480", "--frames", "30", "--fixed-frame-time",
                                  "1/60", "--screenshot", target, *extra)
        if not has_egl(output):
            return None, output
        check(code == 0, "exit status %d" % code, output)
        with open(target, "rb") as f:
            shots.append(f.read())
    check(all(shot == shots[0] for shot in shots), "two runs gave different frames", output)
    return image_effect_frame_cells(shots[0], output), output


def image_effect_card_uv(u, v):
    # The generated test card at texture coordinates (u, v): a grey ramp over the top half; below it a
    # white square on black at the left and four colour quadrants at the right
    # (tools/datagen/content/ImageEffectShaders.h).
    if v >= 0.5:
        return (round(u * 255),) * 3
    if u >= 0.5:
        return ((255, 0, 0), (0, 255, 0))[u >= 0.75] if v >= 0.25 else ((0, 0, 255), (255, 255, 0))[u >= 0.75]
    return (255,) * 3 if abs(u - 0.25) < 0.1 and abs(v - 0.25) < 0.12 else (0, 0, 0)


@functools.lru_cache(maxsize=None)
def image_effect_card(x, y):
    # The card's texel (x, y) of a cell, clamped to the cell.
    w, h = IMAGE_EFFECT_CELL
    x, y = min(max(x, 0), w - 1), min(max(y, 0), h - 1)
    return image_effect_card_uv((x + 0.5) / w, (y + 0.5) / h)


def bilinear(texel, size, u, v):
    # A bilinear sample at (u, v) of a texture of `size` whose texel(x, y) is clamped to its edges.
    tx, ty = u * size[0] - 0.5, v * size[1] - 0.5
    x0, y0 = math.floor(tx), math.floor(ty)
    fx, fy = tx - x0, ty - y0
    clamp = lambda x, y: texel(min(max(x, 0), size[0] - 1), min(max(y, 0), size[1] - 1))
    a, b, c, d = clamp(x0, y0), clamp(x0 + 1, y0), clamp(x0, y0 + 1), clamp(x0 + 1, y0 + 1)
    return tuple((a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy for k in range(3))


def card_at(u, v):
    return bilinear(image_effect_card, IMAGE_EFFECT_CELL, u, v)


def cell_uv(x, y):
    return (x + 0.5) / IMAGE_EFFECT_CELL[0], (y + 0.5) / IMAGE_EFFECT_CELL[1]


def eight_bit(image):
    # A pass's output as its 8-bit target holds it.
    return [[tuple(min(255, max(0, round(c))) for c in p) for p in row] for row in image]


def image_effect_ramp(value):
    # The ramp texture at a value in [0, 1] (texel i = (255 - i, i, round(i i / 255)), linear between).
    t = min(max(value, 0.0), 1.0) * 255
    i = min(int(t), 254)
    texel = lambda i: (255 - i, i, (i * i + 127) // 255)
    return tuple(a + (b - a) * (t - i) for a, b in zip(texel(i), texel(i + 1)))


def image_effect_blur_cell():
    # The blur of the card: a quarter-size image of the 4 x 4 means (the four taps at +-1 texel), three
    # cone passes whose four diagonal taps lie 0.5, 1.1 and 1.7 quarter texels out, and the bilinear
    # copy back up; every pass rounded to 8 bits.
    w, h = IMAGE_EFFECT_CELL
    qw, qh = w // 4, h // 4
    image = eight_bit([[tuple(sum(image_effect_card(4 * i + dx, 4 * j + dy)[k] for dx in range(4) for dy in range(4)) /
                              16.0 for k in range(3)) for i in range(qw)] for j in range(qh)])
    for offset in (0.5, 1.1, 1.7):
        texel = lambda x, y, image=image: image[y][x]
        image = eight_bit([[tuple(sum(s[k] for s in [bilinear(texel, (qw, qh), (i + 0.5 + sx * offset) / qw,
                                                              (j + 0.5 + sy * offset) / qh)
                                                     for sx in (-1, 1) for sy in (-1, 1)]) / 4.0 for k in range(3))
                             for i in range(qw)] for j in range(qh)])
    return lambda x, y: bilinear(lambda i, j: image[j][i], (qw, qh), *cell_uv(x, y))


def image_effect_antialiasing_cell():
    # Mode 5: the horizontal [1 2 1] / 4 of the card into a temporary, then the same vertically.
    w, h = IMAGE_EFFECT_CELL
    card = image_effect_card
    first = eight_bit([[tuple((card(x - 1, y)[k] + 2 * card(x, y)[k] + card(x + 1, y)[k]) / 4.0 for k in range(3))
                        for x in range(w)] for y in range(h)])
    at = lambda x, y: first[min(max(y, 0), h - 1)][x]
    return lambda x, y: tuple((at(x, y - 1)[k] + 2 * at(x, y)[k] + at(x, y + 1)[k]) / 4.0 for k in range(3))


def image_effect_distorted(turn):
    # A distortion about the centre (0.5, 0.75): the card where turn(offset) points from there.
    def cell(x, y):
        u, v = cell_uv(x, y)
        du, dv = turn(u - 0.5, v - 0.75)
        return card_at(0.5 + du, 0.75 + dv)
    return cell


def rotated(du, dv, angle):
    c, s = math.cos(angle), math.sin(angle)
    return c * du - s * dv, s * du + c * dv


def twirl_offset(du, dv):
    # mix(rotation by 50 degrees of the offset, the offset, min(1, |offset / 0.3|)).
    t = min(1.0, math.hypot(du / 0.3, dv / 0.3))
    ru, rv = rotated(du, dv, math.radians(50))
    return ru * (1 - t) + du * t, rv * (1 - t) + dv * t


def vortex_offset(du, dv):
    # The offset turned by 50 degrees x max(0, 1 - |offset / 0.4|).
    return rotated(du, dv, math.radians(50) * max(0.0, 1 - math.hypot(du / 0.4, dv / 0.4)))


def fisheye_cell(x, y):
    # Strengths 0.5 on the 4:3 cell: amount (0.5 x 4/3 x 0.15625, 0.5 x 0.15625).
    u, v = cell_uv(x, y)
    ax, ay = 0.5 * (4.0 / 3.0) * 0.15625, 0.5 * 0.15625
    dx, dy = 2 * (u - 0.5), 2 * (v - 0.5)
    return card_at(u - ax * dx * (1 - dy * dy), v - ay * dy * (1 - dx * dx))


def noise_yuv(c):
    # The YUV noise of fixed intensities (grain 0.2, scratches 0.1) from the flat grain (192, 128, 64) and
    # scratch (160) textures.
    r, g, b = (k / 255.0 for k in c)
    y = 0.299 * r + 0.587 * g + 0.114 * b
    grain = [(2 * k / 255.0 - 1) * 0.2 for k in (192, 128, 64)]
    y, cu, cv = y + grain[0] + (2 * 160 / 255.0 - 1) * 0.1, 0.492 * (b - y) + grain[1], 0.877 * (r - y) + grain[2]
    r, b = y + cv / 0.877, y + cu / 0.492
    return tuple(min(255.0, max(0.0, k * 255)) for k in (r, (y - 0.299 * r - 0.114 * b) / 0.587, b))


def sepia(c):
    rows = ((0.393, 0.769, 0.189), (0.349, 0.686, 0.168), (0.272, 0.534, 0.131))
    return tuple(min(255.0, sum(m * k for m, k in zip(row, c))) for row in rows)


def colour_ramp(c):
    # Each channel through its own channel of the ramp.
    return tuple(image_effect_ramp(c[k] / 255.0)[k] for k in range(3))


def grayscale_ramp(c):
    # The luminance plus the offset 0.1 through the ramp.
    return image_effect_ramp((0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0 + 0.1)


def colour_edges(x, y):
    # Black where the texel right or up differs by more than 0.2 (a squared difference above 0.04).
    c = image_effect_card(x, y)
    far = lambda n: sum(((a - b) / 255.0) ** 2 for a, b in zip(c, n)) > 0.04
    return (0, 0, 0) if far(image_effect_card(x + 1, y)) or far(image_effect_card(x, y + 1)) else c


# The cells of image-effects-a whose whole image the checks recompute from the card, by cell.
IMAGE_EFFECT_FORMULAS = {
    0: ("colour ramp", lambda: lambda x, y: colour_ramp(image_effect_card(x, y))),
    1: ("grayscale", lambda: lambda x, y: grayscale_ramp(image_effect_card(x, y))),
    2: ("sepia", lambda: lambda x, y: sepia(image_effect_card(x, y))),
    3: ("colour edges", lambda: colour_edges),
    4: ("twirl", lambda: image_effect_distorted(twirl_offset)),
    5: ("vortex", lambda: image_effect_distorted(vortex_offset)),
    6: ("blur", image_effect_blur_cell),
    9: ("fisheye", lambda: fisheye_cell),
    10: ("antialiasing", image_effect_antialiasing_cell),
    11: ("geometry edges without edges", lambda: image_effect_card),
    12: ("noise", lambda: lambda x, y: noise_yuv(image_effect_card(x, y))),
    13: ("ambient occlusion on flat depth", lambda: image_effect_card),
}


def check_cell_formula(cell, index, name, want, output, tolerance=3):
    # Every pixel of the cell within the tolerance of the formula; the first few misses reported.
    w, h = IMAGE_EFFECT_CELL
    misses = []
    for y in range(h):
        for x in range(w):
            got, expected = cell(index, x, y), want(x, y)
            if not near(got, expected, tolerance):
                misses.append("(%d, %d): %r, not %s" % (x, y, got, tuple(round(c) for c in expected)))
    check(not misses, "%s: %d pixels off, %s" % (name, len(misses), "; ".join(misses[:6])), output)


def case_image_effects_a(args):
    # One camera a cell draws the test card, then its effect (the cells' list in IMAGE_EFFECT_FORMULAS
    # and below); the last one's card is flat, red until frame 10 and blue from then.
    frames = os.path.join(args.work, "image-effects-a-frames")
    shutil.rmtree(frames, ignore_errors=True)
    cell, output = image_effect_cells(args, "image-effects-a", frames=frames)
    if cell is None:
        return
    # The trail keeps 0.8 of the image each frame: after n blue frames blue is 1 - 0.8^n, red 0.8^n.
    for frame in (1, 9, 10, 11, 12, 15, 20, 30):
        with open(os.path.join(frames, "frame-%06d.png" % frame), "rb") as f:
            trail = image_effect_frame_cells(f.read(), output)
        n = max(0, frame - 9)
        want = (round(255 * 0.8 ** n), 0, round(255 * (1 - 0.8 ** n)))
        for x, y in ((80, 60), (5, 5), (155, 115)):
            check(near(trail(15, x, y), want, 3), "the trail at frame %d (%d, %d): %r, not %r" %
                  (frame, x, y, trail(15, x, y), want), output)
    shutil.rmtree(frames, ignore_errors=True)
    check("xception" not in output, "an exception was raised", output)
    check("Missing shader" not in output, "a shader was reported missing", output)
    for index, (name, formula) in sorted(IMAGE_EFFECT_FORMULAS.items()):
        check_cell_formula(cell, index, name, formula(), output)
    card = image_effect_card
    grey = lambda i, x, y: cell(i, x, y)[1]
    # The twirl keeps its centre and moves a point 0.2 to the right of it by its falloff.
    check(near(cell(4, 80, 90), card(80, 90), 3), "twirl: the centre %r" % (cell(4, 80, 90),), output)
    check(abs(grey(4, 112, 90) - card(112, 90)[1]) >= 4, "twirl: 0.2 out unmoved %r" % (cell(4, 112, 90),), output)
    # Glow: only adds, light beside the square, none in the far black corner.
    for y in range(0, 120, 7):
        for x in range(0, 160, 7):
            check(all(g >= c - 3 for g, c in zip(cell(7, x, y), card(x, y))),
                  "glow below the card at (%d, %d): %r" % (x, y, cell(7, x, y)), output)
    check(grey(7, 18, 30) >= 60 and grey(7, 2, 2) <= 3, "glow: beside %r, corner %r" %
          (cell(7, 18, 30), cell(7, 2, 2)), output)
    # Vignette: the middle as the card; on the ramp green is darkened by clamp(1 - 0.375 r^2) and mixed
    # with up to 0.1 r^2 of the blurred image.
    check(abs(grey(8, 80, 61) - card(80, 61)[1]) <= 6, "vignette: the middle %r" % (cell(8, 80, 61),), output)
    for x, y in ((10, 75), (40, 100), (80, 110), (150, 80), (155, 117)):
        u, v = cell_uv(x, y)
        r2 = (2 * (u - 0.5)) ** 2 + (2 * (v - 0.5)) ** 2
        want = card(x, y)[1] * min(1.0, max(0.0, 1 - 0.375 * r2))
        check(abs(grey(8, x, y) - want) <= 6, "vignette at (%d, %d): %r, not %.0f" % (x, y, cell(8, x, y), want),
              output)
    # Contrast stretch: the card's luminance (about 0.41) is above the lower limit 0.2, which the
    # adaptation starts from; a frame's step, 0.01 of the distance, is below what the 8-bit 1 x 1
    # adaptation texture holds, so the limit stays and the card is stretched by 0.5 / 0.2.
    for y in range(0, 120, 5):
        for x in range(0, 160, 5):
            want = tuple(min(255, round(c * 2.5)) for c in card(x, y))
            check(near(cell(14, x, y), want, 3), "contrast stretch at (%d, %d): %r, not %r" %
                  (x, y, cell(14, x, y), want), output)


def case_image_effects_bad(args):
    # Effects that cannot run let the card through: a blur without its shader, a motion blur whose
    # blur amount is NaN (its default, one warning; over the still card it equals it, edges included),
    # a three-pass ambient occlusion (off, silent), a vignette missing its chromatic shader (logged at
    # start and every frame) and a grayscale without its shader (off, silent). Cell 0 is the plain card.
    cell, output = image_effect_cells(args, "image-effects-bad", runs=1)
    if cell is None:
        return
    check("xception" not in output, "an exception was raised", output)
    for i in range(6):
        check_cell_formula(cell, i, "cell %d" % i, image_effect_card, output)
    check(output.count("Missing shader in PlayerCheck.EffectCell4") == 31, "the vignette's missing shader, "
          "logged at start and in each of the 30 frames", output)
    check(output.count("Missing shader in") == 31, "another effect logged a missing shader", output)
    check(output.count("An image effect setting is not a finite number") == 1, "one warning for the NaN setting",
          output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--datagen", required=True)
    parser.add_argument("--client-player")
    parser.add_argument("--work", required=True)
    parser.add_argument("--case", required=True)
    args = parser.parse_args()
    # Cases run in parallel: each works in a folder of its own.
    args.shared_work = args.work
    args.work = os.path.join(args.work, args.case)
    os.makedirs(args.work, exist_ok=True)
    case = globals().get("case_" + args.case)
    if case is None:
        print("unknown case " + args.case)
        return 2
    try:
        case(args)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed: " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())

