#!/usr/bin/env python3
"""Writes the pinyin initials of the GB2312 second-level characters (zones 56 to 87, 94
positions each, in code order) to App/EventCenterModule/PinyinLevel2.inc.

Each character goes through ICU's "Han-Latin" transliteration (the `uconv` tool of Debian's
icu-devtools package); its initial is upper-cased. A position without a character, or whose
character has no Latin reading, gets "[". Run by hand when the table is to be remade; the build
only reads the committed output."""

import os
import subprocess
import sys

FIRST_ZONE, LAST_ZONE, POSITIONS = 56, 87, 94


def characters():
    chars = []
    for zone in range(FIRST_ZONE, LAST_ZONE + 1):
        for pos in range(1, POSITIONS + 1):
            raw = bytes([zone + 0xA0, pos + 0xA0])
            try:
                chars.append(raw.decode("gb2312"))
            except UnicodeDecodeError:
                chars.append("")
    return chars


def readings(chars):
    text = "\n".join(c if c else "-" for c in chars) + "\n"
    out = subprocess.run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Han-Latin"],
                         input=text.encode("utf-8"), stdout=subprocess.PIPE, check=True)
    lines = out.stdout.decode("utf-8").split("\n")
    return lines[:len(chars)]


def initial(char, reading):
    if not char or not reading or reading == char:
        return "["
    first = reading.strip()[:1]
    if not first:
        return "["
    # The readings carry tone marks: drop them to reach the plain letter.
    import unicodedata
    base = unicodedata.normalize("NFD", first)[0].upper()
    return base if "A" <= base <= "Z" else "["


def main():
    chars = characters()
    table = "".join(initial(c, r) for c, r in zip(chars, readings(chars)))
    assert len(table) == (LAST_ZONE - FIRST_ZONE + 1) * POSITIONS
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "App", "EventCenterModule", "PinyinLevel2.inc")
    with open(path, "w", encoding="ascii") as out:
        out.write("// Made by scripts/make-pinyin-initials.py; do not edit.\n")
        out.write("// The pinyin initial of each GB2312 second-level character in code order,\n")
        out.write("// \"[\" where a position has no character or no reading.\n")
        for start in range(0, len(table), POSITIONS):
            out.write('"%s"\n' % table[start:start + POSITIONS])
    print("wrote %d initials to %s" % (len(table), path), file=sys.stderr)


if __name__ == "__main__":
    main()
