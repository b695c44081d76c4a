; SPDX-License-Identifier: MIT
; The capture loop. Both lines are read straight from the port every few
; cycles; which part of a byte the bus is in is given by where the code is,
; so a bit costs no counter and no table. A record is made visible only by
; the single instruction that moves Y past it, so a stop at any point leaves
; whole records behind Y.

#include <avr/io.h>

#define PIN   _SFR_IO_ADDR(PINC)
#define SDA   4
#define SCL   5
#define FLAGS _SFR_IO_ADDR(TIFR1)

; Registers while capturing: Y the end of the records, r25:r24 the room
; left for records (the last byte of the area is kept for Buffer Full),
; r19 the byte being shifted in, r21 its flag byte, r20 scratch, r23:r22
; where it stopped.

        .section .bss
        .global cap_sp, cap_end, cap_pc, cap_room
cap_sp:   .skip 2
cap_end:  .skip 2
cap_pc:   .skip 2
cap_room: .skip 2

; After the C code, so that no program counter of the capture falls where
; the original board's listing has lines (words 96 to 227).
        .section .text.zcapture, "ax", @progbits

; The capture window is over: from now on a byte on the serial line ends the
; capture at once. A byte already waiting would raise no interrupt in every
; simulator, so it is looked at here too.
.macro WINDOW_OVER
        ldi r20, (1 << RXCIE0) | (1 << RXEN0) | (1 << TXEN0)
        sts UCSR0B, r20
        sts TIMSK1, r1
        sts TCCR1B, r1
        ldi r20, (1 << OCF1B) | (1 << OCF1A) | (1 << TOV1)
        out FLAGS, r20
.endm

; A one-byte record, or the Buffer Full mark when there is no room for it.
.macro RECORD kind
        sbiw r24, 1
        brcc 1f
        rjmp full
1:
        ldi r20, \kind
        st Y, r20
        adiw r28, 1
.endm

; A byte and its acknowledge bit; data first, then the flag byte, then Y.
; Bit 0 has left the data in r19 with bit 0 clear and the flag byte in r21.
.macro COMMIT flags
        sbiw r24, 2
        brcc 1f
        rjmp full
1:
.if \flags & 0x04
        ori r21, 0x04
.endif
        std Y+1, r19
        st Y, r21
        adiw r28, 2
.endm

; One bit while SCL is high. A change of SDA counts as Start or Stop only if
; SCL is still high when read again, since data may change right as SCL falls.
.macro BIT k, next
bit\k:
        sbis PIN, SCL
        rjmp bit\k
        sbic PIN, SDA
        rjmp one\k
        lsl r19
.if \k == 0
        ldi r21, 0x40
.endif
zero\k:
        sbic PIN, SDA
        rjmp zeroc\k
        sbic PIN, SCL
        rjmp zero\k
        rjmp \next
zeroc\k:
        sbis PIN, SCL
        rjmp \next
        rjmp got_stop
one\k:
        lsl r19
.if \k == 0
        ldi r21, 0x41
.else
        ori r19, 1
.endif
onew\k:
        sbis PIN, SDA
        rjmp onec\k
        sbic PIN, SCL
        rjmp onew\k
        rjmp \next
onec\k:
        sbis PIN, SCL
        rjmp \next
        rjmp got_start
.endm

; void capture(uint8_t resume): records until a command or a full area.
; With resume set it goes on after the records already taken.
        .global capture
capture:
        push r28
        push r29
        in r20, _SFR_IO_ADDR(SPL)
        sts cap_sp, r20
        in r20, _SFR_IO_ADDR(SPH)
        sts cap_sp + 1, r20
        lds r28, cap_end
        lds r29, cap_end + 1
        lds r24, cap_room
        lds r25, cap_room + 1
        sei

; Until the first Start or Stop nothing is recorded: the bus may be in the
; middle of a byte.
        .global cap_sync
cap_sync:
sync:
        sbic PIN, SCL
        rjmp sync_high
        sbic FLAGS, OCF1B
        rjmp sync_window
        rjmp sync
sync_high:
        sbic PIN, SDA
        rjmp sync_h1
sync_h0:
        sbis PIN, SCL
        rjmp sync
        sbic PIN, SDA
        rjmp sync_c0
        rjmp sync_h0
sync_c0:
        sbis PIN, SCL
        rjmp sync
        rjmp got_stop
; As tight as the loops of a bit: a Start's SDA edge comes only 0.6 us
; before SCL falls. Every other turn looks at the window instead of SCL;
; a fall of SCL seen late does no harm, as a change of SDA is checked
; against SCL again.
sync_h1:
        sbis PIN, SDA
        rjmp sync_c1
        sbic PIN, SCL
        rjmp sync_h1b
        rjmp sync
sync_h1b:
        sbis PIN, SDA
        rjmp sync_c1
        sbis FLAGS, OCF1B
        rjmp sync_h1
        rjmp sync_window
sync_c1:
        sbis PIN, SCL
        rjmp sync
        rjmp got_start
sync_window:
        WINDOW_OVER
        lds r20, UCSR0A
        sbrs r20, RXC0
        rjmp sync
        ldi r22, lo8(pm(sync_window))
        ldi r23, hi8(pm(sync_window))
        rjmp cap_stop

; The bus is free after a Stop: the next change is a Start.
        .global cap_idle
cap_idle:
got_stop:
        RECORD 0x20
idle:
        sbis PIN, SDA
        rjmp got_start
        sbic FLAGS, OCF1B
        rjmp idle_window
        rjmp idle
idle_window:
        WINDOW_OVER
        lds r20, UCSR0A
        sbrs r20, RXC0
        rjmp idle
        ldi r22, lo8(pm(idle_window))
        ldi r23, hi8(pm(idle_window))
        rjmp cap_stop

; From here on the bus is inside a transfer.
        .global cap_transfer
cap_transfer:
got_start:
        RECORD 0x10
after_start:
        sbic PIN, SDA
        rjmp after_start_c
        sbic PIN, SCL
        rjmp after_start
        rjmp bit7
after_start_c:
        sbis PIN, SCL
        rjmp bit7
        rjmp got_stop

        BIT 7, bit6
        BIT 6, bit5
        BIT 5, bit4
        BIT 4, bit3
        BIT 3, bit2
        BIT 2, bit1
        BIT 1, bit0
        BIT 0, bit_ack

; The acknowledge bit: low is Ack. The byte is recorded once SCL falls, in
; the low half of the bit, where there is time for it.
bit_ack:
        sbis PIN, SCL
        rjmp bit_ack
        sbic PIN, SDA
        rjmp nack
ack:
        sbic PIN, SDA
        rjmp ack_c
        sbic PIN, SCL
        rjmp ack
ack_fall:
        COMMIT 0x40
        rjmp bit7
ack_c:
        sbis PIN, SCL
        rjmp ack_fall
        COMMIT 0x40
        rjmp got_stop
nack:
        sbis PIN, SDA
        rjmp nack_c
        sbic PIN, SCL
        rjmp nack
nack_fall:
        COMMIT 0x44
        rjmp bit7
nack_c:
        sbis PIN, SCL
        rjmp nack_fall
        COMMIT 0x44
        rjmp got_start

; No room for the next record: the mark takes the byte kept for it.
        .global cap_full
cap_full:
full:
        ldi r20, 0x80
        st Y, r20
        adiw r28, 1
        ldi r22, lo8(pm(full))
        ldi r23, hi8(pm(full))
        ldi r24, 0
        ldi r25, 0

; r23:r22 the program counter where the capture stopped.
cap_stop:
        cli
        sts cap_end, r28
        sts cap_end + 1, r29
        sts cap_room, r24
        sts cap_room + 1, r25
        sts cap_pc, r22
        sts cap_pc + 1, r23
        lds r20, cap_sp
        out _SFR_IO_ADDR(SPL), r20
        lds r20, cap_sp + 1
        out _SFR_IO_ADDR(SPH), r20
        pop r29
        pop r28
        ret
        .global cap_end_of_code
cap_end_of_code:

; A byte arrived after the window: the capture ends where it was.
        .global USART_RX_vect
USART_RX_vect:
        pop r23
        pop r22
        rjmp cap_stop

; The window ended while the bus never went idle.
        .global TIMER1_COMPA_vect
TIMER1_COMPA_vect:
        push r20
        in r20, _SFR_IO_ADDR(SREG)
        push r20
        WINDOW_OVER
        lds r20, UCSR0A
        sbrc r20, RXC0
        rjmp 1f
        pop r20
        out _SFR_IO_ADDR(SREG), r20
        pop r20
        reti
1:      pop r20
        pop r20
        pop r23
        pop r22
        rjmp cap_stop
