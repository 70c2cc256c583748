#pragma once

#include <QRect>
#include <QSize>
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
// Where the slide starts and ends on an available area of `available`
// (measured from the screen's origin).
QRect slideStart(const QSize& available, const QSize& notice);
QRect slideEnd(const QSize& available, const QSize& notice);
constexpr int kSlideMs = 1000;
// Runs the slide on the primary screen's available area; the animation is
// the notice's and deletes itself when finished.
void slideIn(QWidget* notice);

} // namespace KelvoMessageNotice
