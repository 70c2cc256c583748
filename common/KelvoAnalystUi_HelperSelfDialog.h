#pragma once

#include <QObject>
#include <QPixmap>

class QPushButton;
class QWidget;

// Gives a dialog the program's own frame: frameless, a head band (by which
// the dialog is dragged) with the title image, a close button "mCloseBtn" in
// the top-right corner, a grey-to-white body and a black outline. Its
// painting comes before the dialog's own.
class KelvoAnalystUi_HelperSelfDialog : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_HelperSelfDialog(QWidget* dialog);

    // The head band's height: the dialog's content starts below it.
    int headHeight() const { return m_headPixmap.height(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintFrame(QWidget* dialog) const;

    QPushButton* m_closeButton;
    QPixmap m_headPixmap;
    QPixmap m_titlePixmap;
};
