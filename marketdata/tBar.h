#pragma once

#include <QDateTime>

class QDataStream;

// One bar of a history: open, close, high, low, volume and its start time.
// Extended bars (HK-stock replies) also carry an amount; a plain bar has no
// amount of its own, so its amount reads and writes the open (time-sharing
// bars keep their average price there).
class tBar
{
public:
    explicit tBar(bool extended);

    bool isExtended() const { return m_extended; }
    double amount() const { return m_extended ? m_amount : open; }
    void setAmount(double value);

    // Folds a newer reading of the same bar into this one: the newer close
    // and volume, the wider high and low; open and time stay. True when
    // anything changed.
    bool merge(const tBar& newer);

    // Takes amount, open, close, high, low and volume, not the time.
    void copyValues(const tBar& other);

    double open = 0.0;
    double close = 0.0;
    double high = 0.0;
    double low = 0.0;
    double volume = 0.0;
    QDateTime time;

private:
    friend QDataStream& operator>>(QDataStream& stream, tBar& bar);

    double m_amount = 0.0;
    bool m_extended;
};

// The chart-data cache form: the form flag, the values (amount only when
// extended), then the time; a time read is kept as recordTime keeps it.
QDataStream& operator<<(QDataStream& stream, const tBar& bar);
QDataStream& operator>>(QDataStream& stream, tBar& bar);
