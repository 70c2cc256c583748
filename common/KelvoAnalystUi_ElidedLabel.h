#pragma once

#include <QLabel>
#include <QString>

// A label for a server's title in a view: it asks for the title's width
// but takes any width its layout gives, showing the title's text on one
// line (markup shows as the text it holds, its lines joined) whole when it
// fits and else cut with "…" at the right, anew at every resize. A title
// too long to be read whole (past its first thousands of characters, or cut
// inside its markup) always ends in "…". A title of a megabyte costs what a
// short one does.
class KelvoAnalystUi_ElidedLabel : public QLabel
{
    Q_OBJECT
    // Read by name: each library holds its own copy of this class.
    Q_PROPERTY(QString title READ title)

public:
    explicit KelvoAnalystUi_ElidedLabel(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The title as set, before any cut.
    QString title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    QString m_title;
    // The title's text, read from its first part only.
    QString m_text;
    bool m_whole = true;
    int m_naturalWidth = 0;
};
