#include "render/poppler_render.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/limits.h"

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

std::int64_t whole_number(const core::Json& value, const char* what, std::int64_t least, std::int64_t most) {
    if (!value.is_number_integer()) throw std::invalid_argument(std::string(what) + " must be a whole number.");
    const std::int64_t number =
        value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(most)
            ? most + 1
            : value.get<std::int64_t>();
    if (number < least || number > most) {
        throw std::invalid_argument(std::string(what) + " must lie between " + std::to_string(least) + " and " +
                                    std::to_string(most) + ".");
    }
    return number;
}

std::string digest_text(const core::Json& value) {
    const std::string digest = value.is_string() ? value.get<std::string>() : std::string();
    const bool hex = digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex) throw std::invalid_argument("The digest must be 64 lower-case hexadecimal digits.");
    return digest;
}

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
    const std::string digest = digest_text(args[1]);
    const int page = static_cast<int>(whole_number(args[2], "The page", 1, core::MAX_PAGES));
    const int width = static_cast<int>(whole_number(args[3], "The width", MIN_RENDER_SIDE, MAX_RENDER_SIDE));
    const int height = static_cast<int>(whole_number(args[4], "The height", MIN_RENDER_SIDE, MAX_RENDER_SIDE));

    const core::Bytes data = core::_bytes(core::_path(args[0]));
    // The bytes rendered are the bytes hashed: a file replaced after this point cannot slip in.
    if (core::sha256_hex(data) != digest) throw core::PatchError(FILE_CHANGED);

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
