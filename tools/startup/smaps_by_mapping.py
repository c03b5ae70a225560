#!/usr/bin/env python3
"""Memory of running processes by mapping, from /proc/<pid>/smaps: Rss, Pss and private dirty
KiB per library, file or kind of anonymous memory, the first process beside the others.

    smaps_by_mapping.py APP_PID [BARE_PID] [--top N]

Anonymous memory is told apart as the main heap ([heap]), a thread's malloc arena (a read-write
mapping inside a 64 MiB-aligned reservation, as glibc makes them), thread stacks ([stack] and
the 8 MiB mappings with a guard page) and other anonymous memory.
"""
import collections
import os
import sys

ARENA = 64 << 20


def name_of(path, start, end, perms, guarded):
    if path.startswith('/'):
        return os.path.basename(path.split(' (deleted)')[0])
    if path in ('[heap]', '[stack]', '[vdso]', '[vvar]', '[vsyscall]'):
        return path
    if path:
        return path
    if guarded and end - start in (8 << 20, (8 << 20) - 4096):
        return '[thread stacks]'
    if start % ARENA == 0 and end - start <= ARENA and 'rw' in perms:
        return '[thread arenas]'
    return '[anon]'


def read(pid):
    totals = collections.defaultdict(lambda: [0, 0, 0])
    previous_end, previous_perms = None, None
    current = None
    with open(f'/proc/{pid}/smaps') as smaps:
        for line in smaps:
            fields = line.split()
            if '-' in fields[0] and len(fields) >= 5 and not fields[0].endswith(':'):
                start, end = (int(x, 16) for x in fields[0].split('-'))
                perms = fields[1]
                path = ' '.join(fields[5:])
                guarded = previous_end == start and previous_perms == '---p'
                # A thread arena grows inside its reservation: the read-write part starts it.
                if not path and start % ARENA != 0 and previous_end == start and current == '[thread arenas]':
                    name = current
                else:
                    name = name_of(path, start, end, perms, guarded)
                current = name
                previous_end, previous_perms = end, perms
            elif fields[0] == 'Rss:':
                totals[current][0] += int(fields[1])
            elif fields[0] == 'Pss:':
                totals[current][1] += int(fields[1])
            elif fields[0] == 'Private_Dirty:':
                totals[current][2] += int(fields[1])
    return totals


def main():
    args = [a for a in sys.argv[1:]]
    top = 40
    if '--top' in args:
        i = args.index('--top')
        top = int(args[i + 1])
        del args[i:i + 2]
    if not args:
        print(__doc__)
        return 2
    app = read(args[0])
    bare = read(args[1]) if len(args) > 1 else {}
    rows = []
    for name in set(app) | set(bare):
        a = app.get(name, [0, 0, 0])
        b = bare.get(name, [0, 0, 0])
        rows.append((a[0] - b[0], name, a, b))
    rows.sort(key=lambda r: (-r[0], r[1]))
    print(f'{"mapping":40} {"Rss":>7} {"Pss":>7} {"PrivD":>7} | {"bare Rss":>8} {"Pss":>7} {"PrivD":>7} | {"ΔRss":>7}')
    for diff, name, a, b in rows[:top]:
        print(f'{name[:40]:40} {a[0]:7} {a[1]:7} {a[2]:7} | {b[0]:8} {b[1]:7} {b[2]:7} | {diff:7}')
    ta = [sum(v[i] for v in app.values()) for i in range(3)]
    tb = [sum(v[i] for v in bare.values()) for i in range(3)]
    print(f'{"total":40} {ta[0]:7} {ta[1]:7} {ta[2]:7} | {tb[0]:8} {tb[1]:7} {tb[2]:7} | {ta[0] - tb[0]:7}')
    if tb[0]:
        print(f'ratio Rss {ta[0] / tb[0]:.2f}  Pss {ta[1] / max(tb[1], 1):.2f}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
