#pragma once

#include <QDateTime>
#include <QtGlobal>

// The last quote of a commodity: the 22 words of the quote body as received,
// when it was applied and how far the last price moved.
class tMerpQuote
{
public:
    static constexpr int kWordCount = 22;

    // All words 0, received now, no change.
    tMerpQuote();

    // A word that holds a float (prices: 0 to 5, 7, the odd pair words).
    float floatWord(int word) const;
    // The float whose bits a word holds, and back.
    static float floatOf(quint32 word);
    static quint32 wordOf(float value);

    quint32 words[kWordCount];
    QDateTime receiveTime;
    // Word 0 minus the previous word 0, truncated toward zero.
    qint32 change = 0;
};
