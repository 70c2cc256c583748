// Built without the program's resources: every image and style sheet is
// missing.
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MessageBox.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QtTest>

class tst_MissingResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selfDialogWithoutImages();
    void messageBoxWithoutStyleSheet();
    void indicatorWithoutIcons();
    void mainWindowWithoutStyleSheetOrImages();
};

void tst_MissingResources::initTestCase()
{
    // If one of these were linked in after all, the other tests would prove nothing; a failure
    // here keeps them from running.
    QVERIFY(!QFile::exists(":/res/head_bg.png"));
    QVERIFY(!QFile::exists(":/res/colorbtn.qss"));
    QVERIFY(!QFile::exists(":/res/main.qss"));
    QVERIFY(!QFile::exists(":/res/t_max_n.png"));
}

void tst_MissingResources::selfDialogWithoutImages()
{
    QDialog dialog;
    new KelvoAnalystUi_HelperSelfDialog(&dialog);
    dialog.resize(300, 120);
    dialog.show();
    auto* close = dialog.findChild<QPushButton*>("mCloseBtn");
    QVERIFY(close);
    QCOMPARE(close->size(), QSize(0, 0));
    // With no picture the button is 0 wide, so its left edge falls on the dialog's right edge at x
    // 300.
    QCOMPARE(close->pos(), QPoint(300, 0));
    // No head band: the body and the outline still come.
    const QImage shot = dialog.grab().toImage();
    // x 0 at half the height of 120 is the outline; 150,2 is near the top, where the band would
    // be.
    QCOMPARE(shot.pixelColor(0, 60), QColor(Qt::black));
    QVERIFY(shot.pixelColor(150, 2).red() > 240);
}

void tst_MissingResources::messageBoxWithoutStyleSheet()
{
    KelvoAnalystUi_MessageBoxHelper helper;
    // A value no style sheet has, so the empty string at the end shows that the box was really
    // asked.
    QString styleSheet = "unset";
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<KelvoAnalystUi_MessageBox*>(QApplication::activeModalWidget());
        styleSheet = box->styleSheet();
        box->findChild<QPushButton*>("btn_cancel")->click();
    });
    QVERIFY(!helper.showMessage("x", true));
    QCOMPARE(styleSheet, QString());
}

void tst_MissingResources::indicatorWithoutIcons()
{
    KelvoAnalystUi_NetstateIndicator indicator;
    indicator.resize(16, 16);
    indicator.attachLink("报价网络", nullptr);
    indicator.slot_ReconnectTimer(4);
    // Without icons the picture must stay the same across the state change; the tooltip then
    // proves that the new state was taken in all the same.
    const QImage before = indicator.grab().toImage();
    indicator.slot_NetStateChange(1);
    QCOMPARE(indicator.grab().toImage(), before);
    // A tooltip request made by hand, so the test needs neither a mouse nor the hover delay. The
    // expected text begins with the name given to attachLink.
    QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), indicator.mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(&indicator, &hover);
    QCOMPARE(KelvoAnalystUi_SpecialTooltipWidget::openTooltip()->text(), QStringLiteral("报价网络已连接"));
}

void tst_MissingResources::mainWindowWithoutStyleSheetOrImages()
{
    KelvoAnalystUi_MainWindow window;
    QCOMPARE(window.styleSheet(), QString());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // The maximize button paints its missing image as nothing at all.
    QVERIFY(!window.form()->btn_max->grab().isNull());
    // Grabbing paints the window and its children at once, so their paint code runs here without
    // any image.
    QVERIFY(!window.grab().isNull());
}

QTEST_MAIN(tst_MissingResources)
#include "tst_MissingResources.moc"
