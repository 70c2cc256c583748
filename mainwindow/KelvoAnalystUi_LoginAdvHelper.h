#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QThread>

// Refreshes the login dialog's advertisement image in a thread of its own:
// the digest text from advMd5Url (cached a day in DIRBASE
// "update_temp/md5.txt", its age the file's modification time), then the
// image from advUrl into "update_temp/adv.png", kept only when its MD5
// matches the digest and it is an image its place can show (decoded there,
// in the helper's thread). Each file is written whole. It runs once, then
// deletes itself and shows a new image in the login dialog when one is
// still open; deleting it ends a running fetch and waits for the thread (a
// final class, so nothing of it goes before).
class KelvoAnalystUi_LoginAdvHelper final : public QThread
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_LoginAdvHelper(QObject* parent = nullptr);
    ~KelvoAnalystUi_LoginAdvHelper() override;

    // Starts only when both addresses are configured.
    void startFetch();
    bool imageUpdated() const { return m_imageUpdated; }

    // The style sheet that shows the build's image file in the dialog's
    // lab_img.
    static QString imageStyle(const QString& path);
    // DIRBASE "update_temp/" + name.
    static QString cachePath(const QString& name);

    // The advertisement's place (lab_img), and the largest image it takes:
    // four times as wide and as high.
    static constexpr QSize kShownSize{437, 357};
    static constexpr QSize kMostSize{4 * 437, 4 * 357};
    // `bytes` as the place shows them, scaled to it; null when they are no
    // image it takes. Decodes: not in the GUI thread.
    static QImage shownImage(const QByteArray& bytes);
    // The cached image as the place shows it; a cached file that is no
    // image it takes is dropped. Not in the GUI thread.
    static QImage readCached();

protected:
    void run() override;

private slots:
    void slot_TreadEnd();

private:
    QByteArray fetchDigest(const QString& md5File);

    // Read by the fetches of the thread, set by the destructor: only through
    // the network library's atomic flag calls.
    bool m_stopFlag = false;
    bool m_imageUpdated = false;
    // The new image, decoded by the thread.
    QImage m_image;
    QString m_advUrl;
    QString m_advMd5Url;
};
