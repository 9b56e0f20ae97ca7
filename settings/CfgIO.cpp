// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CfgIO.h"

#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/detail/LookAhead.h"
#include "settings/detail/NoCase.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace sorv {

using detail::NameIndex;
using detail::sameNoCase;

namespace {

// Strips spaces only; a tab stays part of the text. parseChunk uses it to recognise headers, while
// keys and values keep their spaces.
std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Keys and values are held with 32-bit lengths.
void checkLength(std::size_t n)
{
    // Lengths are later narrowed to std::uint32_t, so anything that would not fit is refused here.
    // readCfg turns the exception into false; parse and setValue let it through to their caller.
    if (n >= 0xFFFFFFFFu)
        throw std::length_error("a key or value of 4 GiB or more");
}

} // namespace

// ------------------------------------------------------------ CCfgIO

std::string CCfgIO::composePath(const std::string& sFile, const std::string& sPath)
{
    // An empty sPath means the program's folder. The separator is added only when it is missing,
    // so "Data" and "Data\" with "a.ini" both give "Data\a.ini".
    std::string folder = sPath.empty() ? plat::programFolder() : sPath;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder + sFile;
}

std::string CCfgIO::nativePath(const std::string& sFile, const std::string& sPath)
{
    return plat::toNative(composePath(sFile, sPath));
}

plat::Result CCfgIO::writeCfg(const std::string& sFile, const std::string& sPath) const
{
    // The file is rebuilt from the store rather than patched: lines that parseChunk skipped, such
    // as blank ones or text without "=", are not written back.
    return plat::writeFileAtomic(composePath(sFile, sPath), serialize());
}

// Reads into what the store already holds without clearing it. A key that is present takes the
// value read last, and new keys and sections go to the end.
bool CCfgIO::readCfg(const std::string& sFile, const std::string& sPath)
{
    auto bytes = plat::readFile(composePath(sFile, sPath));
    if (!bytes)
        return false;
    try {
        parseChunk(std::make_unique<std::string>(std::move(*bytes)));
    } catch (const std::length_error&) {
        return false; // what was read so far stays
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CCfgIO::parse(const std::string& bytes)
{
    parseChunk(std::make_unique<std::string>(bytes));
}

// The key lines stay in the chunk: entries point into it.
void CCfgIO::parseChunk(std::unique_ptr<std::string> chunk)
{
    // The view is taken before the chunk is moved into texts_. Moving the unique_ptr leaves the
    // string where it is on the heap, so the view and the entries made from it stay valid.
    std::string_view text = *chunk;
    textBytes_ += chunk->size();
    texts_.push_back(std::move(chunk));
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        byteOrderMark_ = true;
    }
    const char* const base = text.data();
    const std::size_t size = text.size();
    // The next CR and the next LF at or after the current line, each found
    // again only once the line has passed it: one scan for each.
    auto next = [&](char c, std::size_t from) {
        // Gives size when the character does not occur again. That value is never below i inside
        // the loop, so a file without any CR is searched for one only once.
        const void* at = std::memchr(base + from, c, size - from);
        return at ? std::size_t(static_cast<const char*>(at) - base) : size;
    };
    std::size_t nextCr = 0, nextLf = 0;
    bool crKnown = false, lfKnown = false;

    int current = 0;         // position of the current section, 0 before it is needed
    std::string currentName; // "" until the first header
    // Room for a big section is made once, from its lines so far and the
    // bytes left; what it did not need is given back at its end.
    std::size_t sectionFrom = 0;  // where the current section's lines began
    // Counts lines, including repeated keys and those still in the queue, so it can exceed the
    // number of entries the section gained.
    std::size_t sectionLines = 0; // its key lines in this text
    bool sectionSized = false;

    // Key lines wait in a short queue while their table slots are fetched
    // from memory; they are set in file order, and all before a header.
    struct Pending {
        const char* line;
        std::uint32_t keyLen, valueLen, hash;
    };
    constexpr std::size_t kAhead = 16;
    detail::LookAhead<Pending, kAhead> pending;
    // Sets the line that has waited longest. It goes to whatever section current names, so the
    // queue must be emptied before current changes.
    auto setOldest = [&] {
        const Pending& p = pending.pop();
        setInSection(sectionAt(current), {p.line, p.keyLen}, {p.line + p.keyLen + 1, p.valueLen}, p.hash, p.line);
    };
    auto endSection = [&] {
        while (!pending.empty())
            setOldest();
        if (sectionSized) {
            Section& sec = sectionAt(current);
            // Spare room of up to a quarter plus 1024 entries is kept, to avoid a reallocation for
            // a small gain: with 100000 entries, a capacity up to 126024 stays.
            if (sec.entries.capacity() > sec.entries.size() + sec.entries.size() / 4 + 1024)
                sec.entries.shrink_to_fit();
            // A big section is mostly read by position (a listing): its
            // table goes until a key is looked up.
            sec.index.release();
            // Makes indexSection rebuild the table at the next key lookup; without this, findKey
            // would search the released one.
            sec.indexed = false;
        }
        sectionSized = false;
    };

    bool sawCr = false, sawLf = false;
    std::size_t i = 0;
    while (i < size) {
        if (!crKnown || nextCr < i) {
            nextCr = next('\r', i);
            crKnown = true;
        }
        if (!lfKnown || nextLf < i) {
            nextLf = next('\n', i);
            lfKnown = true;
        }
        const std::size_t end = std::min(nextCr, nextLf);
        const std::string_view line(base + i, end - i);
        const std::size_t lineAt = i;
        if (end == size) {
            i = size;
        } else if (base[end] == '\r') {
            sawCr = true;
            // CR LF counts as one line end and a lone CR as one too. The bound check matters when
            // the CR is the last byte of the text.
            i = end + ((end + 1 < size && base[end + 1] == '\n') ? 2 : 1);
        } else {
            sawLf = true;
            i = end + 1;
        }
        if (line.empty())
            continue;

        // A cheap first test, so that ordinary key lines are not trimmed. " [Engine] " is a header
        // named "Engine", "[]" names the empty section, and "[a]=b" falls through to become the
        // key "[a]".
        if (line.front() == '[' || line.front() == ' ') {
            const std::string_view trimmed = trimSpaces(line);
            if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
                if (current != 0)
                    endSection();
                currentName.assign(trimmed.substr(1, trimmed.size() - 2));
                // A header seen before gives its existing section back, so the keys of both blocks
                // end up together at the place of the first.
                current = sectionAdd(currentName);
                sectionFrom = i;
                sectionLines = 0;
                continue;
            }
        }
        const void* eqAt = std::memchr(line.data(), '=', line.size());
        // The first "=" splits the line: "a=b=c" is the key "a" with the value "b=c". Lines
        // without "=" or with nothing before it are dropped.
        if (!eqAt || eqAt == line.data())
            continue;
        const std::size_t eq = std::size_t(static_cast<const char*>(eqAt) - line.data());
        checkLength(eq);
        checkLength(line.size() - eq - 1);
        // Key lines above the first header go to a section with an empty name, made only when such
        // a line turns up. serialize writes it as "[]", which reads back as the same section.
        if (current == 0) {
            current = sectionAdd(currentName);
            sectionFrom = lineAt;
            sectionLines = 0;
        }
        Section& sec = sectionAt(current);
        // A section met again may have had its table released by endSection, and the slot lookup
        // below needs a built one.
        indexSection(sec);
        ++sectionLines;
        // Waits for 4096 lines, so that the average line length means something, and for a full
        // vector, so that the reservation replaces a growth that was due anyway.
        if (!sectionSized && sectionLines >= 4096 && sec.entries.size() == sec.entries.capacity()) {
            const std::size_t perLine = std::max<std::size_t>(1, (i - sectionFrom) / sectionLines);
            // Estimates the lines left from the average so far, plus a sixteenth and the queued
            // ones. With 30 bytes a line and 300000 bytes left: 10000 + 625 + 1 + 16 = 10642.
            const std::size_t more = (size - i) / perLine + (size - i) / perLine / 16 + 1 + kAhead;
            sec.entries.reserve(sec.entries.size() + more);
            sec.index.reserve(sec.entries.size() + more);
            sectionSized = true;
        }
        const std::string_view key = line.substr(0, eq);
        const std::uint32_t hash = NameIndex::hashOf(key);
        // Only a hint to the processor: the key is looked up again by its hash when it is set, so
        // a table that has grown meanwhile does no harm.
        detail::prefetch(sec.index.slotOf(hash));
        if (pending.full())
            setOldest();
        pending.push({line.data(), std::uint32_t(eq), std::uint32_t(line.size() - eq - 1), hash});
    }
    if (current != 0)
        endSection();
    // The flags add up over several reads, and one CR anywhere decides for CR LF. Text without any
    // line end leaves the earlier choice as it is.
    readCrLf_ = readCrLf_ || sawCr;
    readLf_ = readLf_ || sawLf;
    if (readCrLf_)
        lineEnd_ = LineEnd::CrLf;
    else if (readLf_)
        lineEnd_ = LineEnd::Lf;
}

// Computes the size first and then copies into one buffer. The sum allows a blank line before
// every section, though the first gets none: "[A]" with "k=1" and CR LF reserves 12 bytes, uses
// 10, and the final resize cuts the rest.
std::string CCfgIO::serialize() const
{
    const std::string_view eol = lineEnd_ == LineEnd::Lf ? "\n" : "\r\n";
    std::size_t size = byteOrderMark_ ? 3 : 0;
    for (const auto& s : sections_) {
        size += s.name.size() + 2 + 2 * eol.size();
        for (const Entry& e : s.entries)
            if (e.live())
                size += e.bytes() + eol.size();
    }
    std::string out(size, '\0');
    char* p = out.data();
    auto put = [&p](const char* t, std::size_t n) {
        std::memcpy(p, t, n);
        p += n;
    };
    if (byteOrderMark_)
        put("\xEF\xBB\xBF", 3);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (i > 0)
            put(eol.data(), eol.size());
        *p++ = '[';
        put(s.name.data(), s.name.size());
        *p++ = ']';
        put(eol.data(), eol.size());
        for (const Entry& e : s.entries) {
            if (!e.live())
                continue;
            // Key, "=" and value lie next to each other in the stored text, so a single copy
            // writes the line. Whatever sets Entry::text must keep that layout.
            put(e.text, e.bytes()); // "key=value"
            put(eol.data(), eol.size());
        }
    }
    out.resize(std::size_t(p - out.data()));
    return out;
}

// ------------------------------------------------------------ texts

const char* CCfgIO::storeLine(std::string_view key, std::string_view value)
{
    // Copies "key=value" into the last chunk and returns its address, which holds until rehome
    // runs. Earlier chunks are left alone, so key may itself point into stored text, as it does
    // when setInSection replaces a value.
    checkLength(key.size());
    checkLength(value.size());
    const std::size_t n = key.size() + 1 + value.size();
    if (!tail_ || tail_->size() - tailUsed_ < n) {
        // Chunks grow with the store's text, so that many small changes
        // make few chunks.
        const std::size_t want = std::max<std::size_t>({n, 4096, std::min<std::size_t>(textBytes_ / 4, 1 << 20)});
        auto chunk = std::make_unique<std::string>(want, '\0');
        textBytes_ += want;
        tail_ = chunk.get();
        tailUsed_ = 0;
        texts_.push_back(std::move(chunk));
    }
    // The chunk keeps its size: what is in it never moves.
    char* at = tail_->data() + tailUsed_;
    std::memcpy(at, key.data(), key.size());
    at[key.size()] = '=';
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!value.empty())
        std::memcpy(at + key.size() + 1, value.data(), value.size());
    tailUsed_ += n;
    return at;
}

// Copies each live line into one new chunk of exactly liveBytes_ bytes. Every change to an entry
// must therefore keep liveBytes_ exact, or the copy would overrun the chunk.
void CCfgIO::rehome()
{
    auto chunk = std::make_unique<std::string>(liveBytes_, '\0');
    char* p = chunk->data();
    for (Section& sec : sections_)
        for (Entry& e : sec.entries)
            if (e.live()) {
                std::memcpy(p, e.text, e.bytes());
                e.text = p;
                p += e.bytes();
            }
    // Only now can the old texts go, since the loop above was still reading from them.
    texts_.clear();
    textBytes_ = chunk->size();
    tail_ = chunk.get();
    // Marking the chunk as full makes the next storeLine open another one instead of writing over
    // live lines.
    tailUsed_ = chunk->size(); // full
    texts_.push_back(std::move(chunk));
}

void CCfgIO::compactTextsIfSparse()
{
    // The texts that changes left behind are dropped once they outweigh
    // the live ones: each byte is copied a bounded number of times.
    if (textBytes_ > 2 * liveBytes_ + 65536)
        rehome();
}

// texts_, textBytes_, tail_ and tailUsed_ are left out of the list because rehome sets all four.
CCfgIO::CCfgIO(const CCfgIO& other)
    : sections_(other.sections_), sectionIndex_(other.sectionIndex_), lastSection_(other.lastSection_),
      liveBytes_(other.liveBytes_), readCrLf_(other.readCrLf_), readLf_(other.readLf_), lineEnd_(other.lineEnd_),
      byteOrderMark_(other.byteOrderMark_)
{
    rehome(); // the copied entries still point into other's texts
}

CCfgIO::CCfgIO(CCfgIO&& other) noexcept
{
    *this = std::move(other);
}

CCfgIO& CCfgIO::operator=(const CCfgIO& other)
{
    // The copy is finished before anything is moved in, so a failed allocation leaves this store
    // as it was.
    if (this != &other)
        *this = CCfgIO(other);
    return *this;
}

CCfgIO& CCfgIO::operator=(CCfgIO&& other) noexcept
{
    // The entries' pointers survive the move because the chunks stay at their heap addresses. The
    // source is left as an empty store that can be filled again.
    if (this == &other)
        return *this;
    sections_ = std::exchange(other.sections_, {});
    sectionIndex_ = std::exchange(other.sectionIndex_, {});
    lastSection_ = std::exchange(other.lastSection_, 0);
    texts_ = std::exchange(other.texts_, {});
    tail_ = std::exchange(other.tail_, nullptr);
    tailUsed_ = std::exchange(other.tailUsed_, 0);
    textBytes_ = std::exchange(other.textBytes_, 0);
    liveBytes_ = std::exchange(other.liveBytes_, 0);
    readCrLf_ = std::exchange(other.readCrLf_, false);
    readLf_ = std::exchange(other.readLf_, false);
    lineEnd_ = std::exchange(other.lineEnd_, LineEnd::CrLf);
    byteOrderMark_ = std::exchange(other.byteOrderMark_, false);
    return *this;
}

// ------------------------------------------------------------ lookups

int CCfgIO::sectionIdx(const std::string& name) const
{
    if (sections_.empty())
        return 0;
    // Runs of calls on one section skip the table.
    if (lastSection_ != 0 && sameNoCase(sectionAt(lastSection_).name, name))
        return lastSection_;
    const std::uint32_t id1 = sectionIndex_.find(
        name, NameIndex::hashOf(name), [this](std::uint32_t id) -> std::string_view { return sections_[id].name; });
    if (id1 != 0)
        lastSection_ = int(id1);
    return int(id1);
}

int CCfgIO::sectionAdd(const std::string& sSection)
{
    if (int pos = sectionIdx(sSection))
        return pos;
    // May move all sections in memory: a Section reference obtained earlier must be fetched again
    // through sectionAt.
    sections_.push_back(Section{sSection, {}, 0, {}, {}});
    const int pos = int(sections_.size());
    // The table holds indexes from 0 while callers get positions from 1, hence the subtraction.
    sectionIndex_.insert(NameIndex::hashOf(sSection), std::uint32_t(pos - 1));
    return pos;
}

// Turns a position among the live keys into an index in entries, -1 when out of range. Ranks are
// active only once a key has been removed: with A, a removed entry and C, position 2 gives index
// 2.
std::ptrdiff_t CCfgIO::entryAt(const Section& sec, int iIdx)
{
    if (iIdx < 1 || std::size_t(iIdx) > sec.live)
        return -1;
    return std::ptrdiff_t(sec.ranks.active() ? sec.ranks.select(std::size_t(iIdx)) : std::size_t(iIdx - 1));
}

int CCfgIO::positionOf(const Section& sec, std::size_t idx)
{
    // The reverse of entryAt: counting the live entries up to and including idx gives 2 for C at
    // index 2 when index 1 was removed.
    return int(sec.ranks.active() ? sec.ranks.liveBefore(idx + 1) : idx + 1);
}

void CCfgIO::indexSection(const Section& sec)
{
    if (sec.indexed)
        return;
    sec.index.reset(sec.live);
    for (std::size_t i = 0; i < sec.entries.size(); ++i)
        if (sec.entries[i].live())
            sec.index.insert(NameIndex::hashOf(sec.entries[i].key()), std::uint32_t(i));
    sec.indexed = true;
}

std::uint32_t CCfgIO::findKey(const Section& sec, std::string_view key, std::uint32_t hash)
{
    indexSection(sec);
    return sec.index.find(key, hash, [&sec](std::uint32_t id) { return sec.entries[id].key(); });
}

int CCfgIO::fieldIdx(const std::string& section, const std::string& key)
{
    // Looking up a key in an unknown section adds that section, so a later writeCfg includes its
    // empty header. hasKey and sectionLen ask without adding.
    int s = sectionIdx(section);
    if (s == 0)
        s = sectionAdd(section);
    const Section& sec = sectionAt(s);
    if (sec.live == 0)
        return 0;
    const std::uint32_t id1 = findKey(sec, key, NameIndex::hashOf(key));
    return id1 == 0 ? 0 : positionOf(sec, id1 - 1);
}

int CCfgIO::setInSection(Section& sec, std::string_view key, std::string_view value, std::uint32_t hash,
                         const char* line)
{
    if (const std::uint32_t id1 = findKey(sec, key, hash)) {
        // The key keeps its position and its first spelling.
        Entry& e = sec.entries[id1 - 1];
        // Stored before the entry is touched, so an exception leaves the old value in place. The
        // old line stays behind as unused text until rehome drops it.
        const char* text = storeLine(e.key(), value);
        liveBytes_ = liveBytes_ - e.valueLen + value.size();
        e.text = text;
        e.valueLen = std::uint32_t(value.size());
        return positionOf(sec, id1 - 1);
    }
    // Positions are handed out as int, so the number of entries has to fit one.
    if (sec.entries.size() >= 0x7FFFFFFF)
        throw std::length_error("too many keys in one section");
    // A line from parseChunk is used where it lies; only setValue, which passes null, has it
    // copied.
    const Entry e{line ? line : storeLine(key, value), std::uint32_t(key.size()), std::uint32_t(value.size())};
    sec.entries.push_back(e);
    if (sec.ranks.active())
        sec.ranks.append(true);
    ++sec.live;
    liveBytes_ += e.bytes();
    sec.index.insert(hash, std::uint32_t(sec.entries.size() - 1));
    return int(sec.live); // the last position
}

// Closes the gaps left by removed entries, keeping the order. Indexes change, so the table is
// rebuilt, and with the ranks cleared a position is again the index plus one.
void CCfgIO::compactSection(Section& sec)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < sec.entries.size(); ++i)
        if (sec.entries[i].live())
            sec.entries[out++] = sec.entries[i];
    sec.entries.resize(out);
    sec.ranks.clear();
    sec.indexed = true;
    sec.index.reset(out);
    for (std::size_t i = 0; i < out; ++i)
        sec.index.insert(NameIndex::hashOf(sec.entries[i].key()), std::uint32_t(i));
}

std::string CCfgIO::getValue(const std::string& sSection, const std::string& sField)
{
    // Looked up before fieldIdx can add the section, so s is still 0 for one that was absent. An
    // empty result can also mean an empty value; hasKey tells the two apart.
    const int s = sectionIdx(sSection);
    const int f = fieldIdx(sSection, sField); // creates an absent section
    if (s == 0 || f == 0)
        return {};
    const Section& sec = sectionAt(s);
    return std::string(sec.entries[std::size_t(entryAt(sec, f))].value());
}

int CCfgIO::setValue(const std::string& sSection, const std::string& sField, const std::string& sValue)
{
    const int s = sectionAdd(sSection);
    const int pos = setInSection(sectionAt(s), sField, sValue, NameIndex::hashOf(sField), nullptr);
    // Comes last because it may replace every stored text; the returned position is a number and
    // is not affected.
    compactTextsIfSparse();
    return pos;
}

// Positions run from 1 to sectionLen, and any other gives an empty string. Deleting a key moves
// the later ones down by one, so a loop that deletes should run backwards.
std::string CCfgIO::fieldGetIdx(const std::string& sSection, int iIdx) const
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return {};
    const Section& sec = sectionAt(s);
    const std::ptrdiff_t e = entryAt(sec, iIdx);
    return e < 0 ? std::string() : std::string(sec.entries[std::size_t(e)].key());
}

std::string CCfgIO::getValueIdx(const std::string& sSection, int iIdx) const
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return {};
    const Section& sec = sectionAt(s);
    const std::ptrdiff_t e = entryAt(sec, iIdx);
    return e < 0 ? std::string() : std::string(sec.entries[std::size_t(e)].value());
}

bool CCfgIO::valueDel(const std::string& sSection, const std::string& sField)
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return false;
    Section& sec = sectionAt(s);
    const std::uint32_t hash = NameIndex::hashOf(sField);
    const std::uint32_t id1 = findKey(sec, sField, hash);
    if (id1 == 0)
        return false;
    // The entry stays as a removed one: every later key moves up one
    // position through the ranks, nothing is shifted.
    const std::size_t idx = id1 - 1;
    sec.index.erase(hash, std::uint32_t(idx));
    // The ranks are built while the entry still counts as live, and remove then takes it out.
    // Clearing the entry first would leave it out of the build already.
    if (!sec.ranks.active())
        sec.ranks.build(sec.entries.size(), [&sec](std::size_t i) { return sec.entries[i].live(); });
    sec.ranks.remove(idx);
    // Has to precede the reset on the next line, which loses the entry's length.
    liveBytes_ -= sec.entries[idx].bytes();
    sec.entries[idx] = Entry{};
    --sec.live;
    // Compacts once removed entries outnumber live ones: of 10 keys, the sixth deletion triggers
    // it (6 against 4), the fifth does not.
    if (sec.entries.size() - sec.live > sec.live)
        compactSection(sec);
    compactTextsIfSparse();
    return true;
}

bool CCfgIO::hasKey(const std::string& sSection, const std::string& sField) const
{
    const int s = sectionIdx(sSection);
    return s != 0 && findKey(sectionAt(s), sField, NameIndex::hashOf(sField)) != 0;
}

int CCfgIO::sectionLen(const std::string& sSection) const
{
    const int s = sectionIdx(sSection);
    return s == 0 ? 0 : int(sectionAt(s).live);
}

std::string CCfgIO::sectionName(int iIdx) const
{
    if (iIdx < 1 || iIdx > int(sections_.size()))
        return {};
    return sectionAt(iIdx).name;
}

bool CCfgIO::splitEqual(std::string& sPar, std::string& sVal, const std::string& sIn, const std::string& sChar)
{
    if (sChar.empty())
        return false;
    // Splits at the first occurrence, so "a==b" with "=" gives "a" and "=b". When it returns
    // false, sPar and sVal keep their former contents.
    const std::size_t p = sIn.find(sChar);
    if (p == std::string::npos)
        return false;
    sPar = sIn.substr(0, p);
    sVal = sIn.substr(p + sChar.size());
    return true;
}

} // namespace sorv
