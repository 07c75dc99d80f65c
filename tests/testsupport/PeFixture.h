/*
 * Builds a small Windows PE file in memory for icon-extraction tests. It has a DOS header pointing
 * to a PE header at 0x40, then either a PE32 or a PE32+ optional header, and one resource section
 * stored at file offset 0x200 and loaded at RVA 0x1000. Inside that section, a three-level
 * resource tree (type, name, language) leads to data entries for two icon images and one icon
 * group. The constructor records the file offsets of the fields that tests damage, and tests
 * change those bytes with the public put16/put32 before calling toByteArray.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <cstdint>
#include <vector>

// A minimal PE file, 32-bit (PE32) or 64-bit (PE32+), whose resource section holds one icon
// group with a 16x16 entry (icon id 2) listed before a 32x32 entry (icon id 1), both 32-bit
// images. The offsets of the fields that the damage tests change are recorded.
class PeFixture {
public:
    enum Format { Pe32, Pe32Plus };

    // The data directory, the section header and every resource data entry refer to these three
    // values, so changing one moves the whole layout. The PE32 section header ends at byte 352,
    // which is below the 0x200 file offset.
    static constexpr std::uint32_t PeHeaderOffset = 0x40;
    static constexpr std::uint32_t SectionRva = 0x1000;
    static constexpr std::uint32_t SectionFileOffset = 0x200;

    // The colour of pixel (x, y) of the 32x32 icon.
    static QColor pixel32(int x, int y) { return QColor(x * 8, y * 8, 0x80, 0xff); }
    // A single flat colour, so a reader that picks the wrong image is easy to tell from one that
    // gets the 32x32 gradient.
    static QColor pixel16(int, int) { return QColor(0x10, 0x20, 0x30, 0xff); }

    // The whole file. Header bytes that are never written stay zero, because the constructor
    // zero-fills the vector before writing.
    std::vector<std::uint8_t> bytes;
    std::size_t peOffsetField = 0;          // e_lfanew
    std::size_t sectionRawPointerField = 0; // PointerToRawData of .rsrc
    std::size_t rootIdCountField = 0;       // NumberOfIdEntries of the root directory
    std::size_t groupTypeTargetField = 0;   // root entry RT_GROUP_ICON: its subdirectory
    std::size_t iconDataSizeField = 0;      // data entry of icon 1: Size
    std::size_t groupCountField = 0;        // GRPICONDIR idCount

    explicit PeFixture(Format format = Pe32) {
        const std::vector<std::uint8_t> icon32 = dib(32, pixel32);
        const std::vector<std::uint8_t> icon16 = dib(16, pixel16);

        // Resource section layout, offsets from its start.
        const std::uint32_t root = 0, iconType = 32, iconName1 = 64, iconName2 = 88;
        const std::uint32_t groupType = 112, groupName = 136;
        const std::uint32_t iconEntry1 = 160, iconEntry2 = 176, groupEntry = 192;
        // Each directory takes 16 bytes plus 8 per entry: the root has two entries (0 to 32), the
        // icon type has two (32 to 64), and each one-entry level takes 24 (64, 88, 112, 136). The
        // three 16-byte data entries start at 160, and the group (a 6-byte header plus two 14-byte
        // entries) occupies 208 to 242.
        const std::uint32_t groupData = 208, groupSize = 6 + 2 * 14;
        const std::uint32_t icon1Data = 244;
        // icon1Data is 244, which is 242 rounded up to a multiple of four. The 32x32 image takes
        // 4264 bytes, so icon2 starts at 4508, and the 1128-byte 16x16 image makes the section
        // 5636 bytes long.
        const std::uint32_t icon2Data = icon1Data + static_cast<std::uint32_t>(icon32.size());
        const std::uint32_t sectionSize = icon2Data + static_cast<std::uint32_t>(icon16.size());

        bytes.assign(SectionFileOffset + sectionSize, 0);
        put16(0, 0x5A4D);
        peOffsetField = 0x3C;
        put32(peOffsetField, PeHeaderOffset);
        writeHeaders(format, sectionSize);

        const std::size_t s = SectionFileOffset;
        rootIdCountField = s + root + 14;
        // Type 3 is RT_ICON and type 14 is RT_GROUP_ICON. Both targets carry DirectoryBit because
        // they point to subdirectories.
        directory(s + root, {{3, DirectoryBit | iconType}, {14, DirectoryBit | groupType}});
        // The second root entry starts at 16 + 8, and its target is the 4 bytes after its id.
        groupTypeTargetField = s + root + 16 + 8 + 4;
        directory(s + iconType, {{1, DirectoryBit | iconName1}, {2, DirectoryBit | iconName2}});
        directory(s + iconName1, {{0x409, iconEntry1}});
        directory(s + iconName2, {{0x409, iconEntry2}});
        directory(s + groupType, {{1, DirectoryBit | groupName}});
        directory(s + groupName, {{0x409, groupEntry}});
        // A data entry holds an RVA, not a section offset: for icon 1 this is 0x1000 + 244 =
        // 0x10F4.
        dataEntry(s + iconEntry1, icon1Data, icon32.size());
        iconDataSizeField = s + iconEntry1 + 4;
        dataEntry(s + iconEntry2, icon2Data, icon16.size());
        dataEntry(s + groupEntry, groupData, groupSize);

        // GRPICONDIR has reserved = 0, type = 1 at byte 2 and the count at byte 4; the 14-byte
        // entries start at byte 6.
        put16(s + groupData + 2, 1);
        groupCountField = s + groupData + 4;
        put16(groupCountField, 2);
        // The 16x16 entry comes first, so a reader that takes the first entry rather than the
        // largest one gets icon 2.
        groupEntryAt(s + groupData + 6, 16, icon16.size(), 2);
        groupEntryAt(s + groupData + 6 + 14, 32, icon32.size(), 1);
        std::copy(icon32.begin(), icon32.end(), bytes.begin() + s + icon1Data);
        std::copy(icon16.begin(), icon16.end(), bytes.begin() + s + icon2Data);
    }

    QByteArray toByteArray() const {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }

    void put16(std::size_t offset, std::uint32_t value) { put(offset, value, 2); }
    void put32(std::size_t offset, std::uint32_t value) { put(offset, value, 4); }

private:
    // A set high bit in an entry's target marks a subdirectory offset; a clear bit marks a data
    // entry offset.
    static constexpr std::uint32_t DirectoryBit = 0x80000000u;

    struct Entry {
        std::uint32_t id;
        std::uint32_t target;
    };

    // Little-endian, as PE requires. Values wider than `length` bytes are cut off silently.
    void put(std::size_t offset, std::uint32_t value, int length) {
        for (int i = 0; i < length; ++i)
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    // The optional header of PE32+ is 16 bytes longer before its data directories: a reader
    // that looks for them at the PE32 offsets finds a count of 0 there.
    void writeHeaders(Format format, std::uint32_t sectionSize) {
        // The section header sits right after the optional header: at 0x40 + 24 + 0xE0 for PE32
        // and at 0x40 + 24 + 0xF0 for PE32+.
        const bool plus = format == Pe32Plus;
        const std::uint32_t optionalSize = plus ? 0xF0 : 0xE0;
        const std::size_t directories = plus ? 112 : 96;
        const std::size_t pe = PeHeaderOffset;
        put32(pe, 0x00004550);
        put16(pe + 4, plus ? 0x8664 : 0x14C); // x64 or i386
        put16(pe + 6, 1);                     // one section
        put16(pe + 20, optionalSize);
        put16(pe + 22, plus ? 0x0022 : 0x0102); // executable, large addresses or 32-bit
        const std::size_t optional = pe + 24;
        put16(optional, plus ? 0x20B : 0x10B);
        // NumberOfRvaAndSizes is the field just before the directories. The resource directory is
        // entry 2, 8 bytes each, so it sits at directories + 16.
        put32(optional + directories - 4, 16); // data directories
        put32(optional + directories + 2 * 8, SectionRva);
        put32(optional + directories + 2 * 8 + 4, sectionSize);
        const std::size_t section = optional + optionalSize;
        const char name[] = ".rsrc";
        std::copy(name, name + 5, bytes.begin() + section);
        put32(section + 8, sectionSize);
        put32(section + 12, SectionRva);
        put32(section + 16, sectionSize);
        // VirtualSize, VirtualAddress and SizeOfRawData are at 8, 12 and 16 of the section header.
        // PointerToRawData follows at 20, and its offset is recorded for the tests that damage it.
        sectionRawPointerField = section + 20;
        put32(sectionRawPointerField, SectionFileOffset);
    }

    // The characteristics, time stamp, version and named-entry count stay zero, so every entry is
    // found by numeric id.
    void directory(std::size_t offset, const std::vector<Entry>& entries) {
        put16(offset + 14, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            put32(offset + 16 + 8 * i, entries[i].id);
            put32(offset + 16 + 8 * i + 4, entries[i].target);
        }
    }

    void dataEntry(std::size_t offset, std::uint32_t dataOffset, std::size_t size) {
        put32(offset, SectionRva + dataOffset);
        put32(offset + 4, static_cast<std::uint32_t>(size));
    }

    // The colour count and reserved bytes (2 and 3) stay zero; the id at byte 12 must match an
    // RT_ICON name in the tree.
    void groupEntryAt(std::size_t offset, int side, std::size_t size, int id) {
        bytes[offset] = static_cast<std::uint8_t>(side);
        bytes[offset + 1] = static_cast<std::uint8_t>(side);
        put16(offset + 4, 1);  // planes
        put16(offset + 6, 32); // bits per pixel
        put32(offset + 8, static_cast<std::uint32_t>(size));
        put16(offset + 12, static_cast<std::uint32_t>(id));
    }

    // A 32-bit icon image: BITMAPINFOHEADER (double height), bottom-up BGRA rows, AND mask.
    template <typename ColourOf> static std::vector<std::uint8_t> dib(int side, ColourOf colourOf) {
        // AND mask rows are padded to 4 bytes: a 16-pixel row needs 2 bytes but takes 4. For side
        // 32 this gives 40 + 4096 + 128 = 4264 bytes.
        const int maskRowBytes = ((side + 31) / 32) * 4;
        std::vector<std::uint8_t> out(40 + side * side * 4 + side * maskRowBytes, 0);
        auto put = [&out](std::size_t offset, std::uint32_t value, int length) {
            for (int i = 0; i < length; ++i)
                out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        put(0, 40, 4);
        put(4, static_cast<std::uint32_t>(side), 4);
        put(8, static_cast<std::uint32_t>(side * 2), 4);
        put(12, 1, 2);
        put(14, 32, 2);
        std::size_t at = 40;
        // DIB rows are stored bottom-up, so the first row written is y = side - 1. The AND mask
        // stays all zero.
        for (int row = side - 1; row >= 0; --row) {
            for (int x = 0; x < side; ++x, at += 4) {
                const QColor colour = colourOf(x, row);
                out[at] = static_cast<std::uint8_t>(colour.blue());
                out[at + 1] = static_cast<std::uint8_t>(colour.green());
                out[at + 2] = static_cast<std::uint8_t>(colour.red());
                out[at + 3] = static_cast<std::uint8_t>(colour.alpha());
            }
        }
        return out;
    }
};
