#include "render/poppler_render.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/limits.h"
#include "core/record_fields.h"
#include "core/records_json.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSizeF>
#include <QVariant>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace ostrevane::render {
namespace {

// Fast zlib settings: the image travels once through a pipe and is decoded at once, so
// encoding time matters more than a smaller message.
constexpr int PNG_QUALITY = 85;

void ignore_poppler_message(const QString&, const QVariant&) {}

QByteArray png_of(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(PNG_QUALITY);
    if (!writer.write(image)) throw core::PatchError(PAGE_NOT_RENDERED);
    return png;
}

}  // namespace

core::Json render_page(const core::Json& args) {
    worker::fit_arguments(RENDER_OPERATION, args, 5, 5);
    const int page = core::fields::whole(args[2], "page", 1, core::MAX_PAGES);
    const int width = core::fields::whole(args[3], "width", MIN_RENDER_SIDE, MAX_RENDER_SIDE);
    const int height = core::fields::whole(args[4], "height", MIN_RENDER_SIDE, MAX_RENDER_SIDE);

    // The bytes rendered are the bytes hashed: a file replaced after this point cannot slip in.
    const core::Bytes data = core::_bytes_as_hashed(core::_path(core::path_argument(args[0])), core::fields::text(args[1], "digest"));

    return core::guarded(PAGE_NOT_RENDERED, [&] {
        Poppler::setDebugErrorFunction(ignore_poppler_message, QVariant());
        // Poppler keeps the array and reads from it; `data` outlives the document.
        const QByteArray contents = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(contents);
        if (!document || document->isLocked() || page > document->numPages()) throw core::PatchError(PAGE_NOT_RENDERED);
        document->setRenderBackend(Poppler::Document::SplashBackend);
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        const std::unique_ptr<Poppler::Page> sheet = document->page(page - 1);
        if (!sheet) throw core::PatchError(PAGE_NOT_RENDERED);

        // The page fitted into the box: one resolution for both directions keeps its shape.
        const QSizeF points = sheet->pageSizeF();
        if (!(points.width() > 0 && points.height() > 0 && std::isfinite(points.width()) &&
              std::isfinite(points.height()))) {
            throw core::PatchError(PAGE_NOT_RENDERED);
        }
        const double scale = std::min(width / points.width(), height / points.height());
        const double dpi = 72.0 * scale;
        QImage image = sheet->renderToImage(dpi, dpi);
        if (image.isNull()) throw core::PatchError(PAGE_NOT_RENDERED);
        // Rounding may give a pixel more than the box; never more than asked.
        if (image.width() > width || image.height() > height) {
            image = image.copy(0, 0, std::min(image.width(), width), std::min(image.height(), height));
        }

        const QByteArray png = png_of(image.convertToFormat(QImage::Format_RGB888));
        if (static_cast<std::size_t>(png.size()) > MAX_IMAGE_BYTES) throw core::PatchError(IMAGE_TOO_LARGE);
        core::Json result = core::Json::object();
        result[KEY_PAGE] = page;
        result[KEY_WIDTH] = image.width();
        result[KEY_HEIGHT] = image.height();
        result[KEY_PNG] = png.toBase64().toStdString();
        return result;
    });
}

worker::ExtraOperations operations() { return {{RENDER_OPERATION, render_page}}; }

}  // namespace ostrevane::render
