#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the dumps that the output format tests decode.

bus-mix.bin holds, in this order: two bytes and a Stop before the first
Start (the capture began mid-transfer), a record kind without a line, a
write then a repeated-start read ending in a Nack, an address nobody
acknowledges, a Buffer Full in the middle of a write, a Stop without a
Start, and a last transfer without a Stop; its program counter lies outside
the listing's table and its checksum byte is one too high.

The goldens beside it are the renderer's output, checked by hand; rerun the
test with ZELVANOR_WRITE_GOLDEN=1 to rewrite them after a deliberate change.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
START, STOP, FULL = [0x10], [0x20], [0x80]


def byte(value, nack=False):
    return [0x40 | (0x04 if nack else 0) | (value & 1), value & 0xFE]


def main():
    area = (byte(0x12) + byte(0x34, True) + STOP + [0x37]
            + START + byte(0xA0) + byte(0x00) + byte(0x10)
            + START + byte(0xA1) + byte(0x12) + byte(0x34) + byte(0x56, True) + STOP
            + START + byte(0xA4, True) + STOP
            + START + byte(0xA0) + byte(0x05) + FULL + byte(0x06) + STOP
            + STOP
            + START + byte(0xA2) + byte(0x07))
    area += [0] * (1020 - len(area))
    tail = [0x01, 0x2C, 1, 2, 255]  # PC 300
    checksum = (0x2D + sum(area) + sum(tail) + 1) % 256
    with open(os.path.join(HERE, "bus-mix.bin"), "wb") as f:
        f.write(bytes(area + tail + [checksum]))


if __name__ == "__main__":
    main()
