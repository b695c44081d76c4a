# BH1750: ambient light sensor. One-byte opcodes; a read gives the last
# result, two bytes, most significant first.
kind bh1750
description Ambient light sensor
addresses 0x23 0x5C
# The mode is set at power-up by the host; a read before any opcode was
# seen is taken as H-resolution, and said so.
read measurement assumed

command 00: power down
command 01: power on
command 07: reset
command 10: continuous H-resolution -> measurement
command 11: continuous H-resolution mode 2 -> measurement mode 2
command 13: continuous L-resolution -> measurement
command 20: one time H-resolution -> measurement
command 21: one time H-resolution mode 2 -> measurement mode 2
command 23: one time L-resolution -> measurement
# The measurement time register MTreg (69 at reset) in two opcodes. The
# lux below assume 69; with another MTreg multiply by 69/MTreg.
command 01000_xxx: MTreg high bits
field MTreg_7_5 2-0
note MTreg was written: the lux assume 69, multiply by 69/MTreg
command 011x_xxxx: MTreg low bits
field MTreg_4_0 4-0
note MTreg was written: the lux assume 69, multiply by 69/MTreg

reply measurement 2
field illuminance lsb=1/1.2 unit=lx digits=1
reply measurement mode 2 2
field illuminance lsb=1/2.4 unit=lx digits=1
