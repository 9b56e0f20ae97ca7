// An in-memory store of an ini-style text file: ordered sections of ordered
// key/value pairs, addressed by name (without regard to letter case) or by
// 1-based position, read from and written back to a file whole.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// A failed writeCfg: the file's native path and the system's description.
class CfgWriteError : public std::runtime_error {
public:
    CfgWriteError(std::string path, std::string reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

class CCfgIO {
public:
    // Replaces sPath + sFile ("" = the program's folder) with the whole
    // store, atomically. Throws CfgWriteError and leaves the old file.
    void writeCfg(const std::string& sFile, const std::string& sPath) const;
    // Merges the file into the store; false on any failure.
    bool readCfg(const std::string& sFile, const std::string& sPath);

    std::string getValue(const std::string& sSection, const std::string& sField);
    int setValue(const std::string& sSection, const std::string& sField, const std::string& sValue);
    std::string fieldGetIdx(const std::string& sSection, int iIdx) const;
    std::string getValueIdx(const std::string& sSection, int iIdx) const;
    bool valueDel(const std::string& sSection, const std::string& sField);
    int sectionLen(const std::string& sSection) const;
    int sectionAdd(const std::string& sSection);

    static bool splitEqual(std::string& sPar, std::string& sVal, const std::string& sIn,
                           const std::string& sChar);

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

    // The composed path of sPath + sFile, as readCfg and writeCfg use it.
    static std::string composePath(const std::string& sFile, const std::string& sPath);

private:
    // Positions of names, looked up without regard to letter case: an open
    // addressing table of (hash, position) over the names held elsewhere.
    class NameIndex {
    public:
        static std::uint32_t hashOf(std::string_view name);
        // The position whose name equals `name`, or 0. `names` holds the
        // names, position p at names[p - 1].
        int find(std::string_view name, std::uint32_t hash, const std::vector<std::string>& names) const;
        void insert(std::uint32_t hash, int pos);
        // Removes `pos` and moves every later position up by one.
        void eraseAndClose(std::uint32_t hash, int pos);

    private:
        struct Slot {
            std::uint32_t hash = 0;
            std::int32_t pos = 0; // 0: empty
        };
        void grow();
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };

    struct Section {
        std::string name;
        std::vector<std::string> keys;   // positions 1 .. keys.size()
        std::vector<std::string> values; // parallel to keys
        NameIndex index;
    };
    int sectionIdx(const std::string& name) const;
    int fieldIdx(const std::string& section, const std::string& key);
    static int setInSection(Section& sec, std::string_view key, std::string_view value);

    std::vector<Section> sections_;
    std::vector<std::string> sectionNames_; // parallel to sections_, for the index
    NameIndex sectionIndex_;
    bool readCrLf_ = false; // a read met a CR LF or a lone CR
    bool readLf_ = false;   // a read met a lone LF
    LineEnd lineEnd_ = LineEnd::CrLf;
    bool byteOrderMark_ = false; // a read began with the UTF-8 byte-order mark
};

} // namespace sorv
