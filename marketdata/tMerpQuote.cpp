#include "tMerpQuote.h"

#include <cstring>

tMerpQuote::tMerpQuote()
    : words{}
    , receiveTime(QDateTime::currentDateTime())
{
}

float tMerpQuote::floatWord(int word) const
{
    float value = 0.0f;
    std::memcpy(&value, &words[word], sizeof value);
    return value;
}
