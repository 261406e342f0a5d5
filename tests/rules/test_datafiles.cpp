// Where the program's data files are looked for: the working folder first, then
// the folders set at start; and where an installed or a built program keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/rtl/datafiles.h"
#include "platform/rtl/paths.h"
#include "scratch_dir.h"

namespace kldtest {
namespace {

namespace fs = std::filesystem;

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldCwd = kld::currentDir();
        for (const char* f : {"work/dats", "start/dats", "data/dats", "empty"}) fs::create_directories(scratch.path(f));
        ASSERT_EQ(::chdir(scratch.path("work").c_str()), 0);
    }
    void TearDown() override
    {
        kld::setDataFolders({});
        (void)::chdir(m_oldCwd.c_str());
    }
    ScratchDir scratch;

private:
    std::string m_oldCwd;
};

// Which folders hold the file, and which one is opened.
struct LookupCase {
    const char* what;
    bool inWork, inStart, inData;
    const char* expected; // folder whose file is opened; "" for the name as given
};

TEST_F(DataFiles, WorkingFolderFirstThenStartFolderThenDataFolder)
{
    const LookupCase cases[] = {
        {"only working folder", true, false, false, ""},
        {"working folder wins", true, true, true, ""},
        {"start folder before data folder", false, true, true, "start"},
        {"data folder last", false, false, true, "data"},
        {"nowhere: the name as before", false, false, false, ""},
    };
    kld::setDataFolders({"", scratch.path("empty"), scratch.path("start"), scratch.path("data")});
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"work", "start", "data"}) fs::remove(scratch.path(f) + "/dats/talente.txt");
        if (c.inWork) scratch.write("work/dats/talente.txt", "w");
        if (c.inStart) scratch.write("start/dats/talente.txt", "s");
        if (c.inData) scratch.write("data/dats/talente.txt", "d");
        const std::string expected =
            *c.expected ? scratch.path(c.expected) + "/dats/talente.txt" : std::string("dats/talente.txt");
        EXPECT_EQ(kld::dataFilePath("dats/talente.txt", "dats\\talente.txt"), expected);
    }
}

TEST_F(DataFiles, FoldersAndOtherNonFilesDoNotCount)
{
    // A folder of the file's name elsewhere is passed over.
    fs::create_directories(scratch.path("start/Update V 1.26.txt"));
    scratch.write("data/Update V 1.26.txt", "x");
    kld::setDataFolders({scratch.path("start"), scratch.path("data") + "/"});
    const std::string asBefore = scratch.path("work") + "/Update V 1.26.txt";
    EXPECT_EQ(kld::dataFilePath(asBefore, "Update V 1.26.txt"), scratch.path("data") + "/Update V 1.26.txt");
    // Without folders set only the working folder counts.
    kld::setDataFolders({});
    EXPECT_EQ(kld::dataFilePath(asBefore, "Update V 1.26.txt"), asBefore);
}

TEST_F(DataFiles, InstalledDataFolderBesideTheProgramElseTheSourceData)
{
    fs::create_directories(scratch.path("usr/bin"));
    const std::string source = scratch.path("src/data");
    fs::create_directories(source);
    // A program run from its build folder: no share folder beside it.
    EXPECT_EQ(kld::programDataFolder(scratch.path("usr/bin"), "../share/kld-zurez", source), source);
    // Installed: share/kld-zurez of the same prefix.
    fs::create_directories(scratch.path("usr/share/kld-zurez"));
    EXPECT_EQ(kld::programDataFolder(scratch.path("usr/bin"), "../share/kld-zurez", source),
              scratch.path("usr/bin") + "/../share/kld-zurez");
    // Neither there: none.
    EXPECT_EQ(kld::programDataFolder(scratch.path("opt/bin"), "../share/kld-zurez", scratch.path("gone")), "");
    EXPECT_EQ(kld::programDataFolder("", "../share/kld-zurez", source), source);
}

} // namespace
} // namespace kldtest
