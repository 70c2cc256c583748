/*
 * Shows one new message as a small sliding window and leads from it to the viewer. The helper
 * hands over the record through showNotify, which sizes the window before sliding it in. A click
 * on the button passes the message back to the helper, and the destructor takes the notice out of
 * the helper's set.
 */
#include "KelvoMessageNotifyRightBottomWidget.h"

#include "ItemGetter.h"
#include "KelvoLogging.h"
#include "KelvoMessageNotice.h"
#include "KelvoMessageNotifyHelper.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

KelvoMessageNotifyRightBottomWidget::KelvoMessageNotifyRightBottomWidget(KelvoMessageNotifyHelper* helper,
                                                                         QWidget* parent)
    : QWidget(parent)
    , m_helper(helper)
    , m_form(new KelvoMessageNotice::Form)
{
    KelvoMessageNotice::setupUi(this, m_form, true);
    connect(m_form->btn_view, &QPushButton::clicked, this, &KelvoMessageNotifyRightBottomWidget::slot_LinkClicked);
    KelvoMessageNotice::setUpWindow(this);
    m_form->content->hide();
}

KelvoMessageNotifyRightBottomWidget::~KelvoMessageNotifyRightBottomWidget()
{
    if (m_helper)
        m_helper->forgetNotice(this);
    delete m_form;
}

void KelvoMessageNotifyRightBottomWidget::showNotify(QSharedPointer<KelvoMessageItemData> record)
{
    m_item = record;
    const QString title = record ? record->title : QString();
    // Sized by the text the title shows, not by its markup.
    const int height
        = KelvoMessageNotice::heightForTitle(KelvoMessageNotice::shownText(title).size(), KelvoMessageNotice::maxHeight());
    // The maximum goes first, since resize() is bounded by it.
    setMaximumHeight(height);
    resize(250, height);
    KelvoMessageNotice::setTitle(m_form, title, height);
    KelvoMessageNotice::slideIn(this);
}

void KelvoMessageNotifyRightBottomWidget::slot_LinkClicked()
{
    qCDebug(lcMessage) << "KelvoMessageNotifyRightBottomWidget::slot_LinkClicked";
    ItemGetter* getter = m_item ? m_item->getter() : nullptr;
    // Looked up again by id, so the viewer gets the record the getter holds now; if there is none,
    // the click just closes the notice.
    const QSharedPointer<KelvoMessageItemData> record = getter ? getter->item(m_item->id) : nullptr;
    if (record && m_helper)
        m_helper->showViewer(record);
    // Hidden at once, so no new notice keeps clear of it.
    close();
}
