kind x
control 80: commands once
command 1x0: a -> r busy
command 81 xx: b
field b bytes=1-9 40-0 signed lsb=1/0 : 1=; x=y
reply r 65 min=0
reply r 2
check bytes=1-0 at=1
field c bytes=0-1 15-0
crc poly=0x1FF
