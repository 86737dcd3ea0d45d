#!/usr/bin/env python3
"""Writes one chunk of benchmark log material to standard output: every log named on the command
line with its error lines left out and as many ")" added as its open file groups need, all inside
one group of its own, so that the chunk leaves nothing in the condensed text once it ends."""
import re
import sys

# An error line: "!" at the start, a driver's failure, or the typesetter's file:line form. The
# pieces of a file:line line that the typesetter broke go too, since the long-line log joins lines.
ERROR = re.compile(rb"!|Error [0-9]+ \(driver return code\)|(?![\s\[]|\.\.\.)(?:[A-Za-z]:[/\\][^:]*|[^:]+):[0-9]+: ")
PIECE = re.compile(rb":[0-9]+: ")

out = sys.stdout.buffer
out.write(b"(./chunk.tex\n")
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        lines = [l.rstrip(b"\r\n") for l in f]
    lines = [l for l in lines if not ERROR.match(l) and not PIECE.search(l)]
    depth, skip, balanced = 0, 0, True
    for l in lines:
        if b"full \\hbox" in l:
            skip = 2
        if skip:
            skip -= 1
            continue
        for c in l:
            if c == ord("("):
                depth += 1
            elif c == ord(")"):
                if depth == 0:
                    balanced = False
                depth = max(depth - 1, 0)
    if not balanced:
        continue
    out.write(b"\n".join(lines) + b"\n")
    if depth:
        out.write(b")" * depth + b"\n")
out.write(b")\n")
