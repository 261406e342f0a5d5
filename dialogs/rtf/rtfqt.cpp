#include "dialogs/rtf/rtfqt.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace kld::rtf {
namespace {

// Twips to the document's pixels, at the 96 pixels per inch of the screen.
qreal twipsToPixels(int twips)
{
    return static_cast<qreal>(twips) / 15.0;
}

QTextBlockFormat blockFormat(const Paragraph& p)
{
    QTextBlockFormat f;
    switch (p.alignment) {
    case Alignment::Left: f.setAlignment(Qt::AlignLeft); break;
    case Alignment::Center: f.setAlignment(Qt::AlignHCenter); break;
    case Alignment::Right: f.setAlignment(Qt::AlignRight); break;
    case Alignment::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    // A left indent reaching into the page margin is shown at the margin.
    if (p.leftIndent > 0) f.setLeftMargin(twipsToPixels(p.leftIndent));
    if (p.firstLineIndent != 0) f.setTextIndent(twipsToPixels(p.firstLineIndent));
    return f;
}

QTextCharFormat charFormat(const CharFormat& c)
{
    QTextCharFormat f;
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    f.setFontPointSize(c.fontSize / 2.0);
    if (!c.fontFamily.empty()) f.setFontFamilies(QStringList{QString::fromStdString(c.fontFamily)});
    if (c.color) f.setForeground(QColor(c.color->red, c.color->green, c.color->blue));
    if (c.highlight) f.setBackground(QColor(c.highlight->red, c.highlight->green, c.highlight->blue));
    return f;
}

} // namespace

void fillDocument(QTextDocument& doc, const Document& d)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& p : d.paragraphs) {
        const QTextBlockFormat block = d.plainText ? QTextBlockFormat() : blockFormat(p);
        if (first) {
            cursor.setBlockFormat(block);
            first = false;
        } else {
            cursor.insertBlock(block, QTextCharFormat());
        }
        for (const Run& r : p.runs) {
            cursor.insertText(QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size())),
                              d.plainText ? QTextCharFormat() : charFormat(r.format));
        }
    }
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace kld::rtf
