// SPDX-License-Identifier: GPL-3.0-or-later
#include "pkgfile/Package.h"

#include "platform/Platform.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace pkg {

namespace {

// Also the size of one heritage table entry, by which parse steps to the last one.
constexpr std::size_t kGuidBytes = 16;
// Tag 4, two versions of 2 each, flags 4, and six counts and offsets of 4: 4 + 4 + 4 + 24 = 36.
constexpr std::uint64_t kHeaderBytes = 36; // up to the import table's offset
// The smallest entries: a name is one length byte (or one zero) and its
// 32-bit flags; an import three one-byte indices and a 32-bit outer; an
// export at least seven one-byte indices and a 32-bit field.
constexpr std::uint64_t kMinNameBytes = 5;
constexpr std::uint64_t kMinImportBytes = 7;
constexpr std::uint64_t kMinExportBytes = 7;
// Upper limit of the buffer; parse takes a smaller one for a smaller file.
constexpr std::size_t kBufferBytes = 64 * 1024;
// Limits the room reserved ahead, not the table: longer ones are still read and the vector grows
// as entries arrive.
constexpr std::int32_t kReserveAtMost = 16384;

// Ends a read; the message says what is wrong.
struct Damaged {
    // Holds no file name; fail puts the name and a colon in front, so the text must read on from
    // there.
    std::string what;
};

// Where the bytes come from: the open file or bytes in memory.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `count` bytes at `offset` (inside the file) into `out`.
    virtual void read(std::uint64_t offset, char* out, std::size_t count) const = 0;
};

// Holds a view, so the bytes must outlive it. read does no range check of its own and relies on
// Cursor::need having compared the request with size().
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, char* out, std::size_t count) const override
    {
        std::memcpy(out, bytes_.data() + offset, count);
    }

private:
    std::string_view bytes_;
};

// Keeps a reference: the reader must be open and must outlive this object.
class FileSource final : public Source {
public:
    explicit FileSource(const plat::FileReader& file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    void read(std::uint64_t offset, char* out, std::size_t count) const override
    {
        std::string why;
        const std::int64_t n = file_.readAt(offset, out, count, &why);
        if (n < 0)
            throw Damaged{"cannot be read: " + why};
        // A short read is an error too, since the caller would take the rest of its buffer for
        // file content. With 100 bytes delivered at offset 8192, the message names byte 8292.
        if (std::uint64_t(n) != count)
            throw Damaged{"ends at byte " + std::to_string(offset + std::uint64_t(n)) + " while it is read"};
    }

private:
    const plat::FileReader& file_;
};

// Reads forward from an offset through one buffer; every read is checked
// against the end of the source.
class Cursor {
public:
    // The buffer belongs to the caller and must be at least as large as the biggest count handed
    // to need.
    Cursor(const Source& src, std::vector<char>& buffer) : src_(src), buf_(buffer) {}

    // Reads nothing and checks nothing. A target inside the buffer just moves the position; any
    // other empties the buffer, so the next need refills it or throws if the target lies past the
    // end.
    void seek(std::uint64_t offset)
    {
        if (offset >= start_ && offset <= start_ + have_)
            pos_ = offset - start_;
        else {
            start_ = offset;
            have_ = 0;
            pos_ = 0;
            chunk_ = kFirstChunk;
        }
    }
    std::uint64_t offset() const { return start_ + pos_; }
    // Compares first, because after a seek past the end the unsigned subtraction would wrap to a
    // huge number.
    std::uint64_t left() const { return src_.size() > offset() ? src_.size() - offset() : 0; }

    // When this returns, `count` bytes lie in one piece from buf_[pos_], and the readers below
    // index them without further checks. The position itself does not move.
    void need(std::uint64_t count, const char* what)
    {
        if (count > left())
            throw Damaged{std::string(what) + " at byte " + std::to_string(offset()) +
                          " runs past the end of the file (" + std::to_string(src_.size()) + " bytes)"};
        if (pos_ + count <= have_)
            return;
        // Refill from the current offset: the buffer is larger than any
        // single field, and `count` never exceeds it.
        // Small tables cost small reads: the first read after a seek takes
        // a few kilobytes, each further one twice as many, up to the buffer.
        start_ += pos_;
        // Unread bytes at the end of the old buffer are fetched again, so a field lying across the
        // edge comes out whole.
        pos_ = 0;
        const std::size_t want = std::max<std::size_t>(chunk_, std::size_t(count));
        chunk_ = std::min(chunk_ * 2, buf_.size());
        // chunk_ can exceed a small buffer, as 4096 does the 64 bytes in decodeCompactIndex, so
        // the read is cut to the buffer and to the end of the source. The check at the top ensures
        // that `count` bytes still remain.
        have_ = std::size_t(std::min<std::uint64_t>(std::min(want, buf_.size()), src_.size() - start_));
        src_.read(start_, buf_.data(), have_);
    }

    std::uint8_t u8(const char* what)
    {
        need(1, what);
        return std::uint8_t(buf_[pos_++]);
    }
    // Puts the value together from its lowest byte up, whatever the machine's byte order: 01 02 00
    // 00 gives 513. The step through uint8_t keeps a signed char from spreading its sign over the
    // higher bits.
    std::uint32_t u32(const char* what)
    {
        need(4, what);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(buf_[pos_ + std::size_t(i)])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::int32_t i32(const char* what) { return std::int32_t(u32(what)); }
    std::uint16_t u16(const char* what)
    {
        need(2, what);
        const std::uint16_t v = std::uint16_t(std::uint8_t(buf_[pos_]) | std::uint8_t(buf_[pos_ + 1]) << 8);
        pos_ += 2;
        return v;
    }
    // A compact index of one to five bytes.
    std::int32_t index(const char* what)
    {
        const std::uint64_t at = offset();
        const std::uint8_t b0 = u8(what);
        // The first byte holds the sign (0x80), a "more follows" bit (0x40) and six value bits.
        // The next three hold seven bits each with 0x80 for "more"; the fifth gives all eight. So
        // 41 02 is 1 + (2 << 6) = 129, and C1 02 is -129.
        std::uint64_t value = b0 & 0x3F;
        bool more = b0 & 0x40;
        for (int i = 1; more && i < 5; ++i) {
            const std::uint8_t b = u8(what);
            if (i < 4) {
                value |= std::uint64_t(b & 0x7F) << (6 + 7 * (i - 1));
                more = b & 0x80;
            } else {
                value |= std::uint64_t(b) << 27;
            }
        }
        // Five bytes can carry 35 bits, which is why the value is gathered in 64. Checking before
        // the cast keeps both the cast and the negation within 32 bits.
        if (value > 0x7FFFFFFF)
            throw Damaged{std::string(what) + " at byte " + std::to_string(at) + " is out of range"};
        return b0 & 0x80 ? -std::int32_t(value) : std::int32_t(value);
    }
    // `count` bytes appended to `out`, in pieces of at most the buffer.
    void bytes(std::uint64_t count, std::string& out, const char* what)
    {
        // Called for its exception: the count is known not to fit, so need throws with the full
        // length before anything is appended.
        if (count > left())
            need(count, what);
        while (count > 0) {
            // need cannot supply more than one buffer at a time, so longer runs are taken piece by
            // piece.
            const std::size_t piece = std::size_t(std::min<std::uint64_t>(count, buf_.size()));
            need(piece, what);
            out.append(buf_.data() + pos_, piece);
            pos_ += piece;
            count -= piece;
        }
    }

private:
    const Source& src_;
    std::vector<char>& buf_;
    std::uint64_t start_ = 0; // file offset of buf_[0]
    std::size_t have_ = 0;    // bytes of the buffer that hold the file
    std::size_t pos_ = 0;     // read position in the buffer
    static constexpr std::size_t kFirstChunk = 4096;
    std::size_t chunk_ = kFirstChunk; // bytes the next refill reads
};

// The caller sees to it that four bytes exist at `at`. The cast to unsigned char stops bytes from
// 0x80 up from being sign-extended.
std::uint32_t dwordAt(std::string_view b, std::size_t at)
{
    auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// A table of `count` entries of at least `minBytes` each at `offset`.
void checkTable(const char* table, std::int32_t count, std::int32_t offset, std::uint64_t minBytes,
                std::uint64_t fileSize, std::uint64_t headerBytes)
{
    const std::string t = table;
    if (count < 0)
        throw Damaged{"the " + t + " count " + std::to_string(count) + " is negative"};
    // An empty table may state any offset, so the offset is not looked at.
    if (count == 0)
        return;
    // The sign is tested before the cast, which would turn a negative offset into a huge one and
    // give the wrong message.
    if (offset < 0 || std::uint64_t(offset) < headerBytes)
        throw Damaged{"the " + t + " offset " + std::to_string(offset) + " lies inside the header"};
    if (std::uint64_t(offset) >= fileSize)
        throw Damaged{"the " + t + " offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                      std::to_string(fileSize) + " bytes)"};
    // The offset is below the file size by now, so the subtraction cannot wrap, and the product is
    // taken in 64 bits. In a file of 1000 bytes, a name table at 900 has room for 100 / 5 = 20
    // names; a count of 21 is refused.
    if (std::uint64_t(count) * minBytes > fileSize - std::uint64_t(offset))
        throw Damaged{"the " + t + " count " + std::to_string(count) + " does not fit in the file (" +
                      std::to_string(fileSize) + " bytes) from offset " + std::to_string(offset)};
}

// UTF-16 units as UTF-8.
void appendUtf16(std::string& out, const std::string& units)
{
    // Takes two bytes per unit, low byte first. The bytes E9 00 form 0xE9 and come out as C3 A9.
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const unsigned c = std::uint8_t(units[i]) | unsigned(std::uint8_t(units[i + 1])) << 8;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

void readNames(Cursor& in, Package& p, std::uint64_t fileSize)
{
    // seek reads nothing, so the unchecked offset of an empty table does no harm: the loop below
    // does not run.
    in.seek(std::uint64_t(p.nameOffset));
    // Room for the stated count only as far as a usual table goes: the
    // entries must be read before a lying count can cost more memory.
    p.names.reserve(std::size_t(std::min<std::int32_t>(p.nameCount, kReserveAtMost)));
    std::string raw;
    for (std::int32_t i = 0; i < p.nameCount; ++i) {
        std::string name;
        if (p.fileVersion >= kCountedNamesVersion) {
            const std::uint64_t at = in.offset();
            const std::int32_t length = in.index("a name's length");
            // Bytes the characters take, checked before they are read.
            const std::uint64_t units = length < 0 ? std::uint64_t(-std::int64_t(length)) : std::uint64_t(length);
            // A negative length marks two-byte characters and counts units, not bytes: -5 stands
            // for 10 bytes, 5 for 5.
            const std::uint64_t bytes = length < 0 ? units * 2 : units;
            if (bytes > in.left())
                throw Damaged{"name " + std::to_string(i) + " at byte " + std::to_string(at) + " has the length " +
                              std::to_string(length) + ", which runs past the end of the file (" +
                              std::to_string(fileSize) + " bytes)"};
            // Cursor::bytes appends, so the previous name has to be cleared first; the string's
            // memory is reused.
            raw.clear();
            in.bytes(bytes, raw, "a name");
            if (length < 0) {
                appendUtf16(name, raw);
            } else {
                name = raw;
            }
            // The length counts the closing zero.
            if (!name.empty() && name.back() == '\0')
                name.pop_back();
        } else {
            // Older files state no length: the name runs to its zero byte. If none comes, u8
            // throws at the end of the file.
            for (;;) {
                const std::uint8_t c = in.u8("a name");
                if (c == 0)
                    break;
                name += char(c);
            }
        }
        // Read just to step over them; the flags are not kept.
        in.u32("a name's flags");
        p.names.push_back(std::move(name));
    }
}

// Checked while reading, so that usedPackages can later look names up by these indices. nameCount
// equals the size of `names` here, as readNames either fills the table or throws.
void checkName(const Package& p, std::int32_t index, std::int32_t import, const char* field)
{
    if (index < 0 || index >= p.nameCount)
        throw Damaged{"import " + std::to_string(import) + " names " + field + " " + std::to_string(index) +
                      ", which is not in the name table (" + std::to_string(p.nameCount) + " names)"};
}

void readImports(Cursor& in, Package& p)
{
    in.seek(std::uint64_t(p.importOffset));
    p.imports.reserve(std::size_t(std::min<std::int32_t>(p.importCount, kReserveAtMost)));
    for (std::int32_t i = 0; i < p.importCount; ++i) {
        Import im;
        // The calls follow the order of the fields in the file; the outer is a plain 32-bit number
        // between compact indices.
        im.classPackage = in.index("an import's class package");
        im.className = in.index("an import's class name");
        im.outer = in.i32("an import's outer");
        im.objectName = in.index("an import's object name");
        checkName(p, im.classPackage, i, "the class package");
        checkName(p, im.className, i, "the class name");
        checkName(p, im.objectName, i, "the object name");
        // A negative outer means import -outer - 1, so -1 is the first one. With 3 imports, -3
        // gives 2 and passes, while -4 gives 3 and is refused. Negated in 64 bits, because the
        // lowest 32-bit value has no positive counterpart.
        if (im.outer < 0 && -std::int64_t(im.outer) - 1 >= p.importCount)
            throw Damaged{"import " + std::to_string(i) + " has the outer " + std::to_string(im.outer) +
                          ", which is not in the import table (" + std::to_string(p.importCount) + " imports)"};
        // A positive outer counts exports from 1, so exportCount itself is still valid; zero means
        // no outer and passes both tests.
        if (im.outer > 0 && im.outer > p.exportCount)
            throw Damaged{"import " + std::to_string(i) + " has the outer " + std::to_string(im.outer) +
                          ", which is not in the export table (" + std::to_string(p.exportCount) + " exports)"};
        p.imports.push_back(im);
    }
}

// Reads the header, finds the GUID where the file's version keeps it, and then, unless only the
// header is wanted, checks the tables and reads names and imports. Faults leave as Damaged, which
// the public functions turn into an error text.
Package parse(const Source& src, Parts parts)
{
    // As large as the file, within 64 bytes and 64 KB. The lower limit leaves room for the largest
    // single request, the 16 bytes of a heritage entry, even when the file is tiny.
    std::vector<char> buffer(
        std::size_t(std::min<std::uint64_t>(kBufferBytes, std::max<std::uint64_t>(src.size(), 64))));
    Cursor in(src, buffer);
    const std::uint64_t size = src.size();
    // Tested apart from need, so that a tiny file is reported as no package, not as a damaged one.
    if (size < 4)
        throw Damaged{"is not a package: it holds " + std::to_string(size) + " bytes"};
    if (in.u32("the tag") != kTag)
        throw Damaged{"is not a package: it does not begin with the package tag"};
    Package p;
    p.fileVersion = in.u16("the header");
    p.licenseeVersion = in.u16("the header");
    p.flags = in.u32("the header");
    p.nameCount = in.i32("the header");
    p.nameOffset = in.i32("the header");
    p.exportCount = in.i32("the header");
    p.exportOffset = in.i32("the header");
    p.importCount = in.i32("the header");
    p.importOffset = in.i32("the header");

    std::uint64_t headerBytes = kHeaderBytes;
    char guid[kGuidBytes];
    // The layouts part here: older files go on with the place of a heritage table, newer ones with
    // the GUID itself and a count of generations.
    if (p.fileVersion < kGuidInHeaderVersion) {
        p.heritageCount = in.i32("the header");
        p.heritageOffset = in.i32("the header");
        // 44 here: the 36 common bytes and the two numbers just read.
        headerBytes = in.offset();
        checkTable("heritage table", p.heritageCount, p.heritageOffset, kGuidBytes, size, headerBytes);
        if (p.heritageCount > 0) {
            // The last entry is the package's GUID. With 3 entries at offset 100 it begins at 100
            // + 2 * 16 = 132. An empty table leaves `guid` empty, which readPackageGuid reports.
            in.seek(std::uint64_t(p.heritageOffset) + std::uint64_t(p.heritageCount - 1) * kGuidBytes);
            in.need(kGuidBytes, "the heritage table");
            for (char& c : guid)
                c = char(in.u8("the heritage table"));
            p.guid = guidText(std::string_view(guid, kGuidBytes));
        }
    } else {
        for (char& c : guid)
            c = char(in.u8("the GUID"));
        p.guid = guidText(std::string_view(guid, kGuidBytes));
        // The GUID alone needs nothing after it.
        if (parts == Parts::Header)
            return p;
        p.generationCount = in.i32("the generation count");
        if (p.generationCount < 0)
            throw Damaged{"the generation count " + std::to_string(p.generationCount) + " is negative"};
        // Each generation takes 8 bytes. They are measured but not read, since the tables are
        // reached by their own offsets.
        if (std::uint64_t(p.generationCount) * 8 > in.left())
            throw Damaged{"the generation count " + std::to_string(p.generationCount) + " does not fit in the file (" +
                          std::to_string(size) + " bytes)"};
        headerBytes = in.offset() + std::uint64_t(p.generationCount) * 8;
    }
    // Older files can return only now, because their GUID had to be fetched from the heritage
    // table first.
    if (parts == Parts::Header)
        return p;

    // All three are checked before any is read, so a bad import table is reported without reading
    // the names. The export table is not read at all; its count serves to check the outers of
    // imports.
    checkTable("name table", p.nameCount, p.nameOffset, kMinNameBytes, size, kHeaderBytes);
    checkTable("export table", p.exportCount, p.exportOffset, kMinExportBytes, size, kHeaderBytes);
    checkTable("import table", p.importCount, p.importOffset, kMinImportBytes, size, kHeaderBytes);
    readNames(in, p, size);
    readImports(in, p);
    return p;
}

// Returns the empty result itself, so a caller can report and leave in one statement. `error` may
// be null.
std::optional<Package> fail(std::string* error, const std::string& file, const std::string& what)
{
    if (error)
        *error = file + ": " + what;
    return std::nullopt;
}

} // namespace

std::vector<std::string> Package::usedPackages() const
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const Import& im : imports) {
        // An import with an outer lies inside another object; one without stands at the top level,
        // and its object name is a package.
        if (im.outer != 0)
            continue;
        const std::string& n = name(im.objectName);
        if (n.empty())
            continue;
        // Names differing only in case are one package. The first spelling and the order of the
        // import table are kept, and Resolver::resolve lists its results in that order.
        if (seen.insert(plat::lowerAscii(n)).second)
            out.push_back(n);
    }
    return out;
}

// The bytes are needed only during the call, as the names are copied into the package. `fileName`
// is not opened; it appears in messages.
std::optional<Package> parsePackage(std::string_view bytes, const std::string& fileName, std::string* error,
                                    Parts parts)
{
    try {
        return parse(MemorySource(bytes), parts);
    } catch (const Damaged& d) {
        return fail(error, fileName, d.what);
    }
}

// The reader is declared outside the try block and so outlives the FileSource that refers to it.
std::optional<Package> readPackage(const std::string& path, std::string* error, Parts parts)
{
    plat::FileReader file;
    std::string why;
    if (!file.open(path, &why))
        return fail(error, path, "cannot be opened: " + why);
    try {
        return parse(FileSource(file), parts);
    } catch (const Damaged& d) {
        return fail(error, path, d.what);
    }
}

std::optional<std::string> readPackageGuid(const std::string& path, std::string* error)
{
    std::optional<Package> p = readPackage(path, error, Parts::Header);
    if (!p)
        return std::nullopt;
    // Happens with older files whose heritage count is zero; newer ones carry the GUID in the
    // header or fail to parse.
    if (p->guid.empty()) {
        if (error)
            *error = path + ": names no GUID (its heritage table is empty)";
        return std::nullopt;
    }
    return std::move(p->guid);
}

// Prints four 32-bit numbers, each stored low byte first, so the bytes 78 56 34 12 read
// "12345678". Fewer than 16 bytes give an empty text; further ones are ignored.
std::string guidText(std::string_view bytes)
{
    if (bytes.size() < kGuidBytes)
        return {};
    // 32 digits and the closing zero that snprintf writes.
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", unsigned(dwordAt(bytes, 0)), unsigned(dwordAt(bytes, 4)),
                  unsigned(dwordAt(bytes, 8)), unsigned(dwordAt(bytes, 12)));
    return std::string(text, 32);
}

// The cursor starts at 0, so its offset afterwards is the number of bytes used: 41 02 gives 129
// and 2. Bytes after the index are ignored; empty, cut-off or out-of-range input gives nullopt.
std::optional<CompactIndex> decodeCompactIndex(std::string_view bytes)
{
    std::vector<char> buffer(64);
    MemorySource src(bytes);
    Cursor in(src, buffer);
    try {
        const std::int32_t v = in.index("a compact index");
        return CompactIndex{v, std::size_t(in.offset())};
    } catch (const Damaged&) {
        return std::nullopt;
    }
}

} // namespace pkg
