// SPDX-License-Identifier: MIT
// The open capture board: an ATmega328P at 16 MHz that listens on an I2C bus
// (SDA on PC4, SCL on PC5) and answers the tool on USART0 at 19200 baud,
// 8 data bits, odd parity, 2 stop bits.

#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#define CMD_START 0x55
#define CMD_GET_I2C 0x17

#define AREA_SIZE 1020
#define CHECKSUM_SEED 0x2D

// Both registers together say that the dump comes from this firmware.
#define SIGNATURE_R19 0x4F
#define SIGNATURE_R20 0x42

// R21: how the capture in the dump ended.
enum {
    StopNone = 0,      // no capture since reset
    StopBeforeSync = 1, // a command before the first Start or Stop
    StopIdle = 2,      // a command while the bus was free
    StopTransfer = 3,  // a command in the middle of a transfer
    StopFull = 4,      // the event area filled up
};

// Timer 1 counts at 16 MHz / 1024: the capture window, and the time after
// which a bus that never went free no longer holds a command back.
#define WINDOW_TICKS 3125   // 200 ms
#define FALLBACK_TICKS 3906 // 250 ms

uint8_t area[AREA_SIZE];

extern uint8_t *cap_end;
extern uint16_t cap_room;
extern uint16_t cap_pc;
void capture(void);
void cap_sync(void);
void cap_idle(void);
void cap_transfer(void);
void cap_full(void);

static uint8_t stopReason = StopNone;

static uint8_t receive(void)
{
    while (!(UCSR0A & (1 << RXC0)))
        ;
    return UDR0;
}

static void send(uint8_t b)
{
    while (!(UCSR0A & (1 << UDRE0)))
        ;
    UDR0 = b;
}

static uint8_t reasonFor(uint16_t pc)
{
    if (pc >= (uint16_t)cap_full)
        return StopFull;
    if (pc >= (uint16_t)cap_transfer)
        return StopTransfer;
    if (pc >= (uint16_t)cap_idle)
        return StopIdle;
    return StopBeforeSync;
}

static void runCapture(void)
{
    sei();
    capture();
    TIMSK1 = 0;
    TCCR1B = 0;
    UCSR0B = (1 << RXEN0) | (1 << TXEN0);
    stopReason = reasonFor(cap_pc);
}

static void arm(void)
{
    cap_end = area;
    cap_room = AREA_SIZE - 1;
    TCCR1A = 0;
    TCCR1B = 0;
    TCNT1 = 0;
    OCR1B = WINDOW_TICKS;
    OCR1A = FALLBACK_TICKS;
    TIFR1 = (1 << OCF1B) | (1 << OCF1A) | (1 << TOV1);
    TIMSK1 = 1 << OCIE1A;
    TCCR1B = (1 << CS12) | (1 << CS10);
    runCapture();
}

static void sendDump(void)
{
    uint8_t sum = CHECKSUM_SEED;
    const uint8_t *end = stopReason == StopNone ? area : cap_end;
    for (const uint8_t *p = area; p < area + AREA_SIZE; ++p) {
        const uint8_t b = p < end ? *p : 0;
        send(b);
        sum += b;
    }
    const uint8_t tail[5] = {cap_pc >> 8, cap_pc & 0xFF, SIGNATURE_R19, SIGNATURE_R20, stopReason};
    for (uint8_t k = 0; k < sizeof tail; ++k) {
        send(tail[k]);
        sum += tail[k];
    }
    send(sum);
}

int main(void)
{
    // Listen only: both lines inputs without pull-ups.
    DDRC &= (uint8_t)~((1 << DDC4) | (1 << DDC5));
    PORTC &= (uint8_t)~((1 << PORTC4) | (1 << PORTC5));

    UBRR0 = 51; // 19231 baud, 0.16 % fast
    UCSR0A = 0;
    UCSR0C = (1 << UPM01) | (1 << UPM00) | (1 << USBS0) | (1 << UCSZ01) | (1 << UCSZ00);
    UCSR0B = (1 << RXEN0) | (1 << TXEN0);

    for (;;) {
        const uint8_t command = receive();
        if (command == CMD_START) {
            arm();
        } else if (command == CMD_GET_I2C) {
            sendDump();
        } else if (stopReason >= StopBeforeSync && stopReason <= StopTransfer) {
            // Any other byte ended a capture that had room left: it goes on,
            // from the next Start or Stop, after the records already taken.
            // The window is over, so the next byte ends it at once. The room
            // comes from the records' end, which a stop between a record's
            // count and its commit leaves right.
            cap_room = AREA_SIZE - 1 - (uint16_t)(cap_end - area);
            UCSR0B = (1 << RXCIE0) | (1 << RXEN0) | (1 << TXEN0);
            runCapture();
        }
    }
}
