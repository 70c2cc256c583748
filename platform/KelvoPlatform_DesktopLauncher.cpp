/*
 * Hands a web address to the first opener program that can be run. An address that may carry a
 * token is first replaced by a local HTML page that redirects to it, and a callback reports an
 * opener that fails after its start. The tag in the page names is shared by all launchers of the
 * process. Timers, the destructor and removeOwnPages() each delete pages by path, and a page that
 * is already gone is simply passed over.
 */
#include "KelvoPlatform_DesktopLauncher.h"

#include "KelvoPlatform_OpenerRun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPlatform, "kelvo.platform", QtWarningMsg)

namespace {

const char kPagePrefix[] = "kelvo-page-";
const char kPageSuffix[] = ".html";

QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// A build's part of its page names: of one length for every build, so no
// build's names start like another's.
QString buildTag(const QString& build)
{
    // Hex digits alone also mean that no character of the build's name can act as a slash or
    // wildcard in a path or pattern.
    return QString::fromLatin1(QCryptographicHash::hash(build.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

QString currentBuildTag = buildTag(QString());

// An empty tag leaves only the prefix and suffix around the star and so matches the pages of every
// build.
QStringList pagesPattern(const QString& tag)
{
    return {QLatin1String(kPagePrefix) + tag + QLatin1Char('*') + QLatin1String(kPageSuffix)};
}

} // namespace

KelvoPlatform_DesktopLauncher::KelvoPlatform_DesktopLauncher(const QStringList& programs, int forwardLifetimeMs,
                                                             int youngMs)
    : m_programs(programs)
    , m_forwardLifetimeMs(forwardLifetimeMs)
    , m_youngMs(youngMs)
{
}

KelvoPlatform_DesktopLauncher::~KelvoPlatform_DesktopLauncher()
{
    for (const QString& page : qAsConst(m_pages))
        QFile::remove(page);
}

void KelvoPlatform_DesktopLauncher::setBuild(const QString& build)
{
    // Pages written before this call keep the earlier tag; removeOwnPages() then removes them only
    // by age.
    currentBuildTag = buildTag(build);
}

void KelvoPlatform_DesktopLauncher::removeOwnPages()
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return;
    const QDir pages(folder);
    for (const QString& page : pages.entryList(pagesPattern(currentBuildTag + QLatin1Char('-')), QDir::Files | QDir::Hidden))
        QFile::remove(pages.filePath(page));
    // The limit is the default lifetime, as a static method knows no launcher's own setting: with
    // 120000 ms, a page last changed at 12:00:00 goes once 12:02:00 has passed.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-kForwardLifetimeMs);
    for (const QFileInfo& page : pages.entryInfoList(pagesPattern(QString()), QDir::Files | QDir::Hidden)) {
        if (page.lastModified().toUTC() < before)
            QFile::remove(page.absoluteFilePath());
    }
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

QUrl KelvoPlatform_DesktopLauncher::forwardingPage(const QUrl& url)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return QUrl();
    // Pages already removed by their timers leave the list.
    m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(), [](const QString& page) { return !QFile::exists(page); }),
                  m_pages.end());
    // A temporary file is made readable and writable by its owner alone.
    QTemporaryFile page(folder + QLatin1Char('/') + QLatin1String(kPagePrefix) + currentBuildTag
                        + QStringLiteral("-XXXXXX") + QLatin1String(kPageSuffix));
    // The file must outlive this local object, as the opener reads it after the function has
    // returned.
    page.setAutoRemove(false);
    if (!page.open())
        return QUrl();
    // Escaping turns quotes and ampersands into entities, so the address cannot end the attribute
    // it stands in; the browser turns them back.
    const QString address = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    // Both texts go into one arg() call, which fills all places in a single pass. With chained
    // calls, a %2F in the encoded address would be taken for the place %2. The visible text is the
    // cut address, so the page does not display the token.
    const QByteArray html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                           "<meta name=\"referrer\" content=\"no-referrer\">"
                                           "<meta http-equiv=\"refresh\" content=\"0; url=%1\"></head>"
                                           "<body><a href=\"%1\">%2</a></body></html>")
                                .arg(address, loggable(url).toHtmlEscaped())
                                .toUtf8();
    // write() may only fill a buffer, so a full disk can show up as late as flush(). The
    // incomplete page is removed by hand because automatic removal is off.
    if (page.write(html) != html.size() || !page.flush()) {
        page.remove();
        return QUrl();
    }
    const QString path = page.fileName();
    page.close();
    m_pages.append(path);
    // Tied to the application and holding only the path, the timer still works when this launcher
    // is destroyed first.
    QTimer::singleShot(m_forwardLifetimeMs, QCoreApplication::instance(), [path] { QFile::remove(path); });
    return QUrl::fromLocalFile(path);
}

// Searches anew on each call, in list order, so an opener installed while the program runs is
// found.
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

bool KelvoPlatform_DesktopLauncher::openUrl(const QUrl& url, const NotOpened& gaveUp)
{
    // Looked up before any page is written, so that no page with a token is left lying about when
    // nothing could open it.
    const QString program = opener();
    if (program.isEmpty()) {
        qCWarning(lcPlatform) << "no program opens web pages; not opened:" << loggable(url);
        return false;
    }
    const QUrl handed = carriesToken(url) ? forwardingPage(url) : url;
    // Gives up rather than falling back to the full address, which would put the token on the
    // command line.
    if (handed.isEmpty()) {
        qCWarning(lcPlatform) << "no page to forward from; not opened:" << loggable(url);
        return false;
    }
    const QString loggableUrl = loggable(url);
    // Holds copies and not the launcher, so it does not depend on the launcher's lifetime.
    const auto failed = [program, loggableUrl, gaveUp] {
        qCWarning(lcPlatform) << program << "did not open:" << loggableUrl;
        if (gaveUp)
            gaveUp();
    };
    if (!KelvoPlatform_OpenerRun::start(program, handed.toString(QUrl::FullyEncoded), failed, m_youngMs)) {
        qCWarning(lcPlatform) << program << "did not start; not opened:" << loggableUrl;
        return false;
    }
    // Says only that the opener started; a failure after that is told through gaveUp.
    return true;
}
