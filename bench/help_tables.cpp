// How the help window's cost grows with a table's rows (Google Benchmark),
// for tables of 500, 2,000 and 8,000 rows of five cells as a word processor
// saves them:
//   Build       the document builder alone, into a document without layout
//   BuildAndLayOut  the same, then Qt's layout of all of it at the width of
//                   the help window's text area
// Reported per cell: a cost per cell that stays flat from 500 to 8,000 rows
// is linear growth.
//   Read        the reader alone, on 1 MB and 5 MB of formatted text, of
//               groups and destinations, and of table rows with pictures and
//               links; reported per byte, which stays flat for linear growth
//               (the test suite counts what the reader makes, not its time)
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <string>

#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"
#include "support/help_texts.h"

namespace {

constexpr int kColumns = 5;
constexpr double kTextWidth = 470;  // the help window's text area, pixels

void perCell(benchmark::State& state, long long cells)
{
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

std::string writerTable(int rows) { return kldtest::helptexts::writerTable(rows, kColumns); }

void Build(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const kld::rtf::Document d = kld::rtf::read(writerTable(rows));
    for (auto _ : state) {
        QTextDocument doc;
        kld::rtf::fillDocument(doc, d, 96.0);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    perCell(state, static_cast<long long>(rows) * kColumns);
}

void BuildAndLayOut(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const kld::rtf::Document d = kld::rtf::read(writerTable(rows));
    for (auto _ : state) {
        QTextDocument doc;
        kld::rtf::fillDocument(doc, d, 96.0);
        doc.setTextWidth(kTextWidth);
        // Laid out to the last block and its whole size known: all of it,
        // not only what a first look at the top of the text needs.
        benchmark::DoNotOptimize(doc.documentLayout()->blockBoundingRect(doc.lastBlock()));
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    }
    perCell(state, static_cast<long long>(rows) * kColumns);
}

// The units the reader's growth is measured with, each repeated to the size.
const char* const kReadUnits[] = {
    "{\\b Berechnen} ergibt die Werte \\'e4\\'f6\\'fc \\u8364? {\\i\\cf1\\fs28 kursiv}\\tab Ende\\par\r\n",
    "{{{{{{{{\\b{\\i x}}}}}}}}}{\\*\\skip {\\pict 0a1b2c}}{\\fonttbl{\\f9 Arial;}}\\u-10179?\\u-8704?{\\ul y",
    "\\trowd\\trgaph70\\clbrdrt\\brdrs\\brdrw15\\clbrdrb\\brdrdb\\clvertalc\\cellx2000\\cellx4000\\pard\\intbl\\sb60"
    "\\sl276\\slmult1 Wert {\\*\\shppict{\\pict\\pngblip\\picwgoal300\\picscalex50 89504e470d0a1a0a}}"
    "{\\nonshppict{\\pict\\wmetafile8 0100}}\\cell\\pard\\intbl\\qr{\\field{\\*\\fldinst HYPERLINK "
    "\"https://example.org\"}{\\fldrslt 12}}\\nestcell\\cell\\row\r\n",
};

void Read(benchmark::State& state)
{
    const std::string unit = kReadUnits[state.range(0)];
    const std::size_t bytes = static_cast<std::size_t>(state.range(1)) << 20;
    std::string rtf = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
    while (rtf.size() + unit.size() < bytes) rtf += unit;
    rtf += "}";
    for (auto _ : state) benchmark::DoNotOptimize(kld::rtf::parse(rtf).paragraphs.size());
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(rtf.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Read)->ArgsProduct({{0, 1, 2}, {1, 5}})->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndLayOut)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
