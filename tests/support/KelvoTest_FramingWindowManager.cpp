/*
 * Takes the window manager's role on the X display by selecting substructure redirection on the
 * root window, after which the map and configure requests of the root's children arrive here as
 * events instead of taking effect. A socket notifier starts serve(), which drains the queue into
 * handle(); from there frame(), configure() and release() move a window between two tables, one
 * for places asked before framing and one for framed clients. A window mapped while a hold is
 * pending stops after frame() until place() is called; the others go on to place() at once.
 * Requests are buffered, so a path ends in sync() or a flush where the server must act on them.
 */
#include "KelvoTest_FramingWindowManager.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const quint32 kGeometryMask
    = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;

void configureWindow(xcb_connection_t* connection, quint32 window, const QRect& rect)
{
    // The values have to stand in the order of the mask's bits, lowest first: x, y, width, height.
    // A negative coordinate travels as its 32-bit two's complement.
    const quint32 values[] = {quint32(rect.x()), quint32(rect.y()), quint32(rect.width()), quint32(rect.height())};
    xcb_configure_window(connection, window, kGeometryMask, values);
}

} // namespace

KelvoTest_FramingWindowManager::KelvoTest_FramingWindowManager()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even when it fails, so the failed connection is still
    // released with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        m_error = QStringLiteral("no connection to the display");
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_visual = screens.data->root_visual;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server grants redirection on a root to one client at a time and refuses a second with an
    // error. The checked request waits for that verdict, and m_connection is set only after it, so
    // isManaging() stays false on either failure.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, m_root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        m_error = QStringLiteral("another window manager holds the display");
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { serve(); });
}

KelvoTest_FramingWindowManager::~KelvoTest_FramingWindowManager()
{
    if (!m_connection)
        return;
    // keys() returns a list of its own, so release() may erase from m_clients during the loop.
    for (const quint32 window : m_clients.keys())
        release(window);
    xcb_disconnect(m_connection);
}

bool KelvoTest_FramingWindowManager::isHeld(quint64 window) const
{
    const auto client = m_clients.constFind(quint32(window));
    return client != m_clients.constEnd() && client->held;
}

void KelvoTest_FramingWindowManager::place(quint64 id, const QPoint& at)
{
    const quint32 window = quint32(id);
    auto client = m_clients.find(window);
    if (client == m_clients.end())
        return;
    // Cleared before serve() below, so that a configure request handled there already moves the
    // frame. (-1, -1) means "where asked"; for a window that asked for 300 x 200 at (100, 80), an
    // `at` of (5, 7) gives 300 x 200 at (5, 7).
    client->held = false;
    if (at != QPoint(-1, -1))
        client->asked.moveTopLeft(at);
    configureWindow(m_connection, client->frame, client->asked);
    xcb_map_window(m_connection, window);
    xcb_map_window(m_connection, client->frame);
    // Waiting for the reply can pull events into the queue, so serve() follows. It may change
    // m_clients, which is why `client` is not used after it.
    sync();
    serve();
}

QPoint KelvoTest_FramingWindowManager::placeOnScreen(quint64 window)
{
    if (!m_connection)
        return QPoint();
    xcb_generic_error_t* error = nullptr;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, quint32(window), m_root, 0, 0), &error);
    std::free(error);
    // Events read while the answer was awaited wait in the connection's
    // queue, where the socket's notifier does not see them.
    serve();
    if (!reply)
        return QPoint();
    const QPoint place(reply->dst_x, reply->dst_y);
    std::free(reply);
    return place;
}

void KelvoTest_FramingWindowManager::serve()
{
    // Calls can nest: handling a map request leads through frame() and place() back here, and the
    // inner loop then drains the later events first. Each loop frees only the event it fetched
    // itself.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
}

void KelvoTest_FramingWindowManager::handle(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; without it 0x94 reads as 0x14, a map
    // request like any other.
    switch (event->response_type & 0x7f) {
    case XCB_MAP_REQUEST:
        frame(reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
        break;
    case XCB_CONFIGURE_REQUEST: {
        const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
        const auto client = m_clients.constFind(request->window);
        // Only the fields named in the mask count, so the request is laid over the last known
        // rectangle: 200 x 100 at (0, 0) with x = 50 and width = 300 becomes 300 x 100 at (50, 0).
        QRect rect = client != m_clients.constEnd() ? client->asked : m_asked.value(request->window);
        if (rect.isNull()) {
            xcb_get_geometry_reply_t* geometry
                = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, request->window), nullptr);
            if (!geometry)
                break;
            rect = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            std::free(geometry);
        }
        if (request->value_mask & XCB_CONFIG_WINDOW_X)
            rect.moveLeft(request->x);
        if (request->value_mask & XCB_CONFIG_WINDOW_Y)
            rect.moveTop(request->y);
        if (request->value_mask & XCB_CONFIG_WINDOW_WIDTH)
            rect.setWidth(request->width);
        if (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
            rect.setHeight(request->height);
        // A window not framed yet gets its place when it is mapped.
        if (client != m_clients.constEnd())
            configure(request->window, rect);
        else
            m_asked.insert(request->window, rect);
        break;
    }
    case XCB_UNMAP_NOTIFY:
        // Unmap events of windows without a frame, or of the frames themselves, end in release()
        // without effect, since neither are keys of m_clients.
        release(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        break;
    case XCB_DESTROY_NOTIFY: {
        const quint32 window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        m_asked.remove(window);
        const auto client = m_clients.constFind(window);
        if (client != m_clients.constEnd()) {
            // The window is already gone, so there is nothing to put back under the root; only its
            // frame is left to destroy.
            xcb_destroy_window(m_connection, client->frame);
            m_clients.erase(client);
            xcb_flush(m_connection);
        }
        break;
    }
    default:
        break;
    }
}

void KelvoTest_FramingWindowManager::frame(quint32 window)
{
    // A repeated map request leaves a held window waiting.
    if (m_clients.contains(window))
        return;
    QRect asked = m_asked.take(window);
    if (asked.isNull()) {
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return;
        asked = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        std::free(geometry);
    }
    // The window's own move reaches it now, while it goes into a frame that
    // stands at the corner.
    configureWindow(m_connection, window, asked);
    Client client;
    client.frame = xcb_generate_id(m_connection);
    client.asked = asked;
    // Redirection covers only direct children, so once the window is inside the frame, the root's
    // selection no longer reports its requests; the frame needs the same one.
    const quint32 frameEvents = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, client.frame, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_visual, XCB_CW_EVENT_MASK, &frameEvents);
    // Should this connection close first, the server puts windows of the save set back under the
    // root instead of destroying them with their frames.
    xcb_change_save_set(m_connection, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(m_connection, window, client.frame, 0, 0);
    client.held = m_holdNext;
    m_holdNext = false;
    m_clients.insert(window, client);
    sync();
    if (!client.held)
        place(window);
}

void KelvoTest_FramingWindowManager::configure(quint32 window, const QRect& rect)
{
    // The window must be framed already: operator[] would otherwise insert an empty client.
    Client& client = m_clients[window];
    client.asked = rect;
    // Only the size goes to the window, which keeps its place at (0, 0) in the frame. While held,
    // the new position is just remembered for place().
    const quint32 size[] = {quint32(rect.width()), quint32(rect.height())};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    if (client.held) {
        xcb_flush(m_connection);
        return;
    }
    configureWindow(m_connection, client.frame, rect);
    // Told as a window manager tells a move: where on the screen.
    xcb_configure_notify_event_t notice = {};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = window;
    notice.window = window;
    notice.above_sibling = XCB_NONE;
    notice.x = qint16(rect.x());
    notice.y = qint16(rect.y());
    notice.width = quint16(rect.width());
    notice.height = quint16(rect.height());
    xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(m_connection);
}

void KelvoTest_FramingWindowManager::release(quint32 window)
{
    const auto client = m_clients.constFind(window);
    if (client == m_clients.constEnd())
        return;
    // This has to come before the frame is destroyed, as destroying a window destroys its children
    // too.
    xcb_reparent_window(m_connection, window, m_root, qint16(client->asked.x()), qint16(client->asked.y()));
    xcb_change_save_set(m_connection, XCB_SET_MODE_DELETE, window);
    xcb_destroy_window(m_connection, client->frame);
    m_clients.erase(client);
    sync();
}

void KelvoTest_FramingWindowManager::sync() const
{
    // The server handles a connection's requests in order, so the reply to this small query shows
    // that the earlier ones have been carried out.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
