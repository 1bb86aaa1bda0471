// The keys given back when a modal window ends, on an X display under a window manager: the window
// manager answers a request for a window by moving the keys to it, also when it holds them
// already, and a key typed meanwhile is lost. A window that holds the keys is not asked for again;
// one whose keys went elsewhere is, and takes them back.
#include "platform/ui/FocusReturn.h"
#include "support/CaseWait.h"
#include "support/WindowManager.h"
#include "support/WindowWait.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace
{
xcb_connection_t* QtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The requests to activate a window that clients send to the window manager, heard as the window
// manager hears them: a connection of the case's own listens on the root window.
class ActivationRequests
{
public:
    ActivationRequests() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Qt asks with the mask for the root's own structure, other clients with its children's.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        m_activate = Atom(m_connection, "_NET_ACTIVE_WINDOW");
        m_mark = Atom(m_connection, "KV_FOCUS_RETURN_MARK");
    }
    ~ActivationRequests() { xcb_disconnect(m_connection); }
    ActivationRequests(const ActivationRequests&) = delete;
    ActivationRequests& operator=(const ActivationRequests&) = delete;

    bool IsListening() const { return m_activate != XCB_ATOM_NONE && m_mark != XCB_ATOM_NONE; }

    // The windows asked for since the last look. A reply on the program's connection says the
    // server took every request the program made before it; the case's mark, sent after that,
    // comes after those requests.
    std::vector<xcb_window_t> Since()
    {
        std::free(xcb_get_input_focus_reply(QtConnection(), xcb_get_input_focus(QtConnection()), nullptr));
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = m_root;
        mark.type = m_mark;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&mark));
        xcb_flush(m_connection);
        std::vector<xcb_window_t> asked;
        bool marked = false;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                {
                    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                    {
                        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                        marked = marked || message->type == m_mark;
                        if (message->type == m_activate)
                            asked.push_back(message->window);
                    }
                    std::free(event);
                }
                return marked;
            }))
            << "the case's own mark never came back";
        return asked;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_activate = XCB_ATOM_NONE;
    xcb_atom_t m_mark = XCB_ATOM_NONE;
};

// A window with two fields, the second of which had the keys when a modal window opened.
struct FieldWindow
{
    FieldWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
    }

    QWidget window;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
};

struct KeysCase
{
    const char* name;
    // Whether another window of the program took the keys while the modal window was open.
    bool keysWentElsewhere;
};
} // namespace

TEST(FocusReturn, AWindowIsAskedForOnlyWhenItLacksTheKeys)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "asks a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    ActivationRequests requests;
    ASSERT_TRUE(requests.IsListening());
    const KeysCase cases[] = {
        {"the window holds the keys", false},
        {"another window took the keys", true},
    };
    for (const KeysCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldWindow window;
        QWidget other;
        other.show();
        ASSERT_TRUE(WaitForExposed(&window.window) && WaitForExposed(&other));
        ASSERT_TRUE(WindowManager::TakesKeys(&window.window));
        window.second->setFocus();
        ASSERT_TRUE(WaitFor([&] { return window.second->hasFocus(); }));
        const CFocusReturn focus(nullptr);
        if (c.keysWentElsewhere)
            ASSERT_TRUE(WindowManager::TakesKeys(&other));
        requests.Since();

        focus.Return();
        const std::vector<xcb_window_t> asked = requests.Since();
        const auto askedForWindow =
            std::count(asked.begin(), asked.end(), xcb_window_t(window.window.winId()));
        EXPECT_EQ(askedForWindow, c.keysWentElsewhere ? 1 : 0) << "requests to the window manager";
        EXPECT_TRUE(WaitFor([&] { return window.window.isActiveWindow() && window.second->hasFocus(); }))
            << "the keys are not back on the field that had them";
    }
}
