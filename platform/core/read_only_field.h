#pragma once
// A registered field that follows from what a component does (a sound playing, consent
// given): the console reads and expects it, nothing sets it. A clone writes it as null and
// reads that back as nothing; any other value in a file fails the load, saying why.
#include <string>
#include <string_view>

#include "platform/core/reflection.h"

namespace eng {

template <class C, class T>
FieldInfo readOnlyField(std::string name, T (C::*get)() const, std::string why) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = "read-only " + Codec<T>::describe();
    f.read = [why = std::move(why)](void*, const json& j, LoadContext&) {
        if (!j.is_null()) throw FieldError("read-only: " + why);
    };
    f.write = [](const void*, SaveContext&) { return json(nullptr); };
    f.toText = [get](const void* o) {
        return Codec<T>::toText((static_cast<const C*>(o)->*get)());
    };
    // Refused, so `set` says so while `expect field` still reads it.
    f.fromText = [](void*, std::string_view) { return false; };
    if constexpr (ComparableCodec<T>)
        f.near = nearFrom<T>([get](const void* o) { return (static_cast<const C*>(o)->*get)(); });
    return f;
}

}  // namespace eng
