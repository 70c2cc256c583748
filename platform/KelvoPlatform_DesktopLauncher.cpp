#include "KelvoPlatform_DesktopLauncher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPlatform, "kelvo.platform", QtWarningMsg)

KelvoPlatform_DesktopLauncher::KelvoPlatform_DesktopLauncher(const QStringList& programs, int forwardLifetimeMs)
    : m_programs(programs)
    , m_forwardLifetimeMs(forwardLifetimeMs)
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

bool KelvoPlatform_DesktopLauncher::carriesToken(const QUrl& url)
{
    return url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty();
}

QUrl KelvoPlatform_DesktopLauncher::forwardingPage(const QUrl& url) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QUrl();
    // A temporary file is made readable and writable by its owner alone.
    QTemporaryFile page(folder + QStringLiteral("/kelvo-page-XXXXXX.html"));
    page.setAutoRemove(false);
    if (!page.open())
        return QUrl();
    const QString address = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    const QByteArray html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                           "<meta name=\"referrer\" content=\"no-referrer\">"
                                           "<meta http-equiv=\"refresh\" content=\"0; url=%1\"></head>"
                                           "<body><a href=\"%1\">%2</a></body></html>")
                                .arg(address, loggable(url).toHtmlEscaped())
                                .toUtf8();
    if (page.write(html) != html.size() || !page.flush()) {
        page.remove();
        return QUrl();
    }
    const QString path = page.fileName();
    page.close();
    QTimer::singleShot(m_forwardLifetimeMs, QCoreApplication::instance(), [path] { QFile::remove(path); });
    return QUrl::fromLocalFile(path);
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
    const QUrl handed = carriesToken(url) ? forwardingPage(url) : url;
    if (handed.isEmpty()) {
        qCWarning(lcPlatform) << "no page to forward from; not opened:" << loggable(url);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({handed.toString(QUrl::FullyEncoded)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        qCWarning(lcPlatform) << program << "did not start; not opened:" << loggable(url);
        return false;
    }
    return true;
}
