/*
 * Shows the newest posts for a set of chosen ids. setForumIds or setNewsIds stores the choice,
 * clears the rows and calls refresh, which sends one request through the page and keeps its number
 * in mSession. The reply comes to slot_HttpRequestEnd, is parsed by mReading and reaches showRows,
 * which announces a new post and then rebuilds the rows. mSession is compared both when the reply
 * arrives and after parsing, so a result of an earlier choice is dropped.
 */
#include "KelvoAnalystForum_Widget.h"

#include "BackgroundWork.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_LoginQuery.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoForumLogging.h"
#include "Ui_KelvoAnalystForum_Widget.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Without a data holder this is empty, and the addresses built on it are bare relative paths.
QString baseUrl()
{
    return KelvoAnalystForum_Data::instance ? KelvoAnalystForum_Data::instance->url : QString();
}

int userId()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    return config ? config->userId : 0;
}

} // namespace

KelvoAnalystForum_Widget::KelvoAnalystForum_Widget(Type type, QWidget* parent)
    : QWidget(parent)
    , mReading(new BackgroundWork)
    , ui(new Ui_KelvoAnalystForum_Widget)
    , mType(type)
{
    ui->setupUi(this);
    if (mType == News)
        ui->forum_title->setTitle(QStringLiteral("新闻"));
}

KelvoAnalystForum_Widget::~KelvoAnalystForum_Widget()
{
    delete mReading;
    delete ui;
}

// One private board among the chosen ones sets mIsPrivacy, which sends the whole request to the
// private query address.
void KelvoAnalystForum_Widget::setForumIds(const QList<ForumBoardPtr>& boards)
{
    mIds.clear();
    mIsPrivacy = false;
    QStringList names;
    for (const ForumBoardPtr& board : boards) {
        // The chosen list may name a board twice; the title names it once.
        if (!mIds.contains(board->id))
            names.append(board->name);
        mIds.insert(board->id);
        if (board->isprivacy)
            mIsPrivacy = true;
    }
    mMoreUrl.clear();
    if (boards.size() == 1) {
        const ForumBoardPtr& board = boards.first();
        // Board 12 without a path gives "showforum-12.aspx" after the base address. With several
        // boards mMoreUrl stays empty and the "more" button opens the base address.
        mMoreUrl = board->path.isEmpty() ? baseUrl() + QStringLiteral("showforum-%1.aspx").arg(board->id)
                                         : baseUrl() + board->path;
    }
    ui->forum_title->setTitle(names.join(QLatin1Char('|')));
    ui->btn_setting->setVisible(!boards.isEmpty() && !boards.first()->isprivacy);
    // The old rows must go before the new reply comes, or announceFirstNew would compare it with
    // posts of the previous choice and announce one of them as new.
    clearLines();
    refresh();
}

void KelvoAnalystForum_Widget::setNewsIds(const QList<ForumCategoryPtr>& categories)
{
    mIds.clear();
    for (const ForumCategoryPtr& category : categories)
        mIds.insert(category->id);
    mMoreUrl.clear();
    if (categories.size() == 1) {
        const ForumCategoryPtr& category = categories.first();
        // A category's url is used as it stands, unlike a board's path, which is put after the
        // base address.
        mMoreUrl = category->url.isEmpty() ? baseUrl() + QStringLiteral("news/newslist.aspx?id=%1").arg(category->id)
                                           : category->url;
    }
    ui->forum_title->setTitle(QStringLiteral("新闻"));
    ui->btn_setting->setVisible(true);
    clearLines();
    refresh();
}

// QSet has no fixed order, so the ids are sorted by number: 12, 3 and 7 always give "3,7,12".
QString KelvoAnalystForum_Widget::joinIds() const
{
    QList<int> ids = mIds.values();
    std::sort(ids.begin(), ids.end());
    QStringList texts;
    for (int id : qAsConst(ids))
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

void KelvoAnalystForum_Widget::refresh()
{
    // Until this request fails, nothing has.
    ui->failed->hide();
    KelvoAnalystForum_MainWindow* page = KelvoAnalystForum_MainWindow::instance();
    if (!page)
        return;
    // Nothing chosen: the request of the choice before ends with it.
    if (mIds.isEmpty()) {
        page->endRequest(mSession);
        return;
    }
    QString address;
    if (mType == News) {
        address = baseUrl() + QStringLiteral("admin/newshandler.ashx?action=news&category=") + joinIds()
            + QStringLiteral("&count=6&index=1");
    } else {
        // Boards 3 and 12 for user 41 ask for "admin/query.ashx?fid=3,12&count=6&index=1&uid=41".
        // The count is written out here and has to follow kRows.
        address = baseUrl()
            + (mIsPrivacy ? QStringLiteral("admin/queryprivacy.ashx?fid=") : QStringLiteral("admin/query.ashx?fid="))
            + joinIds() + QStringLiteral("&count=6&index=1&uid=") + QString::number(userId());
    }
    // Passing the old number ends that request if it still runs; storing the new one makes a late
    // reply to the old one fail the session check.
    mSession = page->startRequest(address, this, mSession);
    qCDebug(lcForum) << "KelvoAnalystForum_Widget::refresh()" << address;
}

// boardCommand says which kind id belongs to. Board and category ids may be equal numbers, so the
// kind is compared before the id.
void KelvoAnalystForum_Widget::refreshIfShown(bool boardCommand, int id)
{
    if ((mType == Boards) != boardCommand)
        return;
    if (mIds.contains(id))
        refresh();
}

QSet<int> KelvoAnalystForum_Widget::shownIds() const
{
    QSet<int> ids;
    for (const KelvoAnalystForum_Line* row : findChildren<KelvoAnalystForum_Line*>()) {
        if (!row->isHidden())
            ids.insert(row->id());
    }
    return ids;
}

void KelvoAnalystForum_Widget::clearLines()
{
    // Hidden at once, so a reply before the event loop deletes them does
    // not count them as shown.
    for (KelvoAnalystForum_Line* row : findChildren<KelvoAnalystForum_Line*>()) {
        row->hide();
        row->deleteLater();
    }
}

// Announces at most one post per reply, the first in reply order that is not on show: with 7 and 8
// shown, a reply of 9, 8, 10 announces 9. An empty panel has nothing to compare with, so a first
// load stays silent.
void KelvoAnalystForum_Widget::announceFirstNew(const QList<QPair<int, QString>>& records)
{
    const QSet<int> shown = shownIds();
    if (shown.isEmpty())
        return;
    for (const auto& record : records) {
        if (shown.contains(record.first))
            continue;
        if (KelvoAnalystForum_MainWindow* page = KelvoAnalystForum_MainWindow::instance())
            page->showNotice(record.second, KelvoAnalystForum_Line::postUrl(mType == Boards, record.first));
        return;
    }
}

void KelvoAnalystForum_Widget::noticeNewTopics(const QList<ForumTopicPtr>& topics)
{
    QList<QPair<int, QString>> records;
    for (const ForumTopicPtr& topic : topics)
        records.append({topic->id, topic->title});
    announceFirstNew(records);
}

void KelvoAnalystForum_Widget::noticeNewNews(const QList<ForumNewsPtr>& news)
{
    QList<QPair<int, QString>> records;
    for (const ForumNewsPtr& one : news)
        records.append({one->id, one->title});
    announceFirstNew(records);
}

void KelvoAnalystForum_Widget::slot_HttpRequestEnd(int session, bool error, const QString&,
                                                   QSharedPointer<QByteArray> pStr)
{
    if (session != mSession)
        return;
    if (error) {
        requestFailed();
        return;
    }
    const QByteArray body = pStr ? *pStr : QByteArray();
    // Read away from the GUI thread: a reply may be megabytes.
    struct Read
    {
        bool ok = false;
        QList<ForumTopicPtr> topics;
        QList<ForumNewsPtr> news;
    };
    // Shared by both steps: the first fills it, the second reads it. The kind is copied into a
    // local so that the reading step does not touch the panel.
    auto read = QSharedPointer<Read>::create();
    const bool boards = mType == Boards;
    mReading->run(
        [body, read, boards] {
            read->ok = boards ? KelvoAnalystForum_Data::parseTopics(body, read->topics)
                              : KelvoAnalystForum_Data::parseNews(body, read->news);
        },
        [this, session, read] { showRows(session, read->ok, read->topics, read->news); });
}

void KelvoAnalystForum_Widget::showRows(int session, bool ok, const QList<ForumTopicPtr>& topics,
                                        const QList<ForumNewsPtr>& news)
{
    // Another request (another choice, a refresh) has gone out since.
    if (session != mSession)
        return;
    if (!ok) {
        requestFailed();
        return;
    }
    ui->failed->hide();
    // The notice must come before clearLines, because it compares the reply with the rows still on
    // show.
    if (mType == Boards)
        noticeNewTopics(topics);
    else
        noticeNewNews(news);
    clearLines();
    auto* layout = static_cast<QVBoxLayout*>(ui->content->layout());
    const int rows = std::min(kRows, mType == Boards ? topics.size() : news.size());
    for (int i = 0; i < rows; ++i) {
        auto* row = new KelvoAnalystForum_Line(this);
        if (mType == Boards)
            row->setTopic(*topics.at(i));
        else
            row->setNews(*news.at(i));
        // Inserting before the layout's last entry keeps that entry at the bottom and the rows in
        // reply order.
        layout->insertWidget(layout->count() - 1, row);
    }
}

void KelvoAnalystForum_Widget::requestFailed()
{
    // Rows on show stay; an empty panel says why it is empty.
    if (shownIds().isEmpty())
        ui->failed->show();
}

void KelvoAnalystForum_Widget::on_btn_reload_clicked()
{
    // A news panel without categories asks for them first; their reply
    // gives it its choice and rows.
    KelvoAnalystForum_MainWindow* page = KelvoAnalystForum_MainWindow::instance();
    if (mType == News && mIds.isEmpty() && page) {
        ui->failed->hide();
        page->refreshCategories();
        return;
    }
    refresh();
}

void KelvoAnalystForum_Widget::on_btn_more_clicked()
{
    forumOpenWithLogin(mMoreUrl.isEmpty() ? baseUrl() : mMoreUrl, this);
}

void KelvoAnalystForum_Widget::on_btn_setting_clicked()
{
    KelvoAnalystForum_SettingDialog dialog;
    if (!dialog.chooseIds(mType == Boards, mIds))
        return;
    clearLines();
    QString fileName;
    if (mType == Boards) {
        setForumIds(dialog.mForumList);
        fileName = QStringLiteral("forumselect.data");
    } else {
        setNewsIds(dialog.mNewsList);
        fileName = QStringLiteral("newsselect.data");
    }
    qCDebug(lcForum) << "save Config IdSet" << mIds;
    // Written after setForumIds or setNewsIds, which have just refilled mIds with the new choice.
    KelvoAnalystForum_Data::writeSelection(fileName, mIds);
}
