// The printed sheet on other paper than A4 and on printers that cannot print up
// to the edge: every word stays inside the printable area and the sheet still
// fills it. Word positions come from poppler's pdftotext -bbox.
#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <regex>

#include "platform/rtl/errors.h"
#include "print/sheetpainter.h"
#include "../param_print.h"

namespace {

// Edges in points, measured from the top left corner of the page, so y0 is the upper edge and y1
// the lower one.
struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// Turns the tool's output into pages in document order, each holding its words. If pdftotext
// yields nothing, the result is empty and the caller's page count check fails.
std::vector<Page> wordsOf(const QString& pdf)
{
    QProcess p;
    // The final "-" sends the result to standard output instead of a file, where
    // readAllStandardOutput picks it up.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const std::string html = p.readAllStandardOutput().toStdString();
    // The delimiter re is required because the pattern itself contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Page> pages;
    // Matches both kinds of tag in one pass, which keeps their order; each word can then be added
    // to the page opened last.
    static const std::regex either(R"re(<page [^>]*>|<word [^>]*>[^<]*</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), either); it != std::sregex_iterator(); ++it) {
        const std::string tag = it->str();
        std::smatch m;
        if (std::regex_match(tag, m, page)) {
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        } else if (std::regex_match(tag, m, word) && !pages.empty()) {
            pages.back().words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
        }
    }
    return pages;
}

kld::print::PrintedSheet sampleSheet()
{
    kld::print::PrintedSheet s;
    s.source = "held.kld";
    s.producer = "Kld-Zurez";
    s.controls = kld::startSheet();
    s.controls[kld::List::heldtk].text = "Herr über den träumenden Geist";
    s.notice = kld::print::stoppedNotice("Werte zwischen 12 bis 30 erwartet!");
    for (size_t g = 0; g < s.names.groups.size(); ++g) s.names.groups[g] = "Gruppe " + std::to_string(g + 1);
    // Numbering starts at 1, so index 49 becomes "Talent50", the word the paper test looks for at
    // its end.
    for (size_t t = 0; t < s.names.talents.size(); ++t) s.names.talents[t] = "Talent" + std::to_string(t + 1);
    s.talents = std::array<uint8_t, 50>{};
    return s;
}

struct Paper {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    double margin; // millimetres the printer cannot print on, all round
};

class PaperSizes : public ::testing::TestWithParam<Paper> {};

TEST_P(PaperSizes, SheetFillsThePrintableAreaAndStaysInside)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "pdftotext (poppler-utils, scripts/deps.sh test) is needed";
    const Paper& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bogen.pdf"));
    {
        // The inner block destroys the writer before the file is read, since the PDF is complete
        // only once the writer has finished it.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(c.size), c.orientation,
                                         QMarginsF(c.margin, c.margin, c.margin, c.margin), QPageLayout::Millimeter));
        ASSERT_TRUE(kld::print::paintSheet(writer, sampleSheet()));
    }
    const std::vector<Page> pages = wordsOf(pdf);
    // An ASSERT, because the loop and the later access to pages[1] rely on this count.
    ASSERT_EQ(pages.size(), static_cast<size_t>(kld::print::kPageCount));
    // Points per millimetre: a 5 mm margin is about 14.2 points.
    const double pt = 72.0 / 25.4;
    const double tolerance = 0.5; // points
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const Page& page = pages[i];
        const QSizeF paper = QPageSize(c.size).size(QPageSize::Point);
        const bool landscape = c.orientation == QPageLayout::Landscape;
        // QPageSize gives the upright dimensions, so landscape swaps them: A4 is 595 by 842
        // points, and its landscape page must be 842 wide.
        EXPECT_NEAR(page.width, landscape ? paper.height() : paper.width(), 1.0);
        ASSERT_FALSE(page.words.empty());
        // Starts from the opposite edges so that the first word replaces all four values.
        double left = page.width, right = 0, top = page.height, bottom = 0;
        for (const Word& w : page.words) {
            EXPECT_GE(w.x0, c.margin * pt - tolerance) << w.text;
            EXPECT_GE(w.y0, c.margin * pt - tolerance) << w.text;
            EXPECT_LE(w.x1, page.width - c.margin * pt + tolerance) << w.text;
            EXPECT_LE(w.y1, page.height - c.margin * pt + tolerance) << w.text;
            left = std::min(left, w.x0);
            right = std::max(right, w.x1);
            top = std::min(top, w.y0);
            bottom = std::max(bottom, w.y1);
        }
        // The sheet is not drawn small in a corner: it spans most of the page
        // in at least one direction.
        const double printableW = page.width - 2 * c.margin * pt, printableH = page.height - 2 * c.margin * pt;
        // With 20 mm margins A4 leaves about 482 by 729 points, so the words must span more than
        // 385 across or 619 down. One direction is enough, as the paper's proportions may leave
        // space in the other.
        EXPECT_TRUE((right - left) > 0.8 * printableW || (bottom - top) > 0.85 * printableH)
            << left << ".." << right << " x " << top << ".." << bottom;
        const bool footer = std::any_of(page.words.begin(), page.words.end(),
                                        [](const Word& w) { return w.text == "Seite"; });
        EXPECT_TRUE(footer) << "the page foot is on the paper";
    }
    const auto& talents = pages[1].words;
    // The last talent name must appear on the second page, so a list cut off at the end is
    // noticed.
    EXPECT_TRUE(std::any_of(talents.begin(), talents.end(), [](const Word& w) { return w.text == "Talent50"; }));
}

void PrintTo(const Paper& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// Covers borderless paper, margins up to 20 mm, and formats that are smaller, longer or turned
// compared with upright A4.
INSTANTIATE_TEST_SUITE_P(
    Table, PaperSizes,
    ::testing::Values(Paper{"A4", QPageSize::A4, QPageLayout::Portrait, 0},
                      Paper{"A4PrinterMargins", QPageSize::A4, QPageLayout::Portrait, 5},
                      Paper{"A4WideMargins", QPageSize::A4, QPageLayout::Portrait, 20},
                      Paper{"Letter", QPageSize::Letter, QPageLayout::Portrait, 6.35},
                      Paper{"Legal", QPageSize::Legal, QPageLayout::Portrait, 0},
                      Paper{"A5", QPageSize::A5, QPageLayout::Portrait, 3},
                      Paper{"A4Landscape", QPageSize::A4, QPageLayout::Landscape, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// A PDF writer that counts the new pages asked for and refuses one of them.
class CountingPdfWriter : public QPdfWriter {
public:
    // The counter is a reference because the writer is created inside groupPdf, and the test must
    // read the count after the call. The refused number is copied, as it stays fixed for one PDF.
    CountingPdfWriter(QIODevice* out, int refused, int& calls) : QPdfWriter(out), m_refused(refused), m_calls(calls) {}
    // Counts first, so a refused request is included. Numbers start at 1, which means a refused
    // value of 0 lets every page through. A refused call never reaches QPdfWriter.
    bool newPage() override { return ++m_calls != m_refused && QPdfWriter::newPage(); }

private:
    int m_refused;
    int& m_calls;
};

// A group PDF whose overview needs pages of its own (two pages of rows, then a
// page of hints): any refused new page, of the overview or of a hero's sheet,
// fails the whole PDF as a refused page of a single sheet does.
TEST(GroupPdf, EveryRefusedNewPageFailsIt)
{
    std::vector<kld::print::GroupMember> members;
    for (int i = 0; i < 80; ++i) {
        kld::print::GroupMember m;
        m.name = "Held " + std::to_string(i + 1);
        // Every second member carries an error instead of a sheet, which gives the overview both
        // kinds of row.
        if (i % 2 == 0) m.error = "Datei nicht gefunden (held.kld)";
        else m.sheet = kld::startSheet();
        members.push_back(m);
    }
    const kld::print::GroupTable table = kld::print::groupTable(members);
    // One sheet is enough to reach the new pages of a hero, even though the table lists 80
    // members.
    const std::vector<kld::print::PrintedSheet> sheets = {sampleSheet()};
    int calls = 0;
    int refused = 0;
    // Captures refused and calls by reference, so one factory serves every run below and each new
    // writer sees the current number to refuse.
    kld::print::setPdfWriterFactory(
        [&](QIODevice& out) { return std::make_unique<CountingPdfWriter>(&out, refused, calls); });
    // A trial run with nothing refused, which counts the requests the loop then refuses one by
    // one.
    EXPECT_NO_THROW(kld::print::groupPdf(table, sheets, "kldsheet"));
    // Copied because the loop resets calls.
    const int pages = calls;
    // Two more overview pages, then the hero's two pages.
    EXPECT_EQ(pages, 4);
    // Numbers 1 and 2 hit the overview, 3 and 4 the hero's sheet. Using refused itself as the loop
    // variable is what passes the number to the factory.
    for (refused = 1; refused <= pages; ++refused) {
        SCOPED_TRACE("new page " + std::to_string(refused) + " refused");
        // Without this the count would carry on from the previous run and the number to refuse
        // would not be met.
        calls = 0;
        EXPECT_THROW(kld::print::groupPdf(table, sheets, "kldsheet"), kld::InOutError);
    }
    // The installed lambda refers to locals of this test, so it must be removed before they go out
    // of scope.
    kld::print::setPdfWriterFactory({});
}

} // namespace
