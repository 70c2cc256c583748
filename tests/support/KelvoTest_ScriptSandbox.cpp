/*
 * Builds the temporary script folder and moves the whole process into it, so two sandboxes alive
 * at once must go in reverse order of their making.
 */
#include "KelvoTest_ScriptSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

KelvoTest_ScriptSandbox::KelvoTest_ScriptSandbox(const QString& fixtureFolder)
    : m_previousCurrent(QDir::currentPath())
{
    QFile values(fixtureFolder + QLatin1String("/init0/values.lua"));
    // The order matters: the current folder changes last, so a failed step leaves the process
    // where it was.
    m_valid = m_dir.isValid() && m_dataHome.isValid() && values.open(QIODevice::ReadOnly)
        && writeFile(QStringLiteral("init0/values.lua"), values.readAll()) && QDir::setCurrent(m_dir.path());
}

KelvoTest_ScriptSandbox::~KelvoTest_ScriptSandbox()
{
    // Runs before the members go, so the process has left m_dir when that folder is removed.
    QDir::setCurrent(m_previousCurrent);
}

QString KelvoTest_ScriptSandbox::scriptFolder() const
{
    return m_dir.path() + QLatin1String("/scripts/");
}

bool KelvoTest_ScriptSandbox::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = scriptFolder() + relativePath;
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}
