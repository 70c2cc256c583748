#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QLabel;
class QTextEdit;
class QFrame;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The notice that slides up at the bottom right of the screen, as the
// message and the forum library both build it: its form, its window set-up
// and its slide-in. The sizes are pure functions, so they are tested alone.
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

// The message build's height for a title of that many characters.
int heightForTitle(int titleLength);
// The same, at most `maxHeight` (the work area less the notice's margins).
int heightForTitle(int titleLength, int maxHeight);
// The tallest notice the available area holds with its margins.
int maxHeight(const QSize& available);
// The primary screen's available area (measured from the screen's origin).
QSize availableSize();
// The title as a notice of at most `height` shows it: whole when the
// height's lines hold it, else its text cut to those lines, ending in "…".
QString fittedTitle(const QString& title, int height);
// Shows the fitted title in the form's title label, through the inert setter.
void setTitle(Form* form, const QString& title, int height);

// Where the slide starts and ends on an available area of `available`
// (measured from the screen's origin).
QRect slideStart(const QSize& available, const QSize& notice);
QRect slideEnd(const QSize& available, const QSize& notice);
// Where a notice comes to rest: bottom right as slideEnd, then moved up past
// every rectangle in `avoid` it would cover (other notices, what the user
// types into), then a column further left when the column is full. Where no
// place is free it rests at slideEnd.
QRect restingPlace(const QSize& available, const QSize& notice, const QList<QRect>& avoid);
// What a notice now opening keeps clear of, in screen coordinates: the
// resting places of the other notices and the input widgets (edit lines,
// spin and combo boxes, editable text, buttons inside tables) of the
// program's other visible windows.
QList<QRect> keptClear(const QWidget* notice);
constexpr int kSlideMs = 1000;
// Runs the slide on the primary screen's available area to its resting
// place; the animation is the notice's and deletes itself when finished.
void slideIn(QWidget* notice);

} // namespace KelvoMessageNotice
