// Datei → "Als Text kopieren" on a real desktop: another program pastes the
// clipboard and gets exactly what kldsheet show prints for the same hero.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/program_fixture.h"
#include "x11/xinput.h"

namespace kldtest {
namespace {

using namespace kldx11;

// kldsheet show in the test's working folder (with the same talent list as the program).
std::string kldsheetShow(const std::string& workDir, const std::string& file)
{
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(workDir));
    p.start(QStringLiteral(KLDSHEET_PATH), {QStringLiteral("show"), QString::fromStdString(file)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "kldsheet failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

std::string records(std::initializer_list<std::pair<int, int32_t>> set)
{
    std::array<int32_t, 37> r{};
    for (int i = 0; i < 7; ++i) r[static_cast<size_t>(i)] = 12;
    r[17] = 1;
    r[28] = -1;
    r[29] = 1;
    r[30] = 180;
    r[31] = -1;
    for (const auto& [i, v] : set) r[static_cast<size_t>(i)] = v;
    std::string out;
    for (int32_t v : r)
        for (int b = 0; b < 4; ++b) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFFu);
    return out;
}

class Clipboard : public ProgramTest {};

TEST_F(Clipboard, PastedSheetIsWhatKldsheetShowPrints)
{
    // A Magier with ZT 30 (the calculation changes his ZP bonus) and talent values.
    writeFile("Cyra.kld", records({{0, 20}, {1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}, {7, 30},
                                   {28, 3}, {31, 27}}));
    std::string talents;
    for (int i = 0; i < 50; ++i) talents += static_cast<char>(3 * i);
    writeFile("Cyra.tkl", talents);
    start();
    ASSERT_TRUE(activate(f1)) << "the main window did not become active";
    f1->OpenHero(path("Cyra.kld"));
    f1->Button2->Click();
    f1->AlsTextkopieren1->Click();

    // xclip reads the clipboard from this program, whose events keep running meanwhile.
    const QString pasted = run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                         QStringLiteral("clipboard")});
    const std::string expected = kldsheetShow(dir(), "Cyra.kld");
    EXPECT_EQ(pasted.toUtf8().toStdString(), expected);
    EXPECT_NE(expected.find("Datei: Cyra.kld\nKlasse des Helden: Magier (ZAK)\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("Bogenschießen"), std::string::npos) << "talents with their names";
}

} // namespace
} // namespace kldtest
