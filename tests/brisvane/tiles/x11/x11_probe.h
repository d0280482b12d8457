#pragma once
// What the window manager of a real X display says about a window, read over a connection of the test's own
// (never the program's): its _NET_WM_STATE, the client window's geometry on the root, the frame around it and
// the work area of the screen. Plain libxcb, so the same reading serves a Qt program and the test around it.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace x11probe {

class Connection
{
public:
    explicit Connection(const char *display = nullptr) : m_c(xcb_connect(display, nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Connection() { xcb_disconnect(m_c); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_c); }
    xcb_connection_t *get() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    std::string atomName(xcb_atom_t a) const
    {
        xcb_get_atom_name_reply_t *r = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        std::string name = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "?";
        std::free(r);
        return name;
    }

    // The 32-bit items of a property (atoms, cardinals, windows); empty when the window does not carry it.
    std::vector<uint32_t> property(xcb_window_t window, const char *name) const
    {
        const xcb_atom_t a = atom(name);
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::vector<uint32_t> items;
        if (r && r->format == 32) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
            items.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return items;
    }

    // Asks to hear of property changes on `window` (the root, for the window manager's arrival).
    void watchProperties(xcb_window_t window) const
    {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }

    // Waits up to `ms` for any event, and drops what came.
    void waitForEvents(int ms) const
    {
        xcb_generic_event_t *e = xcb_poll_for_queued_event(m_c);
        if (!e) {
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, ms);
            e = xcb_poll_for_event(m_c);
        }
        while (e) {
            std::free(e);
            e = xcb_poll_for_event(m_c);
        }
    }

    // A window manager that follows the extended hints names a window of its own on the root, and that
    // window names itself.
    bool windowManagerRunning() const
    {
        const auto check = property(m_root, "_NET_SUPPORTING_WM_CHECK");
        if (check.empty())
            return false;
        const auto self = property(check[0], "_NET_SUPPORTING_WM_CHECK");
        return !self.empty() && self[0] == check[0];
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A top-level window as the window manager shows it.
struct WindowReport
{
    bool managed = false; // the window manager took it (it set WM_STATE)
    std::vector<std::string> states;
    Rect client;          // the client window on the root
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
    Rect workArea;

    bool has(const std::string &state) const { return std::find(states.begin(), states.end(), state) != states.end(); }

    bool maximised() const { return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"); }

    // The frame with its client covers the screen's work area exactly.
    bool fillsWorkArea() const
    {
        return client.x - frameLeft == workArea.x && client.y - frameTop == workArea.y
               && client.width + frameLeft + frameRight == workArea.width
               && client.height + frameTop + frameBottom == workArea.height;
    }

    // The frame with its client lies inside the screen's work area.
    bool withinWorkArea() const
    {
        return client.x - frameLeft >= workArea.x && client.y - frameTop >= workArea.y
               && client.x + client.width + frameRight <= workArea.x + workArea.width
               && client.y + client.height + frameBottom <= workArea.y + workArea.height;
    }

    std::string describe() const
    {
        std::ostringstream out;
        out << (managed ? "" : "not managed yet; ") << "_NET_WM_STATE [";
        for (size_t i = 0; i < states.size(); ++i)
            out << (i ? " " : "") << states[i];
        out << "], client " << client.width << "x" << client.height << " at " << client.x << "," << client.y
            << ", frame left/right/top/bottom " << frameLeft << "/" << frameRight << "/" << frameTop << "/"
            << frameBottom << ", work area " << workArea.width << "x" << workArea.height << " at " << workArea.x
            << "," << workArea.y;
        return out.str();
    }
};

inline WindowReport report(const Connection &x, xcb_window_t client)
{
    WindowReport r;
    r.managed = !x.property(client, "WM_STATE").empty();
    for (uint32_t a : x.property(client, "_NET_WM_STATE"))
        r.states.push_back(x.atomName(a));
    xcb_connection_t *c = x.get();
    if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr)) {
        r.client.width = g->width;
        r.client.height = g->height;
        std::free(g);
    }
    if (xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, x.root(), 0, 0), nullptr)) {
        r.client.x = t->dst_x;
        r.client.y = t->dst_y;
        std::free(t);
    }
    const auto extents = x.property(client, "_NET_FRAME_EXTENTS");
    if (extents.size() == 4) {
        r.frameLeft = int(extents[0]);
        r.frameRight = int(extents[1]);
        r.frameTop = int(extents[2]);
        r.frameBottom = int(extents[3]);
    }
    const auto area = x.property(x.root(), "_NET_WORKAREA");
    if (area.size() >= 4)
        r.workArea = {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    return r;
}

} // namespace x11probe
