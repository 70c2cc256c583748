#include "KelvoMessageNotifyRightBottomWidget.h"

#include "KelvoAnalystForum_LoginQuery.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoForumLogging.h"
#include "KelvoMessageNotice.h"

#include <QPushButton>

KelvoMessageNotifyRightBottomWidget::KelvoMessageNotifyRightBottomWidget(QWidget* parent)
    : QWidget(parent)
    , m_form(new KelvoMessageNotice::Form)
{
    KelvoMessageNotice::setupUi(this, m_form, false);
    connect(m_form->btn_view, &QPushButton::clicked, this, &KelvoMessageNotifyRightBottomWidget::slot_LinkClicked);
    KelvoMessageNotice::setUpWindow(this);
}

KelvoMessageNotifyRightBottomWidget::~KelvoMessageNotifyRightBottomWidget()
{
    if (KelvoAnalystForum_MainWindow* page = KelvoAnalystForum_MainWindow::instance())
        page->forgetNotice(this);
    delete m_form;
}

void KelvoMessageNotifyRightBottomWidget::showNotify(const QString& title, const QString& url)
{
    // The form's height stays; a long title is cut to the lines it holds.
    setMaximumHeight(height());
    KelvoMessageNotice::setTitle(m_form, title, height());
    m_url = url;
    KelvoMessageNotice::slideIn(this);
}

void KelvoMessageNotifyRightBottomWidget::slot_LinkClicked()
{
    qCDebug(lcForum) << "KelvoMessageNotifyRightBottomWidget::slot_LinkClicked";
    // The notice goes at once: a box saying no browser opened the post
    // comes over the window in use.
    forumOpenWithLogin(m_url, nullptr);
    // Hidden at once, so no new notice keeps clear of it.
    close();
}
