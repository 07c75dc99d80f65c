/*
 * Carries a "show" request from a later start of the program to the running one as a single Unix
 * datagram. listen binds a nonblocking socket at the path's file, or else at the same name in the
 * abstract space, and a QSocketNotifier runs receive in the event loop. requestShow sends to the
 * file address first, then to the abstract one. close undoes listen and removes the socket file
 * only when listen bound one.
 */
#include "RequestSocketLinux.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char ShowRequest[] = "show";
// The terminating zero is not sent, so a request is exactly the four bytes of "show".
const std::size_t ShowRequestLength = sizeof ShowRequest - 1;

// Where the socket lives: its file in the runtime folder, or, when something else stands in
// the file's place, the same name in the system's abstract socket space, which no file can
// block.
enum class Space { File, Abstract };

bool addressOf(const std::string& path, Space space, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    const std::size_t offset = space == Space::Abstract ? 1 : 0;
    // The zeroed address must keep at least one zero byte after the name; in the abstract space
    // the leading zero byte also takes a place.
    if (path.empty() || offset + path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + offset, path.c_str(), path.size());
    // Abstract names are matched by their length, so it counts only the leading zero byte and the
    // name: for "x" it is offsetof(sun_path) + 2.
    length = space == Space::File ? socklen_t(sizeof address)
                                  : socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return true;
}

const sockaddr* asAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

bool sendShowRequest(const std::string& path, Space space) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path, space, address, length))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // Never waits: a listener too busy to take the request leaves it unsent.
    const ssize_t sent =
        ::sendto(socket, ShowRequest, ShowRequestLength, MSG_DONTWAIT, asAddress(address), length);
    ::close(socket);
    return sent == static_cast<ssize_t>(ShowRequestLength);
}

int boundSocket(const std::string& path, Space space) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path, space, address, length))
        return -1;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    // A socket file left in place would make bind fail.
    if (space == Space::File)
        ::unlink(path.c_str());
    if (::bind(socket, asAddress(address), length) != 0) {
        ::close(socket);
        return -1;
    }
    if (space == Space::File)
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    return socket;
}

} // namespace

RequestSocket::~RequestSocket() {
    close();
}

bool RequestSocket::requestShow(const std::string& path) {
    return sendShowRequest(path, Space::File) || sendShowRequest(path, Space::Abstract);
}

bool RequestSocket::listen(const std::string& path, std::function<void()> show) {
    close();
    int socket = boundSocket(path, Space::File);
    const bool inFile = socket >= 0;
    if (!inFile)
        socket = boundSocket(path, Space::Abstract);
    if (socket < 0)
        return false;
    m_socket = socket;
    // An empty path tells close that no file was bound.
    m_path = inFile ? path : std::string();
    m_show = std::move(show);
    m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { receive(); });
    return true;
}

void RequestSocket::receive() {
    char request[64];
    ssize_t length;
    // Drains every queued datagram until the nonblocking recv fails; a longer datagram arrives cut
    // to 64 bytes and is ignored.
    while ((length = ::recv(m_socket, request, sizeof request, 0)) >= 0)
        if (std::size_t(length) == ShowRequestLength &&
            std::memcmp(request, ShowRequest, ShowRequestLength) == 0 && m_show)
            m_show();
}

void RequestSocket::close() {
    // The QPointer is null once the application has deleted the notifier.
    delete m_notifier.data();
    if (m_socket >= 0) {
        ::close(m_socket);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    m_socket = -1;
    m_path.clear();
    m_show = nullptr;
}
