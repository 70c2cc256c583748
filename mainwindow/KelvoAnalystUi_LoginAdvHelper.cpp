/*
 * Fetches the login advertisement on a worker thread and keeps it as a cached file, with a digest
 * deciding whether a download is needed. startFetch copies the addresses and starts the thread;
 * run obtains the digest, compares the cached image with it and downloads only on a mismatch. A
 * new image must match the digest, decode and be stored before slot_TreadEnd hands it to the open
 * dialog. readCached serves the stored copy separately, sharing a mutex with the write.
 */
#include "KelvoAnalystUi_LoginAdvHelper.h"

#include "BoundedImage.h"
#include "DirBase.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "Md5.h"
#include "Tovi_Flag.h"
#include "Tovi_Http.h"
#include "WholeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

const int kDigestLength = 32;
// Neither the digest nor the image of an advertisement is larger.
const quint64 kMaxDigestBody = 4096;
const quint64 kMaxImageBody = 8 * 1024 * 1024;

// The cached image is written by a helper's thread and checked, perhaps
// dropped, by a dialog's reader: one at a time.
QMutex sCacheMutex;

// Reads at most one byte past the limit, so a file of 8388609 bytes or more comes back as 8388609
// and shownImage rejects it without the whole file being loaded. A file that cannot be opened
// gives an empty array.
QByteArray readBounded(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kMaxImageBody + 1) : QByteArray();
}

} // namespace

constexpr QSize KelvoAnalystUi_LoginAdvHelper::kShownSize;
constexpr QSize KelvoAnalystUi_LoginAdvHelper::kMostSize;

KelvoAnalystUi_LoginAdvHelper::KelvoAnalystUi_LoginAdvHelper(QObject* parent)
    : QThread(parent)
{
    connect(this, &QThread::finished, this, &KelvoAnalystUi_LoginAdvHelper::slot_TreadEnd);
}

KelvoAnalystUi_LoginAdvHelper::~KelvoAnalystUi_LoginAdvHelper()
{
    // Raised before waiting, since run and its HTTP requests are given this flag; otherwise the
    // destructor could block for a whole download.
    toviSetFlag(&m_stopFlag, true);
    wait();
}

QString KelvoAnalystUi_LoginAdvHelper::imageStyle(const QString& path)
{
    // A backslash starts an escape in a style sheet, so C:\a\b.png has to become C:/a/b.png.
    return QStringLiteral("border-image:url(%1)").arg(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QString KelvoAnalystUi_LoginAdvHelper::cachePath(const QString& name)
{
    return DirBase::filePath(QStringLiteral("update_temp/") + name);
}

QImage KelvoAnalystUi_LoginAdvHelper::shownImage(const QByteArray& bytes)
{
    if (quint64(bytes.size()) > kMaxImageBody)
        return QImage();
    return BoundedImage::read(bytes, kMostSize, kShownSize);
}

QImage KelvoAnalystUi_LoginAdvHelper::readCached()
{
    const QString path = cachePath(QStringLiteral("adv.png"));
    const QMutexLocker lock(&sCacheMutex);
    if (DirBase::path().isEmpty() || !QFileInfo::exists(path))
        return QImage();
    const QImage image = shownImage(readBounded(path));
    if (image.isNull()) {
        qCWarning(lcMainWindow) << "the cached advertisement is no image its place takes: dropped";
        QFile::remove(path);
    }
    return image;
}

void KelvoAnalystUi_LoginAdvHelper::startFetch()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    if (config) {
        // Copied before start(), so run never reads the configuration from the worker thread.
        m_advUrl = config->advUrl;
        m_advMd5Url = config->advMd5Url;
    }
    if (m_advUrl.isEmpty() || m_advMd5Url.isEmpty() || DirBase::path().isEmpty()) {
        // Nothing to fetch: without a parent nobody else would delete it.
        if (!parent())
            deleteLater();
        return;
    }
    start();
}

QByteArray KelvoAnalystUi_LoginAdvHelper::fetchDigest(const QString& md5File)
{
    const QFileInfo info(md5File);
    // A digest file written Monday at 10:00 serves until Tuesday at 10:00; after that it is
    // removed and requested again.
    if (info.isFile() && info.lastModified().addDays(1) >= QDateTime::currentDateTime()) {
        QFile file(md5File);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QFile::remove(md5File);
    Tovi_Http http(&m_stopFlag);
    http.setMaxBody(kMaxDigestBody);
    const QByteArray digest = http.getHttpResult(m_advMd5Url).trimmed();
    // An answer of the wrong length is not stored, so the next fetch asks again instead of keeping
    // it for a day.
    if (digest.size() != kDigestLength)
        return QByteArray();
    WholeFile::write(md5File, digest);
    return digest;
}

void KelvoAnalystUi_LoginAdvHelper::run()
{
    QDir().mkpath(cachePath(QString()));
    const QByteArray digest = fetchDigest(cachePath(QStringLiteral("md5.txt")));
    if (digest.isEmpty() || toviFlagRaised(&m_stopFlag))
        return;
    const QString imageFile = cachePath(QStringLiteral("adv.png"));
    // A cached image counts as current only for a lower-case digest.
    if (QFileInfo::exists(imageFile) && md5HexLower(readBounded(imageFile)).toLatin1() == digest)
        return;

    Tovi_Http http(&m_stopFlag);
    http.setMaxBody(kMaxImageBody);
    const QByteArray image = http.getHttpResult(m_advUrl);
    const QString downloaded = md5HexLower(image);
    qCDebug(lcMainWindow).noquote() << "KelvoAnalystUi_LoginAdvHelper: image digest" << downloaded;
    if (image.isEmpty() || downloaded.compare(QString::fromLatin1(digest), Qt::CaseInsensitive) != 0)
        return;
    const QImage shown = shownImage(image);
    if (shown.isNull()) {
        qCWarning(lcMainWindow) << "the advertisement is no image its place takes: not kept";
        return;
    }
    // Held across the write, so readCached cannot read a half-finished image and delete it.
    const QMutexLocker lock(&sCacheMutex);
    m_imageUpdated = WholeFile::write(imageFile, image);
    if (m_imageUpdated)
        m_image = shown;
}

void KelvoAnalystUi_LoginAdvHelper::slot_TreadEnd()
{
    // Deletion waits for the event loop, so m_image is still valid below.
    deleteLater();
    KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance();
    if (m_imageUpdated && dialog)
        dialog->showAdvertisementImage(m_image);
}
