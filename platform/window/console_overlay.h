#pragma once
// The console in the window: the backquote key opens a panel over the game with a command
// line, the commands' answers and the log beneath. Closed by default. A line typed there runs
// the same console as scripts, through the runner the application sets; it runs between
// frames (runPending), since a `wait` runs frames of its own.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/painter.h"

namespace eng {

class ConsoleOverlay {
public:
    // Runs one line and gives back what to show for it.
    using Runner = std::function<std::string(const std::string& line)>;
    void setRunner(Runner run) { run_ = std::move(run); }

    bool isOpen() const { return open_; }
    void toggle() { open_ = !open_; }
    void type(std::string_view utf8);
    void erase();
    void submit();  // queues the line typed
    void history(int step);

    // Runs the queued lines; false when there was none. Lines queued while one runs wait for
    // the next call.
    bool runPending();
    const std::deque<std::string>& output() const { return output_; }
    void draw(Painter& p, int width, int height);

private:
    void say(const std::string& text);
    Runner run_;
    bool open_ = false;
    bool running_ = false;
    std::string line_;
    std::vector<std::string> pending_;
    std::deque<std::string> output_;
    std::vector<std::string> history_;
    int historyAt_ = 0;
};

}  // namespace eng
