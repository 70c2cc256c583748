#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Writes a chart database as the chart-database server hands it out: one
// SQLite file with one table "<market>_<code>" of bars (time in seconds
// since 1970, prices, volume, amount), for tests and the demonstration
// centre.
class KelvoTest_BarDatabase
{
public:
    struct Bar
    {
        QDateTime time;
        double open;
        double close;
        double high;
        double low;
        double volume;
        double amount;
    };
    // Replaces the file; false when it cannot be written.
    static bool write(const QString& path, int market, const QString& code, const QVector<Bar>& bars);
    // Replaces the file with what `statements` make, run in order: a
    // database a server should not hand out (a view, a trigger, other
    // columns).
    static bool writeMade(const QString& path, const QStringList& statements);
    // A file's bytes; empty when it cannot be read.
    static QByteArray bytesOf(const QString& path);
};
