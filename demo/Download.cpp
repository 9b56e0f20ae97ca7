// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/Download.h"

#include "pkgfile/Package.h"

#include "demo/Demo.h"
#include "demo/PackageVersion.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/Redirect.h"
#include "uz2/Uz2.h"

#include <algorithm>
#include <chrono>

namespace sorv {

namespace {

constexpr std::uint64_t kMaxDownloadBytes = 512ull << 20;
constexpr const char* kDownloadTitle = "Sorvane Download";

bool isHexGuid(std::string_view guid)
{
    if (guid.size() != 32)
        return false;
    return std::all_of(guid.begin(), guid.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool chosen(const forms::Control& list, int row)
{
    return list.multiSelect() == forms::MultiSelect::Extended ? list.selected(row) : row == list.listIndex();
}

// A row that a download can help: not in the cache, and not installed in
// the demo's version.
bool wanted(const PackRow& r)
{
    return !r.inCache && (!r.installed || r.otherVersion);
}

enum class Outcome { Fetched, NotFound, Refused, Cancelled };

// One download run over the wanted rows, with its counts and the notes of
// the final message.
class Run {
public:
    Run(App& app, forms::Progress& progress) : app_(app), progress_(progress)
    {
        servers_ = redirectServers(app.settings);
        timeout_ = downloadTimeoutSeconds(app.settings);
    }

    const std::vector<std::string>& servers() const { return servers_; }

    Outcome fetch(const PackRow& row, int done)
    {
        done_ = done;
        if (!isPlainFileName(row.fileName)) {
            note("'" + printable(row.fileName) + "' is not a plain file name: not downloaded.");
            return Outcome::Refused;
        }
        if (!isHexGuid(row.guid) || row.generation < 0) {
            note(row.fileName + ": the demo names no GUID and generation to check it against: not downloaded.");
            return Outcome::Refused;
        }
        bool refused = false;
        for (const std::string& server : servers_) {
            if (!plat::isHttpUrl(server)) {
                if (std::find(skipped_.begin(), skipped_.end(), server) == skipped_.end()) {
                    skipped_.push_back(server);
                    note("'" + printable(server) + "' is not an http or https address: not used.");
                }
                continue;
            }
            for (const bool packed : {true, false}) {
                const std::string name = row.fileName + (packed ? ".uz2" : "");
                const Try t = tryOne(row, server, name, packed);
                if (t == Try::Cancelled)
                    return Outcome::Cancelled;
                if (t == Try::Stored)
                    return Outcome::Fetched;
                if (t == Try::Refused)
                    refused = true;
                if (t == Try::ServerFailed)
                    break; // the next server
            }
        }
        return refused ? Outcome::Refused : Outcome::NotFound;
    }

    void note(std::string text)
    {
        plat::logLine("download: " + text);
        notes_.push_back(std::move(text));
    }
    const std::vector<std::string>& notes() const { return notes_; }

private:
    enum class Try { Stored, Missing, Refused, ServerFailed, Cancelled };

    static std::string printable(std::string s)
    {
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        return s;
    }

    bool showProgress(const std::string& text, bool force = false)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - lastStep_ < std::chrono::milliseconds(100))
            return true;
        lastStep_ = now;
        return progress_.step(text, done_);
    }

    Try tryOne(const PackRow& row, const std::string& server, const std::string& name, bool packed)
    {
        const std::string url = serverFileUrl(server, name);
        const std::string where = name + " from " + server;
        if (!showProgress(row.fileName + " (" + server + ")", true))
            return Try::Cancelled;
        const std::uint64_t limit = downloadLimit(row.size);
        std::string bytes;
        bool tooLarge = false;
        uz2::Expander expander([&](const char* d, std::size_t n) {
            if (bytes.size() + n > limit) {
                tooLarge = true;
                return false;
            }
            bytes.append(d, n);
            return true;
        });
        plat::HttpRequest req;
        req.url = url;
        req.connectTimeoutSeconds = timeout_;
        req.readTimeoutSeconds = timeout_;
        req.maxRedirects = 5;
        req.maxBytes = limit;
        bool damaged = false;
        const plat::HttpResponse r = plat::httpGet(
            req,
            [&](const char* d, std::size_t n) {
                if (!packed) {
                    bytes.append(d, n);
                    return true;
                }
                if (!expander.push(d, n)) {
                    damaged = !tooLarge;
                    return false;
                }
                return true;
            },
            [&](std::uint64_t received, std::uint64_t) {
                return showProgress(row.fileName + " (" + server + "): " + std::to_string(received / 1024) + " KB");
            });
        switch (r.outcome) {
        case plat::HttpOutcome::Ok: break;
        case plat::HttpOutcome::Cancelled: return Try::Cancelled;
        case plat::HttpOutcome::NotFound: return Try::Missing;
        case plat::HttpOutcome::SinkRefused:
        case plat::HttpOutcome::TooLarge:
            if (damaged) {
                note(where + ": refused, a damaged .uz2 file (at byte " + std::to_string(expander.error().offset) +
                     ": " + expander.error().what + ").");
            } else {
                note(where + ": refused, larger than the limit of " + std::to_string(limit) + " bytes.");
            }
            return Try::Refused;
        case plat::HttpOutcome::Timeout:
        case plat::HttpOutcome::Failed: note(where + ": " + plat::describe(r) + "."); return Try::ServerFailed;
        default: note(where + ": " + plat::describe(r) + "."); return Try::Missing;
        }
        if (packed && !expander.finish()) {
            note(where + ": refused, a damaged .uz2 file (at byte " + std::to_string(expander.error().offset) + ": " +
                 expander.error().what + ").");
            return Try::Refused;
        }
        const std::optional<std::string> guid = packageGuidIn(bytes);
        if (!guid) {
            note(where + ": refused, not a package.");
            return Try::Refused;
        }
        if (!sameGuid(*guid, row.guid)) {
            note(where + ": refused, its GUID " + *guid + " is not the demo's " + row.guid + ".");
            return Try::Refused;
        }
        if (!store(row, bytes, where))
            return Try::Refused;
        plat::logLine("download: " + where + ": stored in the cache as " + plat::upperAscii(row.guid) + "-" +
                      std::to_string(row.generation) + ".uxx");
        return Try::Stored;
    }

    // Writes the package as <GUID>-<GEN>.uxx into the cache folder and adds
    // its line to Cache.ini.
    bool store(const PackRow& row, const std::string& bytes, const std::string& where)
    {
        const std::string folder = app_.gameFolder() + "Cache\\";
        if (!plat::folderExists(folder)) {
            if (plat::Result r = plat::makeFolder(folder); !r) {
                note(where + ": the cache folder '" + plat::toNative(folder) + "' cannot be made: " + r.error);
                return false;
            }
        }
        const std::string key = plat::upperAscii(row.guid) + "-" + std::to_string(row.generation);
        CCfgIO index;
        if (plat::fileExists(folder + "Cache.ini") && !index.readCfg("Cache.ini", folder)) {
            note(where + ": '" + plat::toNative(folder + "Cache.ini") + "' cannot be read, so nothing is stored.");
            return false;
        }
        const std::string file = folder + key + ".uxx";
        if (plat::Result r = plat::writeFileAtomic(file, bytes); !r) {
            note(where + ": '" + plat::toNative(file) + "' cannot be written: " + r.error);
            return false;
        }
        index.setValue("Cache", key, row.fileName);
        if (plat::Result r = index.writeCfg("Cache.ini", folder); !r) {
            plat::deleteFile(file);
            note(where + ": '" + plat::toNative(folder + "Cache.ini") + "' cannot be written: " + r.error);
            return false;
        }
        return true;
    }

    App& app_;
    forms::Progress& progress_;
    int done_ = 0;
    int timeout_ = kDefaultTimeoutSeconds;
    std::vector<std::string> servers_;
    std::vector<std::string> skipped_;
    std::vector<std::string> notes_;
    std::chrono::steady_clock::time_point lastStep_{};
};

std::string countText(int n, const char* what)
{
    return std::to_string(n) + " " + what;
}

} // namespace

PackRows& packRows(App& app)
{
    if (PackRows* s = app.state<PackRows>())
        return *s;
    return *app.setState(std::make_unique<PackRows>());
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.front() == '.')
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos)
            return false;
    return true;
}

std::string percentEncode(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string serverFileUrl(const std::string& server, std::string_view fileName)
{
    return server + (!server.empty() && server.back() == '/' ? "" : "/") + percentEncode(fileName);
}

std::optional<std::string> packageGuidIn(std::string_view bytes)
{
    std::optional<pkg::Package> p = pkg::parsePackage(bytes, "", nullptr, pkg::Parts::Header);
    if (!p || p->guid.empty())
        return std::nullopt;
    return std::move(p->guid);
}

std::uint64_t downloadLimit(std::int32_t recordSize)
{
    if (recordSize <= 0)
        return kMaxDownloadBytes;
    return std::min<std::uint64_t>(2 * std::uint64_t(recordSize), kMaxDownloadBytes);
}

void downloadMissingPackages(App& app)
{
    const DemoPage& page = demoState(app).page;
    forms::Control& list = page.lstPacks;
    const std::vector<PackRow>& rows = packRows(app).rows;
    std::vector<int> anyChosen;
    for (int row = 0; row < list.listCount(); ++row)
        if (chosen(list, row))
            anyChosen.push_back(row);
    std::vector<PackRow> targets;
    for (int row = 0; row < list.listCount() && std::size_t(row) < rows.size(); ++row) {
        const bool take = anyChosen.empty() || chosen(list, row);
        if (take && wanted(rows[std::size_t(row)]))
            targets.push_back(rows[std::size_t(row)]);
    }
    if (targets.empty()) {
        app.msg(anyChosen.empty() ? "No package of the list is missing." : "None of the chosen packages is missing.",
                forms::mb::Information, kDownloadTitle);
        return;
    }
    if (redirectServers(app.settings).empty()) {
        app.msg("No redirect server is set.\r\nAdd the addresses of redirect servers under \"Redirect servers\" in "
                "the Preferences.",
                forms::mb::Information, kDownloadTitle);
        return;
    }

    const int keep = std::max(list.listIndex(), 0);
    int fetched = 0, notFound = 0, refused = 0;
    bool cancelled = false;
    std::vector<std::string> notes;
    {
        const std::unique_ptr<forms::Progress> progress = app.dialogs.progress();
        progress->begin("Downloading missing packages", int(targets.size()));
        Run run(app, *progress);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const Outcome o = run.fetch(targets[i], int(i));
            if (o == Outcome::Cancelled) {
                cancelled = true;
                break;
            }
            fetched += o == Outcome::Fetched;
            notFound += o == Outcome::NotFound;
            refused += o == Outcome::Refused;
            if (o == Outcome::NotFound)
                run.note(targets[i].fileName + ": not found on any server.");
        }
        progress->end();
        notes = run.notes();
    }

    const std::string demo = page.lstDemos.text();
    if (fetched > 0 && !demo.empty()) {
        showDemoDetails(app, list, demo);
        if (list.listCount() > 0) {
            const int row = std::min(keep, list.listCount() - 1);
            list.setListIndex(row);
            if (list.multiSelect() == forms::MultiSelect::Extended)
                list.setSelected(row, true);
        }
    }
    std::string text = std::string(cancelled ? "Cancelled. " : "") +
                       "Packages downloaded: " + countText(fetched, "fetched") + ", " +
                       countText(notFound, "not found") + ", " + countText(refused, "refused") + ".";
    if (!notes.empty())
        text += "\r\n";
    for (const std::string& n : notes)
        text += "\r\n" + n;
    app.msg(text, (refused || notFound || cancelled) ? forms::mb::Exclamation : forms::mb::Information, kDownloadTitle);
}

} // namespace sorv
