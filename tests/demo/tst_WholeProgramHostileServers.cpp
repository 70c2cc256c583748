#include "DemoProgram.h"
#include "IForumInterface.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystForum_Widget.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MessageBox.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoMessageNotice.h"
#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoTest_ForumSite.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitForExposed.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_MessageChannel.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <unistd.h>

// The shipped program in process, logged in as demo against the
// demonstration centre, with its forum and its message channel on loopback
// servers that serve hostile texts (images, style sheets and backgrounds
// naming a file and a named pipe outside the data folder, links, a
// megabyte of markup): the panels fill, both notices show without covering
// each other, and neither file is opened.
class tst_WholeProgramHostileServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void panelsAndNoticesReadNothing();
    void noticesRestInTheirCorner();
    void endSignalTakesTheForwardingPages();
    void longNamesKeepProgramAnswering_data();
    void longNamesKeepProgramAnswering();
    void endSignalDuringALargeReplyEndsWithinSeconds_data();
    void endSignalDuringALargeReplyEndsWithinSeconds();

private:
    void check(KelvoAnalystUi_MainWindow* window);
    // Serves 25 board names, categories, topic, news and message titles of
    // hundreds of thousands of characters.
    void serveLongNames();
    // Does in the program what reads or shows the names of `place`, and
    // waits until they show.
    void showLongNames(KelvoAnalystUi_MainWindow* window, int place);
    // The program's real box for `text`, as the trading plug-in's message
    // path shows it: on the work area, its button in reach.
    void checkBox(KelvoAnalystUi_MainWindow* window, const QString& text);

    KelvoTest_MessageBoxRecorder* m_boxes = nullptr;
    QTemporaryDir m_runtime;
    KelvoTest_ReadTrap m_trap;
    KelvoTest_HttpResponder m_http;
    KelvoTest_ForumSite m_forum{QStringLiteral("/forum/")};
    std::unique_ptr<KelvoTest_MessageChannel> m_channel;
    DemoProgram m_demo;
};

void tst_WholeProgramHostileServers::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_channel.reset(new KelvoTest_MessageChannel(m_http.url(QString()), QStringLiteral("/message/")));
    m_http.setHandler([this](const QString& target, KelvoTest_HttpResponder::Response* response) {
        return m_forum.answer(target, response) || m_channel->answer(target, response);
    });
    // A message list reply holds a megabyte at most: 400,000 characters of
    // title; the forum gets the megabyte.
    const QList<QPair<QString, QString>> texts = m_trap.hostileTexts();
    const QList<QPair<QString, QString>> messageTexts = m_trap.hostileTexts(400000);
    QList<KelvoTest_ForumSite::Board> boards;
    for (int i = 0; i < 3; ++i)
        boards.append({2 + i, 1 + i, texts.at(i).second, QString(), false, 0});
    boards.append({20, 9, texts.at(3).second, QString(), true, 0});
    m_forum.setBoards(boards);
    m_forum.setCategories({{5, texts.at(4).second, QString(), 0}});
    int id = 100;
    for (int i = 0; i < texts.size(); ++i) {
        const auto& text = texts.at(i);
        for (int fid : {2, 3, 20}) {
            KelvoTest_ForumSite::Topic topic;
            topic.id = ++id;
            topic.fid = fid;
            topic.title = text.second;
            topic.dt = QDateTime::currentDateTime();
            m_forum.addTopic(topic);
        }
        m_forum.addNews({++id, 5, text.second, QDateTime::currentDateTime()});
        KelvoTest_MessageChannel::Message message;
        message.id = id;
        message.dt = QDateTime::currentDateTime();
        message.title = messageTexts.at(i).second;
        message.shortmsg = QStringLiteral("s");
        message.body = messageTexts.at(i).second.toUtf8();
        m_channel->put(message);
    }

    m_demo.load(QStringLiteral(KELVO_CONFIGS_XML));
    if (QTest::currentTestFailed())
        return;
    m_demo.settings.messageIntervalMs = 0;
    const QString forum = QStringLiteral("<url>http://127.0.0.1:9480/forum/</url>");
    const QString channel = QStringLiteral("<url>http://127.0.0.1:9480/message/</url><port>9480</port>");
    QVERIFY(m_demo.xml.contains(forum) && m_demo.xml.contains(channel));
    m_demo.xml.replace(forum, QStringLiteral("<url>%1</url>").arg(m_http.url(QStringLiteral("/forum/"))));
    m_demo.xml.replace(channel, QStringLiteral("<url>%1</url><port>%2</port>")
                                    .arg(m_channel->url())
                                    .arg(m_http.port()));
    m_demo.start();
    if (QTest::currentTestFailed())
        return;
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
}

namespace {

QList<QWidget*> openNotices()
{
    QList<QWidget*> notices;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("KelvoMessageNotifyRightBottomWidget") && window->isVisible())
            notices.append(window);
    }
    return notices;
}

int shownRows(QWidget* panel)
{
    int rows = 0;
    for (KelvoAnalystForum_Line* row : panel->findChildren<KelvoAnalystForum_Line*>())
        rows += row->isHidden() ? 0 : 1;
    return rows;
}

// Whether a call queued to the GUI thread runs soon: the GUI thread holds the
// program for no longer than the bound while it gets there.
bool answersAtOnce()
{
    KelvoTest_GuiProbe probe;
    probe.start();
    bool answered = false;
    QTimer::singleShot(0, qApp, [&answered] { answered = true; });
    if (!kelvoTestWaitFor([&answered] { return answered; }, kKelvoTestPatienceMs))
        return false;
    return probe.longestHoldMs() < KelvoTest_GuiProbe::kHoldBoundMs;
}

} // namespace

void tst_WholeProgramHostileServers::checkBox(KelvoAnalystUi_MainWindow* window, const QString& text)
{
    QRect boxFrame;
    QRect button;
    bool answering = false;
    QTimer::singleShot(0, qApp, [&] {
        QVERIFY(
            kelvoTestWaitFor([] { return qobject_cast<KelvoAnalystUi_MessageBox*>(QApplication::activeModalWidget()); },
                            kKelvoTestPatienceMs));
        auto* box = qobject_cast<KelvoAnalystUi_MessageBox*>(QApplication::activeModalWidget());
        QVERIFY(kelvoTestWaitForExposed(box));
        answering = answersAtOnce();
        boxFrame = box->frameGeometry();
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("btn_ok"));
        button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        box->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHostileServers-box.png"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QVERIFY(QMetaObject::invokeMethod(window, "slot_ProTradeCmd", Q_ARG(int, RespMessage),
                                      Q_ARG(QVariant, QVariant(QVariantList{text}))));
    const QRect workArea = window->screen()->availableGeometry();
    QVERIFY(answering);
    QVERIFY2(workArea.contains(boxFrame), qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                                                         .arg(boxFrame.x()).arg(boxFrame.y())
                                                         .arg(boxFrame.width()).arg(boxFrame.height())));
    QVERIFY(boxFrame.contains(button));
}

void tst_WholeProgramHostileServers::check(KelvoAnalystUi_MainWindow* window)
{
    auto* page = window->findChild<KelvoAnalystForum_MainWindow*>();
    QVERIFY(page);
    QList<QWidget*> panels;
    for (const char* name : {"w0", "w1", "w2"})
        panels.append(page->findChild<KelvoAnalystForum_Widget*>(QLatin1String(name)));
    QVERIFY(kelvoTestWaitFor(
        [&] { return shownRows(panels[0]) > 0 && shownRows(panels[1]) > 0 && shownRows(panels[2]) > 0; },
        kKelvoTestPatienceMs));
    // A new message on the channel, as a push makes the channel ask for
    // its newest: the message's notice.
    KelvoMessageForm* messages = window->messagePage();
    QVERIFY(messages);
    KelvoTest_MessageChannel::Message message;
    message.id = 998;
    message.dt = QDateTime::currentDateTime();
    message.title = m_trap.hostileTexts(400000).last().second;
    message.shortmsg = QStringLiteral("s");
    message.body = message.title.toUtf8();
    m_channel->put(message);
    for (KelvoMessageWidget* channel : messages->findChildren<KelvoMessageWidget*>())
        QVERIFY(channel->getter()->requestList(true));
    QVERIFY(kelvoTestWaitFor(
        [] {
            const QList<QWidget*> notices = openNotices();
            return notices.size() == 1 && notices.first()->findChild<QTextEdit*>();
        },
        kKelvoTestPatienceMs));

    // A new topic on a board the first panel shows, as the centre announces
    // it: the forum's notice joins the message's.
    KelvoTest_ForumSite::Topic topic;
    topic.id = 999;
    topic.fid = 2;
    topic.title = m_trap.hostileTexts().last().second;
    topic.dt = QDateTime::currentDateTime();
    m_forum.addTopic(topic);
    IForumInterface::command(QStringLiteral("RefreshFid"), 2);
    QVERIFY(kelvoTestWaitFor([] { return openNotices().size() == 2; }, kKelvoTestPatienceMs));
    // Both slid in: where each rests, apart and on the screen.
    QList<QRect> rests;
    for (QWidget* notice : openNotices()) {
        QVERIFY(kelvoTestWaitFor([notice] { return !notice->findChild<QPropertyAnimation*>(); }, kKelvoTestPatienceMs));
        const QRect rest = notice->property("noticeRestingPlace").toRect();
        QVERIFY2(notice->geometry() == rest,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 rests at %5,%6 %7x%8")
                                .arg(notice->x()).arg(notice->y()).arg(notice->width()).arg(notice->height())
                                .arg(rest.x()).arg(rest.y()).arg(rest.width()).arg(rest.height())));
        rests.append(rest);
        notice->grab();
    }
    QVERIFY(!rests[0].intersects(rests[1]));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(rests[0]) && screen.contains(rests[1]));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHostileServers.png"));

    // The message of 400,000 characters opened on the page: the program
    // keeps answering.
    ItemGetter* getter = nullptr;
    for (KelvoMessageWidget* channel : messages->findChildren<KelvoMessageWidget*>()) {
        if (channel->getter()->item(998))
            getter = channel->getter();
    }
    QVERIFY(getter);
    getter->fetchItem(998);
    messages->updateContent(getter->item(998));
    QVERIFY(kelvoTestWaitFor([&] { return getter->item(998)->state == KelvoMessageItemData::Checked; },
                            kKelvoTestPatienceMs));
    messages->updateContent(getter->item(998));
    messages->grab();
    QVERIFY(answersAtOnce());

    // A login reason of 900 characters and a trade refusal of 400,000,
    // markup and all, in the program's own box.
    KelvoAnalystUi_MessageBoxHelper::setRunner(nullptr);
    checkBox(window, QStringLiteral("登录失败\n") + QString(900, QLatin1Char('x')));
    checkBox(window, m_trap.hostileTexts(400000).last().second);
    KelvoAnalystUi_MessageBoxHelper::setRunner(m_boxes);

    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    QVERIFY(kelvoTestWaitFor([&answered] { return answered; }, kKelvoTestPatienceMs));
    QVERIFY(!m_trap.opened());
}

void tst_WholeProgramHostileServers::panelsAndNoticesReadNothing()
{
    KelvoTest_MessageBoxRecorder boxes;
    m_boxes = &boxes;
    KelvoTest_LauncherRecorder launcher;
    m_trap.reset();
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { check(window); }, kKelvoTestPatienceMs);
    QVERIFY(!m_trap.opened());
}

namespace {

QPushButton* titleButton(KelvoAnalystUi_MainWindow* window, const QString& text)
{
    for (QPushButton* button : window->form()->title->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

enum LongNamePlace { ForumLoads, BoardChooser, CategoryChooser, ForumRows, MessageList, MessageViewer };

// Waits until both panels show rows made after `act`: their rows before
// it are gone.
bool rowsMadeAnew(QWidget* first, QWidget* second, const std::function<void()>& act)
{
    const QPointer<KelvoAnalystForum_Line> firstOld = first->findChild<KelvoAnalystForum_Line*>();
    const QPointer<KelvoAnalystForum_Line> secondOld = second->findChild<KelvoAnalystForum_Line*>();
    act();
    return kelvoTestWaitFor([&] { return !firstOld && !secondOld && shownRows(first) > 0 && shownRows(second) > 0; },
                           kKelvoTestPatienceMs);
}

} // namespace

// A message's notice rests at the bottom right of the work area over the
// charts, the forum panel and the trade panel; a popup or a modal dialog
// that comes over it moves it, and it is back in its corner as soon as that
// went.
void tst_WholeProgramHostileServers::noticesRestInTheirCorner()
{
    KelvoTest_MessageBoxRecorder boxes;
    m_boxes = &boxes;
    KelvoTest_LauncherRecorder launcher;
    DemoProgram::runAsDemoUser(
        [this](KelvoAnalystUi_MainWindow* window) {
            // The trade panel shown, its tables' row buttons under the corner.
            QWidget* panel = window->tradePanel();
            if (panel->isHidden()) {
                QPushButton* toggle = titleButton(window, QStringLiteral("交易面板"));
                QVERIFY(toggle);
                QTest::mouseClick(toggle, Qt::LeftButton);
            }
            QVERIFY(kelvoTestWaitFor([&] { return panel->isVisible(); }, kKelvoTestPatienceMs));
            KelvoMessageForm* messages = window->messagePage();
            QVERIFY(messages);
            KelvoTest_MessageChannel::Message message;
            message.id = 1998;
            message.dt = QDateTime::currentDateTime();
            message.title = QStringLiteral("行情提醒");
            message.shortmsg = QStringLiteral("s");
            message.body = "b";
            m_channel->put(message);
            for (KelvoMessageWidget* channel : messages->findChildren<KelvoMessageWidget*>())
                QVERIFY(channel->getter()->requestList(true));
            QVERIFY(kelvoTestWaitFor([] { return openNotices().size() == 1; }, kKelvoTestPatienceMs));
            QWidget* notice = openNotices().first();
            QVERIFY(
                kelvoTestWaitFor([notice] { return !notice->findChild<QPropertyAnimation*>(); }, kKelvoTestPatienceMs));
            const QRect corner = KelvoMessageNotice::slideEnd(window->screen()->availableGeometry(), notice->size());
            const auto atCorner = [notice, corner] {
                return notice->geometry() == corner && notice->property("noticeRestingPlace").toRect() == corner;
            };
            QVERIFY2(atCorner(), qPrintable(describe(notice->geometry()) + " for " + describe(corner)));
            QCOMPARE(notice->windowTitle(), KelvoAnalyst_ConfigHelper::instance()->name);

            // The window with the notice, a window of its own, where it rests.
            QPixmap picture = window->grab();
            QPainter painter(&picture);
            painter.drawPixmap(window->mapFromGlobal(notice->pos()), notice->grab());
            painter.end();
            picture.save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHostileServers-corner.png"));

            // A popup and a modal dialog over the corner, each in its turn.
            QMenu menu;
            for (int i = 0; i < 12; ++i)
                menu.addAction(QStringLiteral("菜单项 %1").arg(i));
            QDialog dialog(window);
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.resize(notice->width() + 100, notice->height() + 100);
            for (QWidget* obstacle : QList<QWidget*>{&menu, &dialog}) {
                if (obstacle == &menu)
                    menu.popup(corner.topLeft() + QPoint(20, 20));
                else
                    obstacle->show();
                obstacle->move(corner.topLeft() - QPoint(30, 30));
                QVERIFY(kelvoTestWaitForExposed(obstacle));
                QVERIFY(kelvoTestWaitFor([&] { return !notice->geometry().intersects(obstacle->frameGeometry()); },
                                        kKelvoTestPatienceMs));
                QVERIFY(notice->isVisible());
                obstacle->hide();
                QVERIFY2(kelvoTestWaitFor(atCorner, kKelvoTestPatienceMs), qPrintable(describe(notice->geometry())));
            }
        },
        kKelvoTestPatienceMs);
}

// SIGTERM while the program runs: it leaves its event loop and ends through
// its whole end, which takes the forwarding page that held the user's login.
void tst_WholeProgramHostileServers::endSignalTakesTheForwardingPages()
{
    KelvoTest_MessageBoxRecorder boxes;
    m_boxes = &boxes;
    // The desktop's opener: a script that notes the page it was handed.
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Whole or not at all: the file appears once the address is in it.
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.opened\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    QString page;
    bool signalled = false;
    KelvoTest_LoginDriver driver({DemoProgram::typeDemoLogin});
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (signalled || !window || !window->isVisible() || KelvoAnalystUi_Login::instance())
            return;
        signalled = true;
        probe.stop();
        // A forum post opened with the user's login: a forwarding page.
        QList<KelvoAnalystForum_Line*> rows;
        QVERIFY(kelvoTestWaitFor(
            [&] {
                rows.clear();
                for (KelvoAnalystForum_Line* row : window->findChildren<KelvoAnalystForum_Line*>()) {
                    if (row->isVisible())
                        rows.append(row);
                }
                return !rows.isEmpty();
            },
            kKelvoTestPatienceMs));
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        QVERIFY(kelvoTestWaitFor([&] { return QFile::exists(opener + ".opened"); }, kKelvoTestPatienceMs));
        QFile handed(opener + ".opened");
        QVERIFY(handed.open(QIODevice::ReadOnly));
        page = QUrl(QString::fromUtf8(handed.readAll())).toLocalFile();
        QVERIFY2(QFile::exists(page), qPrintable(page));
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    });
    const int exitCode = DemoProgram::run(probe, kKelvoTestPatienceMs);
    qputenv("PATH", path);
    QCOMPARE(exitCode, 0);
    QCOMPARE(driver.done(), 1);
    QVERIFY(signalled);
    QVERIFY(!page.isEmpty());
    QVERIFY2(!QFile::exists(page), qPrintable(page));
    // The whole end ran: the window, the guard and the lock are gone.
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());
    QVERIFY(!sSingleProcessHandler);
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFile::exists(KelvoAnalyst_SingleProcessHandler::lockFilePath(KelvoAnalyst_ConfigHelper::instance()->pinyin)),
        kKelvoTestPatienceMs);
}

void tst_WholeProgramHostileServers::serveLongNames()
{
    const auto longName = [](int n, int length) {
        return QStringLiteral("名%1").arg(n) + QString(length, QLatin1Char('n'));
    };
    QList<KelvoTest_ForumSite::Board> boards;
    QList<KelvoTest_ForumSite::Category> categories;
    for (int i = 0; i < 25; ++i) {
        boards.append({2 + i, 1 + i, longName(i, 400000), QString(), false, 0});
        categories.append({40 + i, longName(i, 100000), QString(), 0});
    }
    boards.append({90, 99, longName(90, 400000), QString(), true, 0});
    m_forum.setBoards(boards);
    m_forum.setCategories(categories);
    for (int i = 0; i < 6; ++i) {
        KelvoTest_ForumSite::Topic topic;
        topic.id = 3000 + i;
        topic.fid = 2;
        topic.title = longName(i, 400000);
        topic.dt = QDateTime::currentDateTime();
        m_forum.addTopic(topic);
        m_forum.addNews({3100 + i, 40, longName(i, 400000), QDateTime::currentDateTime()});
    }
    // A list page holds a megabyte at most: ten titles of 90,000.
    for (const KelvoTest_MessageChannel::Message& message : m_channel->messages())
        m_channel->remove(message.id);
    for (int i = 0; i < 10; ++i) {
        KelvoTest_MessageChannel::Message message;
        message.id = 4000 + i;
        message.dt = QDateTime::currentDateTime();
        message.title = longName(i, 90000);
        message.shortmsg = QStringLiteral("s");
        message.body = QByteArray("<html><body><p>") + QByteArray("word ").repeated(20000) + QByteArray("</p></body></html>");
        m_channel->put(message);
    }
}

void tst_WholeProgramHostileServers::showLongNames(KelvoAnalystUi_MainWindow* window, int place)
{
    auto* page = window->findChild<KelvoAnalystForum_MainWindow*>();
    QVERIFY(page);
    QWidget* w0 = page->findChild<KelvoAnalystForum_Widget*>(QStringLiteral("w0"));
    QWidget* w1 = page->findChild<KelvoAnalystForum_Widget*>(QStringLiteral("w1"));
    KelvoMessageForm* messages = window->messagePage();
    QVERIFY(messages);
    const auto lookAtChooser = [](QWidget* panel, const std::function<void(QDialog*)>& look) {
        QTimer::singleShot(0, qApp, [look] {
            auto* dialog = qobject_cast<KelvoAnalystForum_SettingDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(kelvoTestWaitForExposed(dialog));
            look(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btn_cancel")), Qt::LeftButton);
        });
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("btn_setting")), Qt::LeftButton);
    };
    switch (place) {
    case ForumLoads:
        // As at login: the board list and the categories, then the panels.
        QVERIFY(rowsMadeAnew(w0, w1, [page] { page->refresh(); }));
        QVERIFY(w0->findChild<QLabel*>(QStringLiteral("forum_title"))->text().endsWith(QChar(0x2026)));
        break;
    case BoardChooser:
        lookAtChooser(w0, [](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget"));
            QCOMPARE(list->count(), 25);
            auto* box = qobject_cast<QCheckBox*>(list->itemWidget(list->item(0)));
            QVERIFY(kelvoTestWaitFor([box] { return box->text().endsWith(QChar(0x2026)); }, kKelvoTestPatienceMs));
            dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHostileServers-chooser.png"));
        });
        break;
    case CategoryChooser:
        lookAtChooser(w1, [](QDialog* dialog) {
            QVERIFY(dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"))->topLevelItemCount() == 25);
        });
        break;
    case ForumRows:
        QVERIFY(rowsMadeAnew(w0, w1, [] {
            IForumInterface::command(QStringLiteral("RefreshFid"), 2);
            IForumInterface::command(QStringLiteral("RefreshNid"), 40);
        }));
        break;
    case MessageList:
    case MessageViewer: {
        KelvoMessageWidget* channel = messages->findChild<KelvoMessageWidget*>();
        QVERIFY(channel);
        ItemGetter* getter = channel->getter();
        QVERIFY(getter->requestList(true));
        QVERIFY(kelvoTestWaitFor([getter] { return getter->item(4009); }, kKelvoTestPatienceMs));
        if (place == MessageList) {
            messages->updateContent(getter->item(4009));
            QVERIFY(messages->findChild<QLabel*>(QStringLiteral("ftitle"))->text().endsWith(QChar(0x2026)));
            break;
        }
        messages->notifyHelper()->showViewer(getter->item(4009));
        KelvoMessageNotifyWidget* viewer = messages->notifyHelper()->viewer();
        QVERIFY(viewer);
        QVERIFY(kelvoTestWaitFor(
            [viewer] {
                return viewer->findChild<QLabel*>(QStringLiteral("content"))->text().contains(QLatin1String("word"));
            },
            kKelvoTestPatienceMs));
        // One long paragraph: the viewer scrolls it.
        QScrollBar* bar = viewer->findChild<QScrollArea*>(QStringLiteral("scrollArea"))->verticalScrollBar();
        QVERIFY(kelvoTestWaitFor([bar] { return bar->isVisible() && bar->maximum() > 0; }, kKelvoTestPatienceMs));
        viewer->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHostileServers-viewer.png"));
        viewer->close();
        break;
    }
    }
}

void tst_WholeProgramHostileServers::longNamesKeepProgramAnswering_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("forum board names and categories as at login") << int(ForumLoads);
    QTest::newRow("board names in the chooser") << int(BoardChooser);
    QTest::newRow("category titles in the chooser") << int(CategoryChooser);
    QTest::newRow("topic and news titles as the panels reload") << int(ForumRows);
    QTest::newRow("message titles of a list page") << int(MessageList);
    QTest::newRow("a body of one long paragraph in the viewer") << int(MessageViewer);
}

void tst_WholeProgramHostileServers::longNamesKeepProgramAnswering()
{
    // Names of hundreds of thousands of characters held the program for
    // seconds at login and each time the chooser opened: how long the GUI
    // takes to answer while each place reads and shows them.
    QFETCH(int, place);
    serveLongNames();
    KelvoTest_MessageBoxRecorder boxes;
    KelvoTest_LauncherRecorder launcher;
    qint64 longest = -1;
    DemoProgram::runAsDemoUser(
        [&](KelvoAnalystUi_MainWindow* window) {
            auto* page = window->findChild<KelvoAnalystForum_MainWindow*>();
            QVERIFY(page);
            // The login's own reading done first: megabytes, read away from
            // the GUI thread, slowly on a loaded machine.
            QVERIFY(kelvoTestWaitFor(
                [page] { return shownRows(page->findChild<KelvoAnalystForum_Widget*>(QStringLiteral("w0"))) > 0; },
                kKelvoTestPatienceMs));
            KelvoTest_GuiProbe probe;
            probe.start();
            showLongNames(window, place);
            longest = probe.longestHoldMs();
        },
        kKelvoTestPatienceMs);
    QVERIFY(longest >= 0);
    qInfo("The GUI answered within %lld ms.", longest);
    QVERIFY2(longest < KelvoTest_GuiProbe::kHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
}

namespace {

enum LargeReply { LoginLinkMessage, ForumBoardList };

// A board list of about `bytes`: many boards, as a parse takes longest.
QByteArray largeBoardList(int bytes)
{
    QList<KelvoTest_ForumSite::Board> boards;
    const QString name = QStringLiteral("板块") + QString(120, QLatin1Char('b'));
    const int perBoard = KelvoTest_ForumSite::boardsReply({{2, 1, name, QString(), false, 0}}).size();
    for (int i = 0; i < bytes / perBoard; ++i)
        boards.append({2 + i, 1 + i, name, QString(), false, 0});
    return KelvoTest_ForumSite::boardsReply(boards);
}

} // namespace

void tst_WholeProgramHostileServers::endSignalDuringALargeReplyEndsWithinSeconds_data()
{
    QTest::addColumn<int>("reply");
    QTest::newRow("a 60 MB login-link message arriving") << int(LoginLinkMessage);
    QTest::newRow("a 30 MB forum board list being read") << int(ForumBoardList);
}

void tst_WholeProgramHostileServers::endSignalDuringALargeReplyEndsWithinSeconds()
{
    // Before, the end waited for the login link to search a 60 MB message
    // from its start at every read, and for the forum's reading of its
    // board list: a minute and more, while a start made then ended silently.
    QFETCH(int, reply);
    const int endBoundMs = 20000;
    std::atomic<bool> boardsServed{false};
    if (reply == ForumBoardList) {
        const QByteArray boards = largeBoardList(30 << 20);
        m_http.setHandler([this, boards, &boardsServed](const QString& target, KelvoTest_HttpResponder::Response* response) {
            if (target.contains(QLatin1String("queryforum.ashx"))) {
                *response = KelvoTest_HttpResponder::ok(boards);
                boardsServed = true;
                return true;
            }
            return m_forum.answer(target, response) || m_channel->answer(target, response);
        });
    }
    KelvoTest_MessageBoxRecorder boxes;
    KelvoTest_LoginDriver driver({DemoProgram::typeDemoLogin});

    // A start made as the end begins: it finds the running copy ending.
    QTemporaryDir laterHome;
    QProcess later;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), laterHome.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    later.setProcessEnvironment(environment);
    const QMetaObject::Connection startLater = connect(qApp, &QCoreApplication::aboutToQuit, [&later] {
        later.start(QStringLiteral(KELVO_BIN_DIR "/KelvoAnalyst"), QStringList());
    });

    bool signalled = false;
    QElapsedTimer sinceSignal;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (signalled || !window || !window->isVisible() || KelvoAnalystUi_Login::instance())
            return;
        // Served and fetched whole: the client closed its connection and is
        // reading the list.
        if (reply == ForumBoardList && (!boardsServed || !m_http.server().openConnections().isEmpty()))
            return;
        if (reply == LoginLinkMessage) {
            const QByteArray message = "{\"cmd\":999,\"pad\":\"" + QByteArray(60 << 20, 'p') + "\",\"x\":1}\r\n\r\n";
            KelvoTest_LoginServer& login = m_demo.centre->market().login();
            for (int connection : login.server().openConnections())
                login.push(connection, {KelvoTest_TcpServer::whole(message)});
        }
        signalled = true;
        probe.stop();
        sinceSignal.start();
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    });
    const int exitCode = DemoProgram::run(probe, kKelvoTestPatienceMs);
    const qint64 endMs = signalled ? sinceSignal.elapsed() : -1;
    disconnect(startLater);
    m_http.setHandler([this](const QString& target, KelvoTest_HttpResponder::Response* response) {
        return m_forum.answer(target, response) || m_channel->answer(target, response);
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(driver.done(), 1);
    QVERIFY(signalled);
    qInfo("The end took %lld ms.", endMs);
    QVERIFY2(endMs < endBoundMs, qPrintable(QStringLiteral("%1 ms").arg(endMs)));

    // The start made meanwhile comes up once the end is over, and ends
    // well itself.
    QVERIFY(later.waitForStarted(kKelvoTestPatienceMs));
    const QString listening =
        KelvoAnalyst_SingleProcessHandler::watchDogPath(KelvoAnalyst_ConfigHelper::instance()->pinyin);
    QVERIFY2(kelvoTestWaitFor([&] { return QFileInfo::exists(listening) || later.state() != QProcess::Running; },
                             kKelvoTestPatienceMs),
             later.readAllStandardError().constData());
    QVERIFY2(later.state() == QProcess::Running, later.readAllStandardError().constData());
    QCOMPARE(::kill(pid_t(later.processId()), SIGTERM), 0);
    QVERIFY(later.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
}

QTEST_MAIN(tst_WholeProgramHostileServers)
#include "tst_WholeProgramHostileServers.moc"
