#!/usr/bin/env python3
"""Runs the Linux and the Windows build of kageo on the same generated
exchange files and reports every file where the exchange file, the other
files left, standard output, standard error or the exit status differ.

Usage: tests/compare_builds.py linux-kageo windows-kageo.exe batch-runner.exe wine-run [count]

The Windows runs go through a few wine processes (batch runners, one per
share of the files, side by side); the Linux runs, the files and the
comparison are those of the differential run (tools/model)."""
import os
import shutil
import subprocess
import sys
import tempfile

from folder_run import files_in

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "model"))
from differential import GENERATORS, differences_of, run_binary  # noqa: E402


def write_cases(root, cases, shares):
    for index, (name, (data, args)) in enumerate(sorted(cases.items())):
        folder = os.path.join(root, case_path(name, index, shares))
        os.makedirs(os.path.join(folder, "work"))
        with open(os.path.join(folder, "work", "jwc_temp.txt"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "args"), "wb") as f:
            f.write(b"".join(a + b"\n" for a in args))


def case_path(name, index, shares):
    """Where a case lies: in the folder of its share, the one batch runner's."""
    return os.path.join(str(index % shares), name)


def batch_result(folder):
    """A case the batch runner ran, in the form of differential.run_binary."""
    def read(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    return dict(files=files_in(os.path.join(folder, "work")), stdout=read("stdout"),
                stderr=read("stderr"), rc=int(read("status")))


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
        shares = max(1, min(4, os.cpu_count() or 1))
        write_cases(scratch, cases, shares)
        batches = [subprocess.Popen([wine_run, runner, windows, str(share)], cwd=scratch,
                                    stdin=subprocess.DEVNULL) for share in range(shares)]
        expected = {name: run_binary(data, args, linux) for name, (data, args) in cases.items()}
        statuses = [batch.wait(timeout=1200) for batch in batches]
        if any(statuses):
            print("a batch runner failed: statuses %s" % statuses)
            return 1
        bad = 0
        for index, name in enumerate(sorted(cases)):
            actual = batch_result(os.path.join(scratch, case_path(name, index, shares)))
            differences = differences_of(expected[name], actual)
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
