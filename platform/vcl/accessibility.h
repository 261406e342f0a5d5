#pragma once
// What a screen reader reads for the elements of a window. An entry field, a
// list and a value panel are read as the label that names them and their
// content: the label is the captioned label on the same row to their left, or,
// where a row has none, the heading above them.
#include <QString>

class QWidget;

namespace vcl {

class TLabel;

// The label or heading that names a field, or nullptr.
QWidget* labelOf(const QWidget* field);
// The text of that label, empty when there is none.
QString labelTextOf(const QWidget* field);

// Names every entry field of a window's client area after its label; run when
// the window is first shown, when every element is in place.
void nameFieldsAfterLabels(QWidget* client);
// A label's caption changed: the field that it names is renamed.
void labelCaptionChanged(TLabel* label);

// Installs the accessibility factory for value panels and lists (once).
void installAccessibility();

} // namespace vcl
