/*
 * Sets and reads window-manager hints over the xcb connection Qt already has. setOnAllDesktops()
 * looks up the atoms by name, then either changes the properties of a window that is not visible
 * or sends client messages about a visible one, whose state the window manager looks after.
 * Lookups and property reads wait for the server's reply; changes and messages are queued until
 * the flush.
 */
#include "x11_window_state.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they must go back through free() and not delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    // The interface is null on a platform other than X11, and the callers then stop early.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 asks the server to create an atom it does not know yet, so XCB_ATOM_NONE comes back
    // just when the request fails.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool propertyHolds(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t value)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A property that was never set is answered with type none and format 0, and ends here as "not
    // held".
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == value)
            return true;
    }
    return false;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A client message to the window manager about one of our windows (EWMH "root window messages").
void sendToWindowManager(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<std::uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // The event has room for five values. Those not given stay 0 from the initialisation above.
    int i = 0;
    for (std::uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kFromApplication = 1; // the source indication of a normal program

} // namespace

namespace X11WindowState {

void setOnAllDesktops(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    // winId() creates the native window if there is none yet, so a window never shown can carry
    // the properties.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    // Appending keeps the states already listed, and the check stops a repeated call from listing
    // sticky twice. The desktop is a single number and is replaced.
    if (!window->isVisible()) {
        // Qt merges its own states into what the property already holds when it maps the window.
        if (!propertyHolds(c, id, state, sticky))
            xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        sendToWindowManager(c, id, state, {kStateAdd, sticky, 0, kFromApplication});
        sendToWindowManager(c, id, desktop, {kAllDesktops, kFromApplication});
    }
    // Without the flush the requests could sit in xcb's buffer until something else sends them.
    xcb_flush(c);
}

bool hasStickyState(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // Reads what the server holds now. For a shown window that may still be false right after
    // setOnAllDesktops(), until the window manager has acted.
    return propertyHolds(c, xcb_window_t(window->winId()), atom(c, "_NET_WM_STATE"),
                         atom(c, "_NET_WM_STATE_STICKY"));
}

} // namespace X11WindowState
