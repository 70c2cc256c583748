#pragma once

#include "Singleton.h"

#include <QObject>
#include <QPointer>

class KelvoAnalystUi_HelperPi;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;

// The update dialog, loaded from ":/res/ui/KelvoAnalystUi_UpdateDlg.ui", and
// the pointers to its parts. The holder owns the dialog: destroying it
// deletes the dialog with everything on it. instance() names the holder
// while one exists, so a second update dialog is never built. GUI thread
// only.
class KelvoAnalystUi_UpdateDlg : public QObject, public Singleton<KelvoAnalystUi_UpdateDlg>
{
    Q_OBJECT

public:
    // The pages of the stacked widget.
    enum Page { PageExpired = 0, PageGetSetting = 1, PageReleaseNote = 2, PageProgress = 3, PageFinish = 4 };

    KelvoAnalystUi_UpdateDlg();
    ~KelvoAnalystUi_UpdateDlg() override;

    // Null when the form could not be loaded.
    QDialog* dialog() const { return m_dialog; }
    QPushButton* btnLeft() const { return m_btnLeft; }
    QPushButton* btnRight() const { return m_btnRight; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QTextEdit* releaseNote() const { return m_releaseNote; }
    QStackedWidget* stackedWidget() const { return m_stackedWidget; }
    QLabel* labFinish() const { return m_labFinish; }
    QLabel* remain() const { return m_remain; }
    KelvoAnalystUi_HelperPi* pi() const { return m_pi; }

    // Shows page i; btn_left reads "完成" on the last page, "下一步" elsewhere.
    void showPage(int i);
    // The last page with its text, btn_left enabled.
    void showFinish(const QString& text);
    int currentPage() const;

private:
    QPointer<QDialog> m_dialog;
    QPushButton* m_btnLeft = nullptr;
    QPushButton* m_btnRight = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTextEdit* m_releaseNote = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QLabel* m_labFinish = nullptr;
    QLabel* m_remain = nullptr;
    KelvoAnalystUi_HelperPi* m_pi = nullptr;
};
