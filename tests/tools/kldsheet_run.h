#pragma once
// Runs kldsheet as a process and writes the files it reads.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/rules/scratch_dir.h"

namespace kldtest {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs kldsheet with the arguments (UTF-8) in the given working folder (the
// test's own when empty). `withoutPlatform` removes QT_QPA_PLATFORM and the
// display variables from its environment. `program` is another copy of kldsheet
// to run (the one of this build when empty).
inline RunResult runKldsheet(const std::vector<std::string>& args, const std::string& workDir = {},
                             bool withoutPlatform = false, const std::string& program = {})
{
    QProcess p;
    p.setProgram(program.empty() ? QStringLiteral(KLDSHEET_PATH) : QString::fromStdString(program));
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    p.setArguments(list);
    if (!workDir.empty()) p.setWorkingDirectory(QString::fromStdString(workDir));
    if (withoutPlatform) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(v));
        p.setProcessEnvironment(env);
    }
    p.start();
    RunResult r;
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = "kldsheet did not finish normally";
        return r;
    }
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Runs another program (pdftotext, pdfinfo); empty output when it is missing or fails.
inline std::string runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

// The 37 records of a start sheet as the program saves it with "männlich",
// "Normal" and no Schicht or class chosen, height 180; then the overrides.
inline std::array<int32_t, 37> heroRecords(const std::map<int, int32_t>& overrides = {})
{
    std::array<int32_t, 37> r{};
    for (int i = 0; i < 7; ++i) r[static_cast<size_t>(i)] = 12;
    r[17] = 1;  // Gewicht start value
    r[27] = 0;  // männlich
    r[28] = -1; // no Schicht
    r[29] = 1;  // Normal
    r[30] = 180;
    r[31] = -1; // no class
    for (const auto& [index, value] : overrides) r[static_cast<size_t>(index)] = value;
    return r;
}

// Records as the file holds them: 4 bytes each, least significant first.
inline std::string recordBytes(const std::array<int32_t, 37>& r)
{
    std::string out;
    for (int32_t v : r) {
        const auto u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) out += static_cast<char>((u >> (8 * b)) & 0xFFu);
    }
    return out;
}

inline QJsonObject parseJson(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

// The lines of a text, without the line ends.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

} // namespace kldtest
