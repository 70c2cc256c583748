/*
 * Puts notices on the screen together with the program's own windows and checks where they come to
 * rest. A row's function fills an Obstacle with a live window and the global rectangles to keep
 * free; noticeLeavesClear() runs it before or after openNotice() and compares those rectangles
 * with KelvoMessageNotice::restOf(). noticeWaitsForRoom() covers the case with no free place.
 * init() must have built the helper before a notice is opened, and cleanup() takes the objects
 * down in the reverse order.
 */
#include "GbkCodec.h"
#include "KelvoAnalystUi_Choose.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoMessageItemData.h"
#include "KelvoMessageNotice.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyRightBottomWidget.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// What a row opens: the windows it keeps alive and what a notice must
// leave uncovered.
struct Obstacle
{
    std::vector<std::unique_ptr<QWidget>> windows;
    QList<QRect> clear;
};
using MakeObstacle = std::function<void(Obstacle*)>;

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// geometry() of a child is relative to its parent, so the corner is mapped to the screen before it
// can be compared with a notice.
QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// At the bottom right of the work area, where a notice rests first.
void showAtBottomRight(QWidget* window)
{
    // QRect::bottomRight() is the last pixel inside, hence the added (1, 1). With a work area of
    // 1920 x 1080 at the origin and a window of 300 x 200: (1919, 1079) - (300, 200) + (1, 1) =
    // (1620, 880), and the window ends on pixel (1919, 1079).
    window->move(area().bottomRight() - QPoint(window->width(), window->height()) + QPoint(1, 1));
    window->show();
}

// A failed QVERIFY returns from this function alone, so the caller has to ask currentTestFailed().
// The chooser goes into the Obstacle before the first check and is freed in that case too.
void quickChooser(Obstacle* obstacle)
{
    auto* chooser = new KelvoAnalystUi_Choose(true);
    obstacle->windows.emplace_back(chooser);
    showAtBottomRight(chooser);
    QVERIFY(QTest::qWaitForWindowExposed(chooser, kKelvoTestPatienceMs));
    QCOMPARE(chooser->windowType(), Qt::Popup);
    obstacle->clear.append(chooser->frameGeometry());
}

void modalChooser(Obstacle* obstacle)
{
    auto* dialog = new KelvoAnalystUi_Choose(false);
    obstacle->windows.emplace_back(dialog);
    dialog->move(area().bottomRight() - QPoint(dialog->width(), dialog->height()) + QPoint(1, 1));
    // open() makes the dialog modal and returns at once; exec() would block here until it was
    // closed.
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kKelvoTestPatienceMs));
    QVERIFY(dialog->isModal());
    obstacle->clear.append(dialog->frameGeometry());
}

// The window fills the work area, so its whole frame can't be kept free; only the title buttons go
// on the list.
void mainWindow(Obstacle* obstacle)
{
    auto* window = new KelvoAnalystUi_MainWindow;
    obstacle->windows.emplace_back(window);
    window->setGeometry(area());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, kKelvoTestPatienceMs));
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    for (QPushButton* button : {ui->btn_sysmenu, ui->btn_min, ui->btn_max, ui->btn_close})
        QVERIFY(button->isVisible());
    // Every button of both title bars: the page buttons too.
    for (QWidget* bar : {ui->head, ui->title}) {
        for (QPushButton* button : bar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->isVisible())
                obstacle->clear.append(globalRect(button));
        }
    }
    // With an empty list no rectangle could be hit and the row would pass for nothing.
    QVERIFY(obstacle->clear.size() > 4);
}

} // namespace

// Lets a std::function travel through addColumn() and QFETCH. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeObstacle)

// Notices against the program's own popup, modal dialog and main window.
class tst_NoticePlaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noticeLeavesClear_data();
    void noticeLeavesClear();
    void noticeWaitsForRoom();

private:
    QPointer<KelvoMessageNotifyRightBottomWidget> openNotice(const QString& title);

    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoMessageNotifyHelper> m_helper;
    // Deleted before their helper, also when a row fails.
    QList<QPointer<KelvoMessageNotifyRightBottomWidget>> m_notices;
};

void tst_NoticePlaces::init()
{
    m_home.reset(new KelvoTest_DataHome);
    m_dir.reset(new QTemporaryDir);
    const QString path = m_dir->filePath(QStringLiteral("Configs.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are encoded as GBK to agree with the gb2312 the XML header declares.
    file.write(GbkCodec::fromUnicode(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs><sysInfo>"
                                                    "<name>凯沃</name><pinyin>kelvotest</pinyin><version>1.0</version>"
                                                    "</sysInfo></allConfigs>")));
    file.close();
    m_config.reset(new KelvoAnalyst_ConfigHelper(path));
    m_helper.reset(new KelvoMessageNotifyHelper);
}

void tst_NoticePlaces::cleanup()
{
    for (const QPointer<KelvoMessageNotifyRightBottomWidget>& notice : qAsConst(m_notices))
        delete notice;
    m_notices.clear();
    m_helper.reset();
    m_config.reset();
    m_dir.reset();
    m_home.reset();
}

QPointer<KelvoMessageNotifyRightBottomWidget> tst_NoticePlaces::openNotice(const QString& title)
{
    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = title;
    auto* notice = new KelvoMessageNotifyRightBottomWidget(m_helper.get());
    m_notices.append(notice);
    notice->showNotify(record);
    return notice;
}

void tst_NoticePlaces::noticeLeavesClear_data()
{
    QTest::addColumn<MakeObstacle>("make");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("later");
    // A short notice would rest at the bottom, clear of the title bar from the start, and the main
    // window rows would prove nothing.
    const QString tall(400000, QChar(0x4e00));
    const QList<std::tuple<const char*, MakeObstacle, QString>> obstacles{
        {"the quick chooser", quickChooser, QStringLiteral("通知")},
        {"a modal dialog", modalChooser, QStringLiteral("通知")},
        // A notice as tall as the work area reaches the title bar.
        {"the main window's title controls", mainWindow, tall},
    };
    for (const auto& [name, make, title] : obstacles) {
        QTest::newRow(qPrintable(QStringLiteral("%1 open first").arg(name))) << make << title << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 opened over a notice").arg(name))) << make << title << true;
    }
}

void tst_NoticePlaces::noticeLeavesClear()
{
    QFETCH(MakeObstacle, make);
    QFETCH(QString, title);
    QFETCH(bool, later);
    Obstacle obstacle;
    QPointer<KelvoMessageNotifyRightBottomWidget> notice;
    if (later) {
        notice = openNotice(title);
        QVERIFY(notice->isVisible());
    }
    make(&obstacle);
    if (QTest::currentTestFailed())
        return;
    if (!later)
        notice = openNotice(title);
    auto covers = [&notice, &obstacle] {
        // The place the notice is heading for, not where it is at the moment. An invalid one
        // counts as covering, so a notice without a place can't pass.
        const QRect rest = KelvoMessageNotice::restOf(notice);
        return !rest.isValid()
               || std::any_of(obstacle.clear.begin(), obstacle.clear.end(),
                              [&rest](const QRect& r) { return r.intersects(rest); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!covers(), kKelvoTestPatienceMs);
    QVERIFY(notice->isVisible());
    QVERIFY(area().contains(KelvoMessageNotice::restOf(notice)));
    // The slide may still be under way; the window has to arrive at the place checked above.
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), KelvoMessageNotice::restOf(notice), kKelvoTestPatienceMs);
}

void tst_NoticePlaces::noticeWaitsForRoom()
{
    // A modal dialog over the whole work area leaves no place.
    KelvoAnalystUi_Choose dialog(false);
    dialog.setGeometry(area());
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kKelvoTestPatienceMs));
    QPointer<KelvoMessageNotifyRightBottomWidget> notice = openNotice(QStringLiteral("通知"));
    // Gives pending events a turn, so the notice isn't hidden merely because nothing has run yet.
    QCoreApplication::processEvents();
    QVERIFY(notice->isHidden());
    QVERIFY(!KelvoMessageNotice::restOf(notice).isValid());

    dialog.reject();
    // No call is made on the notice here: it has to show itself once the dialog has closed.
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kKelvoTestPatienceMs);
    QCOMPARE(KelvoMessageNotice::restOf(notice), KelvoMessageNotice::slideEnd(area(), notice->size()));
}

QTEST_MAIN(tst_NoticePlaces)
#include "tst_NoticePlaces.moc"
