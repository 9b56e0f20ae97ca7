#include "settings/CfgIO.h"

#include "platform/Platform.h"
#include "platform/Text.h"

#include <string_view>

namespace sorv {

namespace {

using plat::equalsNoCase;
using plat::lowerAscii;

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

// ------------------------------------------------------------ NameIndex

std::uint32_t CCfgIO::NameIndex::hashOf(std::string_view name)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a over the lower-cased bytes
    for (char c : name) {
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 1099511628211ull;
    }
    h ^= h >> 33; // spread the high bits into the low ones the table uses
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return std::uint32_t(h);
}

int CCfgIO::NameIndex::find(std::string_view name, std::uint32_t hash,
                            const std::vector<std::string>& names) const
{
    if (slots_.empty())
        return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.pos == 0)
            return 0;
        if (s.hash == hash && equalsNoCase(names[std::size_t(s.pos - 1)], name))
            return s.pos;
    }
}

void CCfgIO::NameIndex::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.pos == 0)
            continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].pos != 0)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void CCfgIO::NameIndex::insert(std::uint32_t hash, int pos)
{
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].pos != 0)
        i = (i + 1) & mask;
    slots_[i] = {hash, pos};
    ++used_;
}

void CCfgIO::NameIndex::eraseAndClose(std::uint32_t hash, int pos)
{
    if (slots_.empty())
        return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].pos != pos) {
        if (slots_[i].pos == 0)
            return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe sequence unbroken.
    for (std::size_t j = i;;) {
        j = (j + 1) & mask;
        if (slots_[j].pos == 0)
            break;
        const std::size_t home = slots_[j].hash & mask;
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
    for (Slot& s : slots_)
        if (s.pos > pos)
            --s.pos;
}

// ------------------------------------------------------------ CCfgIO

CfgWriteError::CfgWriteError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason))
{
}

std::string CCfgIO::composePath(const std::string& sFile, const std::string& sPath)
{
    std::string folder = sPath.empty() ? plat::programFolder() : sPath;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder + sFile;
}

void CCfgIO::writeCfg(const std::string& sFile, const std::string& sPath) const
{
    const std::string path = composePath(sFile, sPath);
    plat::Result r = plat::writeFileAtomic(path, serialize());
    if (!r)
        throw CfgWriteError(plat::toNative(path), r.error);
}

bool CCfgIO::readCfg(const std::string& sFile, const std::string& sPath)
{
    auto bytes = plat::readFile(composePath(sFile, sPath));
    if (!bytes)
        return false;
    parse(*bytes);
    return true;
}

void CCfgIO::parse(const std::string& bytes)
{
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        byteOrderMark_ = true;
    }
    int current = 0;            // position of the current section, 0 before it is needed
    std::string currentName;    // "" until the first header
    bool sawCr = false, sawLf = false;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        std::size_t next;
        if (end == text.size()) {
            next = end;
        } else if (text[end] == '\r') {
            sawCr = true;
            next = end + ((end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        } else {
            sawLf = true;
            next = end + 1;
        }
        const std::string_view line = text.substr(i, end - i);
        i = next;

        const std::string_view trimmed = trimSpaces(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            currentName = std::string(trimmed.substr(1, trimmed.size() - 2));
            current = sectionAdd(currentName);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        if (current == 0)
            current = sectionAdd(currentName);
        setInSection(sections_[std::size_t(current - 1)], line.substr(0, eq), line.substr(eq + 1));
    }
    readCrLf_ = readCrLf_ || sawCr;
    readLf_ = readLf_ || sawLf;
    if (readCrLf_)
        lineEnd_ = LineEnd::CrLf;
    else if (readLf_)
        lineEnd_ = LineEnd::Lf;
}

std::string CCfgIO::serialize() const
{
    const std::string_view eol = lineEnd_ == LineEnd::Lf ? "\n" : "\r\n";
    std::size_t size = 0;
    for (const auto& s : sections_) {
        size += s.name.size() + 2 + 2 * eol.size();
        for (std::size_t j = 0; j < s.keys.size(); ++j)
            size += s.keys[j].size() + 1 + s.values[j].size() + eol.size();
    }
    std::string out;
    out.reserve(size + 3);
    if (byteOrderMark_)
        out += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (i > 0)
            out += eol;
        out += '[';
        out += s.name;
        out += ']';
        out += eol;
        for (std::size_t j = 0; j < s.keys.size(); ++j) {
            out += s.keys[j];
            out += '=';
            out += s.values[j];
            out += eol;
        }
    }
    return out;
}

int CCfgIO::sectionIdx(const std::string& name) const
{
    if (sections_.empty())
        return 0;
    return sectionIndex_.find(name, NameIndex::hashOf(name), sectionNames_);
}

int CCfgIO::sectionAdd(const std::string& sSection)
{
    if (int pos = sectionIdx(sSection))
        return pos;
    sections_.push_back(Section{sSection, {}, {}, {}});
    sectionNames_.push_back(sSection);
    const int pos = int(sections_.size());
    sectionIndex_.insert(NameIndex::hashOf(sSection), pos);
    return pos;
}

int CCfgIO::fieldIdx(const std::string& section, const std::string& key)
{
    int s = sectionIdx(section);
    if (s == 0)
        s = sectionAdd(section);
    const Section& sec = sections_[std::size_t(s - 1)];
    if (sec.keys.empty())
        return 0;
    return sec.index.find(key, NameIndex::hashOf(key), sec.keys);
}

int CCfgIO::setInSection(Section& sec, std::string_view key, std::string_view value)
{
    const std::uint32_t hash = NameIndex::hashOf(key);
    if (int pos = sec.index.find(key, hash, sec.keys)) {
        sec.values[std::size_t(pos - 1)] = value;
        return pos;
    }
    sec.keys.emplace_back(key);
    sec.values.emplace_back(value);
    const int pos = int(sec.keys.size());
    sec.index.insert(hash, pos);
    return pos;
}

std::string CCfgIO::getValue(const std::string& sSection, const std::string& sField)
{
    const int s = sectionIdx(sSection);
    const int f = fieldIdx(sSection, sField); // creates an absent section
    if (s == 0 || f == 0)
        return {};
    return sections_[std::size_t(s - 1)].values[std::size_t(f - 1)];
}

int CCfgIO::setValue(const std::string& sSection, const std::string& sField, const std::string& sValue)
{
    const int s = sectionAdd(sSection);
    return setInSection(sections_[std::size_t(s - 1)], sField, sValue);
}

std::string CCfgIO::fieldGetIdx(const std::string& sSection, int iIdx) const
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return {};
    const Section& sec = sections_[std::size_t(s - 1)];
    if (iIdx < 1 || iIdx > int(sec.keys.size()))
        return {};
    return sec.keys[std::size_t(iIdx - 1)];
}

std::string CCfgIO::getValueIdx(const std::string& sSection, int iIdx) const
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return {};
    const Section& sec = sections_[std::size_t(s - 1)];
    if (iIdx < 1 || iIdx > int(sec.values.size()))
        return {};
    return sec.values[std::size_t(iIdx - 1)];
}

bool CCfgIO::valueDel(const std::string& sSection, const std::string& sField)
{
    const int s = sectionIdx(sSection);
    if (s == 0)
        return false;
    Section& sec = sections_[std::size_t(s - 1)];
    const std::uint32_t hash = NameIndex::hashOf(sField);
    const int pos = sec.index.find(sField, hash, sec.keys);
    if (pos == 0)
        return false;
    // Every later key moves up one position.
    sec.index.eraseAndClose(hash, pos);
    sec.keys.erase(sec.keys.begin() + (pos - 1));
    sec.values.erase(sec.values.begin() + (pos - 1));
    return true;
}

int CCfgIO::sectionLen(const std::string& sSection) const
{
    const int s = sectionIdx(sSection);
    return s == 0 ? 0 : int(sections_[std::size_t(s - 1)].keys.size());
}

std::string CCfgIO::sectionName(int iIdx) const
{
    if (iIdx < 1 || iIdx > int(sections_.size()))
        return {};
    return sections_[std::size_t(iIdx - 1)].name;
}

bool CCfgIO::splitEqual(std::string& sPar, std::string& sVal, const std::string& sIn,
                        const std::string& sChar)
{
    if (sChar.empty())
        return false;
    const std::size_t p = sIn.find(sChar);
    if (p == std::string::npos)
        return false;
    sPar = sIn.substr(0, p);
    sVal = sIn.substr(p + sChar.size());
    return true;
}

} // namespace sorv
