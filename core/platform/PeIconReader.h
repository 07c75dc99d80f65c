#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our own reader of a PE file's resource section, used where the system offers no icon
// extraction: the first icon group, its 32x32 image (else the largest), returned as an ICO
// file image with one entry. A damaged or icon-less file gives an empty result. Only the parts
// the search needs are read (headers, resource tree, the one icon), whatever the file's size.

// Where the reader takes its bytes from.
class PeSource {
public:
    virtual ~PeSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies `length` bytes from `offset`; false when they cannot be read.
    virtual bool read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const = 0;
};

std::vector<std::uint8_t> firstIconFromPeSource(const PeSource& source);
std::vector<std::uint8_t> firstIconFromPeImage(const std::vector<std::uint8_t>& image);
// Reads a regular file only: anything else (a folder, a FIFO, a device) gives nothing.
std::vector<std::uint8_t> firstIconFromPeFile(const std::string& path);
