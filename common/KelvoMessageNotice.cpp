#include "KelvoMessageNotice.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kLineChars = 14;
// More lines than any screen holds.
constexpr int kManyLines = 10000;
// Markup read per character shown when a long title is cut.
constexpr int kMarkupPerChar = 16;
const char* const kRestProperty = "noticeRestingPlace";

// Widgets the user types into or clicks in a table: a notice keeps off them.
bool takesInput(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (qobject_cast<const QAbstractButton*>(widget)) {
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<const QAbstractItemView*>(up))
                return true;
        }
    }
    return false;
}

} // namespace

void KelvoMessageNotice::setupUi(QWidget* notice, Form* form, bool withContent)
{
    notice->setObjectName(QStringLiteral("KelvoMessageNotifyRightBottomWidget"));
    notice->setWindowTitle(QStringLiteral("Form"));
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
    form->verticalLayout->setContentsMargins(margins.left(), 40, margins.right(), 6);

    form->title = new QLabel(notice);
    form->title->setObjectName(QStringLiteral("title"));
    form->title->setAlignment(Qt::AlignCenter);
    form->title->setWordWrap(true);
    // A word longer than a line is cut at the notice's edge instead of
    // widening the notice.
    form->title->setMinimumWidth(1);
    form->title->setText(QStringLiteral("TextLabel"));
    if (!withContent)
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
    form->verticalLayout->addWidget(form->line);

    auto* row = new QHBoxLayout();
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
    notice->setAttribute(Qt::WA_DeleteOnClose);
    new KelvoAnalystUi_HelperSelfDialog(notice);
    // In place of the dialog flags the frame set.
    notice->setWindowFlags(windowFlags());
    notice->setAttribute(Qt::WA_TranslucentBackground);
}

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
    return available.height() - 2 * kMargin;
}

QSize KelvoMessageNotice::availableSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

QString KelvoMessageNotice::fittedTitle(const QString& title, int height)
{
    // The characters the formula's lines hold at this height.
    const int lines = height < 78 ? 0 : (height - 78) / 18;
    const int fits = kLineChars * lines + kLineChars - 1;
    if (title.size() <= fits)
        return title;
    // Cut before the markup is read, so a huge title costs no more than a
    // short one; its text is then cut to the lines.
    const QString cut = title.left(kMarkupPerChar * fits);
    const QString text = Qt::mightBeRichText(cut) ? KelvoAnalystUi_SafeRichText::plainText(cut) : cut;
    if (text.size() <= fits)
        return text;
    return text.left(qMax(0, fits - 1)) + QChar(0x2026);
}

void KelvoMessageNotice::setTitle(Form* form, const QString& title, int height)
{
    const QString fitted = fittedTitle(title, height);
    if (fitted == title) {
        KelvoAnalystUi_SafeRichText::setLabelText(form->title, title);
        return;
    }
    form->title->setTextFormat(Qt::PlainText);
    form->title->setText(fitted);
}

QRect KelvoMessageNotice::slideStart(const QSize& available, const QSize& notice)
{
    return QRect(QPoint(available.width() - kMargin - notice.width(), available.height()), notice);
}

QRect KelvoMessageNotice::slideEnd(const QSize& available, const QSize& notice)
{
    return QRect(QPoint(available.width() - kMargin - notice.width(), available.height() - kMargin - notice.height()),
                 notice);
}

QRect KelvoMessageNotice::restingPlace(const QSize& available, const QSize& notice, const QList<QRect>& avoid)
{
    const QRect home = slideEnd(available, notice);
    for (QRect place = home; place.left() >= 0; place.translate(-(notice.width() + kMargin), 0)) {
        place.moveBottom(home.bottom());
        while (place.top() >= 0) {
            auto hit = std::find_if(avoid.begin(), avoid.end(), [&place](const QRect& r) { return r.intersects(place); });
            if (hit == avoid.end())
                return place;
            place.moveBottom(hit->top() - kMargin - 1);
        }
    }
    return home;
}

QList<QRect> KelvoMessageNotice::keptClear(const QWidget* notice)
{
    QList<QRect> rects;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == notice || !window->isVisible())
            continue;
        if (window->objectName() == notice->objectName()) {
            const QVariant rest = window->property(kRestProperty);
            rects.append(rest.isValid() ? rest.toRect() : window->geometry());
            continue;
        }
        if (window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible() && takesInput(child))
                rects.append(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()));
        }
    }
    return rects;
}

void KelvoMessageNotice::slideIn(QWidget* notice)
{
    const QSize available = availableSize();
    const QRect rest = restingPlace(available, notice->size(), keptClear(notice));
    notice->setProperty(kRestProperty, rest);
    auto* animation = new QPropertyAnimation(notice, "geometry", notice);
    animation->setDuration(kSlideMs);
    animation->setStartValue(QRect(QPoint(rest.x(), available.height()), notice->size()));
    animation->setEndValue(rest);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
