#include "core/gate.h"

#include "core/destinations.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/objects.h"
#include "core/pdf_text.h"
#include "core/versions.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrevane::core {
namespace {

constexpr const char* PORTFOLIO = "PDF portfolios are unsupported. Use an ordinary PDF.";
constexpr const char* PERMS = "PDF permissions/certification signatures are unsupported.";
constexpr const char* XFA = "XFA forms are unsupported.";
constexpr const char* SIGNATURE = "PDF signature fields are unsupported.";
constexpr const char* FORM_LIMIT = "The PDF form tree exceeds the supported safety limit.";
constexpr const char* REPEATED_FIELD = "Repeated or cyclic PDF form field.";
constexpr const char* UNSIGNED_SIGNATURE = "PDF signature fields are unsupported, including unsigned fields.";
constexpr const char* CYCLIC_PARENT = "Cyclic annotation field parent.";
constexpr const char* ANNOTATION_DEPTH = "The annotation field tree is too deep.";

// QPDF's warning for a file whose start it cannot read as "%PDF-" and a version.
constexpr std::string_view HEADER_NOT_FOUND = "can't find PDF header";

constexpr int MAX_FIELD_DEPTH = 128;
constexpr std::size_t MAX_FIELDS = 100000;
constexpr int MAX_ANNOTATION_CHAIN = 129;

// Whether a whole-number reading of /SigFlags is non-zero: an integer, a real truncated toward
// zero, or a string that spells a decimal whole number. Anything else has no reading and
// fails (the gate's guard turns that into its sentence).
bool nonzero_whole_number(QPDFObjectHandle v) {
    if (v.isInteger()) return v.getIntValue() != 0;
    if (v.isReal()) {
        // Truncation toward zero keeps exactly the digits before the point, so the reading is
        // taken from the number's own text: no rounding, no overflow, no locale.
        std::string real = v.getRealValue();
        std::string_view text = real;
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
        text = text.substr(0, text.find('.'));
        return text.find_first_not_of('0') != std::string_view::npos;
    }
    if (v.isString()) {
        std::string raw = v.getStringValue();
        auto text = decode_pdf_text(raw);
        std::string_view s = text ? std::string_view(*text) : std::string_view(raw);
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
        if (s.empty()) throw std::invalid_argument("signature flags are not a number");
        bool nonzero = false;
        for (char c : s) {
            if (c < '0' || c > '9') throw std::invalid_argument("signature flags are not a number");
            nonzero = nonzero || c != '0';
        }
        return nonzero;
    }
    throw std::invalid_argument("signature flags have no whole-number reading");
}

// A value that marks a signature: a dictionary whose stored /Type is /Sig or that has /ByteRange.
bool signature_value(const Value& v) {
    if (!v || !is_dict(*v)) return false;
    return is_stored_name(entry(*v, "/Type"), "/Sig") || has_key(*v, "/ByteRange");
}

// The field work stack, kept as one frame per array of fields rather than one entry per field:
// a frame hands out its elements from the last to the first, exactly the order in which
// entries pushed in array order come off a stack, and a field's children go on top of its
// remaining siblings. Memory then grows with the depth (at most 130 frames), not with the
// length of the arrays, which a hostile file can make millions of elements long.
struct FieldFrame {
    QPDFObjectHandle array;  // resolved /Fields or /Kids
    int remaining;           // elements still to hand out, from the end
    Value inherited;         // field type handed down to these elements
    int depth;               // depth of these elements
};

void walk_fields(std::vector<FieldFrame> stack) {
    KeySet visited;
    while (!stack.empty()) {
        FieldFrame& top = stack.back();
        if (top.remaining == 0) {
            stack.pop_back();
            continue;
        }
        Value field = top.array.getArrayItem(--top.remaining);
        Value inherited = top.inherited;
        const int depth = top.depth;
        if (depth > MAX_FIELD_DEPTH || visited.size() > MAX_FIELDS) throw PatchError(FORM_LIMIT);
        if (!visited.insert(_key(field)).second) throw PatchError(REPEATED_FIELD);
        QPDFObjectHandle f = _dict(field, "form field");
        Value type = has_key(f, "/FT") ? _object(entry(f, "/FT"), "field type") : inherited;
        Value value = _object(entry(f, "/V"), "field value");
        if (is_name(type, "/Sig") || signature_value(value)) throw PatchError(UNSIGNED_SIGNATURE);
        if (has_key(f, "/Kids")) {
            QPDFObjectHandle kids = _array(entry(f, "/Kids"), "field children");
            stack.push_back(FieldFrame{kids, kids.getArrayNItems(), type, depth + 1});  // `top` is stale now
        }
    }
}

// Each annotation's /Parent chain is tested dictionary by dictionary, with a fresh parent set
// and at most MAX_ANNOTATION_CHAIN dictionaries. The outcome of a chain depends only on the
// dictionaries on it, so what has passed once is remembered: a /Annots array met again (one
// array shared by many pages) is not walked again, and a walk that reaches a dictionary whose
// own chain has passed takes that chain's length instead of walking it. The answers are the
// same as walking everything every time; only the cost changes, from the number of times
// annotations are met times 129 to the number of distinct dictionaries.
void walk_annotations(Document& document) {
    std::unordered_map<ObjectKey, int, ObjectKeyHash> passed;  // dictionary -> dictionaries on its chain
    KeySet walked_arrays;
    std::vector<ObjectKey> chain;
    for (QPDFObjectHandle& page : document.pages) {
        if (!has_key(page, "/Annots")) continue;
        Value stored = entry(page, "/Annots");
        if (walked_arrays.contains(_key(stored))) continue;
        QPDFObjectHandle annots = _array(stored, "page annotations");
        for (auto& element : annots.aitems()) {
            QPDFObjectHandle current = _dict(element, "annotation");
            KeySet parents;
            chain.clear();
            int tail = 0;  // length of a remembered chain that this one runs into
            bool done = false;
            for (int i = 0; i < MAX_ANNOTATION_CHAIN && !done; ++i) {
                ObjectKey key = _key(current);
                if (auto known = passed.find(key); known != passed.end()) {
                    // No dictionary met so far can be on the remembered chain (it would make that
                    // chain cyclic), and every dictionary on it passes its tests and has a
                    // resolvable /Parent but the last: only the length can still refuse.
                    if (i + known->second > MAX_ANNOTATION_CHAIN) throw PatchError(ANNOTATION_DEPTH);
                    tail = known->second;
                    done = true;
                    break;
                }
                if (!parents.insert(key).second) throw PatchError(CYCLIC_PARENT);
                chain.push_back(key);
                // One copy of the entries answers the three questions. Most annotations have
                // none of these keys, and QPDF answers each miss with a new described null; a
                // copy costs a dictionary's size once, since a dictionary that passes is
                // never walked again.
                const Entries entries(current);
                Value value = _object(entries.get("/V"), "annotation value");
                Value type = _object(entries.get("/FT"), "annotation field type");
                if (is_name(type, "/Sig") || signature_value(value)) throw PatchError(SIGNATURE);
                if (!entries.has("/Parent")) {
                    done = true;
                } else {
                    current = _dict(entries.get("/Parent"), "annotation parent");
                }
            }
            if (!done) throw PatchError(ANNOTATION_DEPTH);
            const int length = static_cast<int>(chain.size());
            for (int j = 0; j < length; ++j) passed.emplace(chain[static_cast<std::size_t>(j)], length - j + tail);
        }
        walked_arrays.insert(_key(stored));
    }
}

// The offset that the file's last "startxref" gives, found as QPDF finds it: the last keyword
// in the final 1054 bytes that an integer follows. Nothing when there is none.
std::optional<qpdf_offset_t> startxref_offset(std::string_view data) {
    constexpr std::string_view KEYWORD = "startxref";
    const std::size_t floor = data.size() > 1054 ? data.size() - 1054 : 0;
    for (std::size_t at = data.rfind(KEYWORD); at != std::string_view::npos && at >= floor;
         at = at == 0 ? std::string_view::npos : data.rfind(KEYWORD, at - 1)) {
        std::size_t i = at + KEYWORD.size();
        while (i < data.size() && PDF_WHITE_SPACE.find(data[i]) != std::string_view::npos) ++i;
        qpdf_offset_t value = 0;
        const char* first = data.data() + i;
        auto [end, ec] = std::from_chars(first, data.data() + data.size(), value);
        if (ec == std::errc() && end != first) return value;
    }
    return std::nullopt;
}

// QPDF reads a cross-reference stream at an offset the file gives, without knowing the
// stream's number: it takes the "N G obj" it finds there and keeps the stream as object N,
// ahead of the table's own entry for N, and says nothing. A startxref one byte into "14 0 obj"
// reads "4 0 obj", so object 4 becomes the cross-reference stream while every other reader
// sees the real object 4. So every object that the table places in the file must have been
// read from its own place: between its table offset and the next offset at which another
// object, or the cross-reference section that startxref names, begins.
void require_objects_read_in_place(QPDF& document, std::string_view data) {
    std::map<QPDFObjGen, QPDFXRefEntry> table = document.getXRefTable();
    std::vector<qpdf_offset_t> starts;
    starts.reserve(table.size() + 2);
    for (const auto& [og, where] : table) {
        if (where.getType() == 1) starts.push_back(where.getOffset());
    }
    if (auto xref = startxref_offset(data)) starts.push_back(*xref);
    starts.push_back(static_cast<qpdf_offset_t>(data.size()));
    std::sort(starts.begin(), starts.end());
    for (const auto& [og, where] : table) {
        if (where.getType() != 1) continue;
        const qpdf_offset_t from = where.getOffset();
        // The file's end is among the starts, so only an offset at or past the end has none
        // after it; the table cannot place an object there (QPDF keeps a cross-reference stream
        // listed so without reading it from there).
        const auto next = std::upper_bound(starts.begin(), starts.end(), from);
        if (next == starts.end()) {
            throw std::runtime_error("object " + og.unparse(' ') + " is listed at or past the end of the file");
        }
        const qpdf_offset_t to = *next;
        const qpdf_offset_t parsed = document.getObjectByObjGen(og).getParsedOffset();
        if (parsed >= 0 && (parsed < from || parsed >= to)) {
            throw std::runtime_error("object " + og.unparse(' ') + " was read away from its table offset");
        }
    }
}

}  // namespace

std::vector<QPDFObjectHandle> page_leaves(QPDF& document, std::size_t limit) {
    QPDFObjectHandle catalog = _dict(root_entry(document), "PDF catalog");
    Value root = entry(catalog, "/Pages");
    if (!root || !root->isDictionary() || !has_key(*root, "/Kids")) throw std::runtime_error("no page tree");

    // Each frame is one /Pages node's kids and the index of the next kid to look at.
    struct Frame {
        QPDFObjectHandle kids;
        int next;
    };
    std::vector<Frame> stack;
    std::vector<QPDFObjectHandle> leaves;
    KeySet nodes;
    auto enter = [&](QPDFObjectHandle node) {
        if (!nodes.insert(_key(node)).second) throw std::runtime_error("page tree node met twice");
        Value kids = entry(node, "/Kids");
        if (!kids || !kids->isArray()) throw std::runtime_error("page tree node without a /Kids array");
        stack.push_back(Frame{*kids, 0});
    };
    enter(*root);
    while (!stack.empty() && leaves.size() < limit) {
        Frame& top = stack.back();
        if (top.next >= top.kids.getArrayNItems()) {
            stack.pop_back();
            continue;
        }
        QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
        if (!kid.isDictionary()) throw std::runtime_error("page tree kid is not a dictionary");
        if (has_key(kid, "/Kids") || is_name(entry(kid, "/Type"), "/Pages")) {
            enter(kid);
        } else {
            leaves.push_back(kid);
        }
    }
    return leaves;
}

void _reject_sensitive(Document& document) {
    QPDFObjectHandle catalog = _dict(root_entry(*document.qpdf), "PDF catalog");
    if (has_key(catalog, "/Collection")) throw PatchError(PORTFOLIO);
    if (has_key(catalog, "/Perms")) throw PatchError(PERMS);

    std::vector<FieldFrame> fields;
    Value acroform = entry(catalog, "/AcroForm");
    if (!_null(acroform)) {
        QPDFObjectHandle form = _dict(acroform, "AcroForm");
        if (has_key(form, "/XFA")) throw PatchError(XFA);
        if (has_key(form, "/SigFlags")) {
            Value flags = _object(entry(form, "/SigFlags"), "signature flags");
            if (!flags) throw std::invalid_argument("signature flags are absent");
            if (nonzero_whole_number(*flags)) throw PatchError(SIGNATURE);
        }
        if (has_key(form, "/Fields")) {
            QPDFObjectHandle list = _array(entry(form, "/Fields"), "form fields");
            fields.push_back(FieldFrame{list, list.getArrayNItems(), std::nullopt, 0});
        }
    }
    walk_fields(std::move(fields));
    walk_annotations(document);
}

std::unique_ptr<Document> _reader(std::string_view data) { return _reader(Bytes(data)); }

std::unique_ptr<Document> _reader(Bytes data) {
    auto document = std::make_unique<Document>();
    document->data = std::move(data);
    guarded(UNSAFE_PDF, [&] {
        auto q = std::make_unique<QPDF>();
        q->setAttemptRecovery(false);
        q->setSuppressWarnings(true);
        // Read the file without trying any password, so that encryption is seen before any
        // decryption is attempted, whatever the user password is.
        q->setPasswordIsHexKey(true);
        q->processMemoryFile("PDF", document->data.data(), document->data.size(), "");
        // Any complaint about the cross-reference data or the trailer is damage, except a
        // missing or malformed header: whenever QPDF cannot find a header, the first line is no
        // valid header either, so the version step refuses the file with its own sentence, after
        // the encryption test.
        for (const QPDFExc& warning : q->getWarnings()) {
            if (warning.getMessageDetail() != HEADER_NOT_FOUND) throw warning;
        }
        if (q->isEncrypted()) throw PatchError(ENCRYPTED_PDF);
        // QPDF repairs damage inside objects lazily, with only a warning: load everything once
        // now and refuse on any warning.
        q->getAllObjects();
        if (auto warnings = q->getWarnings(); !warnings.empty()) throw warnings.front();
        require_objects_read_in_place(*q, document->data.view());
        document->qpdf = std::move(q);
        document->header_text = header_line(document->data);
        _pdf_versions(*document);
        document->pages = page_leaves(*document->qpdf, static_cast<std::size_t>(MAX_PAGES) + 1);
        if (document->pages.empty() || document->page_count() > MAX_PAGES) throw PatchError(PAGE_COUNT);
        // A page tree that lists one page twice is one that readers repair (QPDF makes a copy of
        // the page), so it is refused here with every other repair, and reading, planning and
        // saving all give the same answer.
        _page_map(*document);
        _reject_sensitive(*document);
    });
    return document;
}

}  // namespace ostrevane::core
