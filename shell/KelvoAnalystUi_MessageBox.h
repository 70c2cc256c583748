#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>

namespace Ui {
class KelvoAnalystUi_MessageBox;
}

// The program's modal message box: a centred text, OK and optionally Cancel,
// in the program's own dialog frame and the button style of
// ":/res/colorbtn.qss". The text shows as plain text, wrapped (a long word
// too) to at most kMaxTextWidth; a text taller than the work area is cut
// with "…", so the box and its buttons always fit. Each show centres the box
// over the window it answers, inside that window's work area. A box stays
// until it is answered: the window it belongs to does not take it along
// when it goes first.
class KelvoAnalystUi_MessageBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxTextWidth = 480;

    explicit KelvoAnalystUi_MessageBox(QWidget* parent = nullptr);
    ~KelvoAnalystUi_MessageBox() override;

    // Without Cancel only the OK button shows. The box is sized to fit
    // `workArea` (the available area of its screen).
    void setText(const QString& text, bool withCancel, const QRect& workArea);

    // Shows a box modally over `over` when it is shown, else over the window
    // in use (the modal or active window, else `parent`'s), so it stays above
    // the window that asks, and deletes it again; true when OK was pressed
    // (Cancel, the close button, Escape and closing give false). When the
    // window it is over is deleted before the box is answered (a window
    // that deletes itself on close), `parent`'s window takes the box, which
    // stays open.
    static bool ask(const QString& text, bool withCancel, QWidget* parent, QWidget* over = nullptr);

    // True once the user has answered the box.
    bool answered() const { return m_answered; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text's height when wrapped to the label's width.
    int heightOf(const QString& shown) const;

    Ui::KelvoAnalystUi_MessageBox* ui;
    QRect m_workArea;
    bool m_answered = false;
};
