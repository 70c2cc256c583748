/*
 * Packs state and flags into one 16-bit word; each setter masks its own bits and keeps the others.
 */
#include "tHKSMerpItem.h"

int tHKSMerpItem::state() const
{
    const int bits = word & 0x1f;
    // Sign-extends the five bits: 31 reads back as -1, 15 stays 15.
    return bits >= 16 ? bits - 32 : bits;
}

void tHKSMerpItem::setState(int state)
{
    word = quint16((word & ~0x1fu) | (unsigned(state) & 0x1fu));
}

void tHKSMerpItem::set(Flag flag, bool on)
{
    word = quint16(on ? (word | flag) : (word & ~unsigned(flag)));
}

int tHKSMerpItem::scriptState() const
{
    if (test(NoQuote))
        return 3;
    switch (state()) {
    case Unsubscribed:
        return 0;
    case Subscribed:
        return 1;
    case Idle:
        return 2;
    case Requesting:
        return 1;
    default:
        return 3;
    }
}
