// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory store of an ini-style text file: ordered sections of ordered
// key/value pairs, addressed by name (without regard to letter case) or by
// 1-based position, read from and written back to a file whole.
#pragma once

#include "platform/Platform.h"
#include "settings/detail/NameIndex.h"
#include "settings/detail/Ranks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

class CCfgIO {
public:
    CCfgIO() = default;
    CCfgIO(const CCfgIO& other);
    CCfgIO(CCfgIO&& other) noexcept;
    CCfgIO& operator=(const CCfgIO& other);
    CCfgIO& operator=(CCfgIO&& other) noexcept;
    ~CCfgIO() = default;

    // Replaces sPath + sFile ("" = the program's folder) with the whole
    // store, atomically. A failure leaves the old file; its `error` is the
    // system's description (nativePath names the file).
    [[nodiscard]] plat::Result writeCfg(const std::string& sFile, const std::string& sPath) const;
    // Merges the file into the store; false on any failure.
    bool readCfg(const std::string& sFile, const std::string& sPath);

    std::string getValue(const std::string& sSection, const std::string& sField);
    int setValue(const std::string& sSection, const std::string& sField, const std::string& sValue);
    std::string fieldGetIdx(const std::string& sSection, int iIdx) const;
    std::string getValueIdx(const std::string& sSection, int iIdx) const;
    bool valueDel(const std::string& sSection, const std::string& sField);
    // True when the section holds the key (letter case ignored); creates nothing.
    bool hasKey(const std::string& sSection, const std::string& sField) const;
    int sectionLen(const std::string& sSection) const;
    int sectionAdd(const std::string& sSection);

    static bool splitEqual(std::string& sPar, std::string& sVal, const std::string& sIn, const std::string& sChar);

    int sectionCount() const { return int(sections_.size()); }
    std::string sectionName(int iIdx) const; // 1-based; "" outside

    // Line end the writer uses: CR LF unless the reads met line ends and
    // every one of them was a lone LF.
    enum class LineEnd { CrLf, Lf };
    LineEnd lineEnd() const { return lineEnd_; }
    void setLineEnd(LineEnd e) { lineEnd_ = e; }

    // The on-disk form of the whole store; it begins with the UTF-8
    // byte-order mark when a text read into the store began with one.
    std::string serialize() const;
    // Merges text in the on-disk form, as readCfg does with a file's bytes.
    // A UTF-8 byte-order mark at its start is no part of the first line.
    void parse(const std::string& bytes);

    // The composed path of sPath + sFile, as readCfg and writeCfg use it,
    // and its native form, for messages.
    static std::string composePath(const std::string& sFile, const std::string& sPath);
    static std::string nativePath(const std::string& sFile, const std::string& sPath);

private:
    // A key line "key=value" in the store's text chunks: the key, one
    // separator byte, the value. A removed entry (no text) stays in place
    // until its section is compacted.
    struct Entry {
        const char* text = nullptr;
        std::uint32_t keyLen = 0;
        std::uint32_t valueLen = 0;
        bool live() const { return text != nullptr; }
        std::string_view key() const { return {text, keyLen}; }
        std::string_view value() const { return {text + keyLen + 1, valueLen}; }
        std::size_t bytes() const { return std::size_t(keyLen) + 1 + valueLen; }
    };

    struct Section {
        std::string name;
        std::vector<Entry> entries; // in position order, removed ones among them
        std::size_t live = 0;       // the key count
        // key -> entry index; a big section read from a file gives its
        // table back after the read and builds it again at its first look-up
        mutable detail::NameIndex index;
        detail::Ranks ranks;         // active while entries holds removed ones
        mutable bool indexed = true; // `index` holds every live key
    };
    // Builds the section's table when it has given it back.
    static void indexSection(const Section& sec);

    int sectionIdx(const std::string& name) const;
    int fieldIdx(const std::string& section, const std::string& key);
    Section& sectionAt(int pos) { return sections_[std::size_t(pos - 1)]; }
    const Section& sectionAt(int pos) const { return sections_[std::size_t(pos - 1)]; }
    // Entry index of position iIdx (1-based), or -1 outside 1 .. key count.
    static std::ptrdiff_t entryAt(const Section& sec, int iIdx);
    static int positionOf(const Section& sec, std::size_t idx);
    static std::uint32_t findKey(const Section& sec, std::string_view key, std::uint32_t hash);
    // Sets key to value in the section and returns the key's position.
    // `line`, when given, is the text "key=value" in the store's chunks.
    int setInSection(Section& sec, std::string_view key, std::string_view value, std::uint32_t hash, const char* line);
    static void compactSection(Section& sec);

    // Text chunks: whole files read, and chunks that the changes fill.
    const char* storeLine(std::string_view key, std::string_view value);
    void parseChunk(std::unique_ptr<std::string> chunk);
    // Copies every live text into one fresh chunk and drops the old ones.
    void rehome();
    void compactTextsIfSparse();

    std::vector<Section> sections_;
    detail::NameIndex sectionIndex_;
    mutable int lastSection_ = 0; // the last section found by name
    std::vector<std::unique_ptr<std::string>> texts_;
    std::string* tail_ = nullptr; // the chunk that takes new texts
    std::size_t tailUsed_ = 0;    // its bytes in use
    std::size_t textBytes_ = 0;   // bytes held by texts_
    std::size_t liveBytes_ = 0;   // bytes of the live key lines
    bool readCrLf_ = false;       // a read met a CR LF or a lone CR
    bool readLf_ = false;         // a read met a lone LF
    LineEnd lineEnd_ = LineEnd::CrLf;
    bool byteOrderMark_ = false; // a read began with the UTF-8 byte-order mark
};

} // namespace sorv
