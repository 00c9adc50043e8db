#include "platform/sdk/dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/mobile_ads.h"
#include "platform/services/services.h"

namespace eng::sdk {

namespace {
// Float sums of frame deltas must not push a due time one frame late.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Dispatcher& dispatcher() {
    static Dispatcher d;
    return d;
}

// Both limits must pass. With pumps_ at 10, frames 0 is raised to 1 and falls due at pump 11, so
// fn never runs in the pump that queued it.
void Dispatcher::push(std::uint64_t frames, double seconds, Callback<> fn) {
    if (!fn) return;
    queue_.push_back({pumps_ + std::max<std::uint64_t>(frames, 1),
                      elapsed_ + std::max(seconds, 0.0), seq_++, std::move(fn)});
}

void Dispatcher::afterFrames(int frames, Callback<> fn) {
    push(std::uint64_t(std::max(frames, 1)), 0, std::move(fn));
}
void Dispatcher::afterSeconds(double seconds, Callback<> fn) { push(1, seconds, std::move(fn)); }

void Dispatcher::pump() {
    ++pumps_;
    elapsed_ += Time::unscaledDeltaTime();
    auto notDue = [&](const Item& i) {
        return i.dueFrame > pumps_ || i.dueTime > elapsed_ + kTimeEpsilon;
    };
    // Stable, so both the waiting items and the due ones keep the order they were queued in.
    auto split = std::stable_partition(queue_.begin(), queue_.end(), notDue);
    if (split == queue_.end()) return;
    // Moved out before any runs: a callback may queue more, and growing queue_ would invalidate
    // the items being walked.
    std::vector<Item> due(std::make_move_iterator(split), std::make_move_iterator(queue_.end()));
    queue_.erase(split, queue_.end());
    const std::uint64_t gen = generation_;
    for (auto& i : due) {
        if (generation_ != gen) return;  // cleared by one of the callbacks
        try {
            i.fn();  // does nothing once its owner is gone
        } catch (const std::exception& e) {
            Debug::LogError(fmt::format("sdk: callback failed: {}", e.what()));
        } catch (...) {
            Debug::LogError("sdk: callback failed");
        }
    }
}

void Dispatcher::clear() {
    queue_.clear();
    ++generation_;
}

void installHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Engine::addHook(Phase::Input, [] { dispatcher().pump(); });
}

void resetAll() {
    // Goes first, so no answer queued before the reset is delivered after it.
    dispatcher().clear();
    setMediation(nullptr);
    setConsent(nullptr);
    setMobileAds(nullptr);
    setAnalytics(nullptr);
    setAttribution(nullptr);
    MediationStandIn().resetDefaults();
    ConsentStandIn().resetDefaults();
    MobileAdsStandIn().resetDefaults();
    AnalyticsStandIn().resetDefaults();
    AttributionStandIn().resetDefaults();
}

namespace detail {

std::string dataFile(std::string_view name) {
    const std::string& dir = Application::persistentDataPath();
    if (dir.empty()) return {};
    return (std::filesystem::path(dir) / std::string(name)).string();
}

bool appendJsonLine(std::string_view name, const nlohmann::json& line) {
    // Paths already reported; a path leaves its set on the next success, so a later failure is
    // logged again.
    static std::set<std::string> failing, unmovable;
    std::string path = dataFile(name);
    if (path.empty()) return false;
    // invalid UTF-8 from a caller must not lose the whole line
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    std::error_code ec;
    // A missing file sets ec, which skips the rotation, and the append below creates it.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && LogFiles::full(size, text.size())) {
        // Not moved: the records stay where they are and the next line tries again.
        if (LogFiles::rotate(path, ec))
            unmovable.erase(path);
        else if (unmovable.insert(path).second)
            Debug::LogError(fmt::format("sdk: cannot move {} aside: {}", path, ec.message()));
    }
    std::ofstream out(path, std::ios::app);
    if (out) out << text;
    out.flush();
    if (out) {
        failing.erase(path);
        return true;
    }
    if (failing.insert(path).second)
        Debug::LogError(
            fmt::format("sdk: cannot append to {}; keeping the latest records in memory", path));
    return false;
}

// The leading space lets the note follow a count directly: 1000 kept and 5 dropped starts it with
// " among the latest 1000 kept (5 older".
std::string windowNote(std::size_t kept, std::uint64_t dropped) {
    if (dropped == 0) return {};
    return fmt::format(" among the latest {} kept ({} older are in the data folder's file only)",
                       kept, dropped);
}

}  // namespace detail
}  // namespace eng::sdk
