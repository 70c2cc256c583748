#pragma once

#include "tGraphData.h"

#include <QByteArray>
#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// The chart-data link's wire format. Requests for a bar history go out as
// JSON text with cmdCode "7002". Replies are frames led by two little-endian
// 16-bit words, kind and total length in bytes (header included): kind 3
// opens a series (bytes 4-7 market number, 8-31 code, 32-33 item count,
// 34-35 period), and as many frames of kind 4 (a bar) or 5 (a time-sharing
// point) follow, one item each; other kinds are skipped. A "\r\n" between
// frames is the server's heartbeat.
//
// One parser serves one connection and runs in the link's thread only.
class KelvoAnalyst_GraphInterfaceWire
{
public:
    static constexpr int kHeaderSize = 4;
    static constexpr int kSeriesFrameSize = 36;
    static constexpr int kItemFrameSize = 32;

    // The request for the bars of `period` (0-9), in the local 8-bit
    // encoding with its "\r\n\r\n". With a valid `oldest` it asks for the 300
    // bars before that time ("EndTime", "Count"); otherwise for the latest.
    static QByteArray historyRequest(qint32 marketId, const QString& code, int period, const QDateTime& oldest);

    enum Outcome {
        // Every whole frame was taken; the rest waits for more bytes.
        InStep,
        // A frame cannot belong where it stands (its length is too short, an
        // item without an open series, a header inside one): the frames
        // before it were taken, it was left at the front, and nothing after
        // it can be trusted.
        OutOfStep
    };

    // Takes every whole frame off the front of buffer and appends each
    // series whose last item came, its bars in the reverse of arrival order
    // (the server sends the newest first). A header with no items gives an
    // empty series at once.
    Outcome parse(QByteArray& buffer, QVector<QSharedPointer<tGraphData>>* series);
    // Abandons an open series, for a new connection.
    void reset();
    bool seriesOpen() const { return m_remaining > 0; }

private:
    // Adds the item at `frame` to the open series.
    void addItem(qint16 kind, const char* frame);

    QSharedPointer<tGraphData> m_current;
    int m_remaining = 0;
};
