#pragma once
// Flat 2D drawing over the scene in screen pixels (bottom left origin): filled rectangles,
// textured ones and text in DejaVu Sans from glyph atlases made once per pixel size. Quads are
// gathered and sent in as few draw calls as the textures allow.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gpu.h"
#include "platform/render/ui_layout.h"

namespace eng {

class Font {
public:
    // Throws std::runtime_error when the font file cannot be read.
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct Glyph {
        float x0, y0, x1, y1;  // quad offsets from the pen, pixels, y down
        float u0, v0, u1, v1;
        float advance;
    };
    struct Atlas {
        GLuint texture = 0;
        float ascent = 0, lineHeight = 0;
        std::map<unsigned, Glyph> glyphs;
    };
    // The atlas for a pixel size, baked the first time it is asked for.
    const Atlas& atlas(int pixelSize);
    float width(std::string_view utf8, int pixelSize);
    static const char* defaultPath();

private:
    std::vector<unsigned char> data_;
    std::map<int, Atlas> atlases_;
};

// Splits UTF-8 text into code points; a broken byte reads as U+FFFD.
std::vector<unsigned> decodeUtf8(std::string_view s);

class Painter {
public:
    explicit Painter(gpu::TextureCache& textures);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void begin(int screenW, int screenH);
    // What follows is drawn only inside r (a scroll view's viewport); ui::kEverywhere ends it.
    void setClip(const ui::Rect& r) { clip_ = r; }
    void rect(const ui::Rect& r, Color c, GLuint texture = 0);
    void frame(const ui::Rect& r, float thickness, Color c);
    // A filled triangle, left whole by the clip.
    void triangle(Vector2 a, Vector2 b, Vector2 c, Color color);
    enum class Align { Center, Left };
    // Wrapped to the rectangle's width, centred in it (or left-aligned and centred vertically).
    void text(const ui::Rect& r, std::string_view utf8, float pixelSize, Color c,
              Align align = Align::Center);
    void end();
    int drawCalls() const { return drawCalls_; }
    Font& font() { return *font_; }

private:
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              Color c, GLuint texture);
    void flush();
    void use(GLuint texture);

    gpu::TextureCache& textures_;
    std::unique_ptr<Font> font_;
    std::unique_ptr<gpu::Program> program_;
    GLuint vao_ = 0, vbo_ = 0;
    GLuint current_ = 0;
    std::vector<float> vertices_;
    int width_ = 1, height_ = 1;
    int drawCalls_ = 0;
    ui::Rect clip_ = ui::kEverywhere;
};

}  // namespace eng
