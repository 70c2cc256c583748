/*
 * Keeps the local XML list of trade servers current and hands its servers out in turn. start()
 * reads the settings and the local list, then runs up to two downloads through one downloader: the
 * version file and, when the version differs, the list itself. Both downloads report through the
 * same finished signal, so just one stage's slot may be connected at a time and each stage
 * disconnects its own as it ends. A stage that fails or finds nothing new goes through
 * keepLocalList(), which rereads the local file. chooseServer() works only in state Ready, which
 * readSvrConfig() sets.
 */
#include "CTradeConfig.h"

#include "CHttpDownloadFile.h"
#include "DirBase.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "SvrConfigReader.h"
#include "WholeFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QStandardPaths>

namespace {

// The version file names a version and an address; the list holds a few
// dozen servers. A bigger answer is neither.
const quint64 kVersionFileMaxBytes = 64 * 1024;
const quint64 kListMaxBytes = 1024 * 1024;

// The test-user match of the last server choice, for the plug-in's isTestUser.
bool sTestUser = false;

// Anchors the pattern at both ends, so a setting has to match the whole name: "a|b" matches "a"
// but not "ab". A setting that is absent gives an empty pattern, which matches no name that has
// characters in it.
QRegularExpression wholeTextPattern(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// An invalid pattern has no match, so a mistyped setting puts nobody into its group.
bool matches(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

// Returns the text of the first element called name. An empty result can mean an unreadable file
// or an absent element; *opened tells the two apart.
QString firstElementTextOf(const QString& path, const QString& name, bool* opened)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    return *opened ? SvrConfigReader::firstElementText(file, name) : QString();
}

} // namespace

// m_download is built with a reference to m_pool, so m_pool has to stay declared before it:
// members are built in order of declaration and destroyed in reverse, which keeps the pool alive
// for as long as the downloader.
CTradeConfig::CTradeConfig(int downloadDeadlineMs)
    : m_download(std::make_unique<CHttpDownloadFile>(m_pool, downloadDeadlineMs))
{
    if (!DirBase::path().isEmpty())
        QDir().mkpath(DirBase::filePath(QStringLiteral("trade/")));
    QDir().mkpath(downloadFolder());
    m_download->setFolder(downloadFolder());
}

// Defined here because the header only forward-declares CHttpDownloadFile, and unique_ptr needs
// the complete type to delete it.
CTradeConfig::~CTradeConfig() = default;

// One value for the whole process, not one per object: the latest chooseServer() that found a
// ready list decides it.
bool CTradeConfig::isTestUser()
{
    return sTestUser;
}

QString CTradeConfig::listPath()
{
    // Without a published data folder there is no list, rather than one
    // relative to whatever the working directory is.
    return DirBase::path().isEmpty() ? QString() : DirBase::filePath(QStringLiteral("trade/SvrConfig.xml"));
}

QString CTradeConfig::downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/TEMP/");
}

// The settings come first because sorting the servers needs their patterns. Call it once: a second
// call during a version check would connect the slot again and run that stage twice.
void CTradeConfig::start()
{
    m_state = UpdateStarted;
    readSettings();
    readSvrConfig();
    // Sent before any download, so a listener can go on with the local list without waiting for
    // the web.
    emit finished(0, QStringLiteral("无更新"));
    if (m_configUrl.isEmpty())
        return;
    connect(m_download.get(), &CHttpDownloadFile::finished, this, &CTradeConfig::on_downloadVersionConfigFinish);
    m_download->download(m_configUrl, kVersionFileMaxBytes);
}

// Copies out all that is needed later, because the session releases the configuration document
// once it is built. Without a configuration the element is null and its texts are empty: no web
// check is made and the state never becomes Ready.
void CTradeConfig::readSettings()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const QDomElement trade0 = config ? config->trade0Node() : QDomElement();
    auto text = [&trade0](const char* tag) { return trade0.firstChildElement(QLatin1String(tag)).text(); };
    m_configUrl = text("ConfigUrl").trimmed();
    m_testServerPattern = wholeTextPattern(text("TestSvrParttern"));
    m_testUserPattern = wholeTextPattern(text("TestUserParttern"));
    m_noUseServerPattern = wholeTextPattern(text("NoUseSvrParttern"));
}

// The state drops to Reading first and returns to Ready only after the file has opened and a
// ConfigUrl is set. If the file cannot be opened, the previous lists stay in memory but
// chooseServer() refuses to use them.
void CTradeConfig::readSvrConfig()
{
    m_state = Reading;
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Each reading replaces both lists: servers retired by an update go, and
    // no server is listed twice.
    QVector<ServerEntry> test;
    QVector<ServerEntry> normal;
    // Sorted into local vectors first, so the members change only when the whole file has been
    // read.
    const SvrConfigReader::List list = SvrConfigReader::readList(file);
    for (const ServerEntry& entry : list.servers)
        sortEntry(entry, test, normal);
    m_testServers = test;
    m_normalServers = normal;
    if (!m_configUrl.isEmpty())
        m_state = Ready;
}

// The test pattern is tried first: a server that matches both the test and the no-use pattern
// still becomes a test server. One that matches the no-use pattern alone lands in neither list.
void CTradeConfig::sortEntry(const ServerEntry& entry, QVector<ServerEntry>& test, QVector<ServerEntry>& normal) const
{
    if (matches(m_testServerPattern, entry.AcName)) {
        qCDebug(lcTrade) << "dd one test svr";
        test.append(entry);
    } else if (!matches(m_noUseServerPattern, entry.AcName)) {
        normal.append(entry);
    }
}

// stage is the slot of the stage that is ending. It must be the one connected at that moment, or
// it stays connected and would take the result of a later download.
void CTradeConfig::keepLocalList(void (CTradeConfig::*stage)(bool))
{
    readSvrConfig();
    disconnect(m_download.get(), &CHttpDownloadFile::finished, this, stage);
    emit finished(0, QStringLiteral("无更新"));
}

void CTradeConfig::on_downloadVersionConfigFinish(bool error)
{
    if (error) {
        keepLocalList(&CTradeConfig::on_downloadVersionConfigFinish);
        return;
    }
    m_versionFilePath = m_download->localPath();
    bool opened = false;
    // Without a local list this is empty, so whatever version the web names counts as different
    // and the list is fetched.
    const QString local = firstElementTextOf(listPath(), QStringLiteral("version"), &opened);
    if (!opened)
        qCDebug(lcTrade) << "getVesionFromSvrConfig 失败";
    const QString remote = firstElementTextOf(m_versionFilePath, QStringLiteral("ConfigVersion"), &opened);
    const QString listUrl = firstElementTextOf(m_versionFilePath, QStringLiteral("ConfigUrl"), &opened);
    // The versions are compared as text for difference, not for age: local "2" and remote "1" also
    // lead to a download. An empty remote version, from an unreadable file or an absent element,
    // keeps the local list.
    if (remote.isEmpty() || remote == local) {
        keepLocalList(&CTradeConfig::on_downloadVersionConfigFinish);
        return;
    }
    // The slots are swapped before the second download starts; otherwise the arriving list would
    // be read as a version file.
    disconnect(m_download.get(), &CHttpDownloadFile::finished, this, &CTradeConfig::on_downloadVersionConfigFinish);
    connect(m_download.get(), &CHttpDownloadFile::finished, this, &CTradeConfig::on_downloadTradeConfigFinish);
    m_download->download(listUrl, kListMaxBytes);
}

void CTradeConfig::on_downloadTradeConfigFinish(bool error)
{
    if (error) {
        keepLocalList(&CTradeConfig::on_downloadTradeConfigFinish);
        return;
    }
    QFile downloaded(m_download->localPath());
    QByteArray bytes;
    if (downloaded.open(QIODevice::ReadOnly))
        bytes = downloaded.readAll();
    // Closed before it is removed, as an open file cannot be deleted on every platform. The bytes
    // are in memory from here on.
    downloaded.close();
    downloaded.remove();

    // Only a list replaces the list, and it is written whole: a page of
    // errors or a failed write never costs the servers we had.
    QBuffer candidate(&bytes);
    candidate.open(QIODevice::ReadOnly);
    const SvrConfigReader::List list = SvrConfigReader::readList(candidate);
    bool replaced = false;
    // A well-formed document without servers is turned down too, since it would leave nobody a
    // server to log in to.
    if (list.wellFormed && !list.servers.isEmpty())
        replaced = WholeFile::write(listPath(), bytes);
    if (!replaced) {
        keepLocalList(&CTradeConfig::on_downloadTradeConfigFinish);
        return;
    }
    // Reads the file just written, so the next chooseServer() draws on the new servers. The turn
    // counters carry on; the remainder taken there fits them to a list of another length.
    readSvrConfig();
    disconnect(m_download.get(), &CHttpDownloadFile::finished, this, &CTradeConfig::on_downloadTradeConfigFinish);
    emit finished(0, QStringLiteral("更新后"));
}

// On false, out is left untouched. The test-user match is stored before the chosen list is
// checked, so isTestUser() also tells of a user whose list turned out empty.
bool CTradeConfig::chooseServer(const QString& user, ServerEntry& out)
{
    if (m_state != Ready)
        return false;
    sTestUser = matches(m_testUserPattern, user);
    const QVector<ServerEntry>& servers = sTestUser ? m_testServers : m_normalServers;
    if (servers.isEmpty())
        return false;
    RoundRobin& turn = sTestUser ? m_testTurn : m_normalTurn;
    if (!turn.started) {
        // Consecutive logins walk the list from a start that differs by run.
        turn.next = quint32(QDateTime::currentMSecsSinceEpoch());
        turn.started = true;
    }
    // The remainder keeps the index in range whatever the counter holds: with 3 servers, 10 gives
    // index 1, then 11 gives 2 and 12 gives 0. When the counter wraps from 4294967295 to 0, the
    // worst is a turn out of order.
    out = servers.at(int(turn.next % quint32(servers.size())));
    ++turn.next;
    return true;
}
