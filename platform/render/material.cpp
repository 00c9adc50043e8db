/*
 * Reads materials from JSON, keeps them by name in one asset cache, and stores their properties in
 * three maps. Load hands the cache a reader that checks the file section by section and fills a
 * fresh material through the ordinary setters. Create and Instantiate put materials made by code
 * into the same cache, where a later Load can find them. Each setter also raises version_, even
 * when the new value equals the old one.
 */
#include "platform/render/material.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/core/asset_cache.h"
#include "platform/render/asset_file.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Built on first use, so a call made while other statics are still being set up finds a working
// cache.
AssetCache<Material>& materials() {
    static AssetCache<Material> c("material", "materials");
    return c;
}

// Looks up with find, so asking for a property does not add it and make HasColor and its kin
// answer true. A stored null texture counts as found.
template <class V>
V valueOr(const std::map<std::string, V>& props, const std::string& name, V fallback) {
    auto it = props.find(name);
    return it == props.end() ? fallback : it->second;
}

// Alpha starts at 1, so [0.8, 0.1, 0.1] becomes (0.8, 0.1, 0.1, 1). Components are not limited to
// 0..1. A refusal leaves out as it was, since it is written after the checks.
bool readColor(const json& j, Color& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
        if (!std::isfinite(v[i])) return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Each section is an object of property names; what is wrong names the section and property.
template <class F>
bool readSection(const json& doc, const char* section, std::string& why, F readOne) {
    if (!doc.contains(section)) return true;
    const json& props = doc[section];
    if (!props.is_object()) {
        why = fmt::format("\"{}\" must be an object of property names", section);
        return false;
    }
    for (auto& [prop, value] : props.items()) {
        std::string problem = readOne(prop, value);
        if (!problem.empty()) {
            why = fmt::format("{}.{}: {}", section, prop, problem);
            return false;
        }
    }
    return true;
}

// Fills a new material and returns it once everything has passed, so a half-read one does not get
// out.
std::shared_ptr<Material> readMaterial(const fs::path& path, std::string& why) {
    auto doc = render_file::readObject(path, why);
    if (!doc || !render_file::onlyKeys(*doc, {"shader", "colors", "floats", "textures"}, why))
        return nullptr;
    auto m = std::make_shared<Material>();
    if (doc->contains("shader")) {
        const json& s = (*doc)["shader"];
        if (!s.is_string() || s.get<std::string>().empty()) {
            why = "\"shader\" must be a shader name";
            return nullptr;
        }
        m->shader = s.get<std::string>();
    }
    // The later sections run behind ok &&, so the first problem ends the reading and its text in
    // why is not overwritten.
    bool ok = readSection(*doc, "colors", why, [&](const std::string& prop, const json& v) {
        Color c;
        if (!readColor(v, c)) return std::string("expected a colour [r, g, b] or [r, g, b, a]");
        m->SetColor(prop, c);
        return std::string();
    });
    ok = ok && readSection(*doc, "floats", why, [&](const std::string& prop, const json& v) {
             // The type test comes first because get<float> throws on a string. Finiteness is
             // tested as a float: 1e39 is a valid JSON number but too large for one.
             if (!v.is_number() || !std::isfinite(v.get<float>()))
                 return std::string("expected a finite number");
             m->SetFloat(prop, v.get<float>());
             return std::string();
         });
    ok = ok && readSection(*doc, "textures", why, [&](const std::string& prop, const json& v) {
             if (v.is_null()) {
                 m->SetTexture(prop, nullptr);
                 return std::string();
             }
             if (!v.is_string()) return std::string("expected a texture name or null");
             auto t = Texture::Load(v.get<std::string>());
             if (!t) return fmt::format("no texture named \"{}\"", v.get<std::string>());
             m->SetTexture(prop, t);
             return std::string();
         });
    return ok ? m : nullptr;
}

}  // namespace

// Counting up before storing makes the first id 1; the atomic keeps ids distinct across threads.
Material::Id::Id() {
    static std::atomic<std::uint64_t> made{0};
    value = ++made;
}

Material::Material(std::string materialName, std::string shaderName)
    : name(std::move(materialName)), shader(std::move(shaderName)) {}

std::shared_ptr<Material> Material::Load(const std::string& name) {
    return materials().load(name, {{".json", readMaterial}});
}

std::shared_ptr<Material> Material::Create(const std::string& name, std::string shaderName) {
    if (name.empty()) throw std::invalid_argument("a material needs a name");
    auto m = std::make_shared<Material>(name, std::move(shaderName));
    materials().put(name, m);
    return m;
}

// The copy takes over the maps and the version, but Id's copy constructor draws a new number. The
// counter is shared by all sources: copying A, then B, gives "A (Instance 1)" and "B (Instance
// 2)".
std::shared_ptr<Material> Material::Instantiate(const Material& source) {
    static std::uint64_t made = 0;
    auto m = std::make_shared<Material>(source);
    // Unique, so that a scene copy of the object that holds it can name it.
    m->name = fmt::format("{} (Instance {})", source.name, ++made);
    materials().putWeak(m->name, m);
    return m;
}

void Material::SetColor(const std::string& property, Color c) {
    colors_[property] = c;
    ++version_;
}

Color Material::GetColor(const std::string& property, Color fallback) const {
    return valueOr(colors_, property, fallback);
}

void Material::SetFloat(const std::string& property, float v) {
    floats_[property] = v;
    ++version_;
}

float Material::GetFloat(const std::string& property, float fallback) const {
    return valueOr(floats_, property, fallback);
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> t) {
    textures_[property] = std::move(t);
    ++version_;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    return valueOr(textures_, property, std::shared_ptr<Texture>());
}

}  // namespace eng
