/*
 * Lets the user pick a commodity by typing, either in a quick popup or in a normal dialog. Both
 * layouts hand their edit line and list to the same two pointers, so the later code rarely asks
 * which one is in use. Each text change narrows the list, the arrow keys move its selection, and
 * accepting leaves the selected commodity to be read from the list.
 */
#include "KelvoAnalystUi_Choose.h"

#include "BarPeriods.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_ChooseWidget.h"
#include "KelvoAnalystUi_Choose_DeleteOnFocusOut.h"
#include "KelvoAnalystUi_Choose_Validator.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "Ui_KelvoAnalystUi_NormalChoose.h"
#include "Ui_KelvoAnalystUi_QuickChoose.h"
#include "tMerp.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const int kQuickRowHeight = 20;

} // namespace

KelvoAnalystUi_Choose::KelvoAnalystUi_Choose(bool quick, QWidget* parent)
    : QDialog(parent)
{
    if (quick) {
        m_quick = new Ui_KelvoAnalystUi_QuickChoose;
        m_quick->setupUi(this);
        m_lineEdit = m_quick->lineEdit;
        m_list = m_quick->content;
        // A popup takes the keyboard while it is open and closes on a click
        // outside it.
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        m_list->setRowHeight(kQuickRowHeight);
        // One filter watches both the dialog and its edit line, since either can hold the focus.
        // It is given the dialog as parent.
        auto* guard = new DeleteOnFocusOut(this);
        installEventFilter(guard);
        m_lineEdit->installEventFilter(guard);
    } else {
        m_normal = new Ui_KelvoAnalystUi_NormalChoose;
        m_normal->setupUi(this);
        m_lineEdit = m_normal->lineEdit;
        m_list = m_normal->content;
        const int head = (new KelvoAnalystUi_HelperSelfDialog(this))->headHeight();
        // The caption and the edit line start below the head band, which
        // shows the title.
        QMargins margins = m_normal->verticalLayout->contentsMargins();
        // The top margin and the height grow by the same amount, so the content keeps its room: a
        // head of 30 turns a margin of 9 into 39 and makes the dialog 30 taller.
        margins.setTop(margins.top() + head);
        m_normal->verticalLayout->setContentsMargins(margins);
        resize(width(), height() + head);
    }
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/main.qss")));
    m_validator = new Validator(m_list, m_lineEdit, m_list);
    m_lineEdit->setValidator(m_validator);
    m_lineEdit->setFocus();
    connect(m_lineEdit, &QLineEdit::textChanged, this, &KelvoAnalystUi_Choose::on_lineEdit_textChanged);
}

KelvoAnalystUi_Choose::~KelvoAnalystUi_Choose()
{
    // The constructor creates one of the two, and the other pointer has to be null for its delete
    // to do nothing.
    delete m_normal;
    delete m_quick;
}

tMerp* KelvoAnalystUi_Choose::selectedMerp() const
{
    return m_list->selectedMerp();
}

void KelvoAnalystUi_Choose::slot_Accepted()
{
    tMerp* merp = selectedMerp();
    if (!merp)
        return;
    const KelvoAnalyst_FocusMerpHelper* focus = KelvoAnalyst_FocusMerpHelper::instance();
    KelvoAnalystLua_GraphWindow* charts = KelvoAnalystLua_GraphWindow::instance();
    KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current();
    // With no focused commodity or no chart window the test below fails, and the chart is opened.
    if (!ui)
        return;
    // The chart page in view shows this commodity alone already; on another
    // page the focused commodity is what that page shows.
    if (focus && merp == focus->currentMerp() && charts && charts->chartMode() == 0 && ui->currentPage() == charts)
        return;
    ui->execFunc(FUNC_FENSHI, QVariantList{merp->marketId, merp->code, BarPeriod::TimeSharing});
}

// Enter accepts directly, without QDialog's search for a default button. Keys not named here stop
// at this dialog, as the base class is not called.
void KelvoAnalystUi_Choose::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Up:
        m_list->moveSelection(-1);
        break;
    case Qt::Key_Down:
        m_list->moveSelection(+1);
        break;
    default:
        break;
    }
}

void KelvoAnalystUi_Choose::on_lineEdit_textChanged(QString s)
{
    Q_UNUSED(s)
    const QString text = m_lineEdit->text();
    // Emptying the quick popup's line dismisses it. The deletion waits for the event loop, because
    // the edit line is still emitting its signal and the list is used just below.
    if (m_quick && text.isEmpty())
        deleteLater();
    m_list->setSearchText(text);
}
