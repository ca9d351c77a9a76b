#!/usr/bin/env python3
"""Runs the Linux and the Windows build of kageo on the same generated
exchange files and reports every file where the exchange file, the other
files left, standard output, standard error or the exit status differ.

Usage: tests/compare_builds.py linux-kageo windows-kageo.exe batch-runner.exe wine-run [count]

The Windows runs go through a few wine processes (batch runners, one per
share of the files, side by side); the files come from the generators of
the differential run (tools/model)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "model"))
from differential import GENERATORS  # noqa: E402


def write_cases(root, cases, shares=1):
    for index, (name, (data, args)) in enumerate(sorted(cases.items())):
        folder = os.path.join(root, case_path(name, index % shares, shares))
        os.makedirs(os.path.join(folder, "work"))
        with open(os.path.join(folder, "work", "jwc_temp.txt"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "args"), "wb") as f:
            f.write(b"".join(a + b"\n" for a in args))


def case_path(name, share, shares):
    return os.path.join(str(share), name) if shares > 1 else name


def run_linux(binary, root, cases):
    for name, (_, args) in cases.items():
        folder = os.path.join(root, name)
        with open(os.path.join(folder, "stdout"), "wb") as out, \
             open(os.path.join(folder, "stderr"), "wb") as err:
            run = subprocess.run([binary] + [a.decode() for a in args], cwd=os.path.join(folder, "work"),
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=60)
        with open(os.path.join(folder, "status"), "w") as f:
            f.write(str(run.returncode))


def snapshot(folder):
    """Every file under folder, by relative path, with its bytes."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def main():
    linux, windows, runner, wine_run = (os.path.abspath(p) for p in sys.argv[1:5])
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 300
    if not os.path.exists(linux):
        print("no Linux build at %s: build the ci preset first" % linux)
        return 1
    cases = {}
    per_generator = -(-count // len(GENERATORS))
    for generator_name, generator in sorted(GENERATORS.items()):
        for seed in range(per_generator):
            data, args = generator(seed)
            cases["%s-%04d" % (generator_name, seed)] = (
                data, [a.encode() if isinstance(a, str) else a for a in args])
    scratch = tempfile.mkdtemp(prefix="kageo-compare-")
    try:
        linux_root = os.path.join(scratch, "linux")
        windows_root = os.path.join(scratch, "windows")
        shares = max(1, min(4, os.cpu_count() or 1))
        write_cases(linux_root, cases)
        write_cases(windows_root, cases, shares)
        batches = [subprocess.Popen([wine_run, runner, windows, str(share)], cwd=windows_root,
                                    stdin=subprocess.DEVNULL) for share in range(shares)]
        run_linux(linux, linux_root, cases)
        statuses = [batch.wait(timeout=1200) for batch in batches]
        if any(statuses):
            print("a batch runner failed: statuses %s" % statuses)
            return 1
        bad = 0
        for index, name in enumerate(sorted(cases)):
            expected = snapshot(os.path.join(linux_root, name))
            actual = snapshot(os.path.join(windows_root, case_path(name, index % shares, shares)))
            differences = sorted(path for path in set(expected) | set(actual)
                                 if expected.get(path) != actual.get(path))
            if differences:
                bad += 1
                if bad <= 40:
                    print("%s: %s" % (name, ", ".join(differences)))
        print("%d files, %d the same on both builds, %d differ" % (len(cases), len(cases) - bad, bad))
        return 1 if bad else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
