/*
 * Shows one clickable row of a forum panel and fills it from a topic or a news item. setTopic and
 * setNews both set the id, kind, title and icon list and switch the labels on or off, so one row
 * can be refilled with either kind. The icons are no widgets of their own: the event filter paints
 * them on lab2 from the data holder's pixmaps. A mouse release inside the row builds the address
 * from the stored kind and id and opens it with the login.
 */
#include "KelvoAnalystForum_Line.h"

#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_LoginQuery.h"
#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoForumLogging.h"
#include "Ui_KelvoAnalystForum_Line.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

KelvoAnalystForum_Line::KelvoAnalystForum_Line(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_KelvoAnalystForum_Line)
{
    ui->setupUi(this);
    // The icons are painted when lab2 gets its paint event. Without this filter the list in mIcons
    // would never reach the screen.
    ui->lab2->installEventFilter(this);
}

KelvoAnalystForum_Line::~KelvoAnalystForum_Line()
{
    delete ui;
}

void KelvoAnalystForum_Line::setTitle(const QString& title)
{
    ui->lab1->setTitle(title);
    // Titles the server decorates itself are shown greyed.
    ui->lab1->setEnabled(!title.contains(QLatin1String("text-decoration:underline"), Qt::CaseInsensitive)
                         && !title.contains(QLatin1String("style="), Qt::CaseInsensitive));
}

void KelvoAnalystForum_Line::setNews(const KelvoAnalystForum_News& news)
{
    mIsTopic = false;
    mIcons.clear();
    ui->lab0->setText(timeText(news.creattime));
    mId = news.id;
    setTitle(news.title);
    ui->lab0->setVisible(true);
    ui->lab1->setVisible(true);
    ui->lab2->setVisible(false);
    ui->lab3->setVisible(false);
}

void KelvoAnalystForum_Line::setTopic(const KelvoAnalystForum_Topic& topic)
{
    mIsTopic = true;
    mIcons.clear();
    setTitle(topic.title);
    mId = topic.id;
    if (topic.attachment == 1)
        mIcons.append(KelvoAnalystForum_Data::IconAttachment);
    else if (topic.attachment == 2 || topic.attachment == 3)
        mIcons.append(KelvoAnalystForum_Data::IconAttachmentImage);
    if (topic.flags & KelvoAnalystForum_Topic::New)
        mIcons.append(KelvoAnalystForum_Data::IconNew);
    if (topic.flags & KelvoAnalystForum_Topic::Replied)
        mIcons.append(KelvoAnalystForum_Data::IconReply);
    const int digest = topic.digestLevel();
    // Level 2 gives IconDigest1 + 1, which is IconDigest2, so the three digest icons must stay
    // neighbours in the enum. Levels 0 and 4 to 7 show none.
    if (digest >= 1 && digest <= 3)
        mIcons.append(KelvoAnalystForum_Data::IconDigest1 + digest - 1);
    // Uses the same 20 pixels per icon as the painting in eventFilter, so three icons reserve 60.
    // Change both together.
    ui->lab2->setMinimumWidth(20 * mIcons.size());
    ui->lab3->setText(timeText(topic.dt));
    ui->lab0->setVisible(false);
    ui->lab1->setVisible(true);
    ui->lab2->setVisible(!mIcons.isEmpty());
    ui->lab3->setVisible(true);
}

QString KelvoAnalystForum_Line::postUrl(bool topic, int id)
{
    const QString base = KelvoAnalystForum_Data::instance ? KelvoAnalystForum_Data::instance->url : QString();
    if (topic)
        return base + QStringLiteral("showtopic-%1.aspx").arg(id);
    return base + QStringLiteral("news/newsdetail.aspx?id=%1").arg(id);
}

QString KelvoAnalystForum_Line::timeText(const QDateTime& t, const QDateTime& now)
{
    // Counts calendar days, not spans of 24 hours: 23:59 seen two minutes later is already one day
    // old. A time in the future gives a negative count and shows as a date. An invalid time counts
    // as 0 days and gives an empty text.
    const qint64 days = t.daysTo(now);
    if (days == 0)
        return t.toString(QStringLiteral("hh:mm:ss"));
    if (days == 1)
        return QStringLiteral("昨天");
    return t.toString(QStringLiteral("MM月dd日"));
}

bool KelvoAnalystForum_Line::eventFilter(QObject* watched, QEvent* event)
{
    const KelvoAnalystForum_Data* data = KelvoAnalystForum_Data::instance;
    if (watched == ui->lab2 && event->type() == QEvent::Paint && !mIcons.isEmpty() && data) {
        QPainter painter(ui->lab2);
        for (int i = 0; i < mIcons.size(); ++i) {
            // value() gives an empty pixmap for an index outside the list. Each icon is centred by
            // height: 16 pixels in a label of 24 start at 4.
            const QPixmap& icon = data->icons.value(mIcons.at(i));
            painter.drawPixmap(20 * i, (ui->lab2->height() - icon.height()) / 2, icon);
        }
    }
    // Passing the event on returns false, so lab2 still does its own painting after the icons are
    // drawn.
    return QWidget::eventFilter(watched, event);
}

// The base class is not called, as it would ignore the press. Keeping the event makes this row
// receive the matching release.
void KelvoAnalystForum_Line::mousePressEvent(QMouseEvent*)
{
    mPressed = true;
}

void KelvoAnalystForum_Line::mouseReleaseEvent(QMouseEvent* event)
{
    mPressed = false;
    update();
    // Dragging out of the row before letting go cancels the click.
    if (!rect().contains(event->pos()))
        return;
    qCDebug(lcForum) << "KelvoAnalystForum_Line mouse release in rect";
    forumOpenWithLogin(postUrl(mIsTopic, mId), this);
}

void KelvoAnalystForum_Line::enterEvent(QEvent*)
{
    mHover = true;
    update();
}

void KelvoAnalystForum_Line::leaveEvent(QEvent*)
{
    mHover = false;
    update();
}

void KelvoAnalystForum_Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), (mHover || mPressed) ? QColor(52, 53, 48) : QColor(26, 26, 26));
    // The style sheet's own painting, as a plain widget.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
