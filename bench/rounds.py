#!/usr/bin/env python3
"""Times quarnel beside wc -l on each input and prints a table:
bench/rounds.py logs|cliffs ROUNDS TIMEOUT QUARNEL[,BEFORE] READ_LOOP MARK_LOOP WORK NAME=FILE...

The runs are interleaved: each round runs every command once, so that the machine's drift over the
minutes of a run hits every figure alike, and each figure is the best of its rounds (a slow command
gets fewer, see BUDGET). "logs" times the read loop too (the floor for any program that reads the
file) and the mark loop in the marks of -! and in those of the other modes (the floor of quarnel's
design, which marks every byte before it looks at a line), and takes the peak resident set of each
command from /usr/bin/time; "cliffs" prints one line for each input, with each mode's ratio to wc -l.
Each mode's time is shown in milliseconds over wc -l's beside the ratio. With a second binary
(BEFORE), its modes run in the same rounds, so that the two builds meet the same machine, and each
mode of QUARNEL shows its time over BEFORE's. A figure marked "*" is of a run that stopped early."""
import os
import select
import subprocess
import sys
import time

# Seconds of runs after which a command is not run again: a slow one needs fewer rounds, since the
# machine's drift is small beside its time, and a cliff must not hold up the bench for minutes.
BUDGET = 10.0


def run(argv, timeout, err):
    """Runs argv once with its output discarded: its wall time in seconds, or None if it timed out."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    # Waiting on a descriptor of the process lets a timeout end the wait without polling.
    fd = os.pidfd_open(pid)
    done = select.select([fd], [], [], timeout)[0]
    end = time.perf_counter()
    if not done:
        os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return end - start if done else None


def peak(argv, timeout, out):
    """The peak resident set of one run of argv in KiB, as /usr/bin/time reports it."""
    open(out, "w").close()  # so that a run that is killed leaves no figure of an earlier one
    subprocess.run(["timeout", str(timeout), "/usr/bin/time", "-f", "%M", "-o", out, *argv],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return (f.read().split() or ["-"])[-1]


def main():
    kind, rounds, timeout, quarnel, read_loop, mark_loop, work = sys.argv[1:8]
    rounds, timeout = int(rounds), float(timeout)
    quarnel, _, before = quarnel.partition(",")
    inputs = [a.split("=", 1) for a in sys.argv[8:]]
    modes = {"report": [], "-c": ["-c"], "-!": ["-!"]}
    err = os.path.join(work, "stderr.out")
    # The rows of the build before, when there is one, each beside its mode's row.
    rows = [*modes, *(f"{m} was" for m in modes)] if before else [*modes]

    commands = {}  # (input, mode) -> argv
    for name, f in inputs:
        commands[name, "wc -l"] = ["wc", "-l", f]
        if kind == "logs":
            commands[name, "read"] = [read_loop, f]
            commands[name, "marks -!"] = [mark_loop, f, "-!"]
            commands[name, "marks"] = [mark_loop, f]
        for mode, args in modes.items():
            commands[name, mode] = [quarnel, *args, f]
            if before:
                commands[name, f"{mode} was"] = [before, *args, f]
        # Every command reads the file from the page cache, the first one included.
        run([read_loop, f], timeout, err)

    best, spent, notes = {}, {}, {}
    for r in range(rounds):
        print(f"\r{kind}: round {r + 1} of {rounds}", end="", file=sys.stderr, flush=True)
        for key, argv in commands.items():
            if key in best and (best[key] is None or spent[key] >= BUDGET):
                continue
            t = run(argv, timeout, err)
            if key not in best or (t is not None and t < best[key]):
                best[key] = t
            spent[key] = spent.get(key, 0) + (t or 0)
            # A message on standard error means quarnel stopped before the end of the input, and the
            # figure does not measure reading all of it.
            if os.path.getsize(err) and key not in notes:
                with open(err, errors="replace") as f:
                    notes[key] = f.readline().strip()
    print(file=sys.stderr)

    def seconds(key):
        t = best[key]
        return ("timeout" if t is None else f"{t:.3f}") + ("*" if key in notes else "")

    def ratio(key, base):
        t, b = best[key], best[key[0], base]
        return "-" if t is None or b is None else f"{t / b:.2f}"

    def over(key, base):
        """The time of key over base's, in milliseconds."""
        t, b = best[key], best[key[0], base]
        return "-" if t is None or b is None else f"{t * 1000:.0f}/{b * 1000:.0f}"

    def was(key):
        """The time of key over that of the same mode of the build before, where there is one."""
        return ratio(key, f"{key[1]} was") if before and key[1] in modes else ""

    if kind == "logs":
        print(f"{'log':<6} {'mode':<10} {'seconds':>8} {'MB/s':>6} {'ms/wc ms':>10} {'x wc -l':>8} {'x read':>7} "
              f"{'peak KiB':>9}" + (f" {'x before':>9}" if before else ""))
        for name, f in inputs:
            size = os.path.getsize(f) / 1e6
            for mode in ["wc -l", "read", "marks -!", "marks", *rows]:
                key = name, mode
                rate = "-" if best[key] is None else f"{size / best[key]:.0f}"
                kib = "-" if best[key] is None else peak(commands[key], timeout, os.path.join(work, "time.out"))
                print(f"{name:<6} {mode:<10} {seconds(key):>8} {rate:>6} {over(key, 'wc -l'):>10} "
                      f"{ratio(key, 'wc -l'):>8} {ratio(key, 'read'):>7} {kib:>9}" + (f" {was(key):>9}" if before else ""))
    else:
        print(f"{'input':<12} {'MB':>5} {'wc -l':>7}" + "".join(f" {m:>10} {'ms/wc ms':>10} {'x wc':>6}" for m in rows))
        for name, f in inputs:
            line = f"{name:<12} {os.path.getsize(f) / 1e6:>5.1f} {seconds((name, 'wc -l')):>7}"
            for mode in rows:
                line += f" {seconds((name, mode)):>10} {over((name, mode), 'wc -l'):>10} {ratio((name, mode), 'wc -l'):>6}"
            print(line)
    for (name, mode), message in notes.items():
        print(f"* {name} {mode} stopped early: {message}")


if __name__ == "__main__":
    main()
