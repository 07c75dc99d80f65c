#pragma once

#include <QPointer>

#include <functional>
#include <string>

class QSocketNotifier;

// Requests of later starts of the program: datagrams on a socket file beside the single-instance
// lock. (Qt's local sockets would serve, but Qt Network brings Kerberos and proxy libraries
// into every start of the program.)
class RequestSocket {
public:
    RequestSocket() = default;
    ~RequestSocket();
    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    // Takes `path` (a socket file left there is replaced: the caller holds the guard), or its
    // name in the abstract socket space when something else stands there, and runs `show` in
    // the event loop for every request to show the window.
    bool listen(const std::string& path, std::function<void()> show);
    // Asks whoever listens on `path` to show the window; false when nobody does.
    static bool requestShow(const std::string& path);

private:
    void receive();
    void close();

    int m_socket = -1;
    std::string m_path; // the socket file, removed at the end; empty in the abstract space
    std::function<void()> m_show;
    QPointer<QSocketNotifier> m_notifier; // owned by the application while there is one
};
