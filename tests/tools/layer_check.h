#pragma once
// The include check behind the layer order: every project include must point at the file's own
// layer or one below it. Used on the real tree and on a small planted tree, so the check itself
// is held to its word.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace gearloft::testing {

// Bottom first. A tier's folders are peers and may include each other; a folder's subfolders
// (view/cameras/) belong to it. A name may also be a file without its ending
// (platform/runtime for platform/runtime.h and .cpp).
using LayerOrder = std::vector<std::vector<std::string>>;

// An include that is known to run up and is being cut: from a file, to the path it includes.
struct KnownUpwardInclude {
    std::string file;
    std::string include;
};

struct LayerCheck {
    std::vector<std::string> problems;  // one line each, file:line first
    size_t filesRead = 0;
    size_t includesChecked = 0;
};

namespace layers_detail {

inline bool under(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

struct Place {
    int tier = -1;
    std::string layer;
};

// The deepest layer name that holds the path; tier -1 when none does.
inline Place placeOf(const LayerOrder& order, const std::string& path) {
    const std::string stem = std::filesystem::path(path).replace_extension().generic_string();
    Place best;
    for (size_t t = 0; t < order.size(); ++t)
        for (const std::string& name : order[t])
            if ((under(path, name) || stem == name) && name.size() > best.layer.size())
                best = {int(t), name};
    return best;
}

inline bool isSource(const std::filesystem::path& p) {
    static const char* const kEndings[] = {".h", ".hpp", ".cpp", ".cc", ".inl"};
    return std::any_of(std::begin(kEndings), std::end(kEndings),
                       [&](const char* e) { return p.extension() == e; });
}

}  // namespace layers_detail

// Reads every source file under the order's top folders (but not under `skip`, given from the
// root) and reports each include that runs up, each file no layer holds, and each known
// exception that no longer occurs, so the list only ever shrinks.
inline LayerCheck checkLayers(const std::filesystem::path& root, const LayerOrder& order,
                              const std::vector<KnownUpwardInclude>& known = {},
                              const std::vector<std::string>& skip = {}) {
    namespace fs = std::filesystem;
    using namespace layers_detail;
    LayerCheck out;
    std::vector<std::string> tops;
    for (auto& tier : order)
        for (auto& name : tier) {
            std::string top = name.substr(0, name.find('/'));
            if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
        }
    std::vector<bool> knownSeen(known.size(), false);
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<std::string> files;
    for (const std::string& top : tops) {
        std::error_code ec;
        if (!fs::is_directory(root / top, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root / top, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string rel = fs::relative(it->path(), root).generic_string();
            if (std::any_of(skip.begin(), skip.end(), [&](auto& s) { return under(rel, s); })) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && isSource(it->path())) files.push_back(rel);
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        ++out.filesRead;
        const Place from = placeOf(order, rel);
        if (from.tier < 0) {
            out.problems.push_back(
                fmt::format("{}: in no layer; add its folder to the order", rel));
            continue;
        }
        std::ifstream in(root / rel);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, kInclude)) continue;
            const std::string target = m[1].str();
            const Place to = placeOf(order, target);
            if (to.tier < 0) continue;  // a library or system header
            ++out.includesChecked;
            if (to.tier <= from.tier) continue;
            auto k = std::find_if(known.begin(), known.end(), [&](const KnownUpwardInclude& e) {
                return e.file == rel && e.include == target;
            });
            if (k != known.end()) {
                knownSeen[size_t(k - known.begin())] = true;
                continue;
            }
            out.problems.push_back(fmt::format("{}:{}: includes {}: {} is below {}", rel, n, target,
                                               from.layer, to.layer));
        }
    }
    for (size_t i = 0; i < known.size(); ++i)
        if (!knownSeen[i])
            out.problems.push_back(
                fmt::format("{}: no longer includes {}; take it off the known upward includes",
                            known[i].file, known[i].include));
    return out;
}

}  // namespace gearloft::testing
