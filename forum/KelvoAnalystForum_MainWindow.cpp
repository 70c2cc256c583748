/*
 * Loads the board list and the news categories for the forum page and shows the page once both
 * answers are in. refresh() starts the two requests, and slot_HttpRequestEnd tells the answers
 * apart by session number and has them parsed in the background. boardsRead and categoriesRead
 * then pass the results to the data holder and the panels, and showWhenBothIn decides between the
 * page and the retry button. readServerAddress has to run before refresh(), because the request
 * addresses are built on the holder's url.
 */
#include "KelvoAnalystForum_MainWindow.h"

#include "BackgroundWork.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoForumLogging.h"
#include "QProgressIndicator.h"
#include "Tovi_HttpDownload.h"
#include "Ui_KelvoAnalystForum_MainWindow.h"
#include "notice/KelvoMessageNotifyRightBottomWidget.h"

#include <QDomElement>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <utility>

KelvoAnalystForum_MainWindow::KelvoAnalystForum_MainWindow(QWidget* parent)
    : QWidget(parent)
    , mReading(new BackgroundWork)
    , mData(new KelvoAnalystForum_Data)
    , ui(new Ui_KelvoAnalystForum_MainWindow)
{
    ui->setupUi(this);
}

KelvoAnalystForum_MainWindow::~KelvoAnalystForum_MainWindow()
{
    // Goes first, since its finishing callbacks use this object, its widgets and the data holder.
    delete mReading;
    delete ui;
    // Goes after the widgets, whose rows reach the holder through its static `instance`.
    delete mData;
    // The set is taken out first: each notice leaves it as it goes.
    const QSet<KelvoMessageNotifyRightBottomWidget*> notices = std::exchange(mNotices, {});
    qDeleteAll(notices);
    mHttpPool.setAllExitFlag();
}

void KelvoAnalystForum_MainWindow::readServerAddress()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    // Without a configuration the element is null, and its children's texts are empty. All three
    // settings then become empty strings, and isForumServerUrl accepts no address.
    const QDomElement forum = config ? config->forumNode() : QDomElement();
    mData->url = forum.firstChildElement(QStringLiteral("url")).text();
    mData->defaultforum = forum.firstChildElement(QStringLiteral("defaultforum")).text();
    mData->defaultnews = forum.firstChildElement(QStringLiteral("defaultnews")).text();
}

// Ends the request it replaces, then starts a new one and returns its session number. The caller
// must keep that number, as it is the only way to recognise the answer. The connection is made by
// signature text and checked only at run time, so the receiver's slot must match it exactly.
int KelvoAnalystForum_MainWindow::startRequest(const QString& address, QObject* receiver, int replaced)
{
    endRequest(replaced);
    Tovi_HttpDownload* download = mHttpPool.newHttp();
    const int session = download->session();
    // Every requester has this slot; the signal comes in the GUI thread.
    connect(download, SIGNAL(done(int, bool, QString, QSharedPointer<QByteArray>)), receiver,
            SLOT(slot_HttpRequestEnd(int, bool, QString, QSharedPointer<QByteArray>)));
    // Started after connecting, so that even a quick end finds the slot in place. kMaxReplyBytes
    // goes along as the limit for the reply.
    download->startGetFile(address, 0, QString(), kMaxReplyBytes);
    return session;
}

void KelvoAnalystForum_MainWindow::endRequest(int session)
{
    mHttpPool.setSessionExitFlag(session);
}

void KelvoAnalystForum_MainWindow::refresh()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const int uid = config ? config->userId : 0;
    // All four are cleared before the new requests start. Otherwise an answer to one of them would
    // meet the other's flag from the last round and end the loading too early.
    mForumReplied = false;
    mNewsReplied = false;
    mForumOk = false;
    mHasPrivacy = false;
    const QString boards = mData->url + QStringLiteral("admin/queryforum.ashx?uid=%1").arg(uid);
    qCDebug(lcForum) << "KelvoAnalystForum_MainWindow::refresh()" << boards;
    // The old number is passed in before the new one is stored. From then on an answer to the old
    // request matches neither session and is ignored.
    mGetForumSession = startRequest(boards, this, mGetForumSession);
    refreshCategories();
    ui->stackedWidget->setCurrentWidget(ui->page0);
    ui->btn_retry->hide();
    ui->lab_retry->hide();
    ui->pi->startAnimation();
}

// Can also run alone. It leaves mNewsReplied and the board flags as they are, so after a finished
// load its answer goes straight through showWhenBothIn.
void KelvoAnalystForum_MainWindow::refreshCategories()
{
    const QString categories = mData->url + QStringLiteral("admin/newshandler.ashx?action=category");
    qCDebug(lcForum) << "KelvoAnalystForum_MainWindow::refresh()" << categories;
    mGetNewsSession = startRequest(categories, this, mGetNewsSession);
}

void KelvoAnalystForum_MainWindow::refreshPanels(bool boardCommand, int id)
{
    for (KelvoAnalystForum_Widget* panel : {ui->w0, ui->w1, ui->w2})
        panel->refreshIfShown(boardCommand, id);
}

void KelvoAnalystForum_MainWindow::showNotice(const QString& title, const QString& url)
{
    auto* notice = new KelvoMessageNotifyRightBottomWidget();
    // Closed (hidden now, deleted later) before the new one finds its
    // place, which so is the old one's.
    for (KelvoMessageNotifyRightBottomWidget* old : qAsConst(mNotices))
        old->close();
    // Added after the loop, so the new notice is not closed along with the old ones. It has no
    // parent widget; this set is what lets the destructor delete it.
    mNotices.insert(notice);
    // It shows itself once it has a place.
    notice->showNotify(title, url);
}

void KelvoAnalystForum_MainWindow::forgetNotice(KelvoMessageNotifyRightBottomWidget* notice)
{
    // Drops the pointer only and deletes nothing.
    mNotices.remove(notice);
}

void KelvoAnalystForum_MainWindow::slot_HttpRequestEnd(int session, bool error, const QString&,
                                                       QSharedPointer<QByteArray> pStr)
{
    // An error or a missing body gives an empty array. The background work captures it by value,
    // so it doesn't depend on pStr living on.
    const QByteArray body = pStr && !error ? *pStr : QByteArray();
    if (session == mGetForumSession) {
        qCDebug(lcForum) << "session==mGetForumSession";
        // Read and stored away from the GUI thread: a reply may be megabytes.
        auto boards = QSharedPointer<ForumBoardLists>::create();
        const QString file = KelvoAnalystForum_Data::valuePath(QStringLiteral("forumvalue.data"));
        // The first function fills the shared list, and the second reads it when that is done. The
        // session number goes along because a refresh may start in the meantime, and boardsRead
        // has to notice that.
        mReading->run(
            [body, boards, error, file] {
                boards->ok = !error
                    && KelvoAnalystForum_Data::parseBoards(body, boards->publicBoards, boards->privateBoards,
                                                           &boards->cut, &boards->tooDeep);
                // Only a well-formed reply is stored, so after a failure the file still holds the
                // last good one.
                if (boards->ok)
                    KelvoAnalystForum_Data::writeValue(file, body);
            },
            [this, session, boards] { boardsRead(session, *boards); });
    } else if (session == mGetNewsSession) {
        qCDebug(lcForum) << "session==mGetNewsSession";
        auto categories = QSharedPointer<ForumCategoryTree>::create();
        const QString file = KelvoAnalystForum_Data::valuePath(QStringLiteral("newsvalue.data"));
        mReading->run(
            [body, categories, error, file] {
                categories->ok = !error
                    && KelvoAnalystForum_Data::parseCategories(body, categories->categories, &categories->topLevel,
                                                               &categories->cut, &categories->tooDeep);
                if (categories->ok)
                    KelvoAnalystForum_Data::writeValue(file, body);
            },
            [this, session, categories] { categoriesRead(session, *categories); });
    }
}

void KelvoAnalystForum_MainWindow::boardsRead(int session, const ForumBoardLists& boards)
{
    // A refresh since has asked again.
    if (session != mGetForumSession)
        return;
    // Set for a failed reply as well. Otherwise showWhenBothIn would wait for good and the retry
    // button would not appear.
    mForumReplied = true;
    if (boards.ok) {
        mData->setBoards(boards);
        QList<ForumBoardPtr> chosen;
        mData->readForumSelection(boards.publicBoards, chosen);
        // The first panel gets the user's choice of public boards, the third all private ones. The
        // latter come from the reply itself, as the holder keeps no private boards.
        ui->w0->setForumIds(chosen);
        ui->w2->setForumIds(boards.privateBoards.values());
        mHasPrivacy = !boards.privateBoards.isEmpty();
        mForumOk = true;
    }
    showWhenBothIn();
}

void KelvoAnalystForum_MainWindow::categoriesRead(int session, const ForumCategoryTree& categories)
{
    // As with the boards, a result that a newer request has replaced is dropped before it touches
    // any state.
    if (session != mGetNewsSession)
        return;
    mNewsReplied = true;
    if (categories.ok) {
        mData->setCategories(categories);
        QList<ForumCategoryPtr> chosen;
        mData->readNewsSelection(categories.categories, chosen);
        ui->w1->setNewsIds(chosen);
    } else {
        // Missing categories concern this panel alone. The page still opens when the boards were
        // read, as mForumOk decides that.
        ui->w1->requestFailed();
    }
    showWhenBothIn();
}

void KelvoAnalystForum_MainWindow::showWhenBothIn()
{
    // The two answers may come in either order. The first one stops here and the second goes on.
    if (!mForumReplied || !mNewsReplied)
        return;
    // Loading is over either way: a wheel left turning on the hidden page
    // would wake the program 25 times a second for good.
    ui->pi->stopAnimation();
    if (mForumOk) {
        ui->stackedWidget->setCurrentWidget(ui->page1);
        // The private panel and its divider appear together, and only when the server listed
        // private boards.
        ui->w2->setVisible(mHasPrivacy);
        ui->split1->setVisible(mHasPrivacy);
    } else {
        ui->btn_retry->show();
        ui->lab_retry->show();
    }
}

void KelvoAnalystForum_MainWindow::on_btn_retry_clicked()
{
    // Asks for both lists again, even if only the boards failed.
    refresh();
}
