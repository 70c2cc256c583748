/*
 * Reads the raw words of a quote body as floats or as a 64-bit time.
 */
#include "tMerpQuote.h"

#include <cstring>

tMerpQuote::tMerpQuote()
    : words{}
    , receiveTime(QDateTime::currentDateTime())
{
}

float tMerpQuote::floatWord(int word) const
{
    return floatOf(words[word]);
}

float tMerpQuote::floatOf(quint32 word)
{
    float value = 0.0f;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

quint32 tMerpQuote::wordOf(float value)
{
    quint32 word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

qint64 tMerpQuote::timeStamp(const quint32* words)
{
    // The high word is widened before the shift, since shifting 32 bits by 32 is undefined.
    return qint64(quint64(words[TimeLowWord]) | (quint64(words[TimeHighWord]) << 32));
}
