#pragma once

#include <QPixmap>

class QPainter;

// An off-screen image that scripts paint into between startPaint and
// endPaint and draw with the painter. Registered for scripts with the
// metatable "pixmap.meta"; it lives until the script releases it.
class KelvoAnalystLua_Pixmap
{
public:
    explicit KelvoAnalystLua_Pixmap(const QPixmap& pixmap);
    // Ends a kept painter first.
    ~KelvoAnalystLua_Pixmap();

    int handle() const { return m_handle; }
    const QPixmap& pixmap() const { return m_pixmap; }

    // Opens and keeps a painter; null while one is kept or when the pixmap
    // cannot be painted (a null pixmap).
    QPainter* startPaint();
    // Ends and deletes the kept painter; its painter objects stop working.
    void endPaint();
    QPainter* painter() const { return m_painter; }

    // Every pixmap not yet destroyed, for the script host's teardown.
    static void destroyAll();

private:
    Q_DISABLE_COPY(KelvoAnalystLua_Pixmap)

    int m_handle = 0;
    QPixmap m_pixmap;
    QPainter* m_painter = nullptr;
};
