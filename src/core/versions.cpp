#include "core/versions.h"

#include "core/document.h"

#include <qpdf/QPDF.hh>

namespace ostrevane::core {

std::optional<PdfVersion> version_of(std::string_view v) {
    if (v.size() == 3 && v[1] == '.') {
        if (v[0] == '1' && v[2] >= '0' && v[2] <= '7') return PdfVersion{1, v[2] - '0'};
        if (v[0] == '2' && v[2] == '0') return PdfVersion{2, 0};
    }
    return std::nullopt;
}

PdfVersion _parse_version(std::string_view text, VersionForm form) {
    std::string_view prefix = form == VersionForm::catalog ? "/" : "%PDF-";
    if (!text.starts_with(prefix)) throw PatchError(BAD_VERSION);
    if (const std::optional<PdfVersion> version = version_of(text.substr(prefix.size()))) return *version;
    throw PatchError(BAD_VERSION);
}

PdfVersion _parse_version(const Value& value, VersionForm form) {
    if (form == VersionForm::header) throw std::logic_error("the header version is read from text");
    if (!value) throw PatchError(CATALOG_VERSION_NOT_NAME);
    QPDFObjectHandle h = *value;
    if (!h.isName()) throw PatchError(CATALOG_VERSION_NOT_NAME);
    return _parse_version(h.getName(), VersionForm::catalog);
}

VersionPair _pdf_versions(const Document& document) {
    VersionPair pair;
    pair.header = _parse_version(document.header_text, VersionForm::header);
    QPDFObjectHandle catalog = _dict(root_entry(*document.qpdf), "PDF catalog");
    if (has_key(catalog, "/Version")) {
        pair.catalog = _parse_version(_object(entry(catalog, "/Version"), "catalog version"), VersionForm::catalog);
    }
    return pair;
}

std::string _version_text(PdfVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::string header_line(std::string_view data) {
    // A real header is a few bytes; looking further would only read binary content. Some
    // producers put a space before the line break: white space ends the version, so that
    // "%PDF-1.4 " reads as 1.4 while "%PDF-1.40" keeps its extra digit and is refused.
    std::string_view head = data.substr(0, 1024);
    return std::string(head.substr(0, head.find_first_of(PDF_WHITE_SPACE)));
}

}  // namespace ostrevane::core
