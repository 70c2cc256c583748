#include "TradeLog.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "RemoveDirTree.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace {

// The file of this start; empty until openTradeLog() has chosen one.
QString logFilePath;

// After this many taken names of one day the whole log folder is cleared.
const int kNamesPerDay = 9999;

} // namespace

void openTradeLog()
{
    logFilePath.clear();
    const QString base = DirBase::path();
    if (base.isEmpty())
        return;
    const QString root = base + QStringLiteral("log");
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString dayFolder = root + QLatin1Char('/') + date;
    QDir().mkpath(dayFolder);
    for (int n = 0; n < kNamesPerDay; ++n) {
        logFilePath = dayFolder + QStringLiteral("//") + date + QLatin1Char('_') + QString::number(n) + ".log";
        if (createFileIfMissing(logFilePath))
            return;
    }
    // Every name of the day is taken: start the log afresh, keeping the last
    // name, so that this run is still logged.
    removeDirTree(root);
    QDir().mkpath(dayFolder);
    createFileIfMissing(logFilePath);
}

void writeTradeLog(const QString& text)
{
    if (logFilePath.isEmpty())
        return;
    QFile file(logFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QTime::currentTime().toString(Qt::TextDate) + QStringLiteral("  :  ") + text + '\n';
    file.write(GbkCodec::fromUnicode(line));
    file.close();
}

bool createFileIfMissing(const QString& path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Its lines are the account's steps: the user's alone.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }
    return true;
}
