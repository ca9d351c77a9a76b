#!/usr/bin/env python3
"""Checks a batch file that a user chooses in JW_CAD: its form (CP932, CR LF,
the description line, the directives with #jww, one #c prompt, one plain call
of kageo.exe with the options every batch file passes, then its own, then the
host's answer whole as "%*"), and that running it under wine's cmd in a
folder with jwc_temp.txt rewrites the file exactly as kageo.exe called
directly with the arguments the batch file hands on.
The answers tried follow the option the #c prompt asks for. For the erase key
(/e) they are none, "/e23", "/e" alone (an empty answer), which must run as
without -e, and "/e3 2", which must run as "/e32". For the layer that -y
moves to (/y) they are "/yF", "/yf" and "/y F", each of which must move the
figures onto layer F as kageo.exe -yF run by hand does.
A run that fails (no jwc_temp.txt, an answer that cannot be read, "/e2x3" or
the empty "/y") or that has a message to show (a region of two corners) must
keep the window open with pause, so that its message can be read; a run that
succeeds without one must not.

Usage: tests/batch_file_test.py wine-run kageo.exe batch-file input-file options
  options: the options every batch file passes, comma-separated (-j,-m,-p,-l)"""
import os
import shutil
import sys
import tempfile

from folder_run import run_in

# For each option a #c prompt asks for: the answers that must run, one that
# must be refused and its message, and the answer of the run with a message.
PROMPTS = {
    "/e": dict(answers=[[], ["/e23"], ["/e"], ["/e3", "2"], ["/e32"]], refused=["/e2x3"],
               refusal=b'Cannot read erase key: "2x3"\n', with_message=[]),
    "/y": dict(answers=[["/yF"], ["/yf"], ["/y", "F"]], refused=["/y"],
               refusal=b'Cannot read layer: ""\n', with_message=["/yF"]),
}
# A region of two corners: the run completes with a message.
TWO_CORNERS = b"hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\n#\r\n 0 5 20 5\r\n"
# Characters cmd treats specially; none may hide as the second byte of a
# double-byte character.
SPECIAL = b"\\|%<>&^"
# Any status from 1 up (255 included) keeps the window open.
PAUSE_ON_FAILURE = "if errorlevel 1 pause"


def check_form(data, options):
    problems = []
    try:
        text = data.decode("cp932")
    except UnicodeDecodeError as error:
        return ["not CP932: %s" % error]
    if not data.endswith(b"\r\n"):
        problems.append("the last line has no CR LF")
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        return problems + ["a line end that is not CR LF"]
    lines = text.split("\r\n")[:-1]
    if not lines[0].startswith("@REM ") or lines[0].isascii():
        problems.append("the first line is no Japanese description after @REM")
    if len(lines) < 2 or lines[1] != "@echo off":
        problems.append("the second line is not @echo off")
    directives = []
    for number, line in enumerate(lines, 1):
        raw = line.encode("cp932")
        i = 0
        while i < len(raw):
            if 0x81 <= raw[i] <= 0x9f or raw[i] >= 0xe0:
                if raw[i + 1] in SPECIAL:
                    problems.append("line %d: a double-byte character ends in %r"
                                    % (number, chr(raw[i + 1])))
                i += 2
            else:
                i += 1
        if line.upper().startswith("REM #"):
            if raw.index(b"#") >= 10:
                problems.append("line %d: the # stands beyond the tenth byte" % number)
            directives.append((number, line[4:].split(" ")[0]))
    names = [name for _, name in directives]
    prompts = [line for line in lines if line.upper().startswith("REM #C ")]
    if len(prompts) != 1 or prompt_option(data) not in PROMPTS:
        problems.append("not one #c prompt for %s: %r" % (" or ".join(PROMPTS), prompts))
    if "#jww" not in names:
        problems.append("no #jww: the host would drop the texts' fonts and sizes")
    if "#cd" not in names:
        problems.append("no #cd: jwc_temp.txt would not be in the batch file's folder")
    if not names or names[-1] != "#e":
        problems.append("#e is not the last directive")
        return problems
    commands = [line for line in lines[directives[-1][0]:] if line.strip()]
    if (len(commands) != 2 or not commands[0].startswith("kageo.exe")
            or commands[1] != PAUSE_ON_FAILURE):
        problems.append("after #e there is not one plain call of kageo.exe and then %r: %r"
                        % (PAUSE_ON_FAILURE, commands))
        return problems
    call = commands[0].split(" ")
    if call[1:1 + len(options)] != options or call[-1] != '"%*"':
        problems.append("the call %r does not pass %s, its own options and then \"%%*\""
                        % (commands[0], " ".join(options)))
    return problems


def prompt_option(data):
    """The option the #c prompt's answer is handed on with: "/e" for
    "REM #c prompt/_/e"."""
    for line in data.decode("cp932").split("\r\n"):
        if line.upper().startswith("REM #C ") and "/_" in line:
            return line[line.rindex("/_") + 2:].lower()
    return None


def call_arguments(data, answers):
    """The arguments the batch file's call line gives kageo.exe."""
    call = [line for line in data.decode("cp932").split("\r\n") if line.startswith("kageo.exe")][0]
    arguments = []
    for token in call.split()[1:]:
        if token == '"%*"':
            arguments.append(" ".join(answers))
        elif token == "%*":
            arguments += answers
        elif len(token) == 2 and token[0] == "%" and token[1].isdigit():
            n = int(token[1])
            if 1 <= n <= len(answers):
                arguments.append(answers[n - 1])
        else:
            arguments.append(token)
    return arguments


def check_paused_run(wine_run, kageo, batch, data, scratch, label, exchange, answers):
    """Runs the batch file on exchange (None: no jwc_temp.txt) with answers:
    kageo's messages come as when kageo.exe is called directly, and then
    pause's prompt, which ends at once on the empty standard input of the
    test; the folder holds what the direct run left. Returns the problems
    and the direct run."""
    batch_name = os.path.basename(batch)
    through = os.path.join(scratch, label + "-through")
    direct = os.path.join(scratch, label + "-direct")
    for folder in (through, direct):
        os.makedirs(folder)
        if exchange is not None:
            with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
                f.write(exchange)
    shutil.copy(kageo, os.path.join(through, "kageo.exe"))
    shutil.copy(batch, os.path.join(through, batch_name))
    by_batch = run_in([wine_run, "cmd.exe", "/c", batch_name] + answers, through)
    by_kageo = run_in([wine_run, kageo] + call_arguments(data, answers), direct)
    problems = []
    if by_batch["stderr"] != by_kageo["stderr"] or not by_kageo["stderr"]:
        problems.append("%s %s: the messages differ or are missing: %r"
                        % (batch_name, label, by_batch["stderr"]))
    prompt = by_batch["stdout"][len(by_kageo["stdout"]):]
    if by_kageo["status"] == 0 or not by_batch["stdout"].startswith(by_kageo["stdout"]) \
            or not prompt.strip():
        problems.append("%s %s: the run (status %d) does not pause: %r"
                        % (batch_name, label, by_kageo["status"], by_batch["stdout"][-200:]))
    by_batch["files"].pop("kageo.exe")
    by_batch["files"].pop(batch_name)
    if by_batch["files"] != by_kageo["files"]:
        problems.append("%s %s: the run left %s" % (batch_name, label, sorted(by_batch["files"])))
    return problems, by_kageo


def check_paused_runs(wine_run, kageo, batch, data, scratch, exchange):
    """A run without jwc_temp.txt, one with an answer that cannot be read and
    one with a message after a completed run all pause."""
    prompt = PROMPTS[prompt_option(data)]
    problems, missing = check_paused_run(wine_run, kageo, batch, data, scratch, "missing", None, [])
    if missing["status"] != 255 or not missing["stderr"].startswith(b"Cannot open file: jwc_temp.txt\n"):
        problems.append("kageo.exe without jwc_temp.txt gave status %d and %r"
                        % (missing["status"], missing["stderr"]))
    found, refused = check_paused_run(wine_run, kageo, batch, data, scratch, "refused", exchange,
                                      prompt["refused"])
    problems += found
    if refused["status"] != 1 or not refused["stderr"].startswith(prompt["refusal"]) \
            or refused["files"] != {"jwc_temp.txt": exchange}:
        problems.append("the answer %s gave status %d and %r, files %s"
                        % (" ".join(prompt["refused"]), refused["status"], refused["stderr"],
                           sorted(refused["files"])))
    found, region = check_paused_run(wine_run, kageo, batch, data, scratch, "two-corners",
                                     TWO_CORNERS, prompt["with_message"])
    problems += found
    if region["status"] != 2 or b"pp= 2\n" not in region["stderr"]:
        problems.append("a region of two corners gave status %d and %r"
                        % (region["status"], region["stderr"]))
    return problems


def check_answers_reach_kageo(wine_run, kageo, name, data, scratch, exchange, rewritten):
    """What the answers must do to the exchange file, by the prompt's option:
    rewritten holds the file each answer left, by the answer."""
    problems = []
    if prompt_option(data) == "/e":
        # An empty answer to the #c prompt arrives as "/e" alone: the run must
        # be the one without an erase key.
        if rewritten["/e"] != rewritten[""]:
            problems.append("%s: /e alone does not run as without -e" % name)
        if rewritten["/e23"] == rewritten[""]:
            problems.append("%s: the answer 23 does not reach kageo.exe" % name)
        if rewritten["/e3 2"] != rewritten["/e32"]:
            problems.append("%s: the answer 3 2 does not run as 32" % name)
        return problems
    # The figures move onto the layer typed, as kageo.exe -yF by hand moves them.
    by_hand = os.path.join(scratch, "by-hand")
    os.makedirs(by_hand)
    with open(os.path.join(by_hand, "jwc_temp.txt"), "wb") as f:
        f.write(exchange)
    arguments = [a for a in call_arguments(data, []) if a not in ("-j", "")] + ["-yF"]
    moved = run_in([wine_run, kageo] + arguments, by_hand)["files"].get("jwc_temp.txt")
    for answer, result in rewritten.items():
        if result != moved or b"\r\nlyf\r\n" not in result:
            problems.append("%s: the answer %s does not move the figures onto layer F"
                            % (name, answer))
    return problems


def main():
    wine_run, kageo, batch, input_file = (os.path.abspath(p) for p in sys.argv[1:5])
    options = sys.argv[5].split(",")
    batch_name = os.path.basename(batch)
    with open(batch, "rb") as f:
        data = f.read()
    with open(input_file, "rb") as f:
        exchange = f.read()
    problems = check_form(data, options)
    if problems:
        for problem in problems:
            print("%s: %s" % (batch_name, problem))
        return 1
    scratch = tempfile.mkdtemp(prefix="kageo-batch-")
    rewritten = {}
    try:
        for answers in PROMPTS[prompt_option(data)]["answers"]:
            label = "%s %s" % (batch_name, " ".join(answers) or "(no answer)")
            through = os.path.join(scratch, "through%d" % len(rewritten))
            direct = os.path.join(scratch, "direct%d" % len(rewritten))
            os.makedirs(through)
            os.makedirs(direct)
            for folder in (through, direct):
                with open(os.path.join(folder, "jwc_temp.txt"), "wb") as f:
                    f.write(exchange)
            shutil.copy(kageo, os.path.join(through, "kageo.exe"))
            shutil.copy(batch, os.path.join(through, batch_name))
            by_batch = run_in([wine_run, "cmd.exe", "/c", batch_name] + answers, through)
            by_batch["files"].pop("kageo.exe")
            by_batch["files"].pop(batch_name)
            by_kageo = run_in([wine_run, kageo] + call_arguments(data, answers), direct)
            for key in ("status", "stdout", "stderr", "files"):
                if by_batch[key] != by_kageo[key]:
                    problems.append("%s: %s differs from kageo.exe called directly" % (label, key))
            if by_batch["status"] != 0 or not by_batch["files"].get("jwc_temp.txt", b"").startswith(b"hd"):
                problems.append("%s: jwc_temp.txt was not rewritten (status %d)"
                                % (label, by_batch["status"]))
            if not by_batch["stdout"].startswith(b"kageo "):
                problems.append("%s: the banner is not kageo's line: %r" % (label, by_batch["stdout"][:80]))
            rewritten[" ".join(answers)] = by_batch["files"].get("jwc_temp.txt")
        problems += check_paused_runs(wine_run, kageo, batch, data, scratch, exchange)
        problems += check_answers_reach_kageo(wine_run, kageo, batch_name, data, scratch,
                                              exchange, rewritten)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print(problem)
    print("%s: %d problems" % (batch_name, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
