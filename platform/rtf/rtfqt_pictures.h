#pragma once
// The pictures of a help text in its document: each decoded once per size it
// is shown at, within the pixel and JPEG budgets, and held as an image
// resource of the document; past a budget, an empty frame of its size.
#include <QSize>
#include <QString>
#include <QTextCharFormat>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/rtf/rtfqt.h"

class QTextDocument;

namespace kld::rtf::detail {

// Lets the document's layout size and draw empty frames. Only where they are
// needed, and only once the text is in or is to be measured: a document that
// gets its layout after its text is laid out once rather than along with
// every insertion.
void drawFrames(QTextDocument& doc);

// Where a picture stands in the text and how.
struct ImageKey {
    QString name;  // the image resource; empty for an empty frame
    double width = 0;
    double height = 0;
};

enum class PictureShown { Nothing, Image, Frame };

// The pictures already put into the document. A picture that a text repeats
// (an icon, a bullet image) is read once and held once per size it is
// decoded at.
class Pictures {
public:
    Pictures(QTextDocument& doc, BuildCost& cost) : m_doc(doc), m_cost(cost) {}

    // The size the picture is shown at, into key; false when the bytes are
    // no picture, which then shows as nothing. flat: past the height budget,
    // where a picture shows as a low frame.
    bool size(const Picture& p, double dpi, bool flat, ImageKey& key);

    // Puts the picture into the document at the size that size() gave key:
    // decoded, or past a budget as an empty frame.
    PictureShown add(const Picture& p, bool flat, ImageKey& key);

private:
    static const char* format(const Picture& p) { return p.kind == PictureKind::Png ? "PNG" : "JPEG"; }

    // The picture's own size, read from its header alone; empty when the
    // bytes are no picture.
    QSize ownSize(const Picture& p);

    // A decoded picture: its resource name; or an empty frame, when the
    // bytes cannot be read or a budget stopped the decoding.
    struct Decoded {
        QString name;
        bool frame = false;
    };

    // Decodes the picture at the given size and puts it into the document.
    // A JPEG goes through libjpeg, which decodes at a scale of 1/8 to 8/8
    // and stops at the scan and memory budgets.
    Decoded decode(const Picture& p, QSize own, QSize size);

    QTextDocument& m_doc;
    BuildCost& m_cost;
    int m_count = 0;
    std::unordered_map<std::string_view, QSize> m_ownSizes;
    std::map<std::tuple<std::string_view, int, int>, Decoded> m_decoded;
};

// A picture past the pixel budget: an empty frame of its size, in the
// character format of its run.
QTextCharFormat pictureFrame(const QTextCharFormat& base, const ImageKey& picture);

} // namespace kld::rtf::detail
