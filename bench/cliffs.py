#!/usr/bin/env python3
"""Writes one pathological input to standard output: bench/cliffs.py NAME [MATERIAL], where MATERIAL
is real log material that the "zeros" and "brackets" inputs are made from; bench/cliffs.py --names
lists them. Each input is small to describe and large enough that a reader which is not linear on it
shows that plainly beside wc -l."""
import sys

MB = 1000000


def zeros(material):
    # A crash can leave a log whose tail the file system filled with zero bytes, after a short
    # piece of real material.
    return material[:4000] + b"\0" * (50 * MB)


def brackets(material):
    # Real material whose parentheses are all brackets: no group ever opens or closes, so the
    # condensed text grows by every line, and a report keeps what it can use again and again.
    material = material.translate(bytes.maketrans(b"()", b"[]"))
    return material * (50 * MB // len(material) + 1)


def close_open():
    # Every line closes a group and opens one, with a file:line look-alike between, so that the
    # groups' removal joins all of them into one line in front of the error.
    return b"start (\n" + b")1: (\n" * 300000 + b")\n! Undefined control sequence.\nl.5 x\n"


def colons():
    # Long lines full of digit-colon pairs, each a candidate for a file:line error line.
    return (b"(" + b"ab1: " * 12000 + b")\n") * 300


def overfull():
    # Box warnings, each with the line that the log prints after it.
    return b"Overfull \\hbox (12.0pt too wide) in paragraph at lines 1--2\n[]\\OT1/cmr/m/n/10 text\n" * MB


def closes():
    # One line of 50 MB of ")": groups closed that were never opened.
    return b")" * (50 * MB) + b"\n"


def parens():
    # Long lines of "()" pairs: a group opened and closed at every other byte.
    return (b"()" * 500 + b"\n") * (50 * MB // 1001)


def d_groups():
    # Lines near the line's room of groups whose name begins with "d", as a driver's failure
    # "Error 256 (driver return code) ..." does: each such "(" may open the message of an error line.
    return (b"(d)" * 3300 + b"\n") * (50 * MB // 9901)


# The inputs below are cut into groups of 10000 lines that close again, since the condensed text
# would otherwise keep their lines until it overflows and quarnel stops early.
def groups(line, size=50 * MB):
    return (b"(\n" + line * 10000 + b")\n") * (size // (len(line) * 10000))


def empty_lines():
    # Nothing but line ends: what a line costs when it has no bytes.
    return groups(b"\n")


def blank_lines():
    # Short lines that begin with two blanks, a kind of line that takes a path of its own.
    return groups(b"  x\n")


def zero_lines():
    # A zero byte on every short line.
    return groups(b"a\0b\n")


def backslash_h():
    # Lines of "\h" pairs, each of which could begin the "\hbox" of a box warning.
    return groups(b"\\h" * 40 + b"\n")


def crs():
    # Lines of lone CRs, a byte that only the walk over the rare bytes finds, and no pair.
    return groups(b"\r" * 40 + b"x\n")


def bangs():
    # Lines of "!", the rare byte that begins an error line, none of them at a line start.
    return groups(b"x" + b"!" * 40 + b"\n")


INPUTS = {f.__name__.replace("_", "-"): f for f in (zeros, close_open, colons, overfull, closes, parens, d_groups,
                                                     empty_lines, blank_lines, zero_lines, backslash_h,
                                                     crs, bangs, brackets)}
# The inputs made from real material.
FROM_MATERIAL = (zeros, brackets)

if __name__ == "__main__":
    if sys.argv[1:] == ["--names"]:
        print(" ".join(INPUTS))
        sys.exit()
    if len(sys.argv) < 2 or sys.argv[1] not in INPUTS:
        sys.exit("usage: cliffs.py NAME [START]; NAME is one of " + " ".join(INPUTS))
    make = INPUTS[sys.argv[1]]
    if make in FROM_MATERIAL:
        with open(sys.argv[2], "rb") as f:
            sys.stdout.buffer.write(make(f.read()))
    else:
        sys.stdout.buffer.write(make())
