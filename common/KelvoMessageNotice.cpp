/*
 * Builds, fills and places small notice windows at the bottom right of the work area.
 * setUpWindow() gives a notice its frame and flags, setupUi() its rows, setTitle() fits a title to
 * a height, and slideIn() hands the window to its placer. The geometry functions compute both ends
 * of the slide and a free resting place. Shared state lives on the windows as object names and
 * dynamic properties, which workArea(), maxHeight() and keptClear() look up among the top-level
 * windows.
 */
#include "KelvoMessageNotice.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoMessageNoticePlacer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

// The gap in pixels to the edges of the work area and between a notice and what it avoids.
constexpr int kMargin = 10;
// Title characters that heightForTitle() counts as one line.
constexpr int kLineChars = 14;
// More lines than any screen holds.
constexpr int kManyLines = 10000;
// Markup read per character shown when a long title is cut.
constexpr int kMarkupPerChar = 16;
const char* const kRestProperty = "noticeRestingPlace";
const char* const kHomeProperty = "noticeHomeWindow";
const char* const kTitleBarProperty = "noticeKeepsClearOfItsButtons";
const char* const kNoticeName = "KelvoMessageNotifyRightBottomWidget";
const QChar kEllipsis(0x2026);

// The program's name, as its windows are named in the window list.
QString programName()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    return config && !config->name.isEmpty() ? config->name : QCoreApplication::applicationName();
}

} // namespace

// Fills the form with the widgets it creates, all owned by the notice. form->content is assigned
// only when withContent is set.
void KelvoMessageNotice::setupUi(QWidget* notice, Form* form, bool withContent)
{
    // isNotice() recognises a notice by this name, and keptClear() depends on that.
    notice->setObjectName(QLatin1String(kNoticeName));
    notice->setWindowTitle(programName());
    notice->resize(250, withContent ? 153 : 162);
    notice->setMaximumWidth(250);
    notice->setStyleSheet(QStringLiteral(
        "#title{font: bold 16px \"黑体\"; color: #bd0d0d;}"
        "#content{font: 13px \"宋体\"; color: #010101;}"
        "#btn_view{background-image: url(:/res/view.png); background-repeat: no-repeat; font: 14px \"宋体\";"
        " color: black; padding-left: 18px; padding-right: 8px; border: none;}"
        "#btn_view:hover{color: rgb(61,124,238);}"));
    form->verticalLayout = new QVBoxLayout(notice);
    form->verticalLayout->setSpacing(1);
    const QMargins margins = form->verticalLayout->contentsMargins();
    // The large top margin keeps the rows away from the top of the window, where the frame paints
    // its head band.
    form->verticalLayout->setContentsMargins(margins.left(), 40, margins.right(), 6);

    form->title = new QLabel(notice);
    form->title->setObjectName(QStringLiteral("title"));
    form->title->setAlignment(Qt::AlignCenter);
    form->title->setWordWrap(true);
    // A word longer than a line is cut at the notice's edge instead of
    // widening the notice.
    form->title->setMinimumSize(1, 1);
    form->title->setText(QStringLiteral("TextLabel"));
    // The title takes all the height the other rows leave, so the lines
    // fitted to it are the lines it shows.
    form->title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    form->verticalLayout->addWidget(form->title);

    if (withContent) {
        form->content = new QTextEdit(notice);
        form->content->setObjectName(QStringLiteral("content"));
        form->content->setMaximumWidth(232);
        form->content->setFrameShape(QFrame::NoFrame);
        form->content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->verticalLayout->addWidget(form->content);
    }

    form->line = new QFrame(notice);
    form->line->setObjectName(QStringLiteral("line"));
    form->line->setFrameShape(QFrame::HLine);
    form->line->setFrameShadow(QFrame::Sunken);
    form->line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    form->verticalLayout->addWidget(form->line);

    auto* row = new QHBoxLayout();
    // The expanding spacer takes the free width and pushes the button to the right.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->btn_view = new QPushButton(notice);
    form->btn_view->setObjectName(QStringLiteral("btn_view"));
    form->btn_view->setFlat(true);
    form->btn_view->setFocusPolicy(Qt::NoFocus);
    form->btn_view->setMinimumHeight(23);
    form->btn_view->setText(QStringLiteral("查看"));
    row->addWidget(form->btn_view);
    form->verticalLayout->addLayout(row);
}

Qt::WindowFlags KelvoMessageNotice::windowFlags()
{
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

void KelvoMessageNotice::setUpWindow(QWidget* notice)
{
    // Closing a notice destroys it, so a pointer to it must not be used after that.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    new KelvoAnalystUi_HelperSelfDialog(notice);
    // In place of the dialog flags the frame set.
    notice->setWindowFlags(windowFlags());
    notice->setAttribute(Qt::WA_TranslucentBackground);
}

// The height grows by 18 pixels for each full 14 characters, from a floor of 150. A length of 30
// gives 78 + 36 = 114, raised to 150; a length of 70 gives 78 + 90 = 168.
int KelvoMessageNotice::heightForTitle(int titleLength)
{
    // In steps of lines, so a title far longer than any screen stays a
    // small number.
    return qMax(150, 78 + 18 * qMin(titleLength / kLineChars, kManyLines));
}

int KelvoMessageNotice::heightForTitle(int titleLength, int maxHeight)
{
    return qMin(heightForTitle(titleLength), maxHeight);
}

int KelvoMessageNotice::maxHeight(const QSize& available)
{
    // Leaves the margin above and below: an area 1040 high allows 1020.
    return available.height() - 2 * kMargin;
}

int KelvoMessageNotice::maxHeight()
{
    const QRect area = workArea();
    const int whole = maxHeight(area.size());
    // Below the main window's title bars, where their buttons leave it a
    // place, unless that leaves less than the smallest notice.
    int top = area.top();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->property(kHomeProperty).toBool())
            continue;
        for (const QWidget* bar : window->findChildren<QWidget*>()) {
            // Takes the lowest bottom edge of the visible marked bars, in screen coordinates.
            if (bar->isVisible() && bar->property(kTitleBarProperty).toBool())
                top = qMax(top, bar->mapToGlobal(QPoint(0, bar->height())).y());
        }
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. An area from 0 to 1039
    // with bars ending at 60 leaves 980 rows, and 960 after the margins.
    const int below = maxHeight(QSize(area.width(), area.bottom() + 1 - top));
    return below >= heightForTitle(0) ? below : whole;
}

void KelvoMessageNotice::setHomeWindow(QWidget* window, const QList<QWidget*>& titleBars)
{
    // Properties, not pointers: each library holds its own copy of this code.
    window->setProperty(kHomeProperty, true);
    // The bars must be descendants of the window, since maxHeight() and keptClear() search for
    // them and their buttons among its children.
    for (QWidget* bar : titleBars)
        bar->setProperty(kTitleBarProperty, true);
}

bool KelvoMessageNotice::isTitleBarButton(const QObject* widget)
{
    const QObject* bar = widget->parent();
    // Only a direct child of a marked bar counts; a button inside a further container on the bar
    // does not.
    return bar && bar->property(kTitleBarProperty).toBool() && qobject_cast<const QAbstractButton*>(widget);
}

QRect KelvoMessageNotice::workArea()
{
    // The first marked window decides the screen, whether it is visible or not. Without one the
    // primary screen serves, and with no screen at all the result is an empty rectangle.
    const QScreen* screen = nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->property(kHomeProperty).toBool()) {
            screen = window->screen();
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QString KelvoMessageNotice::shownText(const QString& title)
{
    // Cut before the markup is read, so a huge title costs no more than a
    // short one.
    const QString cut = title.left(kMarkupPerChar * kMaxShownChars);
    QString text = Qt::mightBeRichText(cut) ? KelvoAnalystUi_SafeRichText::plainText(cut) : cut;
    if (text.size() > kMaxShownChars) {
        text.truncate(kMaxShownChars);
        // A character outside the basic plane takes two units; if the cut falls between them, the
        // lone first half is dropped as well.
        if (text.at(text.size() - 1).isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// Breaks the text into as many lines as the area holds and joins them with '\n'. If text is left
// over, the last line is rebuilt from its start and ends in an ellipsis.
QString KelvoMessageNotice::fittedText(const QString& text, const QFont& font, const QSize& area)
{
    const QFontMetrics metrics(font);
    const int width = qMax(1, area.width());
    // A height of 60 with a line spacing of 18 gives 3 lines. The lower bounds of 1 keep a tiny
    // area from giving no lines and a zero spacing from being a divisor.
    const int lines = qMax(1, area.height() / qMax(1, metrics.lineSpacing()));
    QString flat = text;
    // Must run before the loop below, where '\r' and '\n' would each become a line break of their
    // own.
    flat.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : flat) {
        // QTextLayout breaks a line at U+2028 but not at '\n'. Each replacement is one character
        // for one, so the text keeps its length.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
        else if (c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    int lastStart = 0;
    int end = 0;
    layout.beginLayout();
    // Only the lines that fit are laid out.
    while (shown.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        end = line.textStart() + line.textLength();
        // The separator belongs to the line it ends and is removed here because the lines are
        // joined with '\n' later.
        shown.append(flat.mid(lastStart, line.textLength()).remove(QChar::LineSeparator));
    }
    layout.endLayout();
    // The lines reached the end of the text, so nothing needs cutting.
    if (end >= flat.size()) {
        for (QString& line : shown) {
            // Spaces left where a line wrapped would still add to its width in the label.
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        }
        return shown.join(QLatin1Char('\n'));
    }
    // The last line that fits shows the rest of the text up to "…".
    QString rest = flat.mid(lastStart, kMaxShownChars);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    // elidedText() returns the text unchanged when it fits the width. The ellipsis is then added
    // by hand, after dropping as many characters as it needs room for.
    if (last == rest) {
        while (!last.isEmpty() && metrics.horizontalAdvance(last + kEllipsis) > width)
            last.chop(1);
        last += kEllipsis;
    }
    if (shown.isEmpty())
        shown.append(last);
    else
        shown.last() = last;
    for (int i = 0; i < shown.size() - 1; ++i) {
        while (shown[i].endsWith(QLatin1Char(' ')))
            shown[i].chop(1);
    }
    return shown.join(QLatin1Char('\n'));
}

// Needs a form filled by setupUi(). The height must be the one the notice will be shown with,
// because the label's area is derived from it.
void KelvoMessageNotice::setTitle(Form* form, const QString& title, int height)
{
    QLabel* label = form->title;
    QWidget* notice = label->parentWidget();
    // The label's area on a notice of this height, laid out before it shows
    // with the fonts of the style sheet.
    notice->ensurePolished();
    // The old text is removed first so that its size does not influence the layout being measured.
    label->clear();
    // Runs the layout for the future size without resizing the window itself.
    form->verticalLayout->setGeometry(QRect(0, 0, notice->width(), height));
    const QSize area = label->contentsRect().size();
    const QString text = shownText(title);
    const bool whole = text.size() < kMaxShownChars && title.size() <= kMarkupPerChar * kMaxShownChars;
    // A text cut short ends in "…" even where its part fits.
    const QString fitted = fittedText(whole ? text : text + kEllipsis, label->font(), area);
    if (whole && !fitted.endsWith(kEllipsis) && Qt::mightBeRichText(title)) {
        // Markup keeps its looks when its layout fits the label too.
        KelvoAnalystUi_SafeRichText::setLabelText(label, title);
        // Markup can use larger fonts or wider content than its plain text, so it is measured on
        // its own. If it does not fit, the code below replaces it with the fitted plain text.
        if (label->minimumSizeHint().width() <= area.width() && label->heightForWidth(area.width()) <= area.height())
            return;
    }
    // The attempt above may have left the label in rich text mode, which would treat the fitted
    // text as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setText(fitted);
}

QRect KelvoMessageNotice::slideStart(const QRect& area, const QSize& notice)
{
    // Just under the work area, in the column of slideEnd(). For an area of 1920x1040 at the
    // origin and a notice of 250x150, this is (1660, 1040).
    return QRect(QPoint(area.right() + 1 - kMargin - notice.width(), area.bottom() + 1), notice);
}

QRect KelvoMessageNotice::slideEnd(const QRect& area, const QSize& notice)
{
    // With the same numbers the notice ends at (1660, 880), 10 pixels from the right and bottom
    // edges.
    return QRect(QPoint(area.right() + 1 - kMargin - notice.width(), area.bottom() + 1 - kMargin - notice.height()),
                 notice);
}

// Searches from the bottom right corner upwards, then column by column to the left. The result is
// the first place that touches none of the rectangles to avoid, or nothing when no column has
// room.
std::optional<QRect> KelvoMessageNotice::restingPlace(const QRect& area, const QSize& notice, const QList<QRect>& avoid)
{
    const QRect home = slideEnd(area, notice);
    // A notice 250 wide moves the search 260 pixels per column, from a left edge of 1660 to 1400.
    for (QRect place = home; place.left() >= area.left(); place.translate(-(notice.width() + kMargin), 0)) {
        // The search in the previous column moved the rectangle up, so each column starts again at
        // the bottom.
        place.moveBottom(home.bottom());
        while (place.top() >= area.top()) {
            auto hit
                = std::find_if(avoid.begin(), avoid.end(), [&place](const QRect& r) { return r.intersects(place); });
            if (hit == avoid.end())
                return place;
            // Above an obstacle whose top is at 880 the new bottom row is 869, which leaves rows
            // 870 to 879 as the gap. An obstacle that intersects starts no lower than the old
            // bottom, so each step goes up and the loop ends.
            place.moveBottom(hit->top() - kMargin - 1);
        }
    }
    return std::nullopt;
}

bool KelvoMessageNotice::isNotice(const QObject* window)
{
    return window->objectName() == QLatin1String(kNoticeName);
}

QRect KelvoMessageNotice::restOf(const QWidget* notice)
{
    // Gives a null rectangle when no place was stored, which keptClear() detects with isValid().
    return notice->property(kRestProperty).toRect();
}

void KelvoMessageNotice::setRest(QWidget* notice, const QRect& rest)
{
    notice->setProperty(kRestProperty, rest);
}

QList<QRect> KelvoMessageNotice::keptClear(const QWidget* notice)
{
    QList<QRect> rects;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A minimised window stays visible to Qt, but not on the screen.
        if (window == notice || !window->isVisible() || window->isMinimized())
            continue;
        if (isNotice(window)) {
            const QRect rest = restOf(window);
            // A notice may still be sliding, so the place it is heading for counts rather than
            // where it is now.
            rects.append(rest.isValid() ? rest : window->geometry());
            continue;
        }
        // The quick chooser, menus and list drops, and the dialog that holds
        // all input: the whole window.
        if (window->windowType() == Qt::Popup || window->isModal()) {
            // frameGeometry() includes the title bar and borders the window system adds.
            rects.append(window->frameGeometry());
            continue;
        }
        if (!window->property(kHomeProperty).toBool())
            continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // Only the buttons are kept clear, so a notice may cover the rest of the bar. Their
            // positions are mapped to the screen to match the other rectangles.
            if (button->isVisible() && isTitleBarButton(button))
                rects.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        }
    }
    return rects;
}

void KelvoMessageNotice::slideIn(QWidget* notice)
{
    // A placer left by an earlier call is reused, so calling this again for the same notice does
    // not add a second one.
    auto* placer = notice->findChild<KelvoMessageNoticePlacer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!placer)
        placer = new KelvoMessageNoticePlacer(notice);
    placer->place();
}
