# SH1106: 132×64 OLED display controller, the SSD1306's look-alike without
# its addressing modes and charge pump command. A write starts with a
# control byte as the SSD1306's does.
kind sh1106
description OLED display controller
addresses 0x3C-0x3D
data display data
read none

control 00: commands
control 80: commands once
control 40: data
control C0: data once

command 0000_xxxx: lower column address
field column_low 3-0
command 0001_xxxx: higher column address
field column_high 3-0
command 0011_00xx: pump voltage
field voltage 1-0: 0=6.4 V; 1=7.4 V; 2=8.0 V; 3=9.0 V
command 01xx_xxxx: display start line
field line 5-0
command 81 xx: contrast
field contrast bytes=1
command A0: segment remap off
command A1: segment remap on
command A4: display follows RAM
command A5: entire display on
command A6: normal display
command A7: inverse display
command A8 xx: multiplex ratio
field MUX bytes=1 5-0 offset=1 digits=0
command AD xx: DC-DC control
field DCDC bytes=1 0: 0=off; 1=on
command AE: display off
command AF: display on
command 1011_0xxx: page address
field page 2-0
command C0: COM scan normal
command C8: COM scan remapped
command D3 xx: display offset
field offset bytes=1 5-0
command D5 xx: clock
field divide bytes=1 3-0 offset=1 digits=0
field frequency bytes=1 7-4
command D9 xx: discharge and pre-charge period
field precharge bytes=1 3-0
field discharge bytes=1 7-4
command DA xx: COM pads
field alternative bytes=1 4: 0=sequential; 1=alternative
command DB xx: VCOM deselect level
field VCOM bytes=1
command E0: read-modify-write
command EE: end
command E3: no operation
