#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageSystemExport.h"

#include <QSharedPointer>
#include <QWidget>

class KelvoAnalystUi_FrameLayer;
class KelvoMessageNotifyHelper;
class QProgressIndicator;
class Ui_KelvoMessageNotifyWidget;

// The viewer of messages opened from a notice: a frameless window with the
// program's title bar, resizable from its 4-pixel border, showing one
// message with "上一篇" and "下一篇" among the messages its channel holds.
// Closing only hides it.
class MESSAGE_EXPORT KelvoMessageNotifyWidget : public QWidget
{
    Q_OBJECT

public:
    KelvoMessageNotifyWidget(KelvoMessageNotifyHelper* helper, QWidget* parent = nullptr);
    ~KelvoMessageNotifyWidget() override;

    // Shows a message; a null one re-shows the current one.
    void showItem(QSharedPointer<KelvoMessageItemData> record);
    void setNaviBtnState();
    void setWaitingState(bool waiting);

    QSharedPointer<KelvoMessageItemData> currentItem() const { return m_currentItem; }
    KelvoAnalystUi_FrameLayer* frameLayer() const { return m_frame; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btn_prev_clicked();
    void on_btn_next_clicked();

private:
    static constexpr int kMaxUnbroken = 8;
    void showBody(const QString& body);

    QSharedPointer<KelvoMessageItemData> m_currentItem;
    Ui_KelvoMessageNotifyWidget* m_ui;
    KelvoMessageNotifyHelper* m_helper;
    QProgressIndicator* m_waitIndicator = nullptr;
    KelvoAnalystUi_FrameLayer* m_frame;
};
