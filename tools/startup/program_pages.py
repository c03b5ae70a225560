#!/usr/bin/env python3
"""What of a running program's own file is resident, by section and by kind of symbol: the
pages of its mappings present in /proc/<pid>/pagemap (root), told apart by the ELF sections
and symbols they hold. Compiled resources (rcc data) and compiled QML (qmlcachegen units and
their generated code) are counted apart from the rest of their section.

    program_pages.py PID [PROGRAM]

PROGRAM defaults to the file behind /proc/PID/exe.
"""
import bisect
import collections
import os
import struct
import subprocess
import sys

PAGE = os.sysconf('SC_PAGE_SIZE')


def sections(program):
    """(start, end, name) of the allocated sections, by virtual address."""
    out = subprocess.run(['readelf', '-SW', program], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        line = line.replace('[ ', '[')
        fields = line.split()
        if len(fields) < 7 or not fields[0].startswith('['):
            continue
        try:
            name, address, size = fields[1], int(fields[3], 16), int(fields[5], 16)
        except ValueError:
            continue
        if address and size and 'A' in fields[7]:
            found.append((address, address + size, name))
    return sorted(found)


def symbols(program):
    """(start, end, kind) of the symbols whose kind we tell apart."""
    out = subprocess.run(['nm', '-S', '-C', '--defined-only', program], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split(' ', 3)
        if len(fields) < 4:
            continue
        try:
            address, size = int(fields[0], 16), int(fields[1], 16)
        except ValueError:
            continue
        name = fields[3]
        if 'qt_resource_data' in name or 'qt_resource_name' in name or 'qt_resource_struct' in name:
            kind = 'rcc resources'
        elif name.startswith('QmlCacheGeneratedCode::'):
            kind = 'compiled QML'
        else:
            continue
        found.append((address, address + size, kind))
    return sorted(found)


def resident_pages(pid, program):
    """Virtual addresses (link-time) of the program's resident pages, with their mapping's perms."""
    real = os.path.realpath(program)
    maps = []
    with open(f'/proc/{pid}/maps') as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 6 and os.path.realpath(' '.join(fields[5:])) == real:
                start, end = (int(x, 16) for x in fields[0].split('-'))
                maps.append((start, end, int(fields[2], 16), fields[1]))
    base = min(start - offset for start, _, offset, _ in maps)
    pages = []
    with open(f'/proc/{pid}/pagemap', 'rb') as pagemap:
        for start, end, _, perms in maps:
            pagemap.seek(start // PAGE * 8)
            entries = pagemap.read((end - start) // PAGE * 8)
            for i in range(0, len(entries), 8):
                (entry,) = struct.unpack('<Q', entries[i:i + 8])
                if entry >> 63 & 1:
                    pages.append((start + i // 8 * PAGE - base, perms))
    return pages


def main():
    pid = int(sys.argv[1])
    program = sys.argv[2] if len(sys.argv) > 2 else os.readlink(f'/proc/{pid}/exe')
    secs = sections(program)
    syms = symbols(program)
    sym_starts = [s[0] for s in syms]
    sizes = {name: end - start for start, end, name in secs}
    longest = max((end - start for start, end, _ in syms), default=0)
    for start, end, kind in syms:
        sizes[kind] = sizes.get(kind, 0) + end - start
    totals = collections.Counter()
    for address, perms in resident_pages(pid, program):
        # A page is counted for the kind of symbol that holds at least half of it, else for
        # the section that holds most of it.
        kinds = collections.Counter()
        i = bisect.bisect_left(sym_starts, address + PAGE) - 1
        while i >= 0 and sym_starts[i] + longest > address:
            start, end, kind = syms[i]
            overlap = min(end, address + PAGE) - max(start, address)
            if overlap > 0:
                kinds[kind] += overlap
            i -= 1
        if kinds and kinds.most_common(1)[0][1] * 2 >= PAGE:
            name = kinds.most_common(1)[0][0]
        else:
            share = collections.Counter()
            for start, end, section in secs:
                overlap = min(end, address + PAGE) - max(start, address)
                if overlap > 0:
                    share[section] += overlap
            name = share.most_common(1)[0][0] if share else '(headers)'
        totals[(name, perms)] += PAGE
    print(f'{"section":28} {"perms":5} {"resident KiB":>12} {"section KiB":>11}')
    for (name, perms), size in sorted(totals.items(), key=lambda kv: -kv[1]):
        print(f'{name:28} {perms:5} {size // 1024:12} {sizes.get(name, 0) // 1024:11}')
    print(f'{"total":28} {"":5} {sum(totals.values()) // 1024:12}')


if __name__ == '__main__':
    main()
