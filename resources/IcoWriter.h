#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Writes a Windows .ico file image with one 32-bit entry per picture, in the given order: each
// entry a BITMAPINFOHEADER (its height counting the AND mask too), the pixels bottom row first
// and the AND mask, set where a pixel is fully clear. Plain C++, for the build tools of the
// program and of the Windows checks alike.
namespace icowriter {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // 0xAARRGGBB, straight alpha, top row first
};

inline void put(std::vector<std::uint8_t>& out, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline std::vector<std::uint8_t> entryImage(const Picture& picture) {
    const int maskRowBytes = (picture.width + 31) / 32 * 4;
    std::vector<std::uint8_t> mask(std::size_t(maskRowBytes) * std::size_t(picture.height), 0);
    std::vector<std::uint8_t> out;
    put(out, 40, 4);
    put(out, std::uint32_t(picture.width), 4);
    put(out, std::uint32_t(picture.height * 2), 4);
    put(out, 1, 2);  // planes
    put(out, 32, 2); // bits per pixel
    put(out, 0, 4);  // BI_RGB
    put(out, std::uint32_t(picture.argb.size() * 4 + mask.size()), 4);
    put(out, 0, 16);
    for (int row = 0; row < picture.height; ++row) {
        const int y = picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.argb[std::size_t(y) * picture.width + x];
            put(out, pixel, 4);
            if (pixel >> 24 == 0)
                mask[std::size_t(row) * maskRowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

inline std::vector<std::uint8_t> icoFile(const std::vector<Picture>& pictures) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const Picture& picture : pictures)
        images.push_back(entryImage(picture));
    std::vector<std::uint8_t> ico;
    put(ico, 0, 2); // reserved
    put(ico, 1, 2); // type: icon
    put(ico, std::uint32_t(pictures.size()), 2);
    std::uint32_t offset = std::uint32_t(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        put(ico, std::uint32_t(pictures[i].width >= 256 ? 0 : pictures[i].width), 1);
        put(ico, std::uint32_t(pictures[i].height >= 256 ? 0 : pictures[i].height), 1);
        put(ico, 0, 2); // no palette, reserved
        put(ico, 1, 2); // planes
        put(ico, 32, 2);
        put(ico, std::uint32_t(images[i].size()), 4);
        put(ico, offset, 4);
        offset += std::uint32_t(images[i].size());
    }
    for (const std::vector<std::uint8_t>& image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

// Writes the .ico file of the pictures to `path`; false when any step fails. The file is closed
// whatever happens.
inline bool writeFile(const char* path, const std::vector<Picture>& pictures) {
    const std::vector<std::uint8_t> ico = icoFile(pictures);
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(ico.data(), 1, ico.size(), file) == ico.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace icowriter
