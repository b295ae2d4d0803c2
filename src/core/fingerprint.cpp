#include "core/fingerprint.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/pdf_text.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <map>
#include <stdexcept>
#include <string_view>

namespace ostrevane::core {
namespace {

constexpr const char* PRESERVED_LABEL = "preserved PDF object";

// Collects the text of one canonical form. With a digest attached it hashes the text in
// pieces instead of keeping it, so an element's size costs no memory.
class FormWriter {
public:
    explicit FormWriter(Sha256* digest = nullptr) : digest_(digest) {}

    void put(std::string_view s) {
        text_.append(s);
        if (digest_ != nullptr && text_.size() >= FLUSH_AT) flush();
    }
    // A byte string of any content, made self-delimiting by its length.
    void counted(std::string_view s) {
        put(std::to_string(s.size()));
        put(":");
        put(s);
    }
    void number(std::size_t n) { put(std::to_string(n)); }

    // The text (without a digest) or the digest's hexadecimal form.
    std::string finish() {
        if (digest_ == nullptr) return std::move(text_);
        flush();
        return digest_->hex();
    }

private:
    static constexpr std::size_t FLUSH_AT = 1 << 16;
    void flush() {
        digest_->update(text_);
        text_.clear();
    }
    Sha256* digest_;
    std::string text_;
};

// Hashes what QPDF pipes into it: the stream's raw bytes, never held whole.
class DigestPipeline : public Pipeline {
public:
    explicit DigestPipeline(Sha256& digest) : Pipeline("stream digest", nullptr), digest_(digest) {}
    void write(unsigned char const* data, size_t len) override {
        digest_.update(std::string_view(reinterpret_cast<const char*>(data), len));
    }
    void finish() override {}

private:
    Sha256& digest_;
};

std::string raw_stream_digest(QPDFObjectHandle stream) {
    Sha256 digest;
    DigestPipeline pipe(digest);
    bool filtered = false;
    // No decoding and no encoding: exactly the bytes stored in the file.
    if (!stream.pipeStreamData(&pipe, &filtered, 0, qpdf_dl_none, true, false)) {
        throw std::runtime_error("cannot read raw stream data");
    }
    return digest.hex();
}

// Raw-data digests of streams already hashed during one fingerprint, by reference. A stream's
// raw bytes do not depend on where it is reached from, so a font shared by every page is
// hashed once, while its dictionary is still described in each page's element.
using StreamDigests = std::unordered_map<ObjectKey, std::string, ObjectKeyHash>;

class Describer {
public:
    Describer(const PageMap& pages, SeenMap& seen, FormWriter& out, StreamDigests* digests)
        : pages_(pages), seen_(seen), out_(out), digests_(digests) {}

    void describe(const Value& value, int depth) {
        if (depth > MAX_PRESERVED_DEPTH) throw PatchError(PRESERVED_DEPTH);
        ObjectKey key = _key(value);
        if (auto page = pages_.find(key); page != pages_.end()) {
            out_.put("physical-page(");
            out_.number(static_cast<std::size_t>(page->second));
            out_.put(")");
            return;
        }
        Value resolved = _object(value, PRESERVED_LABEL);
        if (!resolved) {
            out_.put("null");
            return;
        }
        QPDFObjectHandle h = *resolved;
        qpdf_object_type_e type = h.getTypeCode();
        if (type == ::ot_dictionary || type == ::ot_stream || type == ::ot_array) {
            if (auto first = seen_.find(key); first != seen_.end()) {
                out_.put("seen(");
                out_.number(first->second);
                out_.put(")");
                return;
            }
            seen_.emplace(key, seen_.size());
            if (seen_.size() > MAX_PRESERVED_CONTAINERS) throw PatchError(PRESERVED_LIMIT);
        }
        switch (type) {
        case ::ot_stream:
            out_.put("stream(");
            out_.put(stream_digest(h, key));
            out_.put(";");
            entries(h.getDict(), depth, "/Length");
            out_.put(")");
            return;
        case ::ot_dictionary:
            out_.put("dict(");
            entries(h, depth, {});
            out_.put(")");
            return;
        case ::ot_array: {
            out_.put("array(");
            int n = h.getArrayNItems();
            for (int i = 0; i < n; ++i) {
                out_.put(" ");
                describe(h.getArrayItem(i), depth + 1);
            }
            out_.put(")");
            return;
        }
        case ::ot_null:
            out_.put("null");
            return;
        case ::ot_boolean:
            out_.put(h.getBoolValue() ? "bool(true)" : "bool(false)");
            return;
        case ::ot_string: {
            std::string raw = h.getStringValue();
            if (auto text = decode_pdf_text(raw)) {
                out_.put("text(");
                out_.counted(*text);
            } else {
                out_.put("bytes(");
                out_.counted(raw);
            }
            out_.put(")");
            return;
        }
        case ::ot_name:
            out_.put("name(");
            out_.counted(h.getName());
            out_.put(")");
            return;
        case ::ot_integer:
        case ::ot_real:
            out_.put("number(");
            out_.counted(h.unparse());
            out_.put(")");
            return;
        default:
            throw PatchError(PRESERVED_UNSUPPORTED);
        }
    }

private:
    // Entries in key order (getKeys is sorted bytewise, which for UTF-8 is code-point order).
    // getKeys leaves out null-valued entries, exactly as the writer drops them.
    void entries(QPDFObjectHandle dict, int depth, std::string_view skip) {
        for (const std::string& k : dict.getKeys()) {
            if (k == skip) continue;
            out_.put(" ");
            out_.counted(k);
            out_.put("=");
            describe(dict.getKey(k), depth + 1);
        }
    }

    std::string stream_digest(QPDFObjectHandle stream, const ObjectKey& key) {
        if (digests_ == nullptr || key.form != ObjectKey::Form::reference) return raw_stream_digest(stream);
        auto [it, fresh] = digests_->try_emplace(key);
        if (fresh) it->second = raw_stream_digest(stream);
        return it->second;
    }

    const PageMap& pages_;
    SeenMap& seen_;
    FormWriter& out_;
    StreamDigests* digests_;
};

// A fresh dictionary holding `dict`'s entries except `drop`, each value as stored. It belongs
// to no document and carries no reference, so it is described in full.
QPDFObjectHandle copy_without(QPDFObjectHandle dict, std::initializer_list<std::string_view> drop) {
    std::map<std::string, QPDFObjectHandle> items;
    for (const std::string& k : dict.getKeys()) {
        bool dropped = false;
        for (std::string_view d : drop) dropped = dropped || k == d;
        if (!dropped) items.emplace(k, dict.getKey(k));
    }
    return QPDFObjectHandle::newDictionary(items);
}

std::string element_digest(const Value& value, const PageMap& pages, StreamDigests& digests) {
    Sha256 digest;
    FormWriter out(&digest);
    SeenMap seen;
    Describer(pages, seen, out, &digests).describe(value, 0);
    return out.finish();
}

}  // namespace

std::string _canonical(const Value& value, const PageMap& pages, SeenMap& seen, int depth) {
    FormWriter out;
    Describer(pages, seen, out, nullptr).describe(value, depth);
    return out.finish();
}

Fingerprint _preserved(const Document& document) {
    PageMap pages = _page_map(document);
    QPDF& q = *document.qpdf;
    QPDFObjectHandle catalog = _dict(root_entry(q), "PDF catalog");
    StreamDigests digests;
    Fingerprint result;
    result.reserve(document.pages.size() + 2);
    result.push_back(element_digest(copy_without(catalog, {"/Pages", "/Outlines"}), pages, digests));
    result.push_back(element_digest(entry(q.getTrailer(), "/Info"), pages, digests));
    for (const QPDFObjectHandle& page : document.pages) {
        result.push_back(element_digest(copy_without(page, {"/Parent"}), pages, digests));
    }
    return result;
}

}  // namespace ostrevane::core
