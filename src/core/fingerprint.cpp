#include "core/fingerprint.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/pdf_text.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// What describing one shared object in full gave, kept so that the elements after it can repeat
// the description instead of walking the object again: every page of a manual reaches the same
// fonts, graphics states and patterns, and describing them again for each page was most of the
// fingerprint's cost. The text leaves out the visit numbers, which depend on the element: a
// container the description entered itself is kept by its place in `entered` (its number is
// the object's own number plus that place), any other by its key, whose number the element
// already gives it (such a description can be repeated only where that is so).
struct Replay {
    struct Hole {
        std::size_t at;        // where the number goes in `text`
        bool entered;          // a container this description entered, or one met before it
        std::size_t place;     // for an entered one: its place in `entered`
        ObjectKey earlier;     // for one met before
    };
    std::string text;
    std::vector<Hole> holes;
    std::vector<ObjectKey> entered;  // containers described in full, in visit order, the object first
    int height = 0;                  // deepest nesting reached below the object

    std::size_t footprint() const {
        return text.size() + holes.size() * sizeof(Hole) + entered.size() * sizeof(ObjectKey);
    }
};

// Memory the replays of one fingerprint may hold. Beyond it objects are described afresh, which
// gives the same text at the old cost.
constexpr std::size_t REPLAY_BUDGET = std::size_t{32} << 20;

// What one fingerprint keeps from element to element. None of it changes a description: a
// stream's raw bytes do not depend on where the stream is reached from, and neither does the
// description of an object whose containers are all new to the element while those it met
// before are known to it, apart from visit numbers, which are put back.
struct SharedWork {
    std::unordered_map<ObjectKey, std::string, ObjectKeyHash> digests;  // raw-data digest by stream reference
    KeySet described;                                                  // indirect containers described once
    KeySet recorded;                                                   // ... and recorded the next time
    std::unordered_map<ObjectKey, Replay, ObjectKeyHash> replays;
    std::size_t kept = 0;  // bytes the replays hold

    std::size_t room() const { return REPLAY_BUDGET - std::min(kept, REPLAY_BUDGET); }
};

class Describer {
public:
    Describer(const PageMap& pages, SeenMap& seen, FormWriter& out, SharedWork* work)
        : pages_(pages), seen_(seen), out_(out), work_(work) {}

    void describe(const Value& value, int depth) {
        if (depth > MAX_PRESERVED_DEPTH) throw PatchError(PRESERVED_DEPTH);
        deepest_ = std::max(deepest_, depth);
        ObjectKey key = _key(value);
        if (auto page = pages_.find(key); page != pages_.end()) {
            put("physical-page(");
            put(std::to_string(page->second));
            put(")");
            return;
        }
        Value resolved = _object(value, PRESERVED_LABEL);
        if (!resolved) {
            put("null");
            return;
        }
        QPDFObjectHandle h = *resolved;
        qpdf_object_type_e type = h.getTypeCode();
        if (type == ::ot_dictionary || type == ::ot_stream || type == ::ot_array) {
            if (auto first = seen_.find(key); first != seen_.end()) {
                put("seen(");
                put_visit(first->second);
                put(")");
                return;
            }
            if (repeat(key, depth)) return;
            enter(key);
            const bool record = starts_recording(key);
            if (record) recordings_.push_back(Recording{seen_.size() - 1, deepest_, false, {}});
            if (record) deepest_ = depth;
            container(h, type, key, depth);
            if (record) finish_recording(key, depth);
            return;
        }
        switch (type) {
        case ::ot_null:
            put("null");
            return;
        case ::ot_boolean:
            put(h.getBoolValue() ? "bool(true)" : "bool(false)");
            return;
        case ::ot_string: {
            std::string raw = h.getStringValue();
            if (auto text = decode_pdf_text(raw)) {
                put("text(");
                counted(*text);
            } else {
                put("bytes(");
                counted(raw);
            }
            put(")");
            return;
        }
        case ::ot_name:
            put("name(");
            counted(h.getName());
            put(")");
            return;
        case ::ot_integer:
        case ::ot_real:
            put("number(");
            counted(h.unparse());
            put(")");
            return;
        default:
            throw PatchError(PRESERVED_UNSUPPORTED);
        }
    }

private:
    // A description of an indirect container being recorded for replay; recordings nest.
    struct Recording {
        std::size_t first;  // the container's visit number
        int outer_deepest;  // the deepest nesting before it began
        bool dropped;       // over the budget: nothing will be kept
        Replay replay;
    };

    void container(QPDFObjectHandle h, qpdf_object_type_e type, const ObjectKey& key, int depth) {
        switch (type) {
        case ::ot_stream:
            put("stream(");
            put(stream_digest(h, key));
            put(";");
            entries(h.getDict(), depth, "/Length");
            put(")");
            return;
        case ::ot_dictionary:
            put("dict(");
            entries(h, depth, {});
            put(")");
            return;
        default: {
            put("array(");
            int n = h.getArrayNItems();
            for (int i = 0; i < n; ++i) {
                put(" ");
                describe(h.getArrayItem(i), depth + 1);
            }
            put(")");
            return;
        }
        }
    }

    // Entries in key order (the map is sorted bytewise, which for UTF-8 is code-point order),
    // without those whose value is null, exactly as the writer drops them. One copy of the map
    // costs less than listing the keys and looking each one up again.
    void entries(QPDFObjectHandle dict, int depth, std::string_view skip) {
        std::map<std::string, QPDFObjectHandle> items = dict.getDictAsMap();
        for (auto& [k, value] : items) {
            if (k == skip || value.isNull()) continue;
            put(" ");
            counted(k);
            put("=");
            describe(value, depth + 1);
        }
    }

    void put(std::string_view s) {
        out_.put(s);
        for (Recording& r : recordings_) {
            if (r.dropped) continue;
            r.replay.text.append(s);
            if (r.replay.text.size() > work_->room()) drop(r);
        }
    }
    // A byte string of any content, made self-delimiting by its length.
    void counted(std::string_view s) {
        put(std::to_string(s.size()));
        put(":");
        put(s);
    }
    // The visit number of a container met again.
    void put_visit(std::size_t number) {
        out_.number(number);
        for (Recording& r : recordings_) {
            if (r.dropped) continue;
            const bool inside = number >= r.first;
            r.replay.holes.push_back(
                Replay::Hole{r.replay.text.size(), inside, inside ? number - r.first : 0, inside ? ObjectKey{} : order_[number]});
        }
    }

    void enter(const ObjectKey& key) {
        seen_.emplace(key, seen_.size());
        if (work_ != nullptr) order_.push_back(key);
        if (seen_.size() > MAX_PRESERVED_CONTAINERS) throw PatchError(PRESERVED_LIMIT);
    }

    // Shared objects are recorded the second time they are described in full (the first time
    // shows nothing about sharing), once.
    bool starts_recording(const ObjectKey& key) {
        if (work_ == nullptr || key.form != ObjectKey::Form::reference || work_->room() == 0) return false;
        if (work_->described.insert(key).second) return false;
        return work_->recorded.insert(key).second;
    }

    void finish_recording(const ObjectKey& key, int depth) {
        Recording r = std::move(recordings_.back());
        recordings_.pop_back();
        r.replay.height = deepest_ - depth;
        deepest_ = std::max(deepest_, r.outer_deepest);
        if (r.dropped) return;
        r.replay.entered.assign(order_.begin() + static_cast<std::ptrdiff_t>(r.first), order_.end());
        const std::size_t size = r.replay.footprint();
        if (size > work_->room()) return;
        work_->kept += size;
        work_->replays.emplace(key, std::move(r.replay));
    }

    void drop(Recording& r) {
        r.dropped = true;
        r.replay = Replay{};
    }

    // Repeats the recorded description of `key` when it gives exactly what describing the object
    // here would: it stays within the depth and container limits, every container it entered is
    // new to this element, and every container it met before is known to it. Otherwise nothing
    // is changed and the object is described afresh.
    bool repeat(const ObjectKey& key, int depth) {
        if (work_ == nullptr) return false;
        auto found = work_->replays.find(key);
        if (found == work_->replays.end()) return false;
        const Replay& r = found->second;
        if (depth + r.height > MAX_PRESERVED_DEPTH || seen_.size() + r.entered.size() > MAX_PRESERVED_CONTAINERS) {
            return false;
        }
        for (const Replay::Hole& hole : r.holes) {
            if (!hole.entered && !seen_.contains(hole.earlier)) return false;
        }
        const std::size_t first = seen_.size();
        for (const ObjectKey& k : r.entered) {
            if (!seen_.emplace(k, seen_.size()).second) {
                for (std::size_t i = first; i < order_.size(); ++i) seen_.erase(order_[i]);
                order_.resize(first);
                return false;
            }
            order_.push_back(k);
        }
        deepest_ = std::max(deepest_, depth + r.height);
        const std::string_view text = r.text;
        std::size_t at = 0;
        for (const Replay::Hole& hole : r.holes) {
            put(text.substr(at, hole.at - at));
            put_visit(hole.entered ? first + hole.place : seen_.at(hole.earlier));
            at = hole.at;
        }
        put(text.substr(at));
        return true;
    }

    std::string stream_digest(QPDFObjectHandle stream, const ObjectKey& key) {
        if (work_ == nullptr || key.form != ObjectKey::Form::reference) return raw_stream_digest(stream);
        auto [it, fresh] = work_->digests.try_emplace(key);
        if (fresh) it->second = raw_stream_digest(stream);
        return it->second;
    }

    const PageMap& pages_;
    SeenMap& seen_;
    FormWriter& out_;
    SharedWork* work_;
    std::vector<ObjectKey> order_;  // the containers entered, by visit number (with `work_` only)
    std::vector<Recording> recordings_;
    int deepest_ = 0;  // the deepest nesting met so far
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

std::string element_digest(const Value& value, const PageMap& pages, SharedWork& work) {
    Sha256 digest;
    FormWriter out(&digest);
    SeenMap seen;
    Describer(pages, seen, out, &work).describe(value, 0);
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
    SharedWork work;
    Fingerprint result;
    result.reserve(document.pages.size() + 2);
    result.push_back(element_digest(copy_without(catalog, {"/Pages", "/Outlines"}), pages, work));
    result.push_back(element_digest(entry(q.getTrailer(), "/Info"), pages, work));
    for (const QPDFObjectHandle& page : document.pages) {
        result.push_back(element_digest(copy_without(page, {"/Parent"}), pages, work));
    }
    return result;
}

}  // namespace ostrevane::core
