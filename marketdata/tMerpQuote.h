#pragma once

#include <QDateTime>
#include <QtGlobal>

// The last quote of a commodity: the 22 words of the quote body as received,
// when it was applied and how far the last price moved.
class tMerpQuote
{
public:
    static constexpr int kWordCount = 22;

    // Where the quote body keeps what. Prices are floats, volumes int32;
    // words 2-4 are further prices handed to scripts as they are.
    enum Word : int {
        LastPriceWord = 0,
        // Filled from the last price on markets that send none.
        SecondPriceWord = 1,
        // The previous close.
        ClosePriceWord = 5,
        VolumeWord = 6,
        // The amount: amount / volume is the average price.
        AmountWord = 7,
        // Words 8-19: six (volume, price) pairs, see kLevelPriceWords.
        // Words 20-21: the quote time as a 64-bit number, low word first.
        TimeLowWord = 20,
        TimeHighWord = 21,
    };
    // The price words of the six depth levels in the order the quote table
    // shows them and the trading plug-in takes them; each level's volume is
    // the word before its price.
    static constexpr int kLevelPriceWords[] = {9, 15, 11, 17, 13, 19};

    // All words 0, received now, no change.
    tMerpQuote();

    // A word that holds a float (the prices, the amount, the odd pair words).
    float floatWord(int word) const;
    // The float whose bits a word holds, and back.
    static float floatOf(quint32 word);
    static quint32 wordOf(float value);
    // The quote time of a quote body: seconds of the server clock, or
    // milliseconds since the epoch on the HK-stock path.
    static qint64 timeStamp(const quint32* words);

    quint32 words[kWordCount];
    QDateTime receiveTime;
    // The last price minus the previous one, truncated toward zero.
    qint32 change = 0;
};
