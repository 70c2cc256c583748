#include "KelvoPlatform_WindowPlaces.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using ReplyOf = std::unique_ptr<Reply, FreeReply>;

// The application's top-level window of that X window, if it is one.
QWindow* topLevelOf(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return window;
    }
    return nullptr;
}

} // namespace

KelvoPlatform_WindowPlaces::KelvoPlatform_WindowPlaces()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        qCWarning(lcPlatform) << "window places: no connection to the display";
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KelvoPlatform_WindowPlaces::~KelvoPlatform_WindowPlaces()
{
    if (!m_connection)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
    xcb_disconnect(m_connection);
}

bool KelvoPlatform_WindowPlaces::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A window manager maps a framed window once it has placed the frame.
    // Mapped by the program itself, a window without a window manager or a
    // popup that bypasses it is where Qt put it.
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY || (event->response_type & 0x80))
        return false;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (map->override_redirect || map->event != map->window)
        return false;
    correct(map->window);
    return false;
}

void KelvoPlatform_WindowPlaces::correct(quint32 id)
{
    QWindow* window = topLevelOf(id);
    if (!window)
        return;
    xcb_generic_error_t* error = nullptr;
    const ReplyOf<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), &error));
    std::free(error);
    error = nullptr;
    if (!geometry)
        return;
    const ReplyOf<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, id, geometry->root, 0, 0), &error));
    std::free(error);
    if (!place)
        return;
    // Qt's window geometry holds what Qt made of the window system's last
    // notice, in device-independent pixels.
    const qreal ratio = window->devicePixelRatio();
    const QPoint known = window->geometry().topLeft();
    if (QPoint(qRound(known.x() * ratio), qRound(known.y() * ratio)) == QPoint(place->dst_x, place->dst_y))
        return;

    xcb_configure_notify_event_t notice = {};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = id;
    notice.window = id;
    notice.above_sibling = XCB_NONE;
    // The outer corner, as a window manager gives it.
    notice.x = qint16(place->dst_x - geometry->border_width);
    notice.y = qint16(place->dst_y - geometry->border_width);
    // The size as the X server has it too: a later change of it comes with
    // a notice of its own.
    notice.width = geometry->width;
    notice.height = geometry->height;
    notice.border_width = geometry->border_width;
    const xcb_void_cookie_t sent = xcb_send_event_checked(m_connection, false, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                                          reinterpret_cast<const char*>(&notice));
    std::free(xcb_request_check(m_connection, sent));
}
