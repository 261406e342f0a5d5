// How the help window's cost grows with a table's rows (Google Benchmark),
// for tables of 500, 2,000 and 8,000 rows of five cells as a word processor
// saves them:
//   Build       the document builder alone, into a document without layout
//   BuildAndLayOut  the same, then Qt's layout of all of it at the width of
//                   the help window's text area
// Reported per cell: a cost per cell that stays flat from 500 to 8,000 rows
// is linear growth.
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

} // namespace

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
