// How the help window's cost grows with a table's rows (Google Benchmark):
// building the text document from a read help text, and building and laying
// it out at the help window's width, for tables of 500, 2,000 and 8,000 rows
// of five cells, as a word processor saves them. Reported per cell: a cost
// per cell that stays flat from 500 to 8,000 rows is linear growth.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <string>

#include "dialogs/rtf/rtfqt.h"
#include "dialogs/rtf/rtfreader.h"
#include "support/help_texts.h"

namespace {

constexpr int kColumns = 5;
constexpr double kHelpWindowWidth = 470;  // the help window's text area, pixels

void perCell(benchmark::State& state, long long cells)
{
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void Build(benchmark::State& state, std::string (*make)(int))
{
    const int rows = static_cast<int>(state.range(0));
    const kld::rtf::Document d = kld::rtf::read(make(rows));
    for (auto _ : state) {
        QTextDocument doc;
        kld::rtf::fillDocument(doc, d, 96.0);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    perCell(state, static_cast<long long>(rows) * kColumns);
}

void BuildAndLayOut(benchmark::State& state, std::string (*make)(int))
{
    const int rows = static_cast<int>(state.range(0));
    const kld::rtf::Document d = kld::rtf::read(make(rows));
    for (auto _ : state) {
        QTextDocument doc;
        kld::rtf::fillDocument(doc, d, 96.0);
        doc.setTextWidth(kHelpWindowWidth);
        // documentSize finishes the whole layout.
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    }
    perCell(state, static_cast<long long>(rows) * kColumns);
}

std::string writerTable(int rows) { return kldtest::helptexts::writerTable(rows, kColumns); }

} // namespace

BENCHMARK_CAPTURE(Build, WriterTable, writerTable)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildAndLayOut, WriterTable, writerTable)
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
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
