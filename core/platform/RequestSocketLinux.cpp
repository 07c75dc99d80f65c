#include "RequestSocketLinux.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char ShowRequest[] = "show";
const std::size_t ShowRequestLength = sizeof ShowRequest - 1;

bool addressOf(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

const sockaddr* asAddress(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

} // namespace

RequestSocket::~RequestSocket() {
    close();
}

bool RequestSocket::requestShow(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // Never waits: a listener too busy to take the request leaves it unsent.
    const ssize_t sent = ::sendto(socket, ShowRequest, ShowRequestLength, MSG_DONTWAIT,
                                  asAddress(address), sizeof address);
    ::close(socket);
    return sent == static_cast<ssize_t>(ShowRequestLength);
}

bool RequestSocket::listen(const std::string& path, std::function<void()> show) {
    close();
    sockaddr_un address;
    if (!addressOf(path, address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    ::unlink(path.c_str());
    if (::bind(socket, asAddress(address), sizeof address) != 0) {
        ::close(socket);
        return false;
    }
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    m_socket = socket;
    m_path = path;
    m_show = std::move(show);
    m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { receive(); });
    return true;
}

void RequestSocket::receive() {
    char request[64];
    ssize_t length;
    while ((length = ::recv(m_socket, request, sizeof request, 0)) >= 0)
        if (std::size_t(length) == ShowRequestLength &&
            std::memcmp(request, ShowRequest, ShowRequestLength) == 0 && m_show)
            m_show();
}

void RequestSocket::close() {
    delete m_notifier.data();
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(m_path.c_str());
    }
    m_socket = -1;
    m_path.clear();
    m_show = nullptr;
}
