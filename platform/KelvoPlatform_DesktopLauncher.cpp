#include "KelvoPlatform_DesktopLauncher.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPlatform, "kelvo.platform", QtWarningMsg)

KelvoPlatform_DesktopLauncher::KelvoPlatform_DesktopLauncher(const QStringList& programs)
    : m_programs(programs)
{
}

QStringList KelvoPlatform_DesktopLauncher::defaultPrograms()
{
    return {QStringLiteral("xdg-open"), QStringLiteral("sensible-browser"), QStringLiteral("x-www-browser")};
}

QString KelvoPlatform_DesktopLauncher::loggable(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString KelvoPlatform_DesktopLauncher::opener() const
{
    for (const QString& program : m_programs) {
        if (QFileInfo(program).isAbsolute()) {
            if (QFileInfo(program).isExecutable())
                return program;
        } else {
            const QString found = QStandardPaths::findExecutable(program);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

bool KelvoPlatform_DesktopLauncher::openUrl(const QUrl& url)
{
    const QString program = opener();
    if (program.isEmpty()) {
        qCWarning(lcPlatform) << "no program opens web pages; not opened:" << loggable(url);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        qCWarning(lcPlatform) << program << "did not start; not opened:" << loggable(url);
        return false;
    }
    return true;
}
