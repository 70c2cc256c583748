#pragma once

#include <QString>
#include <QWidget>

namespace KelvoMessageNotice {
struct Form;
}

// The forum's notice of a new post: the notice both libraries share (form,
// window, slide-in) fed with a title and the post's address; "查看" opens
// the address with the user's login. Not exported: the message library has
// a class of this name too.
class KelvoMessageNotifyRightBottomWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoMessageNotifyRightBottomWidget(QWidget* parent = nullptr);
    ~KelvoMessageNotifyRightBottomWidget() override;

    void showNotify(const QString& title, const QString& url);

public slots:
    void slot_LinkClicked();

private:
    QString m_url;
    KelvoMessageNotice::Form* m_form;
};
