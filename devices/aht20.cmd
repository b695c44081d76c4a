# AHT20: humidity and temperature sensor. A read always starts with the
# status byte; after a measurement its six bytes follow: 20 bits of
# humidity, 20 bits of temperature, then a CRC-8 of the first six bytes.
kind aht20
description Humidity and temperature sensor
addresses 0x38
crc poly=0x31 init=0xFF
read measurement

command BE 08 00: initialize
command AC 33 00: trigger measurement -> measurement
command BA: soft reset
# Some drivers write the status read's address byte as a command first.
command 71: get status -> measurement

reply measurement 7 min=1
field busy bytes=0 7: 0=ready; 1=measuring
field calibrated bytes=0 3: 0=no; 1=yes
field humidity bytes=1-3 23-4 lsb=100/1048576 unit=% digits=2
field temperature bytes=3-5 19-0 lsb=200/1048576 offset=-50 unit=°C digits=2
check bytes=0-5 at=6
