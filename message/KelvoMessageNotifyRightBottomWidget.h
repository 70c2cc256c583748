#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageSystemExport.h"

#include <QSharedPointer>
#include <QWidget>

class KelvoMessageNotifyHelper;
namespace KelvoMessageNotice {
struct Form;
}

// The notice of a new message: a small frameless window, always on top,
// sliding up at the bottom right of the screen; "查看" opens the viewer on
// the message.
class MESSAGE_EXPORT KelvoMessageNotifyRightBottomWidget : public QWidget
{
    Q_OBJECT

public:
    KelvoMessageNotifyRightBottomWidget(KelvoMessageNotifyHelper* helper, QWidget* parent = nullptr);
    ~KelvoMessageNotifyRightBottomWidget() override;

    void showNotify(QSharedPointer<KelvoMessageItemData> record);
    QSharedPointer<KelvoMessageItemData> item() const { return m_item; }

public slots:
    void slot_LinkClicked();

private:
    QSharedPointer<KelvoMessageItemData> m_item;
    KelvoMessageNotifyHelper* m_helper;
    KelvoMessageNotice::Form* m_form;
};
