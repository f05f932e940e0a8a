#include "UsersDesktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

namespace {

template <class T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A CARDINAL property of one value; none when the window manager keeps no such property.
std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

constexpr uint32_t kEveryDesktop = 0xFFFFFFFF;

} // namespace

void moveToUsersDesktop(QWidget* window)
{
    // Only the xcb platform speaks to a window manager (offscreen may answer as X11 with no
    // connection behind it).
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t client = xcb_window_t(window->winId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr),
                                                      &std::free);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    const xcb_atom_t windowDesktop = atom(c, "_NET_WM_DESKTOP");
    const std::optional<uint32_t> users = cardinal(c, root, atom(c, "_NET_CURRENT_DESKTOP"));
    const std::optional<uint32_t> its = cardinal(c, client, windowDesktop);
    if (!users || !its || *its == *users || *its == kEveryDesktop)
        return;
    // The window manager moves it (EWMH: a request sent to the root window); what the program asks
    // of the window afterwards (raise, activate) goes the same way, so it is handled after the move.
    xcb_client_message_event_t move{};
    move.response_type = XCB_CLIENT_MESSAGE;
    move.format = 32;
    move.window = client;
    move.type = windowDesktop;
    move.data.data32[0] = *users;
    move.data.data32[1] = 1; // asked by an application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&move));
    xcb_flush(c);
}

} // namespace platform
