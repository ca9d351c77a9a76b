"""Nastier generator: extreme numbers, odd header records, odd options."""
import random
import gen_host_like as G

SPECIAL = ["1e308", "-1e308", "1e-310", "-0", "-0.0", "inf", "-inf", "nan", "-nan", "0x1p3", "0x1.8p1", "1e", "1e+",
           "1.5.3", "+5", "--5", "0x", "5e-1x", "1e400", "INF", "NaN(123)", "4.9e-324", "2.2250738585072014e-308",
           "0.30000000000000004", "9.999999999999998", "10.000000000000002", "1e15", "123456789012345678901234567890",
           "0.00032", "-0.00032", "3.2e-4", "1E1", "١"]
ODD_HEAD = ["hp0+ 1 1", "hp9+ 5 5", "hp1+", "hp1+ 5", "hp10+ 1 1", "hp99- 1 1", "hp12+ 0 0", "hp1+5 6",
            "hp1- 0 0", "hp3   4 4", "hp2x 1 1", "hp", "hs", "hs 1", "hs100 100 100", "hs1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
            "hs 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1", "hs 1e40 1e40", "hs -0 -0",
            "hs 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3", "hq extra", "hd", "he x", "lg5", "lgf", "lg 2", "lg0x3"]
ODD_ATTR = ["lc99999", "lt-40000", "cn12345678", "pn-1", "lg10000", "ly", "lc 1", "lt+2", "lc2147483648",
            "lt-2147483649", "cnfffff", "lc0x1", "lt1.9", "lc-0", "z99999", "z-40000", "z2147483648", "z 5", "z+3",
            "z1x", "z32768", "z65537", "z-1", "pn7fff", "cn8000"]
ODD_ARGS = [["-u", "-c", "-e99999"], ["-u", "-c", "-e-5"], ["-u", "-c", "-e 23"], ["-u", "-c", "-e+23"],
            ["-u", "-c", "-eabc"], ["-U", "-C", "-E23"], ["-u", "-c", "/e23", "-b3"], ["-u", "-c", "-bx", "-b1", "-b"],
            ["-cfoo", "-ufoo"], ["/", "-u", "-c"], ["-u", "-c", "-e0", "-e"], ["-u", "-c", "-e2147483647"],
            ["-u", "-c", "-e-2147483648"], ["-u", "-c", "-e 1"], ["-u", "-c", "-e\t-1"], ["-u"], ["-c"],
            ["-u", "-c", "-e327680"], ["-u", "-c", "-e00012"], ["-u", "-c", "-e12x3"],
            # Typed with the IME on: CP932 full-width digits and signs, mixed
            # with ASCII, and full-width characters that end the number.
            ["-u", "-c", "/e２３".encode("cp932")], ["-u", "-c", "-e1２".encode("cp932")],
            ["-u", "-c", "-e－２３".encode("cp932")], ["-u", "-c", "-e＋１１".encode("cp932")],
            ["-u", "-c", "-e 　２３".encode("cp932")], ["-u", "-c", "-e２－３".encode("cp932")],
            ["-u", "-c", "-e-１2".encode("cp932")], ["-u", "-c", "-e２ａ".encode("cp932")],
            ["-c", "/e１１".encode("cp932"), "-E２３".encode("cp932")],
            # The Windows way of asking for help, and what is not that.
            ["-u", "/?"], ["-c", "-?", "-e23"], ["-u", "-c", "/?x"]]


def generate(seed):
    rng = random.Random(seed * 7919 + 1)
    data, args = G.generate(seed + 10_000_000)
    lines = data.split(b"\n")
    out = []
    for l in lines:
        r = rng.random()
        if r < 0.06:
            # replace one number token by a special
            toks = l.split(b" ")
            if len(toks) > 1:
                i = rng.randrange(1, len(toks))
                toks[i] = rng.choice(SPECIAL).encode()
                l = b" ".join(toks)
        elif r < 0.09:
            out.append(rng.choice(ODD_ATTR).encode() + b"\r")
        elif r < 0.11:
            out.insert(rng.randrange(len(out) + 1), rng.choice(ODD_HEAD).encode() + b"\r")
        out.append(l)
    data = b"\n".join(out)
    if rng.random() < 0.5:
        args = rng.choice(ODD_ARGS)
    return data, args
