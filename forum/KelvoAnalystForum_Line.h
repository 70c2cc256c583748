#pragma once

#include "KelvoAnalystForum_News.h"
#include "KelvoAnalystForum_Topic.h"
#include "KelvoMessageForumExport.h"

#include <QVector>
#include <QWidget>

class Ui_KelvoAnalystForum_Line;

// One row of a forum panel: a topic (title, icons, time) or a news item
// (time, title). It lights up under the mouse; a click opens the post with
// the user's login.
class FORUM_EXPORT KelvoAnalystForum_Line : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystForum_Line(QWidget* parent = nullptr);
    ~KelvoAnalystForum_Line() override;

    void setTopic(const KelvoAnalystForum_Topic& topic);
    void setNews(const KelvoAnalystForum_News& news);

    int id() const { return mId; }
    bool isTopic() const { return mIsTopic; }
    // Indexes into the data holder's icons, in drawing order.
    QVector<int> icons() const { return mIcons; }

    // The post's address on the forum server.
    static QString postUrl(bool topic, int id);
    // "hh:mm:ss" today, "昨天" the day before, "MM月dd日" otherwise.
    static QString timeText(const QDateTime& t, const QDateTime& now = QDateTime::currentDateTime());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setTitle(const QString& title);

    int mId = 0;
    bool mHover = false;
    bool mIsTopic = false;
    bool mPressed = false;
    QVector<int> mIcons;
    Ui_KelvoAnalystForum_Line* ui;
};
