#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the decoder's fixtures and golden outputs into this directory.

The listing is rebuilt here from the bit-block template and the table of the
other lines, not copied from the C++ source, so the goldens check that source.
Run it only when the expected behaviour changes; the outputs are committed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BLANK = " " * 4
SEPARATOR = " " * 6 + "'" + "=" * 27


def bit_block(suffix, bit, length=15):
    lines = [
        " " * 6 + "!Wait_for_0_" + suffix + ":",
        " " * 6 + "sbic Pind, 4",
        " " * 8 + "jmp Wait_for_0_" + suffix,
        BLANK, BLANK, BLANK,
        " " * 6 + "!Wait_for_1_" + suffix + ":",
        " " * 6 + "sbis Pind, 4",
        " " * 8 + "jmp Wait_for_1_" + suffix,
        BLANK, BLANK, BLANK,
        " " * 6 + "In R19, PinD",
        " " * 6 + "bst R19, 2",
        " " * 6 + "bld R20, " + str(bit),
    ]
    return lines[:length]


def firmware_listing():
    out = [None] * 232

    def put(index, text):
        assert out[index] is None, index
        out[index] = text

    blocks = [(15, "0", 7), (31, "1", 6), (48, "2", 5), (64, "3", 4), (80, "4", 3),
              (96, "5", 2), (112, "6", 1), (173, "0b", 7), (195, "1b", 6)]
    for first, suffix, bit in blocks:
        for k, text in enumerate(bit_block(suffix, bit)):
            put(first + k, text)
    # Blocks 7 and 8 end early and with their own last line.
    for k, text in enumerate(bit_block("7", None, 12) + [" " * 6 + "In R21, PinD"]):
        put(128 + k, text)
    for k, text in enumerate(bit_block("8", None, 13) + [" " * 6 + "andi R19, &B00000100"]):
        put(142 + k, text)

    four = {0: "!Label_wait_to_start:", 1: "Enable Interrupts", 3: "Do", 4: "Loop",
            9: "!Label_start_receiving_data:", 10: "Enable Interrupts", 47: "Do",
            211: "Loop", 213: "!Koniec:",
            214: "ldi R24, &B00000000" + " " * 26 + "'Disable Int0, Disable Int1",
            215: "!Out EIMSK, R24", 217: "Enable Interrupts", 219: "ldi R24, &H80",
            220: "st X, R24", 222: "Led2 = 1", 226: "!Label_Stop:",
            227: "Enable Interrupts", 230: "Do", 231: "Loop"}
    six = {158: "!or R19, R18", 160: "bst R21, 2", 161: "bld R19, 0", 164: "st X+, R19",
           165: "st X+, R20", 191: "lds R24, {Dane+1017}", 192: "cpi R24, 0",
           193: "brne Koniec"}
    for index, text in four.items():
        put(index, " " * 4 + text)
    for index, text in six.items():
        put(index, " " * 6 + text)
    for index in (14, 30, 46, 63, 79, 95, 111, 127, 141, 156, 172, 194, 210):
        put(index, SEPARATOR)
    for index, text in enumerate(out):
        if text is None:
            out[index] = BLANK
    assert out.count(BLANK) == 96
    return out


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    listing = firmware_listing()
    write("firmware-listing.txt", "".join(line + "\n" for line in listing).encode("ascii"))

    # The whole device dump of the worked example: PC 123 marks line 61.
    events = bytes([0x10, 0x40, 0xA0, 0x45, 0x33, 0x20, 0x80]) + bytes(1013)
    tail = bytes([0x00, 0x7B, 0x12, 0xA0, 0x04])
    checksum = (0x2D + sum(events) + sum(tail)) % 256
    assert checksum == 0x66
    write("device-dump.bin", events + tail + bytes([checksum]))

    text = ["I2C Start", "I2C &HA0 Ack", "I2C &H33 Nack", "I2C Stop", "Buffer Full"]
    text += ["Nothing"] * 1013
    text += ["PC = 123", "R19 = 18", "R20 = 160", "R21 = 4", "CRC Ok"]
    write("device-dump.txt", "".join(line + "\n" for line in text).encode("utf-8"))

    traced = list(listing)
    traced[61] = "-->" + traced[61][4:]
    write("device-dump-listing.txt",
          "".join(line + "\n" for line in text + traced).encode("utf-8"))


if __name__ == "__main__":
    main()
