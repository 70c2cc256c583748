/*
 * Names, writes, reads and drops the chart-data files of the cache folder. Path functions give an
 * empty string for a code that may not enter a file name, and the database readers turn that into
 * a failure. The stream files are written and read with one fixed stream version, and their counts
 * are checked against the bytes present before items are read. checkDataVersions() compares the
 * stored dates with fresh ones and deletes the databases that have become stale.
 */
#include "KelvoAnalyst_HksCache.h"
#include "KelvoLogging.h"

#include "DirBase.h"
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoAnalyst_DataPool.h"
#include "WholeFile.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace KelvoAnalyst_HksCache {

namespace {

// The least bytes one item takes in its stream form: a plain bar (flag,
// five doubles, a null date-time) and a tick (a null date-time, three
// doubles). A count is believed only as far as the bytes can hold it.
constexpr int kLeastBarBytes = 1 + 5 * 8 + 9;
constexpr int kLeastItemBytes = 9 + 3 * 8;

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QString encoded(const QString& text)
{
    // A code such as A/B becomes A%2FB and so stays one part of the address.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

template <typename Item>
bool readItems(QDataStream& stream, qint32 count, int leastBytes, QVector<QSharedPointer<Item>>* items)
{
    // Three bars need at least 150 bytes, so a count of 3 with 149 bytes left is refused before
    // anything is allocated. The product is taken in 64 bits because a large count would overflow
    // an int.
    if (count < 0 || qint64(count) * leastBytes > stream.device()->bytesAvailable())
        return false;
    for (qint32 i = 0; i < count; ++i) {
        auto item = QSharedPointer<Item>::create();
        stream >> *item;
        if (stream.status() != QDataStream::Ok)
            return false;
        items->append(item);
    }
    return true;
}

// A specialization because bars are built with the flag false, the plain kind, while the general
// form calls create() without arguments.
template <>
bool readItems<tBar>(QDataStream& stream, qint32 count, int leastBytes, QVector<QSharedPointer<tBar>>* items)
{
    if (count < 0 || qint64(count) * leastBytes > stream.device()->bytesAvailable())
        return false;
    for (qint32 i = 0; i < count; ++i) {
        auto bar = QSharedPointer<tBar>::create(false);
        stream >> *bar;
        if (stream.status() != QDataStream::Ok)
            return false;
        items->append(bar);
    }
    return true;
}

// Deletes the day database and the minute databases of all days for one commodity; an unsafe code
// deletes nothing.
void removeDatabases(QDir& dir, int market, const QString& code)
{
    if (!isSafeCode(code))
        return;
    QFile::remove(dayDatabasePath(market, code));
    // The code is escaped and the pattern anchored, so signs in a code match literally and code 1
    // does not take the files of code 12.
    const QRegularExpression minutes(QRegularExpression::anchoredPattern(
        QStringLiteral("min%1_%2_(\\d*)\\.db").arg(market).arg(QRegularExpression::escape(code))));
    // entryList() returns a finished list, so removing files inside the loop does not disturb it.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (minutes.match(name).hasMatch())
            dir.remove(name);
    }
}

} // namespace

QString folder()
{
    return DirBase::path() + QStringLiteral("graphdata/");
}

bool prepareFolder()
{
    QDir dir(folder());
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    for (const QString& name :
         dir.entryList({QStringLiteral("fs*.*"), QStringLiteral("fbfj*.*")}, QDir::Files | QDir::Hidden))
        dir.remove(name);
    return true;
}

bool isSafeCode(const QString& code)
{
    // A code like A.B passes, while .A and A..B do not.
    return !code.isEmpty() && !code.contains(QLatin1Char('/')) && !code.contains(QLatin1Char('\\'))
        && !code.contains(QChar(0)) && !code.contains(QStringLiteral("..")) && !code.startsWith(QLatin1Char('.'));
}

QString dayDatabasePath(int market, const QString& code)
{
    return isSafeCode(code) ? folder() + QStringLiteral("day%1_%2.db").arg(market).arg(code) : QString();
}

QString minuteDatabasePath(int market, const QString& code, const QDate& day)
{
    // Code and day go into one arg() call, which replaces both together; in separate calls a code
    // holding %3 would be taken for the day's place.
    return isSafeCode(code) ? folder() + QStringLiteral("min%1_%2_%3.db").arg(market).arg(code, dayText(day))
                            : QString();
}

QString dayDatabaseUrl(const QString& dbUrl, int market, const QString& code)
{
    return dbUrl + QStringLiteral("db/DG/%1_%2.db").arg(market).arg(encoded(code));
}

QString minuteDatabaseUrl(const QString& dbUrl, int market, const QString& code, const QDate& day)
{
    // The code is put in last, because its percent escapes would look like placeholders to a later
    // arg(). The base address stays outside arg() for the same reason.
    return dbUrl
        + QStringLiteral("db/MG/%1/%2_%3.db").arg(day.toString(QStringLiteral("yyyy-MM-dd"))).arg(market).arg(encoded(code));
}

QString timeSharingPath(const QDate& tradingDay, int mapID)
{
    return folder() + QStringLiteral("fs%1_%2.data").arg(dayText(tradingDay)).arg(mapID);
}

QString tickPath(const QDate& tradingDay, int mapID)
{
    return folder() + QStringLiteral("fbfj%1_%2.data").arg(dayText(tradingDay)).arg(mapID);
}

QByteArray timeSharingBytes(const Bars& bars)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Must match the version set in readTimeSharing(), since the stream form of a date-time
    // depends on it.
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(bars.size());
    for (const QSharedPointer<tBar>& bar : bars)
        stream << *bar;
    return bytes;
}

bool readTimeSharing(const QByteArray& bytes, Bars* bars)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 count = 0;
    stream >> count;
    return stream.status() == QDataStream::Ok && readItems(stream, count, kLeastBarBytes, bars);
}

QByteArray tickBytes(const Items& ticks, const Items& priceSteps)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(ticks.size()) << qint32(priceSteps.size());
    for (const QSharedPointer<tFBFJItem>& item : ticks)
        stream << *item;
    for (const QSharedPointer<tFBFJItem>& item : priceSteps)
        stream << *item;
    return bytes;
}

bool readTicks(const QByteArray& bytes, Items* ticks, Items* priceSteps)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 tickCount = 0;
    qint32 stepCount = 0;
    stream >> tickCount >> stepCount;
    // Both counts are checked together: 2 ticks and 1 step need at least 99 bytes after the two
    // counts. Checking them singly would let each claim the same bytes.
    if (stream.status() != QDataStream::Ok || tickCount < 0 || stepCount < 0
        || (qint64(tickCount) + stepCount) * kLeastItemBytes > stream.device()->bytesAvailable())
        return false;
    // If the steps fail, the ticks read before them stay in the caller's list, so the result has
    // to be checked before either list is used.
    return readItems(stream, tickCount, kLeastItemBytes, ticks)
        && readItems(stream, stepCount, kLeastItemBytes, priceSteps);
}

bool readDatabase(const QString& path, int market, const QString& code, int mostRows, Bars* bars)
{
    if (path.isEmpty())
        return false;
    const KelvoAnalyst_HksBarDatabase database(path, market, code);
    return database.readBars(mostRows, bars);
}

void markFetched(const QString& path, const QDateTime& centreTime)
{
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly alone would truncate the database; setting a
    // file time needs an open file.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(centreTime, QFileDevice::FileModificationTime);
}

QDateTime fetchedAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

QDateTime newestBarTime(const QString& path, int market, const QString& code, int mostRows)
{
    if (path.isEmpty())
        return QDateTime();
    const KelvoAnalyst_HksBarDatabase database(path, market, code);
    return database.newestBarTime(mostRows);
}

void readDataVersions(const QString& path, tDataVersions* versions)
{
    QFile file(path);
    // A file that cannot be opened is passed on as empty bytes, which fail to parse and so leave
    // both maps empty.
    dataVersionsFrom(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), versions);
}

bool dataVersionsFrom(const QByteArray& bytes, tDataVersions* versions)
{
    versions->marketDates.clear();
    versions->merpDates.clear();
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    // Read into a local copy, so that a stream broken after the first map does not leave half a
    // result.
    tDataVersions read;
    stream >> read.marketDates >> read.merpDates;
    if (stream.status() != QDataStream::Ok)
        return false;
    *versions = read;
    return true;
}

bool writeDataVersions(const QString& path, const tDataVersions& versions)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << versions.marketDates << versions.merpDates;
    return WholeFile::write(path, bytes);
}

// The versions are taken by value because the walk adds carried-over dates to them before they are
// written.
bool checkDataVersions(const KelvoAnalyst_DataPool& pool, tDataVersions versions)
{
    const QString path = folder() + QStringLiteral("dataversions.data");
    tDataVersions old;
    readDataVersions(path, &old);
    struct Walk
    {
        tDataVersions* versions;
        const tDataVersions* old;
        QDir dir;
        bool changed;
    } walk{&versions, &old, QDir(folder()), false};
    pool.forEachMerp(
        [](tMerp* merp, void* context, bool*) {
            auto* w = static_cast<Walk*>(context);
            const int m = merp->marketId;
            const int i = merp->merpIndex;
            // A commodity's own date outranks its market's: with market 5 at Monday and commodity
            // 7 at Tuesday, commodity 7 counts as Tuesday and the rest of market 5 as Monday.
            const QDate fresh = w->versions->merpDates.contains(i) ? w->versions->merpDates.value(i)
                                                                    : w->versions->marketDates.value(m);
            const bool hasOld = w->old->merpDates.contains(i) || w->old->marketDates.contains(m);
            const QDate stale = w->old->merpDates.contains(i) ? w->old->merpDates.value(i)
                                                               : w->old->marketDates.value(m);
            // A commodity without a stored date counts as changed; one without a fresh valid date
            // keeps its databases.
            if (fresh.isValid() && (!hasOld || stale != fresh)) {
                w->changed = true;
                removeDatabases(w->dir, m, merp->code);
            }
            // A date stored for a market is carried over under the commodity's number, so one
            // dropped market date can become many commodity entries.
            if (stale.isValid() && !w->versions->merpDates.contains(i) && !w->versions->marketDates.contains(m))
                w->versions->merpDates.insert(i, stale);
        },
        &walk);
    if (walk.changed)
        writeDataVersions(path, versions);
    return walk.changed;
}

} // namespace KelvoAnalyst_HksCache
