/*
 * Builds the update dialog at run time from a form in the resources and drives its pages. The
 * constructor loads the form, looks up the widgets by object name and gives up when something is
 * missing. The page methods test the dialog pointer first and do nothing without a dialog.
 */
#include "KelvoAnalystUi_UpdateDlg.h"

#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperPi.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalyst_ConfigHelper.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUiLoader>

KelvoAnalystUi_UpdateDlg::KelvoAnalystUi_UpdateDlg()
{
    QFile form(QStringLiteral(":/res/ui/KelvoAnalystUi_UpdateDlg.ui"));
    if (!form.open(QIODevice::ReadOnly))
        return;
    QUiLoader loader;
    QWidget* loaded = loader.load(&form, nullptr);
    m_dialog = qobject_cast<QDialog*>(loaded);
    // The cast gives null both when loading failed and when the form's root is not a QDialog; in
    // the second case the loaded widget still has to be deleted.
    if (!m_dialog) {
        delete loaded;
        return;
    }
    m_dialog->setFixedSize(m_dialog->size());
    m_btnLeft = m_dialog->findChild<QPushButton*>(QStringLiteral("btn_left"));
    m_btnRight = m_dialog->findChild<QPushButton*>(QStringLiteral("btn_right"));
    m_progressBar = m_dialog->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    m_releaseNote = m_dialog->findChild<QTextEdit*>(QStringLiteral("reasenote"));
    m_stackedWidget = m_dialog->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    m_labFinish = m_dialog->findChild<QLabel*>(QStringLiteral("lab_finish"));
    m_remain = m_dialog->findChild<QLabel*>(QStringLiteral("remain"));
    // The names looked up above must match the form's object names exactly. All seven are required
    // here, so later code can use them without testing each one.
    if (!m_btnLeft || !m_btnRight || !m_progressBar || !m_releaseNote || !m_stackedWidget || !m_labFinish
        || !m_remain) {
        delete m_dialog;
        return;
    }
    if (const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        m_dialog->setWindowTitle(config->name);
    m_pi = new KelvoAnalystUi_HelperPi(m_dialog, QStringLiteral("pi"));
    new KelvoAnalystUi_HelperSelfDialog(m_dialog);
    m_dialog->setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/selfbtn.qss")));
}

KelvoAnalystUi_UpdateDlg::~KelvoAnalystUi_UpdateDlg()
{
    delete m_dialog;
}

void KelvoAnalystUi_UpdateDlg::showPage(int i)
{
    if (!m_dialog)
        return;
    m_stackedWidget->setCurrentIndex(i);
    m_btnLeft->setText(i == PageFinish ? QStringLiteral("完成") : QStringLiteral("下一步"));
}

void KelvoAnalystUi_UpdateDlg::showFinish(const QString& text)
{
    if (!m_dialog)
        return;
    // showPage changes only the button's text, so a button disabled earlier has to be enabled
    // here.
    m_btnLeft->setEnabled(true);
    showPage(PageFinish);
    m_labFinish->setText(text);
}

int KelvoAnalystUi_UpdateDlg::currentPage() const
{
    // -1 stands for no dialog; QStackedWidget itself gives -1 when it has no pages.
    return m_dialog ? m_stackedWidget->currentIndex() : -1;
}
