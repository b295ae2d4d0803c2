#pragma once

// Identity and safe, labelled resolution of PDF values.
//
// A value is taken "as stored" (an indirect reference stays a reference) or "resolved"
// (through _object, _dict or _array). Every read from a document goes through these helpers
// rather than QPDF's implicit resolution, so that every label, cycle test and bound applies.
// A Value of std::nullopt is the absent value: a dictionary entry that does not exist. It is
// never the PDF null object and never a reference.

#include "core/errors.h"
#include "core/limits.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ostrevane::core {

using Value = std::optional<QPDFObjectHandle>;

// The identity of a PDF value: (object number, generation) for a reference and for every
// object loaded through one; the address of the in-memory object for everything else. Keys of
// the two forms never compare equal. Addresses stay valid while the parsed document lives.
struct ObjectKey {
    enum class Form : std::uint8_t { reference, direct };
    Form form = Form::direct;
    int number = 0;
    int generation = 0;
    const void* address = nullptr;

    friend bool operator==(const ObjectKey&, const ObjectKey&) = default;
};

struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& k) const noexcept {
        if (k.form == ObjectKey::Form::reference) {
            return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.number)) << 20) ^
                                              static_cast<std::uint32_t>(k.generation));
        }
        return std::hash<const void*>{}(k.address) ^ 0x9e3779b97f4a7c15ULL;
    }
};

using KeySet = std::unordered_set<ObjectKey, ObjectKeyHash>;

// Its ObjectKey; never fails. The absent value has one fixed key.
ObjectKey _key(const Value& value);

// The value with every indirect reference followed (never a reference). Chains of up to
// MAX_DEPTH references resolve; "Cyclic {label} reference.", "Too many indirect {label}
// references." and "Cannot resolve {label}." otherwise. Absent stays absent.
Value _object(const Value& value, std::string_view label);
// The resolved value, required to be a dictionary (a stream counts): "Invalid {label} dictionary."
QPDFObjectHandle _dict(const Value& value, std::string_view label);
// The resolved value, required to be an array: "Invalid {label} array."
QPDFObjectHandle _array(const Value& value, std::string_view label);
// True for the absent value and for the null object itself; a reference to null is not null.
bool _null(const Value& value);

// --- access to values as stored ---------------------------------------------------------------

// A dictionary or a stream.
bool is_dict(QPDFObjectHandle h);
// Whether the key is present, whatever its value (QPDF hides null-valued entries from hasKey).
bool has_key(QPDFObjectHandle dict, const std::string& key);
// The entry as stored, or absent. `dict` is a dictionary or a stream.
Value entry(QPDFObjectHandle dict, const std::string& key);
// Every entry of one dictionary or stream as stored, null-valued ones included, copied once
// for code that asks many questions of the same dictionary: a lookup here costs a map search,
// while has_key and entry on an absent key make QPDF build and drop two null objects.
class Entries {
public:
    explicit Entries(QPDFObjectHandle dict);
    bool has(const std::string& key) const { return map_.count(key) != 0; }
    Value get(const std::string& key) const;

private:
    std::map<std::string, QPDFObjectHandle> map_;
};

// True when the value is the name `name` (with its slash). The value is tested as given: pass a
// resolved value, or use is_stored_name for a value that must not be a reference.
bool is_name(const Value& value, std::string_view name);
// True when the value as stored is the name itself; a reference to that name does not count.
bool is_stored_name(const Value& value, std::string_view name);
// The trailer's /Root as stored.
Value root_entry(QPDF& document);

// The reference-following algorithm, over any object model, so that the chain, cycle and
// bound rules can be exercised on models QPDF cannot represent (QPDF never stores an
// indirect object whose body is itself a reference). Model provides:
//   bool is_reference(const V&); ObjectKey key(const V&); V load(const V&);
template <class Model, class V>
V resolve_references(Model& model, V value, std::string_view label) {
    return guarded([&] { return "Cannot resolve " + std::string(label) + "."; },
                   [&] {
                       KeySet seen;
                       for (int i = 0; i <= MAX_DEPTH; ++i) {
                           if (!model.is_reference(value)) return value;
                           if (!seen.insert(model.key(value)).second) {
                               throw PatchError("Cyclic " + std::string(label) + " reference.");
                           }
                           value = model.load(value);
                       }
                       throw PatchError("Too many indirect " + std::string(label) + " references.");
                   });
}

}  // namespace ostrevane::core
