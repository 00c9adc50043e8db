#pragma once
// Materials: a shader name and named colour, float and texture properties ("_Color",
// "_Glossiness", "_Metallic", "_MainTex", "_EmissionColor"...), read by the renderer each frame.
//
// A material loaded by name is one shared asset: every renderer that names it shows the same
// paint. To change one object only, ask its renderer for material(), which is that renderer's
// own copy (see Renderer).
//
// File form, content/materials/<name>.json; every key may be left out:
//   { "shader": "Standard",
//     "colors":   { "_Color": [0.8, 0.1, 0.1, 1] },
//     "floats":   { "_Glossiness": 0.9, "_Metallic": 0.3 },
//     "textures": { "_MainTex": "body_grid", "_DetailAlbedoMap": null } }
// A colour is [r, g, b] or [r, g, b, a]; a texture is a texture name (texture.h) or null.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace eng {

class Material {
public:
    static constexpr const char* kDefaultShader = "Standard";

    explicit Material(std::string materialName = "", std::string shaderName = kDefaultShader);

    std::string name;
    std::string shader;

    // One made by code, else <root>/materials/<name>.json; nullptr and one warning when the
    // name is unsafe, the file is missing or refused (a bad key or value, a missing texture).
    static std::shared_ptr<Material> Load(const std::string& name);
    // Registers (or replaces) an empty material under the name, for scenes to name.
    // Throws std::invalid_argument for an empty name.
    static std::shared_ptr<Material> Create(const std::string& name,
                                            std::string shaderName = kDefaultShader);
    // A copy of source with all its properties, named "<source> (Instance N)". Load finds it
    // by that name while it is in use; it is not kept alive for that.
    static std::shared_ptr<Material> Instantiate(const Material& source);

    // A property that was never set reads as the default given.
    void SetColor(const std::string& property, Color c);
    Color GetColor(const std::string& property, Color fallback = Color::clear()) const;
    bool HasColor(const std::string& property) const { return colors_.count(property) > 0; }
    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property, float fallback = 0) const;
    bool HasFloat(const std::string& property) const { return floats_.count(property) > 0; }
    // A null texture keeps the property, empty: the shader draws without that layer.
    void SetTexture(const std::string& property, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    bool HasTexture(const std::string& property) const { return textures_.count(property) > 0; }

    // "_Color" and "_MainTex", as most code wants them.
    Color color() const { return GetColor("_Color", Color::white()); }
    void setColor(Color c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, std::shared_ptr<Texture>>& textures() const { return textures_; }

    // Goes up with every property change, so the renderer re-sends only what changed.
    std::uint64_t version() const { return version_; }
    // Numbered in the order materials are made, from 1; a copy gets a number of its own. The
    // draw list orders by it, so a frame's draw order does not hang on memory addresses.
    std::uint64_t id() const { return id_.value; }

private:
    struct Id {
        Id();
        Id(const Id&) : Id() {}
        Id& operator=(const Id&) { return *this; }
        std::uint64_t value;
    };
    Id id_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::uint64_t version_ = 0;
};

}  // namespace eng
