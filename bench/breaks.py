#!/usr/bin/env python3
"""Counts how many of the line breaks that TeX made in the corpus logs quarnel's -! mode rejoins:
bench/breaks.py CASE_DIR..., with the binary that QUARNEL names (default build/quarnel).

For each engine of a case's "engines" file, ENGINE.max-print-line.log holds the log's lines as TeX
wrote them unbroken, and ENGINE.log the same run with its lines broken at the engine's width. Where
consecutive lines of ENGINE.log make up one line of the unbroken log, TeX broke that line. Each place
between two lines of ENGINE.log is then looked up in the output of `quarnel -! ENGINE.log`: a break
is joined when both lines come out as one and left when they do not, and a place that is no break
but comes out joined is joined wrongly; such lines are printed. A line that TeX ended early in place
of a blank, to put a file name on a line of its own, ends there and is no break. Lines in which the
two logs differ in more than that (a time stamp) are passed over and counted as unmatched.
The figures describe the corpus; nothing here fails on them."""
import os
import subprocess
import sys

# How far ahead the two logs are searched for a line that both hold, after lines that differ.
RESYNC_WINDOW = 400


def lines_of(data):
    # Physical lines without their line ends; a CR before the LF is part of the line end.
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [l[:-1] if l.endswith(b"\r") else l for l in lines]


def resync(a, i, b, j):
    # The nearest pair of places (i2, j2) at or after (i, j) where both lists hold the same
    # non-empty line, nearest by the sum of the lines passed over; None when there is none close.
    for s in range(1, RESYNC_WINDOW):
        for d in range(s + 1):
            i2, j2 = i + d, j + s - d
            if i2 < len(a) and j2 < len(b) and a[i2] and a[i2] == b[j2]:
                return i2, j2
    return None


def empty_run(lines, i):
    # The number of empty lines from lines[i] on.
    n = 0
    while i + n < len(lines) and lines[i + n] == b"":
        n += 1
    return n


def tex_breaks(broken, whole):
    # The places k (between broken[k] and broken[k + 1]) where TeX broke a line, the places known
    # not to be breaks, and the number of broken lines that could not be matched.
    breaks, plain, unmatched = set(), set(), 0
    i = j = 0
    while i < len(broken) and j < len(whole):
        # TeX also ends a line early in place of a blank, to put a file name on a line of its
        # own: such a place is a line end of its own, not a break of a piece.
        acc, k, cut, soft = broken[i], i, [], []
        while len(acc) < len(whole[j]) and whole[j].startswith(acc) and k + 1 < len(broken):
            rest = whole[j][len(acc):]
            if acc == b"" and not rest.startswith(b" "):
                # TeX never breaks an empty line: this one it wrote before a file name too long
                # for what was left of the line.
                soft.append(k)
            elif rest.startswith(b" ") and (broken[k + 1] == b"" or not rest.startswith(broken[k + 1])):
                soft.append(k)
                acc += b" "
            else:
                cut.append(k)
            k += 1
            acc += broken[k]
        if acc == whole[j]:
            breaks.update(cut)
            plain.update(soft)
            # A line that ends just where the width is full gets an empty piece after it: one
            # empty line more than the unbroken log holds there, besides one that stands for the
            # blank before a file name that TeX put on a line of its own.
            eb, ew = empty_run(broken, k + 1), empty_run(whole, j + 1)
            nb, nw = broken[k + 1 + eb:k + 2 + eb], whole[j + 1 + ew:j + 2 + ew]
            soft_after = bool(nb and nw) and nw[0].startswith(b" " + nb[0])
            if eb - ew - soft_after == 1 and (nb == nw or soft_after):
                breaks.add(k)
                k += 1
            plain.add(k)
            i, j = k + 1, j + 1
            continue
        place = resync(broken, i + 1, whole, j + 1)
        if place is None:
            unmatched += len(broken) - i
            break
        unmatched += place[0] - i
        i, j = place
    return breaks, plain, unmatched


def unwrap_joins(broken, out):
    # The places k where quarnel -! put broken[k] and broken[k + 1] on one output line, and the
    # output lines made of more than one physical line, keyed by the first physical line's index.
    def piece(line):
        return line[1:] if line.startswith(b"  ") else line

    joins, joined_lines = set(), {}
    i = 0
    for n, o in enumerate(out):
        if i >= len(broken):
            break
        acc, k = piece(broken[i]), i
        while len(acc) < len(o) and k + 1 < len(broken):
            k += 1
            acc += piece(broken[k])
        if acc != o:
            # A line that the output does not hold as pieces (cut at the line buffer's bound): stop
            # rather than guess, since every place after this one would be misplaced.
            sys.stderr.write("breaks.py: cannot follow the -! output at physical line %d\n" % (i + 1))
            break
        # An empty piece joined to a line leaves the output line as it was: it shows as one empty
        # line fewer in the output than in the log.
        eb, eo = empty_run(broken, k + 1), empty_run(out, n + 1)
        if eb == eo + 1 and (k + 1 + eb == len(broken) or n + 1 + eo == len(out)
                             or out[n + 1 + eo].startswith(piece(broken[k + 1 + eb]))):
            k += 1
        if k > i:
            joins.update(range(i, k))
            joined_lines[i] = o
        i = k + 1
    return joins, joined_lines


def opening_line(broken, breaks, k):
    # The first physical line of the logical line that the break after broken[k] belongs to.
    while k > 0 and (k - 1) in breaks:
        k -= 1
    return broken[k]


def engines_of(case):
    with open(os.path.join(case, "engines")) as f:
        return f.read().split()


def main():
    quarnel = os.environ.get("QUARNEL", "build/quarnel")
    if len(sys.argv) < 2:
        sys.stderr.write("usage: bench/breaks.py CASE_DIR...\n")
        return 2
    totals = {}
    for case in sys.argv[1:]:
        for engine in engines_of(case):
            log = os.path.join(case, engine + ".log")
            whole_log = os.path.join(case, engine + ".max-print-line.log")
            if not (os.path.exists(log) and os.path.exists(whole_log)):
                continue
            with open(log, "rb") as f:
                broken = lines_of(f.read())
            with open(whole_log, "rb") as f:
                whole = lines_of(f.read())
            out = lines_of(subprocess.run([quarnel, "-!", log], stdout=subprocess.PIPE, check=True).stdout)
            breaks, plain, unmatched = tex_breaks(broken, whole)
            joins, joined_lines = unwrap_joins(broken, out)
            t = totals.setdefault(engine, [0, 0, 0, 0, 0])
            t[0] += len(breaks)
            t[1] += len(breaks & joins)
            t[2] += sum(1 for k in breaks - joins if opening_line(broken, breaks, k).startswith(b"("))
            t[4] += unmatched
            wrong = sorted(plain & joins)
            t[3] += len(wrong)
            for k in wrong:
                first = max(i for i in joined_lines if i <= k)
                sys.stdout.write("%s: joined wrongly after line %d: %s\n"
                                 % (log, k + 1, joined_lines[first].decode("utf-8", "backslashreplace")))
    for engine, (n, joined, left_open, wrong, unmatched) in totals.items():
        print('%s: %d breaks, %d joined, %d left (%d in lines that begin with "("), %d joined wrongly, '
              "%d lines unmatched" % (engine, n, joined, n - joined, left_open, wrong, unmatched))
    return 0


if __name__ == "__main__":
    sys.exit(main())
