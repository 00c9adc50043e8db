#include "platform/render/shader_file.h"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/core/asset_cache.h"

namespace eng {
namespace fs = std::filesystem;

// The array follows the order of ENG_RENDER_PASSES and the enum value is its index, so the enum
// and that list must stay in step. A value past the end gives "?" instead of reading outside the
// array.
std::string_view passName(RenderPass p) {
#define ENG_PASS_WORD_(name, word) std::string_view(word),
    static constexpr std::array kWords{ENG_RENDER_PASSES(ENG_PASS_WORD_)};
#undef ENG_PASS_WORD_
    const auto i = static_cast<std::size_t>(p);
    return i < kWords.size() ? kWords[i] : std::string_view("?");
}

// Only passes listed in kPassOrder can be found, by exact, case-sensitive match. The empty result
// lets materialLine go on to try the word as a stencil use or a flag.
std::optional<RenderPass> passFromName(std::string_view name) {
    for (RenderPass p : kPassOrder)
        if (passName(p) == name) return p;
    return std::nullopt;
}

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

MaterialShader materialLine(const std::vector<std::string>& w, const std::string& where) {
    if (w.size() < 4)
        throw std::invalid_argument(where + "\"#pragma material\" wants a name and its passes");
    MaterialShader m{w[2], {}, {}, StencilUse::None};
    for (size_t i = 3; i < w.size(); ++i) {
        // Pass names are tried first, so a word that names a pass can never be taken for a flag.
        if (auto p = passFromName(w[i])) {
            m.passes.push_back(*p);
        } else if (w[i].starts_with("stencil:")) {
            const std::string use = w[i].substr(8);
            // None has no spelling in a file, so any other value means a stencil word was already
            // read. Repeating the same use is refused too.
            if (m.stencil != StencilUse::None)
                throw std::invalid_argument(where + "a second stencil word \"" + w[i] + "\"");
            if (use == "mark") {
                m.stencil = StencilUse::Mark;
            } else if (use == "unmarked") {
                m.stencil = StencilUse::Unmarked;
            } else {
                throw std::invalid_argument(fmt::format(
                    "{}unknown stencil use \"{}\" (stencil:mark, stencil:unmarked)", where, use));
            }
        } else if (w[i].size() > 1 && w[i][0] == 'u') {
            m.flags.push_back(w[i]);
        } else {
            throw std::invalid_argument(
                fmt::format("{}unknown pass \"{}\" (opaque, transparent, outline, overlay, post)",
                            where, w[i]));
        }
    }
    // The word count alone does not prove there is a pass: a line with a name and one flag has
    // four words and gets this far.
    if (m.passes.empty()) throw std::invalid_argument(where + "\"" + m.name + "\" names no pass");
    return m;
}

std::string readText(const fs::path& path) {
    // Binary mode leaves line endings as they are in the file; Parse strips the '\r' itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("shader file {} is missing", path.string()));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

AssetCache<ShaderFile>& shaders() {
    // Built on the first call, so it does not depend on the order in which other files' statics
    // are set up.
    static AssetCache<ShaderFile> c("shader", "shaders");
    return c;
}

// The shipped shaders, for a content folder without its own.
std::map<std::string, std::shared_ptr<ShaderFile>>& shipped() {
    static std::map<std::string, std::shared_ptr<ShaderFile>> m;
    return m;
}

fs::path shippedDir() { return fs::path(GEARLOFT_CONTENT_DIR) / "shaders"; }

std::shared_ptr<ShaderFile> readFile(const fs::path& path) {
    return std::make_shared<ShaderFile>(ShaderFile::Parse(readText(path), path.string()));
}

}  // namespace

ShaderFile ShaderFile::Parse(const std::string& text, const std::string& path) {
    ShaderFile f;
    f.path = path;
    std::istringstream in(text);
    std::string line;
    std::string* section = nullptr;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = fmt::format("{}:{}: ", path, n);
        const auto w = words(line);
        if (w.size() >= 2 && w[0] == "#pragma" && (w[1] == "vertex" || w[1] == "fragment")) {
            std::string& target = w[1] == "vertex" ? f.vertex : f.fragment;
            int& at = w[1] == "vertex" ? f.vertexLine : f.fragmentLine;
            if (at) throw std::invalid_argument(where + "a second \"#pragma " + w[1] + "\"");
            at = n + 1;
            section = &target;
            continue;
        }
        // Blank lines and comments are copied as well, which keeps the section's line count equal
        // to the file's, so that errors can be mapped back to file lines.
        if (section) {
            *section += line;
            *section += '\n';
            continue;
        }
        if (w.empty() || w[0].starts_with("//")) continue;
        if (w.size() >= 2 && w[0] == "#pragma" && w[1] == "material") {
            f.materials.push_back(materialLine(w, where));
            continue;
        }
        throw std::invalid_argument(
            where + "expected \"#pragma material\", \"#pragma vertex\" or a comment");
    }
    if (!f.vertexLine) throw std::invalid_argument(path + ": no \"#pragma vertex\" section");
    if (!f.fragmentLine) throw std::invalid_argument(path + ": no \"#pragma fragment\" section");
    return f;
}

std::shared_ptr<ShaderFile> ShaderFile::Load(const std::string& name) {
    const fs::path own = fs::path(Assets::root()) / "shaders" / (name + ".glsl");
    std::error_code ec;
    if (!Assets::root().empty() && fs::is_regular_file(own, ec)) {
        // The cache hands back only a pointer, so the reader's reason is kept here for the
        // exception below. It stays empty if the load fails without running the reader, and then
        // the general message is used.
        std::string refused;
        auto f = shaders().load(name, {{".glsl", [&](const fs::path& p, std::string& why) {
                                            try {
                                                return readFile(p);
                                            } catch (const std::exception& e) {
                                                why = refused = e.what();
                                                return std::shared_ptr<ShaderFile>();
                                            }
                                        }}});
        // A content file that exists but cannot be read or parsed is an error; the shipped shader
        // of the same name does not step in for it.
        if (!f) throw std::runtime_error(refused.empty() ? "shader " + name + " refused" : refused);
        return f;
    }
    if (!isSafeAssetName(name)) throw std::runtime_error("bad shader name \"" + name + "\"");
    // This adds a null entry before the file is read. If reading throws, the entry stays null and
    // the next call tries again.
    auto& cached = shipped()[name];
    if (!cached) {
        cached = readFile(shippedDir() / (name + ".glsl"));
        cached->name = name;
    }
    return cached;
}

std::vector<std::shared_ptr<ShaderFile>> ShaderFile::LoadAll() {
    std::vector<std::string> names;
    for (const fs::path& dir : {fs::path(Assets::root()) / "shaders", shippedDir()}) {
        std::error_code ec;
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".glsl") names.push_back(e.path().stem().string());
    }
    // Sorting puts a name found in both folders side by side for unique to drop: a, b and b become
    // a, b. It also fixes the load order, which decides who keeps a material name claimed by two
    // files.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::shared_ptr<ShaderFile>> out;
    for (const std::string& n : names) out.push_back(Load(n));
    return out;
}

}  // namespace eng
