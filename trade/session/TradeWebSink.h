#pragma once

#include <QByteArray>
#include <QIODevice>

// Where a web reply's body goes as it comes: grown as a list grows, but
// never past the reply's limit, so a body at its limit costs its size and
// no power of two above it. Writing past the limit fails.
class TradeWebSink : public QIODevice
{
public:
    explicit TradeWebSink(qint64 maxBytes);

    QByteArray bytes() const { return m_bytes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    const qint64 m_maxBytes;
    QByteArray m_bytes;
};
