#!/usr/bin/env python3
"""Writes the seed corpus of the whole-run fuzz target (fuzz/corpus/run/)
from the end-to-end cases: each small case's input behind the header of
six bytes that gives its options (see run_properties.h), and a few seeds
for the header's other bits. Run it again after adding end-to-end cases."""
import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = ROOT / "tests" / "e2e"
CORPUS = ROOT / "fuzz" / "corpus" / "run"
# Larger inputs would raise libFuzzer's input length for every mutation.
MAX_INPUT = 4096
# Options without an argument: the header byte and bit of each.
FLAGS = {"-u": (0, 1), "-c": (0, 2), "-b": (0, 4), "-b1": (0, 8), "-b2": (0, 16), "-m": (0, 32),
         "-o": (0, 64), "-l": (3, 1), "-p": (3, 2)}


def header(arguments, extra=0):
    data = [0, 0, extra, 0, 0, 0]
    for argument in arguments:
        if argument.lower() in FLAGS:
            byte, bit = FLAGS[argument.lower()]
            data[byte] |= bit
        elif argument.startswith("-e") and argument[2:].lstrip("-").isdigit():
            value = int(argument[2:])
            if -128 <= value <= 127:
                data[0] |= 128
                data[1] = value & 0xFF
    return bytes(data)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    CORPUS.mkdir(parents=True)
    for case in sorted(CASES.iterdir()):
        input_file = case / "input.txt"
        if not input_file.exists() or input_file.stat().st_size > MAX_INPUT:
            continue
        data = input_file.read_bytes()
        args_file = case / "args"
        arguments = args_file.read_text().split() if args_file.exists() else []
        (CORPUS / case.name).write_bytes(header(arguments) + data)
    square = (CASES / "line_through_square" / "input.txt").read_bytes()
    # Leftovers of earlier runs in the folder; reads of 3 bytes; one record
    # more than the limit.
    (CORPUS / "header_leftovers").write_bytes(header(["-u", "-c"], 1) + square)
    (CORPUS / "header_short_reads").write_bytes(header(["-u", "-c"], 3 << 2) + square)
    (CORPUS / "header_too_many_records").write_bytes(header(["-u", "-c"], 2) + b"lx\r\n")
    (CORPUS / "header_at_the_limit").write_bytes(header(["-u", "-c"], 2))
    # -y (byte 3 bit 16) with its layer in byte 4, by hand and under -j (bit
    # 32): a digit, a full-width capital, an empty answer, two digits.
    for name, extra_options, layer in [("moved_layer", 16, 0x0F),
                                       ("moved_layer_two_digits", 16, 0x6F),
                                       ("drafters_layer_full_width", 48, 0x2F),
                                       ("drafters_layer_empty", 48, 0x5F)]:
        data = bytearray(header(["-u", "-c", "-p"]))
        data[3] |= extra_options
        data[4] = layer
        (CORPUS / ("header_" + name)).write_bytes(bytes(data) + square)


if __name__ == "__main__":
    main()
