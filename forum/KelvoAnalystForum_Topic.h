#pragma once

#include <QDateTime>
#include <QString>

// One topic of a board's newest-topics list.
struct KelvoAnalystForum_Topic
{
    // Bits of flags; bits 5 to 7 hold the digest level.
    enum Flag : quint8 {
        Top = 0x01,
        New = 0x02,
        Replied = 0x08,
    };
    static constexpr int kDigestShift = 5;

    int id = 0;
    QString title;
    QString url;
    QDateTime dt;
    quint8 flags = 0;
    // The lowest two bits of the reply's "attachment".
    quint8 attachment = 0;

    int digestLevel() const { return flags >> kDigestShift; }
};
