#!/usr/bin/env python3
"""Makes the release package of a built tree with CPack, unpacks it and
checks what is inside: one folder named as the archive, holding exactly the
program and its files; on Windows a stripped kageo.exe and kageo-view.exe
that import only system DLLs, kageo.exe carrying the version, the batch
files as they are in the repository, the Japanese read-me (naming the
version) and the licence and the third-party notices with CR LF, and the
sample folder, whose try.bat is run under wine's cmd: it must write
before-after.svg from the sample and leave the sample as it was.
Each unpacked batch file is run under wine's cmd as the host runs it: on a
file as the host writes it under #jww, whose fonts and sized text types come
back, with a banner line that names the version and the answer to its prompt
shown (the erase key, or the layer the figures move to); and with an answer
that cannot be read, without jwc_temp.txt and with a region of two corners,
each of which keeps the window open.
Then runs the unpacked program on the sample and checks that it gives what
the program of the build tree gives, and that --version names the version.

Usage: tests/package_test.py --cpack CPACK --config CPackConfig.cmake
         --version V --built path/to/kageo[.exe] --sample jwc_temp.txt
         [--wine-run W --objdump O --windows-files DIR --batch-files a.bat,b.bat
          --jww-sample jwc_temp.txt]"""
import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from batch_file_test import call_arguments, check_paused_runs, prompt_option
from folder_run import run_in

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ntdll.dll",
               "shell32.dll"}
# What the read-me must talk about.
README_TOPICS = ["外部変形", "楕円", "ブロック", "寸法図形", "ソリッド", "横切る円", "展開",
                 "点指示終了", "-b", "-e", "消去キー", "線色", "線種", "範囲エラー",
                 "消去範囲の指定が変です pp=", "50000", "未実行", "Cannot open file",
                 "Cannot read file", "Cannot write file", "Illegal Option.", "--help",
                 "--version", "#ht1", "#c", "試していません", "MIT",
                 # Where messages appear, what each means, the banner's fixed text.
                 "メッセージが出る場所", "続行するには何かキーを押してください", "要素数オーバー",
                 "Cannot lock file", "Cannot allocate memory", "Version 1.2", "AUTO.JWC",
                 # Leftover files, editing a batch file, #jw texts, uninstalling.
                 "jwc_temp.$$$", "jwc_temp.$0123abcd", "jwc_temp.lck", "右クリック", "［編集］",
                 "ANSI", "Shift-JIS", "REM #jw", "フォント", "文字種", "アンインストール",
                 "64 ビット", "全角", "/?", "kageo-view", "try.bat", "before-after.svg",
                 "THIRD-PARTY-NOTICES.txt", "-p",
                 # #jww, the batch files' options, the erase key as typed, undo,
                 # upgrading, Windows' warning, where to report a problem.
                 "REM #jww", "-j", "-k", "-n", "-l", "-m", "Cannot read erase key", "［戻る］",
                 "新しいバージョン", "kageo99.bat", "kageo99o.bat", "許可する",
                 "Windows によって PC が保護されました", "問題を見つけたら",
                 # Moving instead of erasing: the answer refused, hiding and bringing back.
                 "-y", "Cannot read layer", "非表示", "グレー", "［属性変更］"]
# What the third-party notices must hold: winpthreads, the mingw-w64 runtime
# and its gdtoa, and the GCC run-time libraries, all linked statically.
NOTICE_TOPICS = ["winpthreads", "Copyright (c) 2011-2016 mingw-w64 project",
                 "Permission is hereby granted, free of charge", "Lockless Inc.",
                 "Zope Public License", "Lucent Technologies", "David M. Gay",
                 "GCC Runtime Library Exception"]


class Checks:
    def __init__(self):
        self.problems = []

    def expect(self, condition, message):
        if not condition:
            self.problems.append(message)


def make_package(options, scratch):
    subprocess.run([options.cpack, "--config", options.config, "-B", scratch], check=True,
                   stdout=subprocess.DEVNULL)
    archives = [name for name in os.listdir(scratch) if name.endswith((".zip", ".tar.gz"))]
    if len(archives) != 1:
        raise RuntimeError("CPack made %s" % archives)
    return os.path.join(scratch, archives[0])


def unpack(archive, folder):
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            names = [name for name in z.namelist() if not name.endswith("/")]
            z.extractall(folder)
        # zipfile drops the permission bits; they matter only on Linux.
    else:
        with tarfile.open(archive) as t:
            names = [m.name for m in t.getmembers() if not m.isdir()]
            t.extractall(folder)
    return sorted(names)


def is_dos_text(data):
    stripped = data.replace(b"\r\n", b"")
    return data.endswith(b"\r\n") and b"\n" not in stripped and b"\r" not in stripped


def check_windows_files(options, top, checks):
    for name in ("kageo.exe", "kageo-view.exe"):
        program = os.path.join(top, name)
        headers = subprocess.run([options.objdump, "-p", program], capture_output=True, text=True,
                                 check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines()
                if "DLL Name:" in line}
        checks.expect(dlls and dlls <= SYSTEM_DLLS, "%s imports %s" % (name, sorted(dlls)))
        symbols = subprocess.run([options.objdump, "-t", program], capture_output=True,
                                 text=True, check=True).stdout
        checks.expect("no symbols" in symbols, "%s is not stripped" % name)
    exe = os.path.join(top, "kageo.exe")
    with open(exe, "rb") as f:
        binary = f.read()
    # A version string entry: its key, a zero, padding to four bytes, its value.
    for key in ("FileVersion", "ProductVersion"):
        start = binary.find((key + "\0").encode("utf-16-le"))
        value = binary[start + 2 * len(key) + 2:start + 2 * len(key) + 4 + 2 * len(options.version)]
        checks.expect(start >= 0 and options.version.encode("utf-16-le") in value,
                      "no %s %s in the version resource" % (key, options.version))
    for name in options.batch_files:
        with open(os.path.join(top, name), "rb") as f, \
             open(os.path.join(options.windows_files, name), "rb") as g:
            checks.expect(f.read() == g.read(), "%s differs from the repository's" % name)
    with open(os.path.join(top, "readme.txt"), "rb") as f:
        readme = f.read()
    checks.expect(is_dos_text(readme), "readme.txt has line ends other than CR LF")
    try:
        text = readme.decode("cp932")
        for topic in README_TOPICS + options.batch_files:
            checks.expect(topic in text, "readme.txt does not mention %s" % topic)
        # One version: the read-me's, the archive's folder and --version agree.
        checks.expect("バージョン %s\r\n" % options.version in text,
                      "readme.txt does not name the version %s" % options.version)
        checks.expect("kageo-%s-windows-x64" % options.version in text,
                      "readme.txt does not name the folder of the archive")
        checks.expect("@" + "KAGEO_VERSION@" not in text, "readme.txt keeps its placeholder")
    except UnicodeDecodeError as error:
        checks.expect(False, "readme.txt is not CP932: %s" % error)
    with open(os.path.join(top, "THIRD-PARTY-NOTICES.txt"), "rb") as f:
        notices = f.read()
    checks.expect(is_dos_text(notices) and notices.isascii(),
                  "THIRD-PARTY-NOTICES.txt is not ASCII with CR LF")
    for topic in NOTICE_TOPICS:
        checks.expect(topic.encode() in notices, "THIRD-PARTY-NOTICES.txt does not hold %s" % topic)
    with open(os.path.join(top, "sample", "try.bat"), "rb") as f:
        try_bat = f.read()
    checks.expect(is_dos_text(try_bat), "sample\\try.bat has line ends other than CR LF")
    try:
        try_bat.decode("cp932")
    except UnicodeDecodeError as error:
        checks.expect(False, "sample\\try.bat is not CP932: %s" % error)
    with open(os.path.join(top, "sample", "jwc_temp.txt"), "rb") as f, \
         open(options.sample, "rb") as g:
        checks.expect(f.read() == g.read(), "sample\\jwc_temp.txt is not the sample")


def check_sample(options, top, scratch, checks):
    """Runs sample\\try.bat in a copy of the unpacked folder: it writes
    before-after.svg, the result in sample\\run (as kageo.bat run by the host
    in its own folder writes it), and leaves the sample."""
    copy = os.path.join(scratch, "try")
    shutil.copytree(top, copy)
    sample = os.path.join(copy, "sample")
    done = subprocess.run([options.wine_run, "cmd.exe", "/c", "try.bat"], cwd=sample,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    checks.expect(done.returncode == 0, "try.bat ended with status %d: %r"
                  % (done.returncode, done.stdout[-300:] + done.stderr[-300:]))
    with open(options.sample, "rb") as f:
        original = f.read()
    with open(os.path.join(sample, "jwc_temp.txt"), "rb") as f:
        checks.expect(f.read() == original, "try.bat changed sample\\jwc_temp.txt")
    # The host runs kageo.bat in its own folder, where it writes jwc_temp.txt.
    host = os.path.join(scratch, "try-expected")
    shutil.copytree(top, host)
    shutil.copy(options.sample, os.path.join(host, "jwc_temp.txt"))
    subprocess.run([options.wine_run, "cmd.exe", "/c", "kageo.bat"], cwd=host,
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    with open(os.path.join(host, "jwc_temp.txt"), "rb") as f:
        expected = f.read()
    checks.expect(expected.startswith(b"hd"), "kageo.bat did not rewrite the sample")
    try:
        with open(os.path.join(sample, "run", "jwc_temp.txt"), "rb") as f:
            checks.expect(f.read() == expected,
                          "try.bat did not run kageo.bat on the sample as the host would")
        with open(os.path.join(sample, "before-after.svg"), "rb") as f:
            svg = f.read()
        checks.expect(b"<svg" in svg[:400] and svg.rstrip().endswith(b"</svg>")
                      and b'id="before"' in svg and b'id="after"' in svg,
                      "before-after.svg is no picture of before and after")
    except OSError as error:
        checks.expect(False, "try.bat left no result: %s" % error)
    with open(os.path.join(top, "LICENSE.txt"), "rb") as f:
        licence = f.read()
    checks.expect(is_dos_text(licence) and licence.startswith(b"MIT License"),
                  "LICENSE.txt is not the MIT licence with CR LF")


# For each option a #c prompt asks for: the answer tried on the #jww sample
# and the line that shows it in the window.
SHOWN_ANSWERS = {"/e": ("/e23", "消去キー: 線色2・線種3\n".encode("cp932")),
                 "/y": ("/yF", "移し先のレイヤ: F\n".encode("cp932"))}


def check_batch_files(options, top, scratch, checks):
    """Runs each unpacked batch file on the #jww sample with an answer to its
    prompt (23, or the layer F), as kageo.exe called directly with the
    arguments it hands on, and then the runs that must pause."""
    with open(options.jww_sample, "rb") as f:
        exchange = f.read()
    # The host's write settings as the sample's header gives them: the text
    # type, then the font.
    settings = b"\r\ncn3\r\ncn\"$<" + "ＭＳ ゴシック".encode("cp932") + b">\r\n"
    banner = ("kageo %s  " % options.version).encode()
    kageo = os.path.join(top, "kageo.exe")
    for name in options.batch_files:
        with open(os.path.join(top, name), "rb") as f:
            data = f.read()
        through = os.path.join(scratch, "jww-" + name)
        direct = os.path.join(scratch, "jww-direct-" + name)
        for folder in (through, direct):
            os.makedirs(folder)
            with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
                f.write(exchange)
        shutil.copy(kageo, through)
        shutil.copy(os.path.join(top, name), through)
        answer, shown = SHOWN_ANSWERS[prompt_option(data)]
        by_batch = run_in([options.wine_run, "cmd.exe", "/c", name, answer], through)
        by_kageo = run_in([options.wine_run, kageo] + call_arguments(data, [answer]), direct)
        result = by_batch["files"].get("jwc_temp.txt", b"")
        checks.expect(by_batch["status"] == 0 and result == by_kageo["files"].get("jwc_temp.txt"),
                      "%s on the #jww sample: status %d, or not as kageo.exe" % (name, by_batch["status"]))
        fonts = [line for line in exchange.split(b"\r\n") if line.startswith((b'cn"', b"cn0 "))]
        checks.expect(result.endswith(settings + b"pn14\r\nlg0\r\nly0\r\nlt1\r\nlc1\r\n")
                      and all(b"\r\n" + line + b"\r\n" in result for line in fonts),
                      "%s: the fonts and sized text types do not come back: %r" % (name, result[-200:]))
        checks.expect(by_batch["stdout"].startswith(banner) and shown in by_batch["stdout"],
                      "%s: the banner line or the answer %s is missing: %r"
                      % (name, answer, by_batch["stdout"][:200]))
        for problem in check_paused_runs(options.wine_run, kageo, os.path.join(top, name), data,
                                         os.path.join(scratch, "paused-" + name), exchange):
            checks.expect(False, problem)


def run_program(command, sample, folder):
    os.makedirs(folder)
    shutil.copy(sample, os.path.join(folder, "jwc_temp.txt"))
    return run_in(command, folder)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--cpack", "--config", "--version", "--built", "--sample"):
        parser.add_argument(name, required=True)
    parser.add_argument("--wine-run")
    parser.add_argument("--objdump")
    parser.add_argument("--windows-files")
    parser.add_argument("--batch-files", default="")
    parser.add_argument("--jww-sample")
    options = parser.parse_args()
    options.batch_files = [name for name in options.batch_files.split(",") if name]
    windows = options.wine_run is not None
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="kageo-package-")
    try:
        archive = make_package(options, os.path.join(scratch, "package"))
        base = os.path.basename(archive)
        platform = "windows-x64.zip" if windows else "linux-x86_64.tar.gz"
        checks.expect(base == "kageo-%s-%s" % (options.version, platform),
                      "the archive is called %s" % base)
        top_name = base[:-len(".zip")] if windows else base[:-len(".tar.gz")]
        names = unpack(archive, os.path.join(scratch, "unpacked"))
        if windows:
            files = (["kageo.exe", "kageo-view.exe", "readme.txt", "LICENSE.txt",
                      "THIRD-PARTY-NOTICES.txt", "sample/jwc_temp.txt", "sample/try.bat"]
                     + options.batch_files)
        else:
            files = ["kageo", "README.md", "LICENSE"]
        expected = sorted("%s/%s" % (top_name, name) for name in files)
        checks.expect(names == expected, "the archive holds %s, not %s" % (names, expected))
        top = os.path.join(scratch, "unpacked", top_name)
        if windows and not checks.problems:
            check_windows_files(options, top, checks)
        if windows and not checks.problems:
            check_sample(options, top, scratch, checks)
        if windows and not checks.problems:
            check_batch_files(options, top, scratch, checks)
        if not checks.problems:
            program = os.path.join(top, "kageo.exe" if windows else "kageo")
            launcher = [options.wine_run] if windows else []
            unpacked = run_program(launcher + [program], options.sample,
                                   os.path.join(scratch, "run-unpacked"))
            built = run_program(launcher + [os.path.abspath(options.built)], options.sample,
                                os.path.join(scratch, "run-built"))
            checks.expect(unpacked == built, "the unpacked program does not run as the built one")
            checks.expect(unpacked["status"] == 0
                          and unpacked["files"]["jwc_temp.txt"].startswith(b"hd"),
                          "the unpacked program did not rewrite the sample")
            version = subprocess.run(launcher + [program, "--version"], capture_output=True,
                                     stdin=subprocess.DEVNULL, timeout=120)
            checks.expect(version.stdout == ("kageo %s\n" % options.version).encode(),
                          "--version printed %r" % version.stdout)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in checks.problems:
        print(problem)
    print("%d problems" % len(checks.problems))
    return 1 if checks.problems else 0


if __name__ == "__main__":
    sys.exit(main())
