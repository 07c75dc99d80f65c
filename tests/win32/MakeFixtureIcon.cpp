// Writes the fixture icon (FixtureIcon.h) as an .ico file for windres: the 16x16 entry, then the
// 32x32 one.
#include "FixtureIcon.h"
#include "IcoWriter.h"

#include <cstdio>

namespace {

icowriter::Picture picture(int side) {
    icowriter::Picture picture{side, side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.argb.push_back(fixtureicon::pixel(side, x, y));
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    const bool written = icowriter::writeFile(
        argv[1], {picture(fixtureicon::SmallSide), picture(fixtureicon::LargeSide)});
    return written ? 0 : 1;
}
