#include "core/objects.h"

#include <qpdf/QPDF.hh>

namespace ostrevane::core {
namespace {

// The absent value's one fixed identity.
constexpr char absent_marker = 0;

// QPDF never stores a reference whose body is another reference, so a loaded object is
// final; the flag marks that the one permitted load has happened.
struct LoadedValue {
    Value handle;
    bool loaded = false;
};

struct QpdfModel {
    bool is_reference(const LoadedValue& v) const { return v.handle && !v.loaded && v.handle->isIndirect(); }
    ObjectKey key(const LoadedValue& v) const { return _key(v.handle); }
    LoadedValue load(const LoadedValue& v) const {
        QPDFObjectHandle h = *v.handle;
        h.getTypeCode();  // parses the object now, so that a failure is this resolution's
        return {h, true};
    }
};

}  // namespace

ObjectKey _key(const Value& value) {
    if (!value) return ObjectKey{ObjectKey::Form::direct, 0, 0, &absent_marker};
    QPDFObjectHandle h = *value;
    if (h.isIndirect()) {
        QPDFObjGen og = h.getObjGen();
        return ObjectKey{ObjectKey::Form::reference, og.getObj(), og.getGen(), nullptr};
    }
    return ObjectKey{ObjectKey::Form::direct, 0, 0, h.getObjectPtr()};
}

Value _object(const Value& value, std::string_view label) {
    // A value that is no reference is its own resolution; only a reference needs the walk.
    if (!value || !value->isIndirect()) return value;
    QpdfModel model;
    return resolve_references(model, LoadedValue{value, false}, label).handle;
}

bool is_dict(QPDFObjectHandle h) { return h.isDictionary() || h.isStream(); }

QPDFObjectHandle _dict(const Value& value, std::string_view label) {
    Value v = _object(value, label);
    if (!v || !is_dict(*v)) throw PatchError("Invalid " + std::string(label) + " dictionary.");
    return *v;
}

QPDFObjectHandle _array(const Value& value, std::string_view label) {
    Value v = _object(value, label);
    if (!v || !v->isArray()) throw PatchError("Invalid " + std::string(label) + " array.");
    return *v;
}

bool _null(const Value& value) { return !value || value->isDirectNull(); }

bool has_key(QPDFObjectHandle dict, const std::string& key) {
    QPDFObjectHandle d = dict.isStream() ? dict.getDict() : dict;
    if (d.hasKey(key)) return true;
    // hasKey hides entries whose value is null (direct, or a reference to null or to nothing).
    // getKey gives a stored entry as the same object on every call, and a missing key as a new
    // null object on every call, so two lookups held at once tell the two apart. This stays a
    // map lookup: copying the whole dictionary (getDictAsMap) for every miss would let one
    // huge dictionary, met again and again by a walk, make the walk's cost unbounded.
    QPDFObjectHandle first = d.getKey(key);
    if (first.isIndirect()) return true;
    QPDFObjectHandle second = d.getKey(key);
    return first.getObjectPtr() == second.getObjectPtr();
}

Value entry(QPDFObjectHandle dict, const std::string& key) {
    QPDFObjectHandle d = dict.isStream() ? dict.getDict() : dict;
    // getKey hands out the stored handle, null-valued entries included (hasKey and the other
    // views hide those). For a key that is not there it makes a new direct null on every call,
    // so a direct null that comes back as the same object twice is a stored entry. (Copying
    // the whole map with getDictAsMap would tell too, at a cost that dominated reading large
    // outlines, where most lookups are for absent keys.)
    QPDFObjectHandle once = d.getKey(key);
    if (!once.isDirectNull()) return once;
    QPDFObjectHandle twice = d.getKey(key);
    if (once.getObjectPtr() == twice.getObjectPtr()) return once;
    return std::nullopt;
}

Entries::Entries(QPDFObjectHandle dict) : map_((dict.isStream() ? dict.getDict() : dict).getDictAsMap()) {}

Value Entries::get(const std::string& key) const {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

bool is_name(const Value& value, std::string_view name) {
    if (!value) return false;
    QPDFObjectHandle h = *value;
    return h.isName() && h.getName() == name;
}

bool is_stored_name(const Value& value, std::string_view name) {
    return value && !value->isIndirect() && is_name(value, name);
}

Value root_entry(QPDF& document) { return entry(document.getTrailer(), "/Root"); }

}  // namespace ostrevane::core
