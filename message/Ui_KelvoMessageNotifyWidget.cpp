/*
 * Builds the viewer's form and its look. The style sheet is set on the viewer and reaches the
 * widgets below through their object names, so a name changed in one place must change in the
 * other. Title, time, body and navigation row are stacked inside one scroll area and scroll
 * together. As the viewer owns the whole tree, the pointers kept here are valid only as long as it
 * lives.
 */
#include "Ui_KelvoMessageNotifyWidget.h"

#include "KelvoAnalystUi_ElidedLabel.h"
#include "KelvoMessageUiParts.h"

#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Returns twelve style rules, three button states for each of four scroll bar arrows. The pair
// "sub-line:horizontal" and "l", for example, gives the normal image :/res/scr_l_n.png, with _h
// for hover and _p for pressed.
QString arrows()
{
    QString rules;
    const char* sides[][2] = {{"sub-line:horizontal", "l"}, {"add-line:horizontal", "r"},
                              {"sub-line:vertical", "t"}, {"add-line:vertical", "b"}};
    for (const auto& side : sides) {
        const QString control = QString::fromLatin1(side[0]);
        const QString stem = QStringLiteral(":/res/scr_%1").arg(QLatin1String(side[1]));
        // The two-argument arg fills in the repeated %1 and %2 in one pass. The pressed rule
        // follows the hover rule because a pressed arrow is usually hovered too, and of two
        // equally specific rules the later one wins.
        rules += QStringLiteral("QScrollBar::%1{border-image: url(%2_n.png);}"
                                "QScrollBar::%1:hover{border-image: url(%2_h.png);}"
                                "QScrollBar::%1:pressed{border-image: url(%2_p.png);}")
                     .arg(control, stem);
    }
    return rules;
}

} // namespace

void Ui_KelvoMessageNotifyWidget::setupUi(QWidget* viewer)
{
    viewer->setObjectName(QStringLiteral("KelvoMessageNotifyWidget"));
    viewer->setWindowTitle(QStringLiteral("Form"));
    viewer->resize(800, 560);
    // The order of the button rules matters for the same reason: pressed has to come after hover
    // to show. The arrow rules are joined in the middle as plain text, so each piece must be
    // complete in itself.
    viewer->setStyleSheet(
        QStringLiteral("#scrollArea, #scrollAreaWidgetContents{background: transparent; border: none;}"
                       "#title{font: bold 24px \"黑体\"; color: black;}"
                       "#time{font: 14px \"宋体\";}"
                       "#content{font: 16px \"宋体\";}"
                       "QScrollBar:vertical{width: 13px;} QScrollBar:horizontal{height: 13px;}"
                       "QScrollBar::handle{background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                       " stop:0 #5a5a5a, stop:1 #3a3a3a); min-height: 20px;}")
        + arrows()
        + QStringLiteral("#btn_prev, #btn_next{font: 10pt \"黑体\"; color: #454545; background: #bfbfbf;"
                         " border: 1px solid #a09e9e;}"
                         "#btn_prev:hover, #btn_next:hover{color: #217bf4; border-color: #217bf4;}"
                         "#btn_prev:pressed, #btn_next:pressed{color: #f3f3f3; background: #2f2e2e;"
                         " border-color: #575757;}"
                         "#btn_prev:disabled, #btn_next:disabled{color: #999898; background: #a9a9a9;}"));
    verticalLayout = new QVBoxLayout(viewer);
    verticalLayout->setContentsMargins(1, 26, 1, 1);

    scrollArea = new QScrollArea(viewer);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    // The name keys the transparent background rule in the style sheet above.
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 784, 1029));
    auto* stack = new QVBoxLayout(scrollAreaWidgetContents);

    title = new KelvoAnalystUi_ElidedLabel(scrollAreaWidgetContents);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    // The title's width does not widen the viewer.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setText(QStringLiteral("TextLabel"));
    stack->addWidget(title);
    time = new QLabel(scrollAreaWidgetContents);
    time->setObjectName(QStringLiteral("time"));
    time->setAlignment(Qt::AlignCenter);
    time->setText(QStringLiteral("TextLabel"));
    stack->addWidget(time);
    // The names don't follow the order on screen: line_2 is above the body, line below it.
    line_2 = KelvoMessageUiParts::sunkenLine(scrollAreaWidgetContents, "line_2");
    stack->addWidget(line_2);
    content = new QLabel(scrollAreaWidgetContents);
    content->setObjectName(QStringLiteral("content"));
    // The body takes the spare height, and its top alignment keeps a short text directly under the
    // line.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapping lets the label fit the viewport's width instead of forcing a sideways scroll for
    // ordinary text.
    content->setWordWrap(true);
    content->setText(QStringLiteral("TextLabel"));
    // No link of a body is followed.
    content->setOpenExternalLinks(false);
    // Replaces the label's default flags, so the text can be selected and copied while links take
    // no clicks.
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(content);
    line = KelvoMessageUiParts::sunkenLine(scrollAreaWidgetContents, "line");
    stack->addWidget(line);

    widget = KelvoMessageUiParts::navigationRow(scrollAreaWidgetContents, 346, &btn_prev, &btn_next);
    widget->setMinimumHeight(40);
    stack->addWidget(widget);

    // The scroll area takes ownership of the contents, which were made without a parent.
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);

    QMetaObject::connectSlotsByName(viewer);
}
