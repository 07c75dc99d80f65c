/*
 * Owns one file descriptor and closes it on destruction when it is not negative; copying is
 * deleted.
 */
#pragma once

#include <unistd.h>

// A file descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};
