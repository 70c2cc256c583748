/*
 * Shows one message server's texts wherever they appear and checks two things: that texts built to
 * make a reader open something open nothing, and that a channel name of any length fits its button
 * on one line. Each test starts from a fresh data folder and a MessageTestSite, shows the page at
 * 900 by 600 and waits until it is on screen. The list is then requested, or the button inspected,
 * while the event loop runs.
 */
#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyRightBottomWidget.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoMessageWidget.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"
#include "MessageTestSite.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Everything a message server names: the title in the channel's list, the
// page and the notice, and the body in the page and the viewer.
class tst_MessageServerText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data, and runs the first once for
    // each row of the second.
    void hostileTextsReadNothing_data();
    void hostileTextsReadNothing();
    void channelNameShownOnOneLineElided_data();
    void channelNameShownOnOneLineElided();

private:
    // A member, since the data slot takes its texts from it and the test later asks the same trap
    // whether anything was opened.
    KelvoTest_ReadTrap m_trap;
};

void tst_MessageServerText::hostileTextsReadNothing_data()
{
    QTest::addColumn<QString>("text");
    // A list reply holds a megabyte at most: 400,000 characters of title.
    for (const auto& hostile : m_trap.hostileTexts(400000))
        QTest::newRow(qPrintable(hostile.first)) << hostile.second;
}

void tst_MessageServerText::hostileTextsReadNothing()
{
    QFETCH(QString, text);
    // Declared before the site, so it is destroyed after it.
    KelvoTest_DataHome home;
    MessageTestSite site;
    // The same text serves as body and as title, so one row covers the list, the notice, the page
    // and the viewer.
    KelvoTest_MessageChannel::Message message = MessageTestSite::message(1, text.toUtf8());
    message.title = text;
    site.channel.put(message);
    site.http.setResponse("/message/query.php?count=10", KelvoTest_HttpResponder::ok(site.channel.listReply({message})));
    // Cleared before the page exists, so that what is found at the end comes from showing this
    // row.
    m_trap.reset();

    KelvoMessageForm* page = site.page();
    page->resize(900, 600);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, kKelvoTestPatienceMs));
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QCOMPARE(page->notifyHelper()->notices().size(), 1);
    KelvoMessageNotifyRightBottomWidget* notice = page->notifyHelper()->notices().first();
    QVERIFY(QTest::qWaitForWindowExposed(notice, kKelvoTestPatienceMs));
    // Grabbing paints the widget into a pixmap, so the text is really laid out and drawn.
    notice->grab();
    page->updateContent(getter->item(1));
    QTRY_COMPARE_WITH_TIMEOUT(int(getter->item(1)->state), int(KelvoMessageItemData::Checked), kKelvoTestPatienceMs);
    // Shown a second time now that the item's state is Checked, and then painted.
    page->updateContent(getter->item(1));
    page->grab();
    page->notifyHelper()->showViewer(getter->item(1));
    page->notifyHelper()->viewer()->grab();

    // A zero timer gives events already waiting a turn first, so a read that the painting had put
    // off can still reach the trap.
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, kKelvoTestPatienceMs);
    QVERIFY(!m_trap.opened());
}

void tst_MessageServerText::channelNameShownOnOneLineElided_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short name whole") << QStringLiteral("公告") << false;
    QTest::newRow("400,000 characters") << QString(400000, QChar(0x540d)) << true;
    QTest::newRow("lines of a name on one line") << QStringLiteral("第一行\n第二行") << false;
}

void tst_MessageServerText::channelNameShownOnOneLineElided()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    KelvoTest_DataHome home;
    MessageTestSite site;
    // The name is escaped because it goes into XML, where a bare < or & would break the list.
    const QString channel = QStringLiteral("<classNode><name>公告</name><ico>none</ico><priority>900</priority><items>"
                                           "<item><name>%1</name><url>%2</url><port>%3</port></item></items></classNode>")
                                .arg(name.toHtmlEscaped(), site.channel.url())
                                .arg(site.http.port());
    KelvoMessageForm* page = site.page(channel);
    page->resize(900, 600);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, kKelvoTestPatienceMs));
    auto* button = site.channelWidget(1)->findChild<QPushButton*>("mtitle");
    // U+2026 is the ellipsis. The comparison is retried because the text may settle only after
    // layout.
    QTRY_COMPARE_WITH_TIMEOUT(button->text().endsWith(QChar(0x2026)), cut, kKelvoTestPatienceMs);
    QVERIFY(!button->text().contains(QLatin1Char('\n')));
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) <= button->width());
    // An uncut name keeps its characters except for line breaks: 第一行\n第二行 has to read 第一行 第二行.
    if (!cut)
        QCOMPARE(button->text(), QString(name).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QTEST_MAIN(tst_MessageServerText)
#include "tst_MessageServerText.moc"
