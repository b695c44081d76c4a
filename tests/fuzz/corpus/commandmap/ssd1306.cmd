# SSD1306: 128×64 OLED display controller. Every write starts with a control
# byte: Co (bit 7) set means one byte follows and then another control
# byte; D/C# (bit 6) tells display data from commands.
kind ssd1306
description OLED display controller
addresses 0x3C-0x3D
data display data
read none

control 00: commands
control 80: commands once
control 40: data
control C0: data once

command AE: display off
command AF: display on
command 81 xx: contrast
field contrast bytes=1
command A4: display follows RAM
command A5: entire display on
command A6: normal display
command A7: inverse display
command 26 xx xx xx xx xx xx: right horizontal scroll setup
command 27 xx xx xx xx xx xx: left horizontal scroll setup
command 29 xx xx xx xx xx: vertical and right scroll setup
command 2A xx xx xx xx xx: vertical and left scroll setup
command 2E: scroll off
command 2F: scroll on
command A3 xx xx: vertical scroll area
command 0000_xxxx: lower column start
field column_low 3-0
command 0001_xxxx: higher column start
field column_high 3-0
command 20 xx: addressing mode
field mode bytes=1 1-0: 0=horizontal; 1=vertical; 2=page; 3=invalid
command 21 xx xx: column address
field start bytes=1 6-0
field end bytes=2 6-0
command 22 xx xx: page address
field start bytes=1 2-0
field end bytes=2 2-0
command 1011_0xxx: page start
field page 2-0
command 01xx_xxxx: display start line
field line 5-0
command A0: segment remap off
command A1: segment remap on
command A8 xx: multiplex ratio
field MUX bytes=1 5-0 offset=1 digits=0
command C0: COM scan normal
command C8: COM scan remapped
command D3 xx: display offset
field offset bytes=1 5-0
command DA xx: COM pins
field alternative bytes=1 4: 0=sequential; 1=alternative
field left_right_remap bytes=1 5: 0=off; 1=on
command D5 xx: clock
field divide bytes=1 3-0 offset=1 digits=0
field frequency bytes=1 7-4
command D9 xx: pre-charge period
field phase1 bytes=1 3-0
field phase2 bytes=1 7-4
command DB xx: VCOMH deselect level
field VCOMH bytes=1 6-4: 0=0.65 VCC; 2=0.77 VCC; 3=0.83 VCC
command 8D xx: charge pump
field pump bytes=1 2: 0=off; 1=on
command E3: no operation
