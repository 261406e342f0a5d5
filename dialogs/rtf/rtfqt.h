#pragma once
// Puts a read help text into a QTextDocument for the help window's text area.
#include "dialogs/rtf/rtfreader.h"

class QTextDocument;

namespace kld::rtf {

// Replaces the whole content of doc with d: one block per paragraph with its
// alignment and indents, one fragment per run with its character format. A
// plain-text document gets no character formats, so it shows in doc's default
// font. Leaves doc's undo history empty.
void fillDocument(QTextDocument& doc, const Document& d);

} // namespace kld::rtf
