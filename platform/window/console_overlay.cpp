/*
 * Holds the command line being typed, the commands waiting to run, the past commands and their
 * answers, and draws them over the game. submit only queues a line; runPending later passes it to
 * the runner and puts the echo and the answer in output_, from which draw takes the newest rows.
 */
#include "platform/window/console_overlay.h"

#include <algorithm>
#include <sstream>

#include "platform/core/log.h"

namespace eng {
namespace {
constexpr size_t kOutputLines = 200;
}

void ConsoleOverlay::type(std::string_view utf8) {
    for (char c : utf8)
        if (c == '`') return;  // the key that closes the panel is not part of a command
    line_ += utf8;
}

void ConsoleOverlay::erase() {
    if (line_.empty()) return;
    // UTF-8 continuation bytes have the form 10xxxxxx. Stepping back over them removes a whole
    // character: é (C3 A9) loses both its bytes.
    size_t i = line_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(line_[i]) & 0xC0) == 0x80) --i;
    line_.erase(i);
}

void ConsoleOverlay::submit() {
    if (line_.empty()) return;
    pending_.push_back(line_);
    history_.push_back(line_);
    // One past the newest entry, so a step of -1 recalls the line just submitted.
    historyAt_ = int(history_.size());
    line_.clear();
}

void ConsoleOverlay::history(int step) {
    if (history_.empty()) return;
    // The position size() is allowed and stands for an empty line after the newest command.
    historyAt_ = std::clamp(historyAt_ + step, 0, int(history_.size()));
    line_ = historyAt_ < int(history_.size()) ? history_[size_t(historyAt_)] : "";
}

void ConsoleOverlay::say(const std::string& text) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) output_.push_back(l);
    while (output_.size() > kOutputLines) output_.pop_front();
}

bool ConsoleOverlay::runPending() {
    if (running_ || pending_.empty()) return false;
    // A command may run frames that call this again; the flag turns those calls away.
    running_ = true;
    std::vector<std::string> lines;
    // Emptying the queue first lets submit add to pending_ without disturbing the loop below.
    lines.swap(pending_);
    for (auto& l : lines) {
        say("> " + l);
        if (run_)
            say(run_(l));
        else
            say("no console in this run");
    }
    running_ = false;
    return true;
}

void ConsoleOverlay::draw(Painter& p, int width, int height) {
    if (!open_) return;
    const float px = std::max(14.0f, float(height) / 45.0f), lh = px * 1.3f;
    // y grows upwards, so the panel covers the top 55 % of the window.
    const float top = float(height), bottom = float(height) * 0.45f;
    p.rect({0, bottom, float(width), top}, Color{0.02f, 0.03f, 0.05f, 0.88f});
    const float pad = px * 0.6f;
    float y = top - pad - lh;
    p.text({pad, y, float(width) - pad, y + lh}, "> " + line_ + "_", px, Color{1, 1, 0.6f, 1},
           Painter::Align::Left);
    y -= lh;
    // The latest answers, then the latest log lines, newest at the top of each.
    int answers = 0;
    for (auto it = output_.rbegin(); it != output_.rend() && answers < 6; ++it, ++answers) {
        p.text({pad, y, float(width) - pad, y + lh}, *it, px, Color{0.85f, 0.9f, 1, 1},
               Painter::Align::Left);
        y -= lh;
    }
    p.rect({pad, y + lh * 0.4f, float(width) - pad, y + lh * 0.4f + 1}, Color{1, 1, 1, 0.3f});
    y -= lh * 0.2f;
    const auto& log = Logger::captured();
    // The log fills whatever height the answers left, down to the panel's lower edge.
    for (auto it = log.rbegin(); it != log.rend() && y > bottom + pad * 0.5f; ++it) {
        Color c = it->level == LogLevel::Error     ? Color{1, 0.45f, 0.4f, 1}
                  : it->level == LogLevel::Warning ? Color{1, 0.8f, 0.4f, 1}
                                                   : Color{0.75f, 0.75f, 0.78f, 1};
        p.text({pad, y, float(width) - pad, y + lh}, it->text, px * 0.9f, c, Painter::Align::Left);
        y -= lh;
    }
}

}  // namespace eng
