/*
 * Draws two-dimensional rectangles, triangles and text by collecting coloured, textured vertices
 * and sending them to OpenGL in batches. A frame runs from begin, through the drawing calls, to
 * end; a batch is sent when the texture changes and at the end, so shapes appear in the order they
 * were asked for. Text is wrapped into lines with glyph sizes from a Font, which makes one texture
 * atlas for each pixel size on first use. The GL calls need a current context, in the destructors
 * too.
 */
#include "platform/render/painter.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace eng {
namespace {

constexpr int kAtlasSize = 1024;
constexpr unsigned kReplacement = 0xFFFD;
struct Range {
    unsigned first, count;
};
// The code points each atlas holds: 32 to 126, 160 to 255, the ellipsis and the replacement
// character. The last one must stay, because width and text fall back on it for anything outside
// the list.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2026, 1}, {kReplacement, 1}};

}  // namespace

std::vector<unsigned> decodeUtf8(std::string_view s) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length of the sequence. A stray continuation byte gives 0 and,
        // like a sequence cut off by the end of the string, becomes one replacement character.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask removes the length bits. For the bytes C3 A9, len is 2 and the mask 0x1F,
        // leaving 3; then 3 * 64 + 0x29 = 233, which is é.
        unsigned cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : kReplacement);
        // After a broken sequence it moves on by one byte, so good text behind it is kept: C3 41
        // gives a replacement character and then "A".
        i += ok ? size_t(len) : 1;
    }
    return out;
}

const char* Font::defaultPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

// The file's bytes stay in data_, because atlas reads them again for every new size. The empty
// test comes first, since stb_truetype would read the header without knowing the length.
Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the font " + path);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data_.empty() ||
        !stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)))
        throw std::runtime_error("not a usable font: " + path);
}

Font::~Font() {
    for (auto& [size, a] : atlases_) glDeleteTextures(1, &a.texture);
}

const Font::Atlas& Font::atlas(int px) {
    // Clamped before the lookup, so sizes beyond a limit share one atlas: 200 and 160 are the same
    // entry.
    px = std::clamp(px, 4, 160);
    auto it = atlases_.find(px);
    if (it != atlases_.end()) return it->second;
    Atlas a;
    std::vector<unsigned char> bitmap(size_t(kAtlasSize) * kAtlasSize);
    stbtt_pack_context pc;
    stbtt_PackBegin(&pc, bitmap.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr);
    // Small text is rasterised at twice the width, which keeps letters clearer when they are
    // filtered down.
    stbtt_PackSetOversampling(&pc, px < 40 ? 2 : 1, 1);
    for (const Range& r : kRanges) {
        std::vector<stbtt_packedchar> chars(r.count);
        // STBTT_POINT_SIZE makes px the height of the em square. The line metrics below use the em
        // scale too, so that they match the glyphs.
        stbtt_PackFontRange(&pc, data_.data(), 0, STBTT_POINT_SIZE(float(px)), int(r.first),
                            int(r.count), chars.data());
        for (unsigned i = 0; i < r.count; ++i) {
            // The pen starts at 0, so the quad is relative to it, and the call moves x on by the
            // glyph's advance, which is stored last.
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(chars.data(), kAtlasSize, kAtlasSize, int(i), &x, &y, &q, 0);
            a.glyphs[r.first + i] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, x};
        }
    }
    stbtt_PackEnd(&pc);
    stbtt_fontinfo info;
    stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, float(px));
    a.ascent = float(ascent) * scale;
    // descent is negative below the baseline, so subtracting it adds to the height.
    a.lineHeight = float(ascent - descent + gap) * scale;

    // White colour with the glyph's coverage as alpha, so the edges blend smoothly.
    std::vector<unsigned char> rgba(bitmap.size() * 4, 255);
    for (size_t i = 0; i < bitmap.size(); ++i) rgba[i * 4 + 3] = bitmap[i];
    glGenTextures(1, &a.texture);
    // This can happen with vertices still waiting in a batch. flush binds its own texture again
    // before it draws, so they are not affected.
    glBindTexture(GL_TEXTURE_2D, a.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return atlases_.emplace(px, std::move(a)).first->second;
}

// Adds up the advances as one line, without wrapping or treating line breaks specially.
float Font::width(std::string_view utf8, int px) {
    const Atlas& a = atlas(px);
    float w = 0;
    for (unsigned cp : decodeUtf8(utf8)) {
        auto g = a.glyphs.find(cp);
        if (g == a.glyphs.end()) g = a.glyphs.find(kReplacement);
        w += g->second.advance;
    }
    return w;
}

Painter::Painter(gpu::TextureCache& textures) : textures_(textures) {
    font_ = std::make_unique<Font>(Font::defaultPath());
    program_ = std::make_unique<gpu::Program>("painter");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A vertex is 8 floats: position (2), texture coordinate (2) and colour (4), starting at
    // floats 0, 2 and 4. quad, triangle and the division in flush must keep to this layout.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

Painter::~Painter() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

// Sets all the GL state the batches rely on. Depth testing and face culling stay off after end, so
// whoever draws next must turn on what it needs.
void Painter::begin(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
    drawCalls_ = 0;
    vertices_.clear();
    current_ = 0;
    clip_ = ui::kEverywhere;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width_, height_);
    program_->use();
    glUniform2f(program_->at("uScreen"), float(width_), float(height_));
    program_->set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
}

void Painter::flush() {
    if (vertices_.empty()) return;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D, current_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size() / 8));
    ++drawCalls_;
    vertices_.clear();
}

// The waiting vertices belong to the old texture, so they must be drawn before current_ changes.
void Painter::use(GLuint texture) {
    if (texture == current_) return;
    flush();
    current_ = texture;
}

void Painter::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   Color c, GLuint texture) {
    // Cut to the clip, the texture coordinates with it, so text scrolls out letter by letter.
    const ui::Rect& k = clip_;
    // Besides skipping what is out of sight, this ensures a positive width and height, by which
    // cut divides. It also comes before use, so a hidden quad does not break up the batch.
    if (x1 <= k.x0 || x0 >= k.x1 || y1 <= k.y0 || y0 >= k.y1 || x1 <= x0 || y1 <= y0) return;
    auto cut = [](float& a0, float& a1, float& t0, float& t1, float lo, float hi) {
        // An edge from 0 to 10 with texture 0 to 1, cut at lo = 4, starts at 4 with texture 0.4.
        // Both new coordinates are worked out before a0 and t0 are overwritten.
        const float b0 = std::max(a0, lo), b1 = std::min(a1, hi), span = a1 - a0;
        const float s0 = t0 + (t1 - t0) * (b0 - a0) / span, s1 = t0 + (t1 - t0) * (b1 - a0) / span;
        a0 = b0;
        a1 = b1;
        t0 = s0;
        t1 = s1;
    };
    cut(x0, x1, u0, u1, k.x0, k.x1);
    cut(y0, y1, v0, v1, k.y0, k.y1);
    use(texture);
    const float v[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                           {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (auto& p : v)
        vertices_.insert(vertices_.end(), {p[0], p[1], p[2], p[3], c.r, c.g, c.b, c.a});
}

void Painter::triangle(Vector2 a, Vector2 b, Vector2 c, Color color) {
    if (color.a <= 0) return;
    // Plain shapes use a white texture, which leaves their own colour unchanged.
    use(textures_.white());
    for (Vector2 p : {a, b, c})
        vertices_.insert(vertices_.end(),
                         {p.x, p.y, 0.5f, 0.5f, color.r, color.g, color.b, color.a});
}

void Painter::rect(const ui::Rect& r, Color c, GLuint texture) {
    if (r.width() <= 0 || r.height() <= 0 || c.a <= 0) return;
    quad(r.x0, r.y0, r.x1, r.y1, 0, 0, 1, 1, c, texture ? texture : textures_.white());
}

// The side strips stop short of the top and bottom ones, so a translucent colour is not laid twice
// over the corners.
void Painter::frame(const ui::Rect& r, float t, Color c) {
    rect({r.x0, r.y0, r.x1, r.y0 + t}, c);
    rect({r.x0, r.y1 - t, r.x1, r.y1}, c);
    rect({r.x0, r.y0 + t, r.x0 + t, r.y1 - t}, c);
    rect({r.x1 - t, r.y0 + t, r.x1, r.y1 - t}, c);
}

void Painter::text(const ui::Rect& r, std::string_view utf8, float pixelSize, Color c,
                   Align align) {
    if (utf8.empty() || c.a <= 0) return;
    const int px = std::max(4, int(std::lround(pixelSize)));
    const Font::Atlas& a = font_->atlas(px);
    auto glyph = [&](unsigned cp) -> const Font::Glyph& {
        auto g = a.glyphs.find(cp);
        return g != a.glyphs.end() ? g->second : a.glyphs.at(kReplacement);
    };
    // Greedy word wrap within the width; a word longer than the line stays whole.
    std::vector<std::vector<unsigned>> lines(1);
    // Runs parallel to lines: whatever adds a line must add a width too.
    std::vector<float> widths(1, 0);
    const float maxW = std::max(r.width(), 1.0f);
    std::vector<unsigned> word;
    float wordW = 0;
    // Ends the current word. With maxW = 100, a line of 60, a space of 5 and a word of 40 need
    // 105, so the word starts a new line. With no word waiting it does nothing, so a run of spaces
    // shrinks to one.
    auto place = [&] {
        if (word.empty()) return;
        const float space = glyph(' ').advance;
        bool fresh = lines.back().empty();
        if (!fresh && widths.back() + space + wordW > maxW) {
            lines.emplace_back();
            widths.push_back(0);
            fresh = true;
        }
        if (!fresh) {
            lines.back().push_back(' ');
            widths.back() += space;
        }
        lines.back().insert(lines.back().end(), word.begin(), word.end());
        widths.back() += wordW;
        word.clear();
        wordW = 0;
    };
    for (unsigned cp : decodeUtf8(utf8)) {
        if (cp == '\n') {
            place();
            lines.emplace_back();
            widths.push_back(0);
        } else if (cp == ' ') {
            place();
        } else {
            word.push_back(cp);
            wordW += glyph(cp).advance;
        }
    }
    // The last word has no space or line break after it to place it.
    place();
    const float blockH = a.lineHeight * float(lines.size());
    // y grows upwards. The block is centred on the rectangle: with centre 100, two lines of 20 and
    // an ascent of 15, the baselines are 100 + 20 - 15 = 105 and then 85.
    float baseline = r.center().y + blockH * 0.5f - a.ascent;
    for (size_t i = 0; i < lines.size(); ++i) {
        float pen = align == Align::Center ? r.center().x - widths[i] * 0.5f : r.x0;
        // Starting on whole pixels keeps the glyphs sharp. baseline itself stays unrounded, so
        // rounding does not add up from line to line.
        pen = std::floor(pen);
        const float base = std::floor(baseline);
        for (unsigned cp : lines[i]) {
            const Font::Glyph& g = glyph(cp);
            // Glyph boxes have y downwards, so they are flipped: base - y1 is the lower edge and
            // goes with v1. A glyph without width, such as a space, just moves the pen.
            if (g.x1 > g.x0)
                quad(pen + g.x0, base - g.y1, pen + g.x1, base - g.y0, g.u0, g.v1, g.u1, g.v0, c,
                     a.texture);
            pen += g.advance;
        }
        baseline -= a.lineHeight;
    }
}

// The last batch has no texture change after it to send it, and it must go out while blending is
// still on.
void Painter::end() {
    flush();
    glDisable(GL_BLEND);
}

}  // namespace eng
