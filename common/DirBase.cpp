/*
 * Keeps the per-user folder as a property of the application object, so publish() needs a live
 * qApp and must run before path() or filePath() gives a usable folder.
 */
#include "DirBase.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QVariant>

namespace DirBase {

namespace {
const char kProperty[] = "DIRBASE";
}

QString forBuild(const QString& pinyin)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/" + pinyin + "/";
}

void publish(const QString& pinyin)
{
    qApp->setProperty(kProperty, forBuild(pinyin));
}

QString path()
{
    return qApp ? qApp->property(kProperty).toString() : QString();
}

QString filePath(const QString& relativePath)
{
    return path() + relativePath;
}

} // namespace DirBase
