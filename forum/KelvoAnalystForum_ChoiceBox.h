#pragma once

#include <QCheckBox>
#include <QString>

// A check box for a name the server gave: the name on one line, whole when
// it fits the box and else cut with "…" at the right, anew at every resize.
class KelvoAnalystForum_ChoiceBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit KelvoAnalystForum_ChoiceBox(const QString& name, QWidget* parent = nullptr);

    // The name as given.
    QString name() const { return mName; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString mName;
    QString mLine;
    // The width of the whole line, measured once.
    int mLineWidth = 0;
};
