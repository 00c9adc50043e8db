#pragma once
// Named assets read from the content folder: sprites (sprites/<name>.png) and sound clips
// (audio/<name>.wav). Each is loaded once and shared by name; code can also make its own.
#include <memory>
#include <string>

namespace eng {

class Assets {
public:
    // Forgets what was read from the previous folder; assets made by code stay.
    static void setRoot(const std::string& contentDir);
    static const std::string& root();
};

struct Sprite {
    std::string name;
    int width = 0, height = 0;

    // A sprite made by code, else <root>/sprites/<name>.png; nullptr (and a warning) when
    // neither exists or the file is not a PNG.
    static std::shared_ptr<Sprite> Load(const std::string& name);
    // Registers (or replaces) a sprite under the name. Throws std::invalid_argument for an
    // empty name or a negative size.
    static std::shared_ptr<Sprite> Create(const std::string& name, int w, int h);
};

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
    int frequency = 0;
    int channels = 0;

    // A clip made by code, else <root>/audio/<name>.wav; nullptr and one warning when the
    // file is missing or SDL cannot decode it.
    static std::shared_ptr<AudioClip> Load(const std::string& name);
    // Registers (or replaces) a silent clip of the given length. Throws std::invalid_argument
    // for an empty name or a negative length.
    static std::shared_ptr<AudioClip> Create(const std::string& name, float lengthSeconds);
};

}  // namespace eng
