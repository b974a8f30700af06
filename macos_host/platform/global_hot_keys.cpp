/*
 * Grabs keys on the X root window and turns their presses into a queued signal that carries the
 * caller's id. The constructor borrows Qt's xcb connection and installs an event filter; without
 * X11, m_x11 stays null and the other methods give their empty answers. Registering a key learns
 * the modifier masks once, grabs the key under four lock states and records it in m_grabs. The
 * filter compares incoming presses with that list and those masks, and unregistering uses the same
 * masks to let the key go.
 */
#include "global_hot_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>

Q_LOGGING_CATEGORY(lcGlobalHotKeys, "kestrova.host.hotkeys")

struct GlobalHotKeys::X11 {
    // Borrowed from Qt, so the destructor frees the symbol table and leaves the connection open.
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *symbols = nullptr;
    std::uint16_t modifiers = 0;  // Control+Alt+Super as this keyboard maps them
    std::uint16_t numLock = 0;
    bool modifiersKnown = false;

    ~X11()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    std::uint8_t keyCodeOf(xcb_keysym_t keysym) const
    {
        // The list is allocated for the caller and ends with XCB_NO_SYMBOL. Only its first code is
        // used, and 0 can stand for "no key" because X key codes start at 8.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!codes)
            return 0;
        const std::uint8_t code = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        free(codes);
        return code;
    }

    // Which modifier bit a key (Alt, Super, Num Lock) sits on in this keyboard's map.
    std::uint16_t modifierOf(std::initializer_list<xcb_keysym_t> keysyms, std::uint16_t fallback) const
    {
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply)
            return fallback;
        std::uint16_t found = 0;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (xcb_keysym_t keysym : keysyms) {
            const std::uint8_t code = keyCodeOf(keysym);
            // The map is eight rows of perModifier codes, and the row number is the modifier's
            // bit. With 4 codes per row, a match at index 13 is in row 3 and gives 1 << 3 = 8,
            // which is Mod1. Unused slots hold 0, so a keysym without a key (code 0) must not be
            // searched for.
            for (int mod = 0; code && mod < 8 && !found; ++mod) {
                for (int i = 0; i < perModifier; ++i) {
                    if (codes[mod * perModifier + i] == code) {
                        found = std::uint16_t(1u << mod);
                        break;
                    }
                }
            }
        }
        free(reply);
        return found ? found : fallback;
    }

    // At the first grab rather than at start: three round trips to the server and walks of
    // the whole keyboard map, which a session without the overlay never needs.
    void learnModifiers()
    {
        if (modifiersKnown)
            return;
        // Set even if the fallbacks end up being used: the masks must not change later, or an
        // ungrab would name other combinations than the grab did.
        modifiersKnown = true;
        modifiers = XCB_MOD_MASK_CONTROL | modifierOf({XK_Alt_L, XK_Alt_R, XK_Meta_L}, XCB_MOD_MASK_1)
            | modifierOf({XK_Super_L, XK_Super_R}, XCB_MOD_MASK_4);
        numLock = modifierOf({XK_Num_Lock}, XCB_MOD_MASK_2);
    }

    // Caps Lock and Num Lock must not stop a hot key: grab it under each of their states.
    std::array<std::uint16_t, 4> lockVariants() const
    {
        return {0, XCB_MOD_MASK_LOCK, numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
    }
};

namespace {

xcb_keysym_t keysymOf(GlobalHotKeys::Key key)
{
    switch (key) {
    case GlobalHotKeys::Key::space: return XK_space;
    case GlobalHotKeys::Key::left: return XK_Left;
    case GlobalHotKeys::Key::right: return XK_Right;
    case GlobalHotKeys::Key::up: return XK_Up;
    case GlobalHotKeys::Key::down: return XK_Down;
    case GlobalHotKeys::Key::equal: return XK_equal;
    case GlobalHotKeys::Key::minus: return XK_minus;
    }
    return 0;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject *parent) : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCInfo(lcGlobalHotKeys) << "[overlay-hotkey] global hot keys need an X11 session; this one is"
                                << QGuiApplication::platformName();
        return;
    }
    m_x11 = std::make_unique<X11>();
    m_x11->connection = x11->connection();
    m_x11->root = xcb_setup_roots_iterator(xcb_get_setup(m_x11->connection)).data->root;
    m_x11->symbols = xcb_key_symbols_alloc(m_x11->connection);
    // From here on Qt passes its native events to nativeEventFilter; the destructor takes the
    // filter out again before m_x11 goes.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys()
{
    if (!m_x11)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // Each call removes the first entry, so the list empties; m_x11 is still alive and supplies
    // the masks to ungrab with.
    while (!m_grabs.isEmpty())
        unregisterHotKey(m_grabs.first().ref);
}

bool GlobalHotKeys::isAvailable() const
{
    return m_x11 != nullptr;
}

int GlobalHotKeys::keyCode(Key key) const
{
    return m_x11 ? m_x11->keyCodeOf(keysymOf(key)) : 0;
}

GlobalHotKeys::Registration GlobalHotKeys::registerHotKey(Key key, quint32 id)
{
    // The status -1 means that no grab was tried, either for lack of X11 or because the keyboard
    // has no such key. X error codes are positive, so the two cannot be confused.
    if (!m_x11)
        return {0, -1};
    m_x11->learnModifiers();
    const std::uint8_t code = m_x11->keyCodeOf(keysymOf(key));
    if (!code)
        return {0, -1};
    // Grab under every lock state; a refusal of any of them means another program holds it.
    std::array<xcb_void_cookie_t, 4> cookies;
    const auto variants = m_x11->lockVariants();
    // All four requests are sent before the first is checked, so the waits for the server overlap.
    for (size_t i = 0; i < variants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(m_x11->connection, 1, m_x11->root, m_x11->modifiers | variants[i], code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    int status = 0;
    // Every cookie is checked even after a failure, because each error has to be collected and
    // freed; the first code is the one reported.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_x11->connection, cookie)) {
            if (!status)
                status = error->error_code;
            free(error);
        }
    }
    // A hot key is held under all four lock states or not at all, so the variants that were
    // granted are given back.
    if (status) {
        for (std::uint16_t variant : variants)
            xcb_ungrab_key(m_x11->connection, code, m_x11->root, m_x11->modifiers | variant);
        xcb_flush(m_x11->connection);
        return {0, status};
    }
    const Ref ref = m_nextRef++;
    m_grabs.append({ref, id, code});
    return {ref, 0};
}

void GlobalHotKeys::unregisterHotKey(Ref ref)
{
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs.at(i).ref != ref)
            continue;
        const Grab grab = m_grabs.takeAt(i);
        if (m_x11) {
            for (std::uint16_t variant : m_x11->lockVariants())
                xcb_ungrab_key(m_x11->connection, grab.keyCode, m_x11->root, m_x11->modifiers | variant);
            xcb_flush(m_x11->connection);
        }
        return;
    }
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Without a grab no key press on the root is ours (and the modifiers are not read yet).
    if (!m_x11 || m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != m_x11->root)
        return false;
    // Lock bits and mouse button bits are removed before the comparison. With Alt on Mod1 and
    // Super on Mod4 the wanted mask is 4 + 8 + 64 = 76; Num Lock on Mod2 makes the state 92, which
    // is cut back to 76. Shift stays in, so holding it as well gives 77 and no match.
    const std::uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | m_x11->numLock)
        & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3
           | XCB_MOD_MASK_4 | XCB_MOD_MASK_5);
    if (state != m_x11->modifiers)
        return false;
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.keyCode == press->detail) {
            // The id is copied because the grab may be unregistered before the queued call runs.
            const quint32 id = grab.id;
            QMetaObject::invokeMethod(this, [this, id]() { emit hotKeyPressed(id); }, Qt::QueuedConnection);
            // Returning true ends the event here, so Qt does not also deliver it as a key press.
            return true;
        }
    }
    return false;
}
