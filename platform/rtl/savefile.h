#pragma once
// Writing a small file so that it is either replaced whole or left as it was,
// with the program's numbered input/output errors.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <QSaveFile>
#include <QString>

namespace kld {

// Makes the file object that receives the bytes for a target path. The default
// makes a plain QSaveFile; tests pass one whose writes fail.
using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString& path)>;

// Writes `bytes` to `path` in records of `recordSize` bytes (0: in one piece),
// checking each write, and replaces the target only once everything is written.
// Before anything is created it checks the target: a missing folder throws
// InOutError(3), a folder of that name or a file that may not be written
// InOutError(5). A failed or short write throws InOutError(101); the target then
// keeps its old content (except where the folder allows no temporary file, in
// which case the file is written in place). An existing file keeps its
// permissions.
void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize);
void writeFileAtomically(const std::string& path, const std::string& bytes, size_t recordSize,
                         const SaveFileFactory& makeFile);

} // namespace kld
