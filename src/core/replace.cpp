#include "core/replace.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/exclusive_write.h"
#include "core/extraction.h"
#include "core/files.h"
#include "core/fingerprint.h"
#include "core/gate.h"
#include "core/limits.h"
#include "core/objects.h"
#include "core/plan.h"
#include "core/rows.h"
#include "core/versions.h"
#include "platform/platform.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrevane::core {
namespace {

constexpr const char* OVERWRITE_REFUSED = "Choose a new output filename. Source and target files cannot be overwritten.";
constexpr const char* CLONE_FAILED = "The PDF could not be cloned and verified safely; no output was created.";
constexpr const char* OUTPUT_TOO_LARGE = "The resulting PDF exceeds 100 MiB; no output was created.";
constexpr const char* VERSION_CHECK = "PDF version preservation verification failed; no output was created.";
constexpr const char* BOOKMARK_CHECK = "Output bookmark verification failed; no output was created.";
constexpr const char* PRESERVATION_CHECK = "PDF preservation verification failed; no output was created.";
constexpr const char* CHANGED_WHILE_SAVING = "The target PDF changed while saving. Preview again; no output was created.";

// Where QPDFWriter puts the new file: a buffer that the re-reading gate then owns, so the
// output is never copied. It refuses to grow past the size any input may have.
class OutputPipeline : public Pipeline {
public:
    explicit OutputPipeline(Bytes& out) : Pipeline("output", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t len) override {
        if (out_.size() + len > static_cast<std::size_t>(MAX_BYTES)) throw PatchError(OUTPUT_TOO_LARGE);
        out_.append(std::string_view(reinterpret_cast<const char*>(data), len));
    }
    void finish() override {}

private:
    Bytes& out_;
};

int hex_byte(const std::string& color, std::size_t at) { return std::stoi(color.substr(at, 2), nullptr, 16); }

// The values items have in common. Direct objects are written in place wherever they occur and
// are never changed once made here, so one object serves every item that needs the value: the
// fit-page destination of each page, each colour, each style. An item then costs up to seven
// objects fewer to make and to free, and formatting a real, the dearest step of building an
// item, happens once per component value.
class SharedValues {
public:
    explicit SharedValues(const std::vector<QPDFObjectHandle>& pages) : pages_(pages), destinations_(pages.size()) {}

    // [page /Fit] for a one-based page.
    QPDFObjectHandle destination(int page) {
        auto& slot = destinations_.at(static_cast<std::size_t>(page - 1));
        if (!slot.isInitialized()) {
            slot = QPDFObjectHandle::newArray();
            slot.appendItem(pages_.at(static_cast<std::size_t>(page - 1)));
            slot.appendItem(fit_);
        }
        return slot;
    }

    // The /C array for "#RRGGBB": each byte / 255 with six places, so that 0 and 1 stay reals
    // and every byte reads back as itself.
    QPDFObjectHandle color(const std::string& rgb) {
        auto [it, fresh] = colors_.try_emplace(rgb);
        if (fresh) {
            it->second = QPDFObjectHandle::newArray();
            for (std::size_t at : {1U, 3U, 5U}) it->second.appendItem(component(hex_byte(rgb, at)));
        }
        return it->second;
    }

    QPDFObjectHandle flags(int value) {
        auto& slot = flags_.at(static_cast<std::size_t>(value));
        if (!slot.isInitialized()) slot = QPDFObjectHandle::newInteger(value);
        return slot;
    }

private:
    QPDFObjectHandle component(int byte) {
        auto& slot = components_.at(static_cast<std::size_t>(byte));
        if (!slot.isInitialized()) slot = QPDFObjectHandle::newReal(byte / 255.0, 6, false);
        return slot;
    }

    const std::vector<QPDFObjectHandle>& pages_;
    QPDFObjectHandle fit_ = QPDFObjectHandle::newName("/Fit");
    std::vector<QPDFObjectHandle> destinations_;
    std::unordered_map<std::string, QPDFObjectHandle> colors_;
    std::array<QPDFObjectHandle, 256> components_;
    std::array<QPDFObjectHandle, 4> flags_;
};

// Replaces the catalog's outline by one item per row, all open, each pointing at its page with
// the fit-page view. Items are indirect objects so that every link is a reference.
void write_outline(QPDF& q, const std::vector<QPDFObjectHandle>& pages, const Rows& rows) {
    QPDFObjectHandle catalog = _dict(root_entry(q), "PDF catalog");
    catalog.removeKey("/Outlines");
    QPDFObjectHandle root = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));

    std::vector<QPDFObjectHandle> items;
    std::vector<int> descendants;  // per item
    std::vector<int> last_child;   // per item, -1 for none
    int root_last = -1;
    std::vector<int> path;  // indices of the items on the current branch
    items.reserve(rows.size());
    SharedValues shared(pages);
    for (const BookmarkRow& row : rows) {
        path.resize(static_cast<std::size_t>(row.depth - 1));
        QPDFObjectHandle parent = path.empty() ? root : items[static_cast<std::size_t>(path.back())];
        int& previous = path.empty() ? root_last : last_child[static_cast<std::size_t>(path.back())];

        QPDFObjectHandle item = QPDFObjectHandle::newDictionary();
        item.replaceKey("/Title", QPDFObjectHandle::newString(QUtil::utf8_to_utf16(row.title)));
        item.replaceKey("/Parent", parent);
        item.replaceKey("/Dest", shared.destination(row.page));
        if (row.color != "#000000") item.replaceKey("/C", shared.color(row.color));
        int flags = (row.bold ? 2 : 0) | (row.italic ? 1 : 0);
        if (flags != 0) item.replaceKey("/F", shared.flags(flags));
        item = q.makeIndirectObject(item);

        if (previous < 0) {
            parent.replaceKey("/First", item);
        } else {
            QPDFObjectHandle before = items[static_cast<std::size_t>(previous)];
            before.replaceKey("/Next", item);
            item.replaceKey("/Prev", before);
        }
        parent.replaceKey("/Last", item);
        int index = static_cast<int>(items.size());
        previous = index;
        for (int ancestor : path) ++descendants[static_cast<std::size_t>(ancestor)];
        items.push_back(item);
        descendants.push_back(0);
        last_child.push_back(-1);
        path.push_back(index);
    }
    // Open items: each count is the number of items below, the root's the number of all items.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (descendants[i] > 0) items[i].replaceKey("/Count", QPDFObjectHandle::newInteger(descendants[i]));
    }
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    catalog.replaceKey("/Outlines", root);
}

// The identifier QPDF's writer puts in the trailer when asked for a fixed one: the same 16
// bytes in every file, written as hexadecimal text.
constexpr std::string_view FIXED_IDENTIFIER = "<31415926535897932384626433832795>";

// Whether the writer keeps the target's own first identifier: it does when the trailer's /ID
// starts with a non-empty string, and otherwise writes its identifier in both places.
bool keeps_first_identifier(QPDF& q) {
    QPDFObjectHandle id = q.getTrailer().getKey("/ID");
    if (!id.isArray() || id.getArrayNItems() < 1) return false;
    QPDFObjectHandle first = id.getArrayItem(0);
    return first.isString() && !first.getStringValue().empty();
}

// Puts `identifier` (32 hexadecimal digits) where the writer left its fixed identifier in the
// trailer, the last thing it writes. Same length, so no offset moves; a miss is a failure of
// the save, and the strict re-read checks the file as it now stands.
void set_identifier(Bytes& out, std::string_view identifier, bool first_kept) {
    const std::string text = "<" + std::string(identifier) + ">";
    const std::string_view written = out.view();
    const std::size_t second = written.rfind(FIXED_IDENTIFIER);
    if (second == std::string_view::npos || text.size() != FIXED_IDENTIFIER.size()) {
        throw std::runtime_error("the written file identifier was not found");
    }
    std::copy(text.begin(), text.end(), out.data() + second);
    if (first_kept) return;
    const std::size_t first = second - FIXED_IDENTIFIER.size();
    if (second < FIXED_IDENTIFIER.size() || written.substr(first, FIXED_IDENTIFIER.size()) != FIXED_IDENTIFIER) {
        throw std::runtime_error("the written first file identifier was not found");
    }
    std::copy(text.begin(), text.end(), out.data() + first);
}

// The writer stores /Metadata streams decoded whatever it is told about streams in general, so
// that a compressed one would come out changed (and the preservation check, which compares raw
// bytes, would refuse every such save). Each stream is therefore told to be written as it is.
void keep_every_stream_as_it_is(QPDF& q) {
    for (QPDFObjectHandle& object : q.getAllObjects()) {
        if (object.isStream()) object.setFilterOnWrite(false);
    }
}

// Every stream keeps its raw bytes and the header says exactly `version`. The catalog's ADBE
// extension level is passed on, because the writer rewrites /Extensions to match what it is
// given. The file identifier is `identifier`, derived from what decides the content, so equal
// saves give equal files. QPDF's own deterministic identifier would do the same but costs an
// MD5 pass over the whole output: a tenth of saving a 100 MiB file.
Bytes serialise(QPDF& q, PdfVersion version, std::size_t expected_size, std::string_view identifier) {
    const bool first_kept = keeps_first_identifier(q);
    Bytes out;
    out.reserve(std::min(expected_size, static_cast<std::size_t>(MAX_BYTES)));
    OutputPipeline pipe(out);
    keep_every_stream_as_it_is(q);
    QPDFWriter w(q);
    w.setOutputPipeline(&pipe);
    w.setStreamDataMode(qpdf_s_preserve);
    w.setDecodeLevel(qpdf_dl_none);
    w.setCompressStreams(false);
    w.setRecompressFlate(false);
    w.setObjectStreamMode(qpdf_o_preserve);
    w.forcePDFVersion(_version_text(version), q.getExtensionLevel());
    w.setStaticID(true);
    w.write();
    set_identifier(out, identifier, first_kept);
    return out;
}

// 32 hexadecimal digits that depend on the target's bytes, the output version and the rows, and
// on nothing else. The rows count in their JSON text, the form they travel in, so that the
// identifier stays what it is whatever their form in memory.
std::string content_identifier(const std::string& target_digest, PdfVersion version, const Rows& rows) {
    return sha256_hex(target_digest + "\n" + _version_text(version) + "\n" + row_records(rows).dump()).substr(0, 32);
}

}  // namespace

StageResult apply_plan(const Plan& plan, const std::filesystem::path& output_path) {
    return _apply_plan(plan, output_path, ApplyHooks{});
}

StageResult _apply_plan(const Plan& plan, const std::filesystem::path& output_path, const ApplyHooks& hooks) {
    if (plan.version != PLAN_VERSION) throw PatchError(BAD_PLAN);

    std::filesystem::path target = _path(plan.target_path);
    std::filesystem::path output = _path(output_path);
    if (platform::same_path(output, target) || entry_exists(output)) throw PatchError(OVERWRITE_REFUSED);

    Bytes data = _bytes(target);
    std::string digest = sha256_hex(data);
    if (plan.target_sha256 != digest) throw PatchError(CHANGED_AFTER_PREVIEW);
    std::size_t target_size = data.size();
    std::unique_ptr<Document> document = _reader(std::move(data));
    const int pages = document->page_count();
    if (plan.pages != pages) throw PatchError(PAGE_COUNT_MISMATCH);
    Rows rows = _validate_rows(plan.rows, pages);

    return guarded(CLONE_FAILED, [&] {
        Fingerprint before = _preserved(*document);
        VersionPair versions = _pdf_versions(*document);

        // The admitted document itself becomes the new one: its "before" fingerprint is taken,
        // and re-parsing the same bytes would only cost another copy of the target in memory.
        // The writer starts from the parsed header, so the clone keeps it.
        QPDF& q = *document->qpdf;
        write_outline(q, document->pages, rows);
        // At least the target's header version, so the header never goes down.
        PdfVersion v = output_version(versions);
        Bytes bytes = serialise(q, v, target_size + rows.size() * 256 + 65536, content_identifier(digest, v, rows));
        document.reset();
        if (hooks.after_serialise) hooks.after_serialise(bytes);

        std::string written_digest = sha256_hex(bytes);
        std::unique_ptr<Document> result = _reader(std::move(bytes));

        VersionPair written = _pdf_versions(*result);
        if (written.header != v || written.catalog != versions.catalog) throw PatchError(VERSION_CHECK);
        if (_extract_rows(*result) != rows || result->page_count() != pages) throw PatchError(BOOKMARK_CHECK);
        if (_preserved(*result) != before) throw PatchError(PRESERVATION_CHECK);

        if (hooks.before_target_rehash) hooks.before_target_rehash();
        // Hashed as it is read: the target is not needed whole again.
        Sha256 again;
        _read_pieces(target, [&](std::string_view piece) { again.update(piece); });
        if (again.hex() != digest) throw PatchError(CHANGED_WHILE_SAVING);

        // Only the bytes are needed from here on; drop the parsed objects before the write
        // reads the file back.
        const int written_pages = result->page_count();
        result->pages.clear();
        result->qpdf.reset();
        _exclusive_write(output, result->data);

        return StageResult{output, written_digest, result->data.size(), static_cast<int>(rows.size()),
                           StagedKind::pdf, StagedPdf{written_pages, v}};
    });
}

}  // namespace ostrevane::core
