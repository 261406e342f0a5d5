// The pictures of a help text: their sizes, their decoding within the budgets,
// and the empty frames that stand for those past a budget.
#include "platform/rtf/rtfqt_pictures.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/jpeg/jpegdecode.h"

namespace kld::rtf::detail {

namespace {

// The outline of an empty picture frame, on the page.
const QColor kFrameLine(160, 160, 160);

// The object type under which a picture past the pixel budget stands in
// the text: an empty frame of the picture's size.
constexpr int kPictureFrameObject = QTextFormat::UserObject + 17;

// Draws a picture that was not decoded: the outline of its place, so that the
// reader sees that something is there and how large it is.
class PictureFrameHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureFrameHandler(QObject* parent) : QObject(parent) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return {format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight)};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&) override
    {
        painter->save();
        painter->setPen(QPen(kFrameLine, 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

} // namespace

void drawFrames(QTextDocument& doc)
{
    if (!doc.findChild<PictureFrameHandler*>())
        doc.documentLayout()->registerHandler(kPictureFrameObject, new PictureFrameHandler(&doc));
}

bool Pictures::size(const Picture& p, double dpi, bool flat, ImageKey& key)
{
    const QSize own = ownSize(p);
    if (own.isEmpty()) return false;
    // The size on the page, in 64 bits of floating point: a file's own
    // pixel size times its scale does not fit an int.
    double width = p.width > 0 ? twipsToPixels(p.width, dpi) : own.width() * (p.scaleX / 100.0);
    double height = p.height > 0 ? twipsToPixels(p.height, dpi) : own.height() * (p.scaleY / 100.0);
    const double fit = std::min({1.0, kMaxPictureSide / width, kMaxPictureSide / height,
                                 flat ? kFlatPictureHeight / height : 1.0});
    key.width = width * fit;
    key.height = height * fit;
    return true;
}

PictureShown Pictures::add(const Picture& p, bool flat, ImageKey& key)
{
    const QSize own = ownSize(p);
    if (own.isEmpty()) return PictureShown::Nothing;
    if (flat) {
        ++m_cost.pictureFrames;
        return PictureShown::Frame;
    }
    // Decoded at the size it is shown, never larger than its own.
    const QSize decoded(static_cast<int>(std::clamp(std::ceil(key.width), 1.0, double(own.width()))),
                        static_cast<int>(std::clamp(std::ceil(key.height), 1.0, double(own.height()))));
    const auto [it, added] = m_decoded.try_emplace(std::make_tuple(std::string_view(p.data), decoded.width(), decoded.height()));
    if (added) {
        const long long pixels = static_cast<long long>(own.width()) * own.height();
        if (pixels > kMaxDecodedPixels - m_cost.decodedPixels) {
            m_decoded.erase(it);
            ++m_cost.pictureFrames;
            return PictureShown::Frame;
        }
        m_cost.decodedPixels += pixels;
        it->second = decode(p, own, decoded);
    }
    if (it->second.frame) {
        ++m_cost.pictureFrames;
        return PictureShown::Frame;
    }
    key.name = it->second.name;
    return key.name.isEmpty() ? PictureShown::Nothing : PictureShown::Image;
}

QSize Pictures::ownSize(const Picture& p)
{
    const auto [it, added] = m_ownSizes.try_emplace(std::string_view(p.data));
    if (added) {
        QByteArray bytes = QByteArray::fromRawData(p.data.data(), static_cast<qsizetype>(p.data.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format(p));
        it->second = reader.size();
    }
    return it->second;
}

Pictures::Decoded Pictures::decode(const Picture& p, QSize own, QSize size)
{
    QImage image;
    if (p.kind == PictureKind::Jpeg) {
        jpeg::JpegLimits limits;
        limits.maxPixels = static_cast<std::size_t>(kMaxDecodedPixels);
        limits.maxScans = kMaxJpegScans;
        limits.maxMemory = kMaxJpegMemory;
        limits.atLeast = size;
        limits.keepWarnings = true;
        jpeg::JpegResult result =
            jpeg::decodeJpeg(reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), limits);
        m_cost.jpegScans += result.scans;
        if (result.stop == jpeg::JpegStop::Scans || result.stop == jpeg::JpegStop::Memory ||
            result.stop == jpeg::JpegStop::Pixels) {
            ++m_cost.picturesStopped;
            return Decoded{{}, true};
        }
        image = std::move(result.image);
    } else {
        QByteArray bytes = QByteArray::fromRawData(p.data.data(), static_cast<qsizetype>(p.data.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format(p));
        if (size != own) reader.setScaledSize(size);
        image = reader.read();
    }
    // Bytes whose header gives a size but which cannot be read show as
    // the empty frame of that size.
    if (image.isNull()) return Decoded{{}, true};
    // A reader that cannot decode at a smaller size gives the whole
    // picture; it is scaled down once and only the small one is kept.
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_cost.keptPixels += static_cast<long long>(size.width()) * size.height();
    const QString name = QStringLiteral("kld-picture:%1").arg(m_count++);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    return Decoded{name, false};
}

QTextCharFormat pictureFrame(const QTextCharFormat& base, const ImageKey& picture)
{
    QTextCharFormat f = base;
    f.setObjectType(kPictureFrameObject);
    f.setProperty(QTextFormat::ImageWidth, picture.width);
    f.setProperty(QTextFormat::ImageHeight, picture.height);
    return f;
}

} // namespace kld::rtf::detail

#include "rtfqt_pictures.moc"
