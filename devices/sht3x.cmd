# SHT3x (SHT30, SHT31, SHT35): humidity and temperature sensor. No register
# pointer: a 16-bit command, most significant byte first, then a read of
# words, each followed by its CRC-8.
kind sht3x
description Humidity and temperature sensor (SHT30/SHT31/SHT35)
addresses 0x44-0x45
crc poly=0x31 init=0xFF
read none

# Single shot without clock stretching: the sensor refuses its address
# until the measurement is done.
command 24 00: single shot high repeatability -> measurement busy
command 24 0B: single shot medium repeatability -> measurement busy
command 24 16: single shot low repeatability -> measurement busy
# With clock stretching the sensor holds SCL low instead.
command 2C 06: single shot high repeatability stretched -> measurement
command 2C 0D: single shot medium repeatability stretched -> measurement
command 2C 10: single shot low repeatability stretched -> measurement

command 20 32: periodic 0.5 mps high repeatability
command 20 24: periodic 0.5 mps medium repeatability
command 20 2F: periodic 0.5 mps low repeatability
command 21 30: periodic 1 mps high repeatability
command 21 26: periodic 1 mps medium repeatability
command 21 2D: periodic 1 mps low repeatability
command 22 36: periodic 2 mps high repeatability
command 22 20: periodic 2 mps medium repeatability
command 22 2B: periodic 2 mps low repeatability
command 23 34: periodic 4 mps high repeatability
command 23 22: periodic 4 mps medium repeatability
command 23 29: periodic 4 mps low repeatability
command 27 37: periodic 10 mps high repeatability
command 27 21: periodic 10 mps medium repeatability
command 27 2A: periodic 10 mps low repeatability
command 2B 32: periodic with ART
# Without a new measurement the sensor refuses the read that follows.
command E0 00: fetch data -> measurement busy
command 30 93: break
command 30 A2: soft reset
command 30 6D: heater on
command 30 66: heater off
command F3 2D: read status -> status
command 30 41: clear status

reply measurement 6
field temperature bytes=0-1 lsb=175/65535 offset=-45 unit=°C digits=2
check bytes=0-1 at=2
field humidity bytes=3-4 lsb=100/65535 unit=% digits=2
check bytes=3-4 at=5

reply status 3
field alert_pending bytes=0-1 15
field heater bytes=0-1 13: 0=off; 1=on
field RH_alert bytes=0-1 11
field T_alert bytes=0-1 10
field reset_detected bytes=0-1 4
field command_refused bytes=0-1 1
field write_crc_wrong bytes=0-1 0
check bytes=0-1 at=2
