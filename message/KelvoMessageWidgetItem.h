#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageSystemExport.h"

#include <QDateTime>
#include <QPushButton>
#include <QSharedPointer>

class KelvoMessageWidget;

// A message row of a channel list: a checkable button that paints a marker,
// the title and the publication time itself (the button text is not drawn).
class MESSAGE_EXPORT KelvoMessageWidgetItem : public QPushButton
{
    Q_OBJECT

public:
    KelvoMessageWidgetItem(const QSharedPointer<KelvoMessageItemData>& item, KelvoMessageWidget* channel);

    QSharedPointer<KelvoMessageItemData> item() const { return m_item; }

    // The title as drawn: longer than 15 characters, its first 12 (11 when
    // the 12th is the first half of a pair) and "...".
    static QString paintedTitle(const QString& title);
    // "hh:mm:ss" for today, "昨天" for the day before, else "MM月dd日".
    static QString timeText(const QDateTime& dt, const QDateTime& now);

public slots:
    void slot_Clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KelvoMessageWidget* m_channel;
    QSharedPointer<KelvoMessageItemData> m_item;
    bool m_hovered = false;
};
