#include "cache/Cache.h"

#include "platform/Platform.h"

namespace sorv {

namespace {

constexpr const char* kCacheSection = "Cache";

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Creates every missing folder of `folder` (a path ending in a separator).
plat::Result makeFolders(const std::string& folder)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !isSeparator(folder[i]))
            continue;
        const std::string part = folder.substr(0, i);
        if (part.empty() || isSeparator(part.back()) || part.back() == ':' || plat::folderExists(part))
            continue;
        if (plat::Result r = plat::makeFolder(part); !r && !plat::folderExists(part))
            return plat::Result::failure("cannot create the folder '" + plat::toNative(part) + "': " + r.error);
    }
    return plat::Result::success();
}

// Removes the entry's key from the index; false (after the message) when
// the key is not in it.
bool removeEntry(App& app, const std::string& name, const std::string& key)
{
    CCfgIO& index = *app.cacheIndex;
    if (!index.valueDel(kCacheSection, key)) {
        app.msg("Unable to remove the entry '" + name + "' from the ini file.", forms::mb::OkOnly);
        return false;
    }
    return true;
}

void writeIndex(App& app)
{
    try {
        app.cacheIndex->writeCfg("Cache.ini", app.gameFolder() + "Cache\\");
    } catch (const CfgWriteError& e) {
        app.msg("Unable to write the cache index '" + e.path() + "':\r\n" + e.reason(), forms::mb::Exclamation);
    }
}

void extractRows(App& app, forms::Control& list, const std::string& folder, bool del)
{
    int removed = 0;
    const int rows = list.listCount();
    for (int i = 0; i < rows; ++i) {
        if (!list.selected(i))
            continue;
        std::string destination = folder;
        const int status = extractCacheEntry(app, list.item(i), i - removed, destination, del);
        if (status == cacheStatus::Moved || status == cacheStatus::Dropped)
            ++removed;
    }
    loadCacheList(app, list);
}

} // namespace

std::string cacheExtension(const std::string& name)
{
    const std::size_t from = name.size() > 5 ? name.size() - 5 : 0;
    const std::size_t dot = name.find('.', from);
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string unsafeNameReason(const std::string& name)
{
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a folder, not a file";
    for (unsigned char c : name) {
        if (isSeparator(char(c)))
            return "it holds a path separator";
        if (c == ':')
            return "it holds a drive colon";
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
    }
    return {};
}

std::string folderOfPath(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    if (sep == std::string::npos)
        return plat::currentFolder() + "\\";
    return path.substr(0, sep + 1);
}

int extractCacheEntry(App& app, const std::string& name, int position, std::string& destination, bool del)
{
    using namespace cacheStatus;
    CCfgIO& settings = app.settings;
    const int mapSize = settings.sectionLen(kSecExtensions);
    if (mapSize == 0) {
        app.msg(std::string("No Cache destinations folders defined in Sorv.ini\r\n"
                            "Please add definitions under [") +
                    kSecExtensions + "] or reset the cfg file.\r\n",
                forms::mb::Exclamation | forms::mb::OkOnly);
        return Nothing;
    }

    const std::string ext = cacheExtension(name);
    std::string mapFolder;
    for (int i = 1; i <= mapSize; ++i) {
        if (settings.fieldGetIdx(kSecExtensions, i) == ext) {
            mapFolder = settings.getValueIdx(kSecExtensions, i);
            break;
        }
    }
    if (!mapFolder.empty() && !isSeparator(mapFolder.back()))
        mapFolder += '\\';
    const bool fromMap = destination.empty();
    const std::string game = app.gameFolder();
    if (fromMap)
        destination = game + mapFolder;

    if (!app.cacheIndex)
        app.cacheIndex = std::make_unique<CCfgIO>();
    const CCfgIO& index = *app.cacheIndex;
    const std::string key = index.fieldGetIdx(kCacheSection, position + 1);
    const std::string file = index.getValueIdx(kCacheSection, position + 1);

    // Names in Cache.ini come from the servers the game downloaded from:
    // they must stay names inside their folders.
    for (const auto& [what, text] : {std::pair{"file name", file}, std::pair{"cache key", key}}) {
        const std::string why = unsafeNameReason(text);
        if (!why.empty()) {
            app.msg("The cache entry '" + name + "' is not extracted: its " + what + " is unsafe (" + why + ").",
                    forms::mb::Exclamation);
            return Nothing;
        }
    }

    const std::string source = game + "Cache\\" + key + ".uxx";
    const std::string target = destination + file;

    if (plat::fileExists(source)) {
        plat::Result r = fromMap ? makeFolders(destination) : plat::Result::success();
        if (r && plat::toNative(source) == plat::toNative(target))
            r = plat::Result::failure("the target is the cache file itself");
        if (r)
            r = plat::copyFile(source, target);
        if (!r) {
            app.msg("Unable to copy '" + plat::toNative(source) + "' to '" + plat::toNative(target) + "':\r\n" +
                        r.error,
                    forms::mb::Exclamation);
            return Nothing;
        }
        if (!del)
            return Copied;
        if (!removeEntry(app, name, key))
            return NotRemoved;
        if (plat::Result gone = plat::deleteFile(source); !gone)
            app.msg("Unable to delete the cache file '" + plat::toNative(source) + "':\r\n" + gone.error,
                    forms::mb::Exclamation);
        writeIndex(app);
        return Moved;
    }

    if (app.msg("The file '" + name + "' specified in the cache doesn't exists\r\n\r\n"
                "Remove the unreferenced entry from the cache.ini list?",
                forms::mb::YesNo | forms::mb::Information) != forms::mb::Yes)
        return Nothing;
    if (!removeEntry(app, name, key))
        return NotRemoved;
    writeIndex(app);
    return Dropped;
}

void extractSelected(App& app, forms::Control& list, bool del)
{
    extractRows(app, list, "", del);
}

void extractSelectedTo(App& app, forms::Control& list, const std::string& path, bool del)
{
    extractRows(app, list, folderOfPath(path), del);
}

} // namespace sorv
