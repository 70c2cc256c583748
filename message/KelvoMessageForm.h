#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageSystemExport.h"
#include "tClassSetting.h"

#include <QDomNode>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QVariant>
#include <QWidget>

class KelvoMessageNotifyHelper;
class KelvoMessageWidget;
class QProgressIndicator;
class QPushButton;
class Ui_KelvoMessageForm;

// The message page: classes and channels from the messageserver section
// (a title button per class, asked of the host through
// signal_CreateTitleBtn), the channels of one class in a column on the
// left, the message on show on the right with "上一篇" and "下一篇". It
// applies the messages the login link pushes and owns the notices.
class MESSAGE_EXPORT KelvoMessageForm : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoMessageForm(QWidget* parent = nullptr);
    ~KelvoMessageForm() override;

    void init(QDomNode node);
    void setPage(int n);
    void clearAllPage();
    void checkNewFrontWhenLoginOk();
    // Shows a message; a null one re-shows the message on show.
    void updateContent(QSharedPointer<KelvoMessageItemData> item);
    void clearContent();
    void setWaitingState(bool waiting);
    void setNaviBtnState();

    const QList<QSharedPointer<tClassSetting>>& classes() const { return m_classes; }
    KelvoMessageNotifyHelper* notifyHelper() const { return m_notifyHelper; }
    QSharedPointer<KelvoMessageItemData> currentItem() const { return m_currentItem; }

signals:
    void signal_CreateTitleBtn(QPushButton** btn, int priority);

protected slots:
    void slot_NeedNewFront(const QString& url);
    void slot_UpdateItemData(QMap<QString, QVariant> data);
    void slot_DeleteItemData(const QString& url, int id);

private slots:
    void on_btn_prev_clicked();
    void on_btn_next_clicked();

private:
    QList<KelvoMessageWidget*> channelsWithUrl(const QString& url) const;
    void showNeighbour(const QSharedPointer<KelvoMessageItemData>& neighbour);

    QList<QSharedPointer<tClassSetting>> m_classes;
    KelvoMessageNotifyHelper* m_notifyHelper;
    QSharedPointer<KelvoMessageItemData> m_currentItem;
    QSet<QPushButton*> m_titleButtons;
    Ui_KelvoMessageForm* m_ui;
    QProgressIndicator* m_waitIndicator = nullptr;
};
