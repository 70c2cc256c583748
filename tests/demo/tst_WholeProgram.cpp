#include "GbkCodec.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_QuotePicture.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// The shipped program in this process: its real main window, login dialog
// and trading plug-in from the build folder, the demonstration scripts, and
// the demonstration centre on free loopback ports behind the build's own
// configuration.
class tst_WholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoLoginShowsARowPerCommodity();

private:
    void checkQuotePage(KelvoAnalystUi_MainWindow* window);

    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoDemo_Centre> m_centre;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};

void tst_WholeProgram::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    QFile shipped(QStringLiteral(KELVO_CONFIGS_XML));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QString xml = GbkCodec::toUnicode(shipped.readAll());

    KelvoDemo_Settings settings;
    {
        KelvoAnalyst_ConfigHelper config(QStringLiteral(KELVO_CONFIGS_XML));
        settings = KelvoDemo_Settings::fromConfig(config);
        m_home.reset(new KelvoTest_DataHome(config.pinyin));
    }
    const QString loginPort = QStringLiteral("<loginPort>%1</loginPort>").arg(settings.loginPort);
    const QString web = QStringLiteral("127.0.0.1:%1").arg(settings.webPort);
    QVERIFY(xml.contains(loginPort) && xml.contains(web));
    settings.loginPort = 0;
    settings.tradePort = 0;
    settings.quotePort = 0;
    settings.chartPort = 0;
    settings.webPort = 0;
    m_centre.reset(new KelvoDemo_Centre(settings));
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));

    // The build's configuration with the centre's ports in place of its own.
    xml.replace(loginPort, QStringLiteral("<loginPort>%1</loginPort>").arg(m_centre->loginPort()));
    xml.replace(web, QStringLiteral("127.0.0.1:%1").arg(m_centre->webPort()));
    const QString path = m_folder.filePath(QStringLiteral("Configs.xml"));
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(GbkCodec::fromUnicode(xml));
    copy.close();
    m_config.reset(new KelvoAnalyst_ConfigHelper(path));
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
}

void tst_WholeProgram::checkQuotePage(KelvoAnalystUi_MainWindow* window)
{
    QVERIFY(window->isMaximized());
    QCOMPARE(window->form()->btn_sysmenu->text(), QStringLiteral("您好,demo"));
    QWidget* page = window->form()->stack->currentWidget();
    QCOMPARE(page, static_cast<QWidget*>(window->form()->trend));

    // The first market's page: a white text row per commodity, each with
    // its columns filled.
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QImage first;
    QRect area;
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool drawn = QTest::qWaitFor(
        [&] {
            first = page->grab().toImage();
            const KelvoTest_QuotePicture picture(first);
            area = picture.pageArea();
            rows = picture.rows(area);
            return KelvoTest_QuotePicture::isTableOf(rows, commodities);
        },
        20000);
    first.save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-quotes.png"));
    QVERIFY2(drawn, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    QCOMPARE(area, page->rect());
    // One row under the other at the table's pitch (give or take the
    // heights of the glyphs a row happens to hold).
    const int pitch = (rows.last().box.top() - rows.first().box.top()) / (rows.size() - 1);
    QVERIFY2(pitch >= 16, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(qAbs(rows.at(i).box.top() - rows.at(i - 1).box.top() - pitch) <= 3,
                 qPrintable(KelvoTest_QuotePicture::describe(rows)));

    // The quotes are live: the rows change as they come in.
    const QImage before = KelvoTest_QuotePicture(first).rowsPart(area);
    QVERIFY(QTest::qWaitFor([&] { return KelvoTest_QuotePicture(page->grab().toImage()).rowsPart(area) != before; },
                            10000));
}

void tst_WholeProgram::demoLoginShowsARowPerCommodity()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) {
        dialog->form()->UserNameEdit->setText(QStringLiteral("demo"));
        dialog->form()->UserPwdEdit->setText(QStringLiteral("demo123"));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);
    }});
    // Once the window is up: look at the quote page, then leave through the
    // window's close button.
    bool checked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (checked || !window || !window->isVisible() || KelvoAnalystUi_Login::instance())
            return;
        checked = true;
        probe.stop();
        checkQuotePage(window);
        window->form()->btn_close->click();
    });
    probe.start(50);
    // A login that never completes closes its dialog, which ends the run.
    QTimer::singleShot(60000, &probe, [] {
        if (KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance())
            dialog->close();
    });

    KelvoAnalyst_Program program(QStringLiteral(KELVO_BIN_DIR "/scripts/"));
    QCOMPARE(program.run(), 0);
    QCOMPARE(driver.done(), 1);
    QVERIFY(checked);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否确定退出？")});
}

QTEST_MAIN(tst_WholeProgram)
#include "tst_WholeProgram.moc"
