#pragma once

#include <QDateTime>
#include <QList>
#include <QtGlobal>

// The HK-stock side of a commodity: the requests of its chart data and
// where it stands with them. GUI thread only.
struct tHKSMerpItem
{
    enum State : int {
        // Not subscribed.
        Unsubscribed = 0,
        // Subscribed, waiting for the first quote.
        Subscribed = 1,
        // Data may be requested.
        Idle = 2,
        // A request is outstanding.
        Requesting = 3,
    };
    enum Flag : quint16 {
        FsLoaded = 1u << 5,
        DayLoaded = 1u << 6,
        MinuteLoaded = 1u << 7,
        FbfjLoaded = 1u << 8,
        // The subscription reply had no record for the commodity.
        NoQuote = 1u << 10,
        // The data flags, cleared on a new trading day and on a release.
        DataFlags = FsLoaded | DayLoaded | MinuteLoaded | FbfjLoaded | (1u << 9) | NoQuote,
    };

    // Session numbers of the last requests; -1 when none.
    int fsRequest = -1;
    int dayRequest = -1;
    int minuteRequest = -1;
    // The day (index into the day history) whose minute bars are wanted
    // next; -1 when none.
    int dayIndex = -1;
    // The earliest day of the walk's part of the minute request still out;
    // invalid when none. Its answer moves dayIndex below it, bars or none.
    QDateTime minuteFrom;
    // Every day of the minute request still out, the latest first.
    QList<QDateTime> minuteAsked;
    int fbfjRequest = -1;
    // After a failed day database the commodity's day requests wait until
    // retryAt (retry clock milliseconds; 0: none), longer after each of
    // dayFailures in a row.
    qint64 retryAt = 0;
    int dayFailures = 0;
    // An earlier day whose minute database could not be had: asked again
    // on its own once `due` (retry clock milliseconds) has come.
    struct MissingDay
    {
        QDateTime day;
        int failures = 0;
        qint64 due = 0;
    };
    // The latest first.
    QList<MissingDay> minuteMissing;
    // Days the walk asked for in a row that could not be had; a day that
    // comes ends the run.
    int minuteFailedRun = 0;
    // Bits 0-4 the state (a signed 5-bit value), then the flags.
    quint16 word = 0;

    int state() const;
    void setState(int state);
    bool test(Flag flag) const { return (word & flag) != 0; }
    void set(Flag flag, bool on = true);

    // What scripts read as the data state: 3 with NoQuote, else 0, 1, 2, 1
    // for the states 0 to 3 (3 for any other).
    int scriptState() const;
};
