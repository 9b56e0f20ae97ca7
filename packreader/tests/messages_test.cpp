// SPDX-License-Identifier: MIT
// Failures of the walk with their messages, the record's fields, and the message handler.
#include "VdTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

// Title of the messages the walk shows, whichever way it fails.
const char kTitle[] = "UTVandrel";
// Shown for a first packet that is shorter than 7 bytes or has a wrong header; a wrong last byte
// or an excessive length is refused without it.
const char kNotDemo[] = "Specified file doesn't seem an UT2003 Demo.";

std::string openFailure(const std::string& path)
{
    return "Unable to open specified file.\n\nFullPath: " + path;
}

// The message inside is valid, so when the walk refuses this packet the header is the cause.
std::vector<uint8_t> firstPacket(std::array<uint8_t, 6> header)
{
    vt::Packet p;
    p.messages = {"PKG=Core"};
    p.header = header;
    return vt::buildPacket(p, true);
}

struct FailureCase {
    std::string name;
    // Prepares the folder; returns the file name to walk.
    std::function<std::string(const TempDir&)> prepare;
    // Ends with the first result other than VD_RECORD, since the test stops calling there.
    std::vector<int32_t> results; // FindFirstPack, then each FindNextPack
    // Expected messages; "@" in a text stands for the full path of the demo.
    std::vector<Captured> messages;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<FailureCase> failureCases()
{
    // Turns a function that fills a writer into one that prepares the folder, with a fixed file
    // name.
    auto demo = [](const std::function<void(vt::DemoWriter&)>& build) {
        // Copies build: the reference is gone by the time the case runs.
        return [build](const TempDir& dir) {
            vt::DemoWriter w;
            build(w);
            w.write(dir.path() / "fail.demo4");
            return std::string("fail.demo4");
        };
    };
    std::vector<FailureCase> cases;
    cases.push_back({"missing_file",
                     [](const TempDir&) { return std::string("absent.demo4"); },
                     {VD_FILE_ERROR},
                     {{openFailure("@"), kTitle, 0x30}}});
    cases.push_back({"folder_instead_of_file",
                     [](const TempDir& dir) {
                         // On POSIX systems a folder can be opened for reading, so success of the
                         // open alone does not prove a file. The walk must report it like a
                         // missing one.
                         fs::create_directory(dir.path() / "sub.demo4");
                         return std::string("sub.demo4");
                     },
                     {VD_FILE_ERROR},
                     {{openFailure("@"), kTitle, 0x30}}});
    cases.push_back({"empty_file", demo([](vt::DemoWriter&) {}), {VD_END_OF_FILE}, {{"Read: 0", kTitle, 0x40}}});
    cases.push_back({"ends_in_the_leading_values",
                     demo([](vt::DemoWriter& w) {
                         // The message counts the read that failed, not the whole file: of these
                         // six bytes, four fill the first value and two are left for the next.
                         w.addBytes({1, 2, 3, 4, 5, 6});
                     }),
                     {VD_END_OF_FILE},
                     {{"Read: 2", kTitle, 0x40}}});
    cases.push_back({"ends_inside_the_packet",
                     demo([](vt::DemoWriter& w) { w.addFrame(100, std::vector<uint8_t>(30, 0x20)); }),
                     {VD_END_OF_FILE},
                     {{"Read: 30", kTitle, 0x40}}});
    cases.push_back({"ends_after_the_last_frame",
                     demo([](vt::DemoWriter& w) {
                         // Without a WELCOME the walk runs into the end of the file, which gives
                         // VD_END_OF_FILE and a message instead of the silent VD_WALK_END.
                         w.addMessages({"PKG=Core", "PKG=XGame"});
                     }),
                     {VD_RECORD, VD_RECORD, VD_END_OF_FILE},
                     {{"Read: 0", kTitle, 0x40}}});
    cases.push_back({"ends_inside_a_later_frame",
                     demo([](vt::DemoWriter& w) {
                         w.addMessages({"PKG=Core"});
                         // The frame claims 40 bytes and holds 5. The record before it is still
                         // delivered, and the failure shows only at the next call.
                         w.addFrame(40, {0x00, 0x00, 0x01, 0x00, 0x20});
                     }),
                     {VD_RECORD, VD_END_OF_FILE},
                     {{"Read: 5", kTitle, 0x40}}});
    // Each row departs from 0x80, 0x05, 0x20, 0x80 at offsets 1 to 4 in one byte. Bytes 0 and 5
    // are zero throughout, so nothing here tells whether they are checked.
    const std::array<std::array<uint8_t, 6>, 4> badHeaders = {{{0, 0x81, 0x05, 0x20, 0x80, 0},
                                                               {0, 0x80, 0x04, 0x20, 0x80, 0},
                                                               {0, 0x80, 0x05, 0x21, 0x80, 0},
                                                               {0, 0x80, 0x05, 0x20, 0x00, 0}}};
    for (size_t i = 0; i < badHeaders.size(); ++i) {
        // The number is the offset of the changed byte: i = 2 gives first_header_byte_3_wrong,
        // where 0x20 has become 0x21.
        cases.push_back({"first_header_byte_" + std::to_string(i + 1) + "_wrong",
                         demo([h = badHeaders[i]](vt::DemoWriter& w) { w.addRawPacket(firstPacket(h)); }),
                         {VD_WALK_END},
                         {{kNotDemo, kTitle, 0x30}}});
    }
    cases.push_back({"later_header_on_first_packet",
                     demo([](vt::DemoWriter& w) {
                         // The same header bytes stand in the later frame of
                         // ends_inside_a_later_frame, but a demo must not open with them.
                         w.addRawPacket(firstPacket({0, 0, 0x01, 0, 0x20, 0}));
                     }),
                     {VD_WALK_END},
                     {{kNotDemo, kTitle, 0x30}}});
    cases.push_back({"first_packet_shorter_than_7",
                     demo([](vt::DemoWriter& w) {
                         // Bytes 1 to 4 are those of a good header, so it is the length of six
                         // that leads to the refusal.
                         w.addRawPacket({0x00, 0x80, 0x05, 0x20, 0x80, 0x04});
                     }),
                     {VD_WALK_END},
                     {{kNotDemo, kTitle, 0x30}}});
    // Silent refusals of the first packet.
    cases.push_back({"first_packet_bad_terminator",
                     demo([](vt::DemoWriter& w) {
                         // The header is right and the packet long enough; only the last byte,
                         // 0x03, is refused.
                         w.addRawPacket({0x00, 0x80, 0x05, 0x20, 0x80, 0x00, 0x41, 0x03});
                     }),
                     {VD_WALK_END},
                     {}});
    // The length is refused before anything is read. A read would find no bytes and end with
    // VD_END_OF_FILE and "Read: 0".
    cases.push_back(
        {"first_packet_too_long", demo([](vt::DemoWriter& w) { w.addFrame(0xFFFFFFFFu, {}); }), {VD_WALK_END}, {}});
    return cases;
}

class WalkFailures : public CapturingTest {};

class FailureTable : public CapturingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, ShowsItsMessageAndResult)
{
    const FailureCase& c = GetParam();
    const std::string file = c.prepare(m_dir);
    Record r;
    // Marks the fields beforehand, so that the checks at the end can tell a cleared field from one
    // never written.
    std::strcpy(r.level, "Before");
    std::strcpy(r.package, "Before");
    r.info.nFlags = 5;
    r.info.nTickRate = 99;
    std::vector<int32_t> results;
    results.push_back(FindFirstPack(file.c_str(), m_dir.folder().c_str(), &r.info));
    // The cap of 20 ends the test if a walk should never stop delivering records.
    while (results.back() == VD_RECORD && results.size() < 20)
        results.push_back(FindNextPack(&r.info));
    // Once over, the walk stays over.
    EXPECT_EQ(FindNextPack(&r.info), VD_WALK_END);
    EXPECT_EQ(FindClosePack(), VD_CLOSED);
    EXPECT_EQ(results, c.results);

    std::vector<Captured> expected = c.messages;
    // The folder is known only now, so the table carries "@" in its place. The folder's name ends
    // in a separator, so the file name can follow directly.
    for (Captured& m : expected) {
        size_t at = m.text.find('@');
        if (at != std::string::npos)
            m.text.replace(at, 1, m_dir.folder() + file);
    }
    EXPECT_EQ(capturedMessages(), expected);
    // The last two fields come back as they went in; the first six are cleared unless the
    // file could not be opened.
    EXPECT_STREQ(r.level, "Before");
    EXPECT_EQ(r.info.nTickRate, 99);
    // A file that cannot be opened fails the first call, so its list holds this one result and the
    // marks must still be there.
    const bool untouched = c.results == std::vector<int32_t>{VD_FILE_ERROR};
    EXPECT_STREQ(r.package, untouched ? "Before" : "");
    EXPECT_EQ(r.info.nFlags, untouched ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Walk, FailureTable, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return info.param.name; });

// Full paths of up to 259 characters are opened; longer ones are refused like a missing file.
TEST_F(WalkFailures, FullPathOfAtMost259Characters)
{
    // Nested folders so that no component exceeds the file system's name limit.
    std::string folder = m_dir.folder();
    while (folder.size() < 200) {
        folder += std::string(std::min<size_t>(60, 200 - folder.size()), 'd') + "/";
    }
    fs::create_directories(folder);
    // The last path that fits, the first that does not, and one far beyond. With a folder of about
    // 200 characters even the file name for 400 stays near 200, which file systems commonly allow.
    for (size_t total : {259u, 260u, 400u}) {
        capturedMessages().clear();
        const std::string file = std::string(total - folder.size() - 6, 'f') + ".demo4";
        // The file exists for each length, so a refusal comes from the length of its path and not
        // from a missing file.
        vt::writeDemo(folder + file, {vt::welcomeMessage("DM-Long", 20)});
        ASSERT_EQ((folder + file).size(), total);
        Record r;
        const int32_t result = FindFirstPack(file.c_str(), folder.c_str(), &r.info);
        FindClosePack();
        // The only message is WELCOME, so a walk that works ends at once with VD_WALK_END, and the
        // level shows that the file was read.
        if (total <= 259) {
            EXPECT_EQ(result, VD_WALK_END);
            EXPECT_STREQ(r.level, "DM-Long");
            EXPECT_TRUE(capturedMessages().empty());
        } else {
            EXPECT_EQ(result, VD_FILE_ERROR) << total;
            EXPECT_EQ(capturedMessages(), (std::vector<Captured>{{openFailure(folder + file), kTitle, 0x30}}));
        }
    }
}

// The first six fields are cleared by every call; tick rate and level stay until a message
// carries them, and FindClosePack leaves the whole record as it was.
TEST_F(WalkFailures, RecordFieldsAcrossAWalk)
{
    // Keys of three letters count as well as longer ones: FNA fills the file name, SIZ the size
    // and LEV the level, while TICKRATE is written out.
    vt::DemoWriter w;
    w.addMessages(
        {"PKG=Core FNA=Core.u SIZ=5 GUI=G GEN=1 FLA=2", "PKG=XGame", "PKG=Map LEV=DM-Early", "WELCOME TICKRATE=35"}, 1);
    w.write(m_dir.path() / "fields.demo4");

    Record r;
    std::strcpy(r.level, "Given");
    std::strcpy(r.guid, "old");
    r.info.nTickRate = 12;
    ASSERT_EQ(FindFirstPack("fields.demo4", m_dir.folder().c_str(), &r.info), VD_RECORD);
    EXPECT_EQ(entryOf(r), (Entry{"Core", "Core.u", "G", 5, 1, 2}));
    EXPECT_STREQ(r.level, "Given");
    EXPECT_EQ(r.info.nTickRate, 12);

    ASSERT_EQ(FindNextPack(&r.info), VD_RECORD);
    // The message carries only PKG; empty and zero fields show that nothing of Core is left over.
    EXPECT_EQ(entryOf(r), (Entry{"XGame", "", "", 0, 0, 0}));
    EXPECT_STREQ(r.level, "Given");
    EXPECT_EQ(r.info.nTickRate, 12);

    ASSERT_EQ(FindNextPack(&r.info), VD_RECORD);
    EXPECT_EQ(entryOf(r), (Entry{"Map", "", "", 0, 0, 0}));
    // A level is taken from a package message too, without waiting for WELCOME.
    EXPECT_STREQ(r.level, "DM-Early");

    ASSERT_EQ(FindNextPack(&r.info), VD_WALK_END);
    // WELCOME describes no package, so the first six fields are empty. It names no level here
    // either, and the one from Map stays.
    EXPECT_EQ(entryOf(r), (Entry{}));
    EXPECT_STREQ(r.level, "DM-Early");
    EXPECT_EQ(r.info.nTickRate, 35);

    // Fill every byte so that any write by the close shows.
    std::memset(r.guid, 'g', sizeof(r.guid));
    r.info.nFlags = 7;
    const PackInfo before = r.info;
    // PackInfo holds only pointers to these buffers. Comparing the struct would miss a change in
    // the text, so their contents are compared separately.
    std::string buffers(r.guid, sizeof(r.guid));
    buffers.append(r.package, sizeof(r.package))
        .append(r.fileName, sizeof(r.fileName))
        .append(r.level, sizeof(r.level));
    EXPECT_EQ(FindClosePack(), VD_CLOSED);
    EXPECT_EQ(FindClosePack(), VD_CLOSED); // closing twice does nothing
    std::string after(r.guid, sizeof(r.guid));
    after.append(r.package, sizeof(r.package)).append(r.fileName, sizeof(r.fileName)).append(r.level, sizeof(r.level));
    EXPECT_EQ(after, buffers);
    // Every byte of the record, padding included, is as it was.
    EXPECT_EQ(std::memcmp(&before, &r.info, sizeof(PackInfo)), 0); // NOLINT(bugprone-suspicious-memory-comparison)
    EXPECT_TRUE(capturedMessages().empty());
}

TEST_F(WalkFailures, NullFieldsAndRecordsAreSkipped)
{
    vt::writeDemo(m_dir.path() / "n.demo4", {"PKG=Core FNA=Core.u GUI=x SIZ=3", "WEL LEV=DM-X TIC=9"});
    // The four text fields are null. Their values are dropped, while the numbers are still filled
    // in.
    PackInfo info{nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr};
    ASSERT_EQ(FindFirstPack("n.demo4", m_dir.folder().c_str(), &info), VD_RECORD);
    EXPECT_EQ(info.nFileSize, 3);
    // A null record does not use up a message: the next call still finds WEL and sets the tick
    // rate to 9.
    EXPECT_EQ(FindNextPack(nullptr), VD_WALK_END);
    EXPECT_EQ(FindNextPack(&info), VD_WALK_END);
    EXPECT_EQ(info.nTickRate, 9);
    FindClosePack();
    // Without a record no walk is started, so the next call has nothing to read even though the
    // file exists.
    EXPECT_EQ(FindFirstPack("n.demo4", m_dir.folder().c_str(), nullptr), VD_WALK_END);
    EXPECT_EQ(FindNextPack(&info), VD_WALK_END); // no walk open
    FindClosePack();
}

size_t openDescriptors()
{
    return portable::openFileCount();
}

// A new FindFirstPack closes a walk left open; a missing file opens nothing.
TEST_F(WalkFailures, WalksCloseTheirFiles)
{
    vt::writeDemo(m_dir.path() / "a.demo4", {"PKG=A", "PKG=B", "WEL"});
    const size_t before = openDescriptors();
    for (int i = 0; i < 5; ++i) {
        Record r;
        ASSERT_EQ(FindFirstPack("a.demo4", m_dir.folder().c_str(), &r.info), VD_RECORD);
        EXPECT_STREQ(r.package, "A");
    }
    // Five walks were begun and none closed by the caller. One more open file than before means
    // that each new walk closed the one before it.
    EXPECT_EQ(openDescriptors(), before + 1);
    FindClosePack();
    EXPECT_EQ(openDescriptors(), before);
    Record r;
    EXPECT_EQ(FindFirstPack("b.demo4", m_dir.folder().c_str(), &r.info), VD_FILE_ERROR);
    EXPECT_EQ(openDescriptors(), before);
    FindClosePack();
}

#if !defined(_WIN32) // standard error of the process, FIFOs and devices
// With no handler installed, each message is one line on standard error.
TEST(MessageHandler, DefaultWritesOneLineToStandardError)
{
    TempDir dir;
    // Installing a handler and then null shows that null brings back the default, rather than that
    // none was ever set.
    Vd_SetMessageHandler(captureHandler);
    Vd_SetMessageHandler(nullptr);
    const fs::path errPath = dir.path() / "stderr.txt";
    // Flushed on both sides of the redirection: earlier output must not land in the file, and the
    // message must be in it before descriptor 2 is restored.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    Record r;
    const int32_t result = FindFirstPack("gone.demo4", dir.folder().c_str(), &r.info);
    FindClosePack();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    EXPECT_EQ(result, VD_FILE_ERROR);
    // The line break pair of the message text becomes one space, so the whole message fits on a
    // line.
    EXPECT_EQ(readFile(errPath),
              "UTVandrel: Unable to open specified file. FullPath: " + dir.folder() + "gone.demo4\n");
}

// A FIFO or a device is refused like a missing file, at once: neither the demo nor the dump
// path may leave the call waiting for a writer or a reader.
struct SpecialFileCase {
    std::string name;
    bool dump;                                   // Vd_GetFileInfo, else FindFirstPack
    std::function<void(const TempDir&)> prepare; // makes "x.dem" and its neighbours
    std::string text;                            // the warning; "@" is the folder
};

void PrintTo(const SpecialFileCase& c, std::ostream* os)
{
    *os << c.name;
}

void makeFifo(const fs::path& path)
{
    // Throwing stops the case here. If it went on without the FIFO, a missing demo would give the
    // same warning and the test would pass without checking anything.
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
}

// Leaves a good demo, so in the cases with a special dump path only that path can be refused.
void writeSmallDemo(const TempDir& dir)
{
    vt::writeDemo(dir.path() / "x.dem", {"PKG=Core", "WEL LEV=DM-X TIC=20"});
}

std::vector<SpecialFileCase> specialFileCases()
{
    const std::string openText = "Unable to open specified file.\n\nFullPath: @x.dem";
    const std::string createText = "Unable to create output file.\n\nFullPath: @x.dempacks.txt";
    // Reading /dev/zero never ends, and /dev/null reads as an empty file, which would give
    // VD_END_OF_FILE if it were let through. The links also show that the target counts, not the
    // name.
    return {
        {"walk_of_a_fifo", false, [](const TempDir& d) { makeFifo(d.path() / "x.dem"); }, openText},
        {"walk_of_a_device", false, [](const TempDir& d) { fs::create_symlink("/dev/null", d.path() / "x.dem"); },
         openText},
        {"dump_of_a_fifo", true, [](const TempDir& d) { makeFifo(d.path() / "x.dem"); }, openText},
        {"dump_of_a_device", true, [](const TempDir& d) { fs::create_symlink("/dev/zero", d.path() / "x.dem"); },
         openText},
        {"dump_path_is_a_fifo", true,
         [](const TempDir& d) {
             writeSmallDemo(d);
             makeFifo(d.path() / "x.dempacks.txt");
         },
         createText},
        {"dump_path_is_a_device", true,
         [](const TempDir& d) {
             writeSmallDemo(d);
             fs::create_symlink("/dev/null", d.path() / "x.dempacks.txt");
         },
         createText},
    };
}

class SpecialFiles : public ::testing::TestWithParam<SpecialFileCase> {};

TEST_P(SpecialFiles, AreRefusedWithoutWaiting)
{
    const SpecialFileCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    const std::string folder = dir.folder();
    // Opening a FIFO can block until the other end is opened, which would hang the whole test
    // program. In a child, a call that never returns shows as not finished.
    ChildRun run = runInChild(
        [&] {
            if (c.dump)
                return Vd_GetFileInfo("x.dem", folder.c_str());
            Record r;
            const int32_t result = FindFirstPack("x.dem", folder.c_str(), &r.info);
            FindClosePack();
            return result;
        },
        5);
    ASSERT_TRUE(run.finished) << "the call did not return";
    EXPECT_EQ(run.result, VD_FILE_ERROR);
    std::string text = c.text;
    text.replace(text.find('@'), 1, folder);
    EXPECT_EQ(run.messages, (std::vector<Captured>{{text, kTitle, 0x30}}));
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFiles, ::testing::ValuesIn(specialFileCases()),
                         [](const auto& info) { return info.param.name; });
#endif

} // namespace
