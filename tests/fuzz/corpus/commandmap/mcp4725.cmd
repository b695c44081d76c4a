# MCP4725: 12-bit DAC with EEPROM. The command sits in the first byte's top
# bits; a read returns status, the DAC register and the EEPROM.
kind mcp4725
description 12-bit DAC with EEPROM
addresses 0x60-0x67
read status

# Fast mode: C2 C1 = 00, PD1 PD0, then 12 bits; pairs may repeat in one write.
command 00xx_xxxx xx: fast write
field PD bytes=0 5-4: 0=normal; 1=1 kΩ to ground; 2=100 kΩ to ground; 3=500 kΩ to ground
field DAC bytes=0-1 11-0 lsb=100/4096 unit=%VDD digits=2
# C2 C1 C0 = 010: the DAC register; 011: the DAC register and the EEPROM.
command 010x_xxxx xx xx: write DAC register
field PD bytes=0 2-1: 0=normal; 1=1 kΩ to ground; 2=100 kΩ to ground; 3=500 kΩ to ground
field DAC bytes=1-2 15-4 lsb=100/4096 unit=%VDD digits=2
command 011x_xxxx xx xx: write DAC register and EEPROM
field PD bytes=0 2-1: 0=normal; 1=1 kΩ to ground; 2=100 kΩ to ground; 3=500 kΩ to ground
field DAC bytes=1-2 15-4 lsb=100/4096 unit=%VDD digits=2

reply status 5 min=1
field RDY bytes=0 7: 0=EEPROM write in progress; 1=ready
field POR bytes=0 6: 0=powering up; 1=on
field PD bytes=0 2-1: 0=normal; 1=1 kΩ to ground; 2=100 kΩ to ground; 3=500 kΩ to ground
field DAC bytes=1-2 15-4 lsb=100/4096 unit=%VDD digits=2
field EEPROM_PD bytes=3 6-5: 0=normal; 1=1 kΩ to ground; 2=100 kΩ to ground; 3=500 kΩ to ground
field EEPROM_DAC bytes=3-4 11-0 lsb=100/4096 unit=%VDD digits=2
