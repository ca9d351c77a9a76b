"""Runs a command in a folder and takes what it left there: the helper of the
Python tests that run kageo (or a batch file) on a real exchange file."""
import os
import subprocess


def files_in(folder):
    """The files of folder (not its subfolders' files), by name, with their bytes."""
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def run_in(command, folder, timeout=120):
    """Runs command in folder with an empty standard input: its status, its
    standard output and error, and the files it left in folder."""
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout)
    return dict(status=done.returncode, stdout=done.stdout, stderr=done.stderr,
                files=files_in(folder))
