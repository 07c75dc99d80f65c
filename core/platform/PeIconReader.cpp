/*
 * firstIconFromPeSource drives the search. PeFile checks the MZ and PE headers, reads the section
 * table and finds where the resource directory starts in the file. ResourceTree walks from that
 * root to the first icon group, and chooseGroupEntry picks one image from it. A second walk finds
 * that image's data by its id, and icoFileImage joins the group entry and the data into an ICO
 * image. Every read goes through the ByteView inside PeFile, which caches pages. ResourceTree
 * holds references to the PeFile and its view, so it must not outlive them.
 */
#include "PeIconReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Reads the first icon of a PE file without the system's help. Every number read from the
// file is untrusted: offsets and sizes are checked against the file before use, and any
// inconsistency ends the search with an empty result.

namespace {

using Bytes = std::vector<std::uint8_t>;

// The unit of ByteView's cache: reading a byte brings in the whole 4096-byte page around it, or
// the shorter last page of the file.
constexpr std::uint64_t PageSize = 4096;
// These caps limit the data a resource entry or an icon group may claim, so a damaged size cannot
// make the reader allocate gigabytes.
constexpr std::uint32_t MaxIconDataSize = 16u * 1024 * 1024;
constexpr std::uint32_t MaxGroupDataSize = 64u * 1024;
// This is the index of the resource table among the optional header's data directories. RtIcon and
// RtGroupIcon are the resource type numbers of an icon image and an icon group.
constexpr std::uint32_t ResourceDirectoryIndex = 2;
constexpr std::uint32_t RtIcon = 3;
constexpr std::uint32_t RtGroupIcon = 14;
// In a directory entry's target, this bit is set when the target is another directory and clear
// when it is a data entry; the other bits are an offset from the resource root.
constexpr std::uint32_t HighBit = 0x80000000u;
// An ICO file's 6-byte header plus one 16-byte directory entry, so the image data starts at offset
// 22.
constexpr std::size_t IcoHeaderSize = 6 + 16;
// Each group entry holds width, height, colour count, reserved, planes (2 bytes), bit count (2),
// byte size (4) and icon id (2).
constexpr std::size_t GroupEntrySize = 14;

// Bounds-checked little-endian reads from the source, through the pages read so far.
class ByteView {
public:
    explicit ByteView(const PeSource& source) : m_source(source), m_size(source.size()) {}

    bool contains(std::uint64_t offset, std::uint64_t length) const {
        // The check is written as a subtraction so that offset + length cannot overflow; an offset
        // equal to the size with a length of 0 counts as inside.
        return offset <= m_size && length <= m_size - offset;
    }
    std::optional<std::uint32_t> u8(std::uint64_t offset) const { return read(offset, 1); }
    std::optional<std::uint32_t> u16(std::uint64_t offset) const { return read(offset, 2); }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const { return read(offset, 4); }
    // Appends `length` bytes from `offset` to `out`.
    bool append(std::uint64_t offset, std::size_t length, Bytes& out) const {
        if (!contains(offset, length))
            return false;
        const std::size_t start = out.size();
        out.resize(start + length);
        if (m_source.read(offset, length, out.data() + start))
            return true;
        out.resize(start);
        return false;
    }

private:
    std::optional<std::uint32_t> read(std::uint64_t offset, unsigned length) const {
        if (!contains(offset, length))
            return std::nullopt;
        std::uint32_t value = 0;
        for (unsigned i = 0; i < length; ++i) {
            const std::optional<std::uint8_t> byte = byteAt(offset + i);
            if (!byte)
                return std::nullopt;
            // Bytes are combined low byte first, so bytes 01 02 read as u16 give 0x0201.
            value |= static_cast<std::uint32_t>(*byte) << (8 * i);
        }
        return value;
    }

    std::optional<std::uint8_t> byteAt(std::uint64_t offset) const {
        const std::uint64_t page = offset / PageSize;
        auto found = m_pages.find(page);
        if (found == m_pages.end()) {
            const std::uint64_t start = page * PageSize;
            // read() checked contains() first, so start is below m_size; the last page is cut to
            // the bytes the file has.
            Bytes bytes(static_cast<std::size_t>(std::min(PageSize, m_size - start)));
            if (!m_source.read(start, bytes.size(), bytes.data()))
                return std::nullopt;
            found = m_pages.emplace(page, std::move(bytes)).first;
        }
        return found->second[static_cast<std::size_t>(offset % PageSize)];
    }

    const PeSource& m_source;
    std::uint64_t m_size;
    // The cache is mutable so the const readers can fill it; a page stays until the view is
    // destroyed.
    mutable std::map<std::uint64_t, Bytes> m_pages;
};

// A file image already in memory.
class MemorySource : public PeSource {
public:
    explicit MemorySource(const Bytes& bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    bool read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const override {
        if (offset > m_bytes.size() || length > m_bytes.size() - offset)
            return false;
        std::memcpy(out, m_bytes.data() + offset, length);
        return true;
    }

private:
    // Only a reference is held, so the vector must outlive the source; firstIconFromPeImage uses
    // it within one call.
    const Bytes& m_bytes;
};

#ifdef _WIN32
// A file read piece by piece with seeks.
class StreamSource : public PeSource {
public:
    StreamSource(std::ifstream& file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const override {
        // clear() resets the eof or fail state that a previous read left; without it, seekg and
        // read would fail.
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(
            m_file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(length)));
    }

private:
    std::ifstream& m_file;
    std::uint64_t m_size;
};
#else
// A regular file read with pread at the offsets the reader asks for.
class DescriptorSource : public PeSource {
public:
    DescriptorSource(int descriptor, std::uint64_t size) : m_descriptor(descriptor), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const override {
        while (length > 0) {
            // pread takes the offset itself, so no file position is shared. A short read carries
            // on, while end of file (0) or an error gives false.
            const ssize_t got = ::pread(m_descriptor, out, length, off_t(offset));
            if (got <= 0)
                return false;
            out += got;
            offset += std::uint64_t(got);
            length -= std::size_t(got);
        }
        return true;
    }

private:
    int m_descriptor;
    std::uint64_t m_size;
};
#endif

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// A located run of bytes inside the file.
struct Span {
    std::uint64_t offset;
    std::uint32_t size;
};

class PeFile {
public:
    explicit PeFile(const PeSource& source) : m_view(source) {}

    bool parseHeaders();
    std::optional<std::uint64_t> fileOffsetOfRva(std::uint32_t rva, std::uint32_t size) const;
    std::uint64_t resourceRoot() const { return m_resourceRoot; }
    const ByteView& view() const { return m_view; }

private:
    bool readSections(std::uint64_t sectionTable, std::uint32_t count);

    ByteView m_view;
    std::vector<Section> m_sections;
    std::uint64_t m_resourceRoot = 0;
};

bool PeFile::parseHeaders() {
    if (m_view.u16(0) != 0x5A4Du) // "MZ"
        return false;
    // The 32-bit field at 0x3C gives where the PE signature starts, and the COFF header follows
    // its four bytes.
    const auto peOffset = m_view.u32(0x3C);
    if (!peOffset || m_view.u32(*peOffset) != 0x00004550u) // "PE\0\0"
        return false;
    const std::uint64_t coff = *peOffset + 4ull;
    // The section count sits at +2 of the COFF header and the optional header's size at +16; the
    // optional header starts after the 20-byte COFF header.
    const auto sectionCount = m_view.u16(coff + 2);
    const auto optionalSize = m_view.u16(coff + 16);
    const std::uint64_t optional = coff + 20;
    const auto magic = m_view.u16(optional);
    if (!sectionCount || !optionalSize || !magic)
        return false;
    const bool pe32Plus = *magic == 0x20Bu;
    if (!pe32Plus && *magic != 0x10Bu)
        return false;
    // PE32+ has a 64-bit image base, which moves the directory count and table 16 bytes further:
    // to 108 and 112 instead of 92 and 96.
    const std::uint64_t directoryCountAt = optional + (pe32Plus ? 108 : 92);
    const std::uint64_t directoriesAt = optional + (pe32Plus ? 112 : 96);
    const auto directoryCount = m_view.u32(directoryCountAt);
    if (!directoryCount || *directoryCount <= ResourceDirectoryIndex)
        return false;
    const std::uint64_t resourceEntry = directoriesAt + 8ull * ResourceDirectoryIndex;
    // The resource entry must lie inside the optional header's declared size, not merely inside
    // the file.
    if (resourceEntry + 8 > optional + *optionalSize)
        return false;
    const auto resourceRva = m_view.u32(resourceEntry);
    const auto resourceSize = m_view.u32(resourceEntry + 4);
    if (!resourceRva || !resourceSize || *resourceRva == 0 || *resourceSize == 0)
        return false;
    // The section table starts right after the optional header at its declared size.
    if (!readSections(optional + *optionalSize, *sectionCount))
        return false;
    // 16 bytes are asked for, since the root must hold at least a directory header.
    const auto root = fileOffsetOfRva(*resourceRva, 16);
    if (!root)
        return false;
    m_resourceRoot = *root;
    return true;
}

bool PeFile::readSections(std::uint64_t sectionTable, std::uint32_t count) {
    constexpr std::uint64_t SectionHeaderSize = 40;
    // The whole table is checked once; count is at most 65535, so 40 * count cannot overflow.
    // After this, a field read below fails only when the source read fails.
    if (!m_view.contains(sectionTable, SectionHeaderSize * count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t header = sectionTable + SectionHeaderSize * i;
        const auto virtualAddress = m_view.u32(header + 12);
        const auto rawSize = m_view.u32(header + 16);
        const auto rawOffset = m_view.u32(header + 20);
        if (!virtualAddress || !rawSize || !rawOffset)
            return false;
        m_sections.push_back({*virtualAddress, *rawSize, *rawOffset});
    }
    return true;
}

// The file offset of `size` bytes at `rva`, when one section holds all of them in the file.
std::optional<std::uint64_t> PeFile::fileOffsetOfRva(std::uint32_t rva, std::uint32_t size) const {
    for (const Section& section : m_sections) {
        if (rva < section.virtualAddress)
            continue;
        const std::uint64_t inSection = rva - section.virtualAddress;
        // inSection + size is computed in 64 bits, so it cannot wrap. Bytes past rawSize are not
        // in the file, so such a section is skipped.
        if (inSection + size > section.rawSize)
            continue;
        // Example: a section at virtual 0x3000 with 0x1000 raw bytes at file offset 0x800 maps rva
        // 0x3010, size 16, to offset 0x810. The first section that holds the whole run wins.
        const std::uint64_t offset = section.rawOffset + inSection;
        if (m_view.contains(offset, size))
            return offset;
    }
    return std::nullopt;
}

// Walks the three levels of the resource tree (type, name, language).
class ResourceTree {
public:
    explicit ResourceTree(const PeFile& file) : m_file(file), m_view(file.view()) {}

    // The data of the first language of resource `type`/`id`; any id when `id` is empty.
    std::optional<Span> find(std::uint32_t type, std::optional<std::uint32_t> id);

private:
    std::optional<std::uint64_t> subdirectory(std::uint64_t directory,
                                              std::optional<std::uint32_t> id);
    std::optional<std::uint32_t> firstEntryTarget(std::uint64_t directory);
    std::optional<std::uint32_t> entryTarget(std::uint64_t directory,
                                             std::optional<std::uint32_t> id);
    std::optional<std::uint64_t> enterDirectory(std::uint32_t target);
    std::optional<Span> dataEntry(std::uint32_t target) const;

    const PeFile& m_file;
    const ByteView& m_view;
    std::set<std::uint64_t> m_visited;
};

std::optional<Span> ResourceTree::find(std::uint32_t type, std::optional<std::uint32_t> id) {
    // The set is cleared for each search, so the icon search may pass again through directories
    // that the group search entered.
    m_visited.clear();
    // HighBit with an offset of 0 enters the root itself and registers it as visited.
    const auto root = enterDirectory(HighBit);
    const auto typeDirectory = root ? subdirectory(*root, type) : std::nullopt;
    const auto nameDirectory = typeDirectory ? subdirectory(*typeDirectory, id) : std::nullopt;
    // The third level holds languages, and the first entry is taken whatever its language.
    const auto language = nameDirectory ? entryTarget(*nameDirectory, std::nullopt) : std::nullopt;
    if (!language || (*language & HighBit))
        return std::nullopt; // a fourth level is not part of a resource tree
    return dataEntry(*language);
}

std::optional<std::uint64_t> ResourceTree::subdirectory(std::uint64_t directory,
                                                        std::optional<std::uint32_t> id) {
    const auto target = entryTarget(directory, id);
    // Only a target with HighBit set names a subdirectory; a data entry at this level ends the
    // search.
    if (!target || !(*target & HighBit))
        return std::nullopt;
    return enterDirectory(*target);
}

// The target field of the entry with the numeric `id`, or of the first entry.
std::optional<std::uint32_t> ResourceTree::entryTarget(std::uint64_t directory,
                                                       std::optional<std::uint32_t> id) {
    // A directory header is 16 bytes, with the count of named entries at +12 and of numbered
    // entries at +14. Its 8-byte entries follow, each a name or id and then a target.
    const auto named = m_view.u16(directory + 12);
    const auto numbered = m_view.u16(directory + 14);
    if (!named || !numbered)
        return std::nullopt;
    const std::uint64_t entries = directory + 16;
    const std::uint64_t count = *named + *numbered;
    if (count == 0 || !m_view.contains(entries, 8 * count))
        return std::nullopt;
    if (!id)
        return m_view.u32(entries + 4);
    // Named entries come first, so the search for a numeric id starts after them.
    for (std::uint64_t i = *named; i < count; ++i) {
        if (m_view.u32(entries + 8 * i) == *id)
            return m_view.u32(entries + 8 * i + 4);
    }
    return std::nullopt;
}

// The file offset of a directory, refused when it was seen before or lies outside the file.
std::optional<std::uint64_t> ResourceTree::enterDirectory(std::uint32_t target) {
    // Masking off the high bit leaves the offset from the resource root.
    const std::uint64_t offset = m_file.resourceRoot() + (target & ~HighBit);
    // An offset seen before is refused, so a tree whose entries point back to an ancestor ends
    // instead of looping.
    if (!m_view.contains(offset, 16) || !m_visited.insert(offset).second)
        return std::nullopt;
    return offset;
}

std::optional<Span> ResourceTree::dataEntry(std::uint32_t target) const {
    // A data entry's target has no high bit, so it is already the offset from the root.
    const std::uint64_t entry = m_file.resourceRoot() + target;
    const auto rva = m_view.u32(entry);
    const auto size = m_view.u32(entry + 4);
    if (!rva || !size || *size == 0 || *size > MaxIconDataSize)
        return std::nullopt;
    // The entry holds an RVA of the image, not an offset in the resource section, so it is mapped
    // through the sections again and must fit whole in one section.
    const auto offset = m_file.fileOffsetOfRva(*rva, *size);
    if (!offset)
        return std::nullopt;
    return Span{*offset, *size};
}

struct GroupEntry {
    std::uint64_t offset; // of the 14-byte entry in the file
    std::uint32_t iconId;
};

std::uint32_t sideLength(std::uint32_t byteValue) {
    // A byte holds at most 255, so a side of 256 pixels is stored as 0.
    return byteValue == 0 ? 256 : byteValue;
}

// The 32x32 entry of an icon group, else the largest one.
std::optional<GroupEntry> chooseGroupEntry(const ByteView& view, Span group) {
    constexpr std::uint64_t HeaderSize = 6;
    // A group starts with a reserved 0, type 1 (icon) and the entry count.
    if (group.size < HeaderSize || group.size > MaxGroupDataSize || view.u16(group.offset) != 0u ||
        view.u16(group.offset + 2) != 1u)
        return std::nullopt;
    const auto count = view.u16(group.offset + 4);
    // Example: 3 entries need 6 + 14 * 3 = 48 bytes of the group.
    if (!count || *count == 0 || HeaderSize + GroupEntrySize * *count > group.size)
        return std::nullopt;
    std::optional<GroupEntry> best;
    std::uint32_t bestArea = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = group.offset + HeaderSize + GroupEntrySize * i;
        const auto widthByte = view.u8(entry);
        const auto heightByte = view.u8(entry + 1);
        const auto iconId = view.u16(entry + 12);
        if (!widthByte || !heightByte || !iconId)
            return std::nullopt;
        const std::uint32_t width = sideLength(*widthByte);
        const std::uint32_t height = sideLength(*heightByte);
        const GroupEntry candidate{entry, *iconId};
        // A 32x32 image is taken at once, ahead of any larger one that follows.
        if (width == 32 && height == 32)
            return candidate;
        // The comparison is strictly larger, so among equal areas the first entry stays. For
        // example, entries of 16, 48 and 0 pick the 256x256 one, with an area of 65536.
        if (width * height > bestArea) {
            bestArea = width * height;
            best = candidate;
        }
    }
    return best;
}

void appendLittleEndian(Bytes& out, std::uint32_t value, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An ICO file image with one entry: the group entry's description and the icon's data.
Bytes icoFileImage(const ByteView& view, const GroupEntry& entry, Span data) {
    Bytes ico;
    ico.reserve(IcoHeaderSize + data.size);
    appendLittleEndian(ico, 0, 2);          // reserved
    appendLittleEndian(ico, 1, 2);          // type: icon
    appendLittleEndian(ico, 1, 2);          // one image
    // The group entry's first 8 bytes share the ICO entry's layout. The byte size and offset that
    // follow replace the group's byte size and id.
    if (!view.append(entry.offset, 8, ico)) // size, colours, planes, bit count
        return {};
    // The size comes from the data entry that was found, not from the group entry.
    appendLittleEndian(ico, data.size, 4);
    appendLittleEndian(ico, IcoHeaderSize, 4);
    if (!view.append(data.offset, data.size, ico))
        return {};
    return ico;
}

} // namespace

std::vector<std::uint8_t> firstIconFromPeSource(const PeSource& source) {
    PeFile file(source);
    if (!file.parseHeaders())
        return {};
    ResourceTree tree(file);
    // With no id given, the first group entry in the resource tree is taken, with its first
    // language.
    const auto group = tree.find(RtGroupIcon, std::nullopt);
    const auto entry = group ? chooseGroupEntry(file.view(), *group) : std::nullopt;
    // The id chosen from the group is looked up among the RtIcon resources; once a step comes back
    // empty, every later step stays empty.
    const auto data = entry ? tree.find(RtIcon, entry->iconId) : std::nullopt;
    if (!data)
        return {};
    return icoFileImage(file.view(), *entry, *data);
}

std::vector<std::uint8_t> firstIconFromPeImage(const std::vector<std::uint8_t>& image) {
    return firstIconFromPeSource(MemorySource(image));
}

#ifdef _WIN32
std::vector<std::uint8_t> firstIconFromPeFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::u8path(path);
    // is_regular_file follows a link, so a link to a regular file is read.
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::ifstream stream(file, std::ios::binary);
    // error also covers a failed file_size, checked here once the stream is open.
    if (error || !stream)
        return {};
    return firstIconFromPeSource(StreamSource(stream, size));
}
#else
// Opened without waiting, so a FIFO named like a program cannot block the caller; only a
// regular file is read.
std::vector<std::uint8_t> firstIconFromPeFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    std::vector<std::uint8_t> icon;
    struct stat info {};
    // The type comes from the opened descriptor, so what is checked is what is read.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        icon = firstIconFromPeSource(DescriptorSource(descriptor, std::uint64_t(info.st_size)));
    ::close(descriptor);
    return icon;
}
#endif
