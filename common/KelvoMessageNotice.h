#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
#include <optional>

class QFont;
class QObject;
class QLabel;
class QTextEdit;
class QFrame;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The notice that slides up at the bottom right of the work area, as the
// message and the forum library both build it: its form, its window set-up,
// its title and its place. The sizes and places are pure functions, so they
// are tested alone.
namespace KelvoMessageNotice {

// The notice's form; `content` exists in the message build only (hidden).
struct Form
{
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* title = nullptr;
    QTextEdit* content = nullptr;
    QFrame* line = nullptr;
    QPushButton* btn_view = nullptr;
};
void setupUi(QWidget* notice, Form* form, bool withContent);

// Deleted on close, the program's frame, then frameless, on top and without
// a task-bar entry, over a translucent background.
void setUpWindow(QWidget* notice);
Qt::WindowFlags windowFlags();

// The message build's height for a title showing that many characters.
int heightForTitle(int titleLength);
// The same, at most `maxHeight` (the work area less the notice's margins).
int heightForTitle(int titleLength, int maxHeight);
// The tallest notice the available area holds with its margins.
int maxHeight(const QSize& available);
// The tallest notice the work area holds below the main window's title
// bars (the whole work area when that leaves too little).
int maxHeight();

// Marks the program's main window: notices rest on its screen and keep
// clear of every button of `titleBars` (those added later too) while shown.
void setHomeWindow(QWidget* window, const QList<QWidget*>& titleBars);
// Whether `widget` is a button of the main window's title bars.
bool isTitleBarButton(const QObject* widget);
// The available area of the main window's screen (the primary screen's
// before there is one), in desktop coordinates.
QRect workArea();

// The text a title shows: the text of markup read without loading
// anything, from its first part only, so a huge title costs what a short
// one does. At most kMaxShownChars characters, more than any notice holds.
constexpr int kMaxShownChars = 4096;
QString shownText(const QString& title);
// `text` as lines of `font` that fit `area`: wrapped between words, or
// anywhere in a word longer than a line, joined by "\n"; when they do not
// all fit, the last line that does ends in "…" within the width.
QString fittedText(const QString& text, const QFont& font, const QSize& area);
// Shows the title in the form's title label on a notice `height` tall: as
// it stands (markup inert) when it fits the label, else its text fitted.
void setTitle(Form* form, const QString& title, int height);

// Where the slide starts and ends on the available area `area`.
QRect slideStart(const QRect& area, const QSize& notice);
QRect slideEnd(const QRect& area, const QSize& notice);
// Where a notice comes to rest in `area`: bottom right as slideEnd, then
// moved up past every rectangle in `avoid` it would cover (other notices,
// popups, modal dialogs, the main window's title-bar buttons), then a
// column further left when the column is full. None when no place in the
// area is free.
std::optional<QRect> restingPlace(const QRect& area, const QSize& notice, const QList<QRect>& avoid);
// What `notice` keeps clear of, in desktop coordinates: the resting places
// of the other shown notices, every open popup and modal dialog, and the
// buttons of the main window's title bars; nothing of a minimised window. Nothing else moves it: it rests
// over the charts, tables and panels as over the desktop.
QList<QRect> keptClear(const QWidget* notice);
// The place `notice` rests at or is bound for; null while it waits.
QRect restOf(const QWidget* notice);
void setRest(QWidget* notice, const QRect& rest);
// Whether `window` is a notice (of either library).
bool isNotice(const QObject* window);
constexpr int kSlideMs = 1000;
// Shows the notice: it slides up to its resting place, or waits hidden
// until a place is free. It moves off a popup, modal dialog or title-bar
// button that later comes over it, and back to its rest once that goes.
void slideIn(QWidget* notice);

} // namespace KelvoMessageNotice
