// An in-memory store of an ini-style text file: ordered sections of ordered
// key/value pairs, addressed by name (without regard to letter case) or by
// 1-based position, read from and written back to a file whole.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv {

// A failed writeCfg: the file's path and the system's description.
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

    // Line end the writer uses: CR LF unless every line end read was a lone LF.
    enum class LineEnd { CrLf, Lf };
    LineEnd lineEnd() const { return lineEnd_; }
    void setLineEnd(LineEnd e) { lineEnd_ = e; }

    // The on-disk form of the whole store.
    std::string serialize() const;
    // Merges text in the on-disk form, as readCfg does with a file's bytes.
    void parse(const std::string& bytes);

    // The composed path of sPath + sFile, as readCfg and writeCfg use it.
    static std::string composePath(const std::string& sFile, const std::string& sPath);

private:
    // ... implementation-defined members (owned by settings/)
    struct Section {
        std::string name;
        std::vector<std::string> keys;
        std::vector<std::string> values;
        int count = 0;
        std::unordered_map<std::string, int> index; // lower-cased key -> position
    };
    int sectionIdx(const std::string& name) const;
    int fieldIdx(const std::string& section, const std::string& key);

    std::vector<Section> sections_;
    std::unordered_map<std::string, int> sectionIndex_; // lower-cased name -> position
    mutable std::string lastName_;
    mutable int lastPos_ = 0;
    LineEnd lineEnd_ = LineEnd::CrLf;
};

} // namespace sorv
