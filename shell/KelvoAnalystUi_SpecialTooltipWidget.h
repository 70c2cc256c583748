#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;

// A status-bar widget that shows its tool tip in a framed balloon of its own
// just above itself instead of the standard tool tip. At most one balloon is
// open in the process; hovering another such widget replaces it, leaving the
// widget closes it, and a balloon goes with the widget that owns it.
class KelvoAnalystUi_SpecialTooltipWidget : public QWidget
{
    Q_OBJECT

public:
    // The balloon: a frameless, translucent tool window whose Qt parent is the
    // widget it belongs to.
    class TooltipDialog : public QDialog
    {
    public:
        explicit TooltipDialog(QWidget* owner);

        // Replaces the text, fits the balloon to it and puts it above its
        // owner, its left edge 16 pixels left of the owner's centre.
        void setText(const QString& text);
        QString text() const;

    private:
        QLabel* label;
    };

    explicit KelvoAnalystUi_SpecialTooltipWidget(QWidget* parent = nullptr);

    // Sets the tool tip; an open balloon of this widget follows at once.
    void setTipText(const QString& text);

    // The open balloon, null when none is open.
    static TooltipDialog* openTooltip();

protected:
    bool event(QEvent* event) override;

private:
    static QPointer<TooltipDialog> s_openTooltip;
};
