#!/usr/bin/env python3
"""Runs kageo in folders that refuse it and checks that it says so as the
first pass says it, the same on every platform: a read-only folder gives
"Cannot open file: jwc_temp.$$$" with status 255 (or "Cannot open file:
jwc_temp.txt" when there is no exchange file), and no message claims another
run; "Cannot lock file" with status 1 is only for a folder another kageo
really holds. On Linux also a folder that is writable but not listable
(mode 300), which refuses the lock.

Run as root, kageo goes without the capabilities that pass over permission
bits (setpriv); under wine a prefix of its own is used then, made on first
use, because the wine server, which opens the files, must lack them too.

Usage: tests/folder_refusal_test.py [--wine WINE --prefix PREFIX] KAGEO"""
import argparse
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

from folder_run import files_in

SKIPPED = 77
SAMPLE = b"hq\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nhp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\n#\r\n 0 5 20 5\r\n"
DROP = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"]


def launcher(options):
    command = DROP[:] if os.geteuid() == 0 else []
    if options.wine:
        command.append(options.wine)
    return command


def wine_environment(options):
    env = dict(os.environ)
    if options.wine:
        env.update(WINEPREFIX=options.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def make_prefix(options):
    if not options.wine or os.path.isfile(options.prefix + ".made"):
        return
    subprocess.run(launcher(options) + ["wineboot.exe", "--init"], env=wine_environment(options),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=300)
    open(options.prefix + ".made", "w").close()


def run_kageo(options, folder):
    done = subprocess.run(launcher(options) + [options.kageo, "-u", "-c"], cwd=folder,
                          env=wine_environment(options), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    return done.returncode, done.stderr


def refuses(folder, mode):
    """Whether the folder really refuses the process kageo runs as what its
    mode says: a new file when it is read-only, a listing when it is not
    readable (root passes over both with its capabilities)."""
    probe = "touch probe" if mode & 0o200 == 0 else "ls >/dev/null"
    done = subprocess.run((DROP if os.geteuid() == 0 else []) + ["sh", "-c", probe], cwd=folder,
                          stderr=subprocess.DEVNULL)
    return done.returncode != 0


def check(options, scratch, name, mode, exchange, expected_status, expected_errors, hold_lock=False):
    folder = os.path.join(scratch, name.replace(" ", "-"))
    os.makedirs(folder)
    if exchange:
        with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
            f.write(SAMPLE)
    lock = None
    if hold_lock:
        lock = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    os.chmod(folder, mode)
    try:
        if mode != 0o755 and not refuses(folder, mode):
            return ["%s: the folder refuses nothing here" % name], True
        status, errors = run_kageo(options, folder)
    finally:
        os.chmod(folder, 0o755)
        if lock is not None:
            os.close(lock)
    problems = []
    if (status, errors) != (expected_status, expected_errors):
        problems.append("%s: status %d and %r, not %d and %r"
                        % (name, status, errors, expected_status, expected_errors))
    left = files_in(folder)
    expected_files = {"jwc_temp.txt": SAMPLE} if exchange else {}
    if left != expected_files:
        problems.append("%s: the folder holds %s afterwards" % (name, sorted(left)))
    return problems, False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine")
    parser.add_argument("--prefix")
    parser.add_argument("kageo")
    options = parser.parse_args()
    options.kageo = os.path.abspath(options.kageo)
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        print("running as root without setpriv: no folder refuses kageo here")
        return SKIPPED
    make_prefix(options)
    work_file = b"Cannot open file: jwc_temp.$$$\n"
    cases = [
        ("read-only folder", 0o555, True, 255, work_file),
        ("read-only folder without an exchange file", 0o555, False, 255,
         b"Cannot open file: jwc_temp.txt\n"),
    ]
    if not options.wine:
        # Wine cannot open a file in a folder it cannot list, so there the
        # exchange file is missed first.
        cases.append(("writable folder that cannot be listed", 0o300, True, 255, work_file))
    scratch = tempfile.mkdtemp(prefix="kageo-refusal-")
    problems = []
    try:
        for name, mode, exchange, status, errors in cases:
            found, skip = check(options, scratch, name, mode, exchange, status, errors)
            if skip:
                print("\n".join(found))
                return SKIPPED
            problems += found
        if not options.wine:
            found, _ = check(options, scratch, "folder another run holds", 0o755, True, 1,
                             b"Cannot lock file: jwc_temp.txt\n", hold_lock=True)
            problems += found
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print(problem)
    print("%d cases, %d problems" % (len(cases) + (0 if options.wine else 1), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
