/*
 * Talks to the virtual screen as an ordinary X client over xcb: it asks windows to close, counts
 * them, finds pop-ups and reads pixels. Each query opens a connection of its own and closes it
 * before returning, so calls share nothing but the display's name. Replies come from xcb as
 * malloc'ed memory, hence the unique_ptrs that release them with std::free. A display that refuses
 * the connection yields 0, an empty list or a null image, not an exception.
 */
#include "support/xvfb_display.h"

#include <xcb/xcb.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace corvanta::test {
namespace {

// The 0 passed for only_if_exists makes the server create a name it doesn't know yet, so
// XCB_ATOM_NONE comes back only when the request itself fails. Each call waits for one round trip.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

namespace {

// Calls `use` with every shown top-level window of the display; answers how many it accepted.
int forEachShownWindow(const QString& display,
                       const std::function<bool(xcb_connection_t*, xcb_window_t)>& use) {
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object must be released too.
        xcb_disconnect(connection);
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    int accepted = 0;
    if (tree) {
        const xcb_window_t* windows = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, windows[i]), nullptr),
                &std::free);
            // A window may vanish between the tree query and this one; it then has no attributes
            // and is skipped. override_redirect isn't looked at, so an open menu counts as a shown
            // window here.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (use(connection, windows[i])) ++accepted;
        }
    }
    // Disconnecting doesn't send what is still buffered, so requests a callback left unflushed go
    // out first.
    xcb_flush(connection);
    xcb_disconnect(connection);
    return accepted;
}

}  // namespace

// Static and given the name, because the constructor polls it while display_ is still empty.
bool XvfbDisplay::connects(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
}

// The result counts the requests the server took, not windows that have closed: the program
// handles the message later, in its own event loop.
int XvfbDisplay::closeWindows() const {
    return forEachShownWindow(display_, [](xcb_connection_t* connection, xcb_window_t window) {
        const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
        // Sent with an empty event mask, the event goes to the client that created the window,
        // whatever events it selected.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Checked, so that the server has handled the request before the connection closes: a
        // request still unread when it closes may be dropped with it.
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection,
                              xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                     reinterpret_cast<const char*>(&event))),
            &std::free);
        // No error means the server accepted the event; a window destroyed meanwhile gives an
        // error and isn't counted.
        return !error;
    });
}

int XvfbDisplay::shownWindows() const {
    return forEachShownWindow(display_, [](xcb_connection_t*, xcb_window_t) { return true; });
}

QList<QRect> XvfbDisplay::popups() const {
    QList<QRect> out;
    xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return out;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tooltip = atom(connection, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    const xcb_window_t* windows = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, windows[i]), nullptr),
            &std::free);
        // Pop-ups and tooltips bypass the window manager; windows and dialogs do not.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            !attributes->override_redirect)
            continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> types(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, windows[i], type, XCB_ATOM_ATOM, 0, 16),
                nullptr),
            &std::free);
        // A window without the property answers with format 0 and so stays in the list as a
        // pop-up.
        if (types && types->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
            // The length is in bytes and an atom takes four: 8 bytes are 2 atoms. A window may
            // name several types, so the tooltip one is searched for among them all.
            const int count = xcb_get_property_value_length(types.get()) / 4;
            if (std::find(atoms, atoms + count, tooltip) != atoms + count) continue;
        }
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windows[i]), nullptr),
            &std::free);
        // The position is relative to the parent, here the root, so it is already in screen
        // pixels.
        if (geometry)
            out.append(QRect(geometry->x, geometry->y, geometry->width, geometry->height));
    }
    xcb_disconnect(connection);
    return out;
}

QImage XvfbDisplay::grab(const QRect& area) const {
    xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // Clipped because the server refuses an area reaching beyond the screen. On a 1600x1000
    // screen, a 200x200 area at (1500, 900) gives a 100x100 image; one wholly outside gives a null
    // image.
    const QRect part = area.isNull() ? whole : area & whole;
    QImage image;
    if (!part.isEmpty()) {
        // The pixels belong to this reply, and a QImage built over them only borrows the buffer;
        // copy() must run before the reply is freed at the end of the block.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                              int16_t(part.x()), int16_t(part.y()),
                                              uint16_t(part.width()), uint16_t(part.height()), ~0u),
                                nullptr),
            &std::free);
        // The screen is 24 bits deep, which xcb hands over as 32-bit pixels in the host's order.
        if (reply && reply->depth == 24 &&
            xcb_get_image_data_length(reply.get()) >= part.width() * part.height() * 4)
            image = QImage(xcb_get_image_data(reply.get()), part.width(), part.height(),
                           part.width() * 4, QImage::Format_RGB32)
                        .copy();
    }
    xcb_disconnect(connection);
    return image;
}

bool XvfbDisplay::saveScreen(const QString& path) const {
    const QImage image = grab();
    return !image.isNull() && image.save(path, "PNG");
}

}  // namespace corvanta::test
