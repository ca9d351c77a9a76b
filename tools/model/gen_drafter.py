"""Runs as the batch files make them (-j): host-like files with the erase key
and the layer of -y as a drafter may type them into the host's prompt, and
options that show the banner of one line, messages and their explanations."""
import random
import gen_host_like as G

KEYS = ["/e23", "/e", "/e 3 2 ", "/e３２", "/e　３２　", "/e　", "/e2", "/e123", "/e2x", "/e-23", "/e＋２３",
        "/e線色2", "/e2\t3", "/e00", "/e99", "-E45", "/e２ ３"]
LAYERS = ["/yF", "/yf", "/y", "/y F ", "/yＦ", "/y　ａ　", "/y０", "/y9", "/y12", "/yG", "/yＧ", "/y　",
          "-Y3", "/y線", "/y\tF"]
OPTIONS = [["-u", "-c"], ["-c"], ["-u"], [], ["-u", "-c", "-x"], ["-c", "-m", "-o"], ["-u", "-c", "-e23"],
           ["-u", "-c", "-p", "-l", "-m"]]


def generate(seed):
    rng = random.Random(seed * 104729 + 7)
    data, _ = G.generate(seed + 20_000_000)
    args = ["-j"] + rng.choice(OPTIONS)
    if rng.random() < 0.85:
        args.insert(rng.randrange(len(args) + 1), rng.choice(KEYS).encode("cp932"))
    if rng.random() < 0.4:
        args.insert(rng.randrange(len(args) + 1), rng.choice(LAYERS).encode("cp932"))
    return data, args
