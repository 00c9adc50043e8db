#include "platform/sdk/ad_mediation.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/commands.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng::sdk {

REGISTER_ENUM(BannerPosition);
REGISTER_ENUM(AdViewPosition);

namespace {
// Splits the formats by lifecycle: for these two "showing" means the visible flag, for the others
// it means State::Showing.
bool isView(AdFormat f) { return f == AdFormat::Banner || f == AdFormat::Mrec; }
}  // namespace

std::string_view adFormatCode(AdFormat f) {
#define ENG_AD_FORMAT_CODE(name, code) std::string_view(code),
    // The table is built from the list that also makes the enum, so the enum value serves as the
    // index: Mrec is fourth in the list, index 3, and gives "MREC". A format added to the list
    // gets its code here without further work.
    static constexpr std::array kCodes{ENG_AD_FORMATS(ENG_AD_FORMAT_CODE)};
#undef ENG_AD_FORMAT_CODE
    const auto i = static_cast<std::size_t>(f);
    // A value outside the list gives "UNKNOWN" instead of reading past the table.
    return i < kCodes.size() ? kCodes[i] : "UNKNOWN";
}

void FullscreenAdEvents::clear() {
    loaded.RemoveAllListeners();
    loadFailed.RemoveAllListeners();
    displayed.RemoveAllListeners();
    clicked.RemoveAllListeners();
    hidden.RemoveAllListeners();
    displayFailed.RemoveAllListeners();
    revenuePaid.RemoveAllListeners();
}
// Not virtual: a call through a FullscreenAdEvents reference reaches the base version and leaves
// rewardReceived with its listeners.
void RewardedAdEvents::clear() {
    FullscreenAdEvents::clear();
    rewardReceived.RemoveAllListeners();
}
void AdViewEvents::clear() {
    loaded.RemoveAllListeners();
    loadFailed.RemoveAllListeners();
    clicked.RemoveAllListeners();
    revenuePaid.RemoveAllListeners();
    expanded.RemoveAllListeners();
    collapsed.RemoveAllListeners();
}
void AdMediationSdk::clearHandlers() {
    initialized.RemoveAllListeners();
    interstitialEvents.clear();
    rewardedEvents.clear();
    appOpenEvents.clear();
    bannerEvents.clear();
    mrecEvents.clear();
}

// ---- stand-in ------------------------------------------------------------------------------

StandInMediation::StandInMediation() = default;

void StandInMediation::resetDefaults() {
    alive_.renew();  // answers still queued for the old state are dropped
    units_.clear();
    settings_.clear();
    // The same seed the member starts with, so a run with fractional fill draws the same sequence
    // again after a reset.
    rng_.seed(1);
    nextReward_ = RewardOutcome::Earned;
    showSeconds_ = kDefaultShowSeconds;
    revenue_ = kDefaultRevenue;
    refreshSeconds_ = kDefaultRefreshSeconds;
    retrySeconds_ = kDefaultRetrySeconds;
    waitsForClose_ = false;
    sdkKey_.clear();
    userId_.clear();
    initialized_ = false;
    initializeCalls_ = 0;
    clearHandlers();
}

// Passing alive_ ties the callback to the current state: resetDefaults renews it, which drops what
// is still queued. Callbacks that use this should go through here or afterReal for that reason.
void StandInMediation::after(int frames, std::function<void()> fn) {
    dispatcher().afterFrames(frames, alive_, std::move(fn));
}
void StandInMediation::afterReal(double seconds, std::function<void()> fn) {
    dispatcher().afterSeconds(seconds, alive_, std::move(fn));
}

void StandInMediation::setSdkKey(const std::string& key) { sdkKey_ = key; }
void StandInMediation::setUserId(const std::string& userId) { userId_ = userId; }

// Every call queues its own answer, so two calls raise initialized twice. The flag is set before
// the signal, so a listener already sees isInitialized() true. Loading and showing do not depend
// on it.
void StandInMediation::initialize() {
    ++initializeCalls_;
    after(kInitFrames, [this] {
        initialized_ = true;
        initialized.Invoke();
    });
}

StandInMediation::Unit* StandInMediation::unit(const std::string& id, AdFormat f) {
    Unit fresh;
    fresh.format = f;
    // try_emplace leaves an existing unit untouched, so an id keeps the format it was first used
    // with until a reset. The returned pointer stays good while other units are added, because
    // std::map does not move its nodes.
    auto [it, made] = units_.try_emplace(id, fresh);
    if (!made && it->second.format != f) {
        Debug::LogError(fmt::format("sdk: ad unit \"{}\" is a {} unit, not {}", id,
                                    enumWord(it->second.format), enumWord(f)));
        return nullptr;
    }
    return &it->second;
}

// Unlike unit(), makes nothing, so a query about an unknown id leaves no trace in units().
const StandInMediation::Unit* StandInMediation::find(const std::string& id) const {
    auto it = units_.find(id);
    return it == units_.end() ? nullptr : &it->second;
}

// Built when the event is raised, so the revenue is the value set at that moment, not the one in
// force when the ad loaded.
AdInfo StandInMediation::info(const std::string& id, AdFormat f) const {
    return AdInfo{id, std::string(adFormatCode(f)), "StandInNetwork", "placement-" + id, revenue_};
}

// Forced failures come first and are used up one per load, whatever the mode: with failNext at 2
// and FillMode::All, two loads fail and the third fills.
bool StandInMediation::decideFill(AdFormat f) {
    auto& s = settings_[f];
    if (s.failNext > 0) {
        --s.failNext;
        return false;
    }
    switch (s.mode) {
        case FillMode::All:
            return true;
        case FillMode::None:
            return false;
        case FillMode::Fraction:
            // The generator gives 0 to 2^32 - 1, so the quotient lies in [0, 1): a fraction of 0
            // fills nothing and 1 fills everything. At 0.25 a draw of 1073741823 fills and
            // 1073741824 does not. Numbers are drawn in this mode alone, so other loads do not
            // shift the sequence.
            return double(rng_()) / 4294967296.0 < s.fraction;
    }
    return true;
}

// The rewarded events come back as their base type, which has no rewardReceived; timeUp therefore
// raises that one on rewardedEvents directly.
FullscreenAdEvents& StandInMediation::fullscreenEvents(AdFormat f) {
    if (f == AdFormat::Rewarded) return rewardedEvents;
    if (f == AdFormat::AppOpen) return appOpenEvents;
    return interstitialEvents;
}
AdViewEvents& StandInMediation::viewEvents(AdFormat f) {
    return f == AdFormat::Mrec ? mrecEvents : bannerEvents;
}

// ---- full-screen formats ----

void StandInMediation::load(const std::string& id, AdFormat f) {
    Unit* u = unit(id, f);
    if (!u) return;
    // Counts requests, including those the next line ignores; loadView counts just the loads it
    // starts.
    ++u->loadRequests;
    if (u->state != State::Idle) return;  // a loaded ad is kept; one load at a time
    u->state = State::Loading;
    // Decided at the request, not at the answer: changing the fill while a load is under way does
    // not affect it, and a forced failure is used up right away.
    const bool fill = decideFill(f);
    after(kLoadFrames, [this, id, f, fill] {
        auto it = units_.find(id);
        if (it == units_.end() || it->second.state != State::Loading) return;
        if (fill) {
            // The state changes before the signal, so a listener may show the ad straight from
            // loaded, or load again from loadFailed.
            it->second.state = State::Ready;
            fullscreenEvents(f).loaded.Invoke(id, info(id, f));
        } else {
            it->second.state = State::Idle;
            fullscreenEvents(f).loadFailed.Invoke(id, ErrorInfo{kNoFillCode, "No fill"});
        }
    });
}

bool StandInMediation::ready(const std::string& id, AdFormat f) const {
    const Unit* u = find(id);
    return u && u->format == f && u->state == State::Ready;
}

// An unknown id, another format or an ad not yet loaded gets a warning and no event, so a caller
// waiting for hidden or displayFailed would wait in vain. Check ready first.
void StandInMediation::show(const std::string& id, AdFormat f) {
    auto it = units_.find(id);
    if (it == units_.end() || it->second.format != f || it->second.state != State::Ready) {
        Debug::LogWarning(
            fmt::format("sdk: no {} ad ready for unit \"{}\"; show ignored", enumWord(f), id));
        return;
    }
    Unit& u = it->second;
    u.state = State::Showing;  // consumed: not ready any more
    u.upAt.reset();
    // Ties the timer to this show alone; showing() compares the number.
    const std::uint64_t gen = ++u.showGen;
    RewardOutcome outcome = RewardOutcome::Earned;
    if (f == AdFormat::Rewarded) {
        outcome = nextReward_;
        // A rewarded show uses up the chosen outcome, even when displayFails overrides it just
        // below.
        nextReward_ = RewardOutcome::Earned;
    }
    if (settings_[f].displayFails) outcome = RewardOutcome::DisplayFail;

    if (outcome == RewardOutcome::DisplayFail) {
        // The loaded ad is gone although it was not seen: the unit returns to Idle and needs a new
        // load. Until this runs, a frame later, the unit still counts as showing.
        after(1, [this, id, f] {
            auto it = units_.find(id);
            if (it == units_.end()) return;
            it->second.state = State::Idle;
            fullscreenEvents(f).displayFailed.Invoke(
                id, ErrorInfo{kDisplayFailCode, "Ad failed to display"}, info(id, f));
        });
        return;
    }
    // The order for a show: displayed after one frame, the impression and its revenue one frame
    // later, and timeUp showSeconds_ after displayed.
    after(1, [this, id, f, outcome, gen] {
        fullscreenEvents(f).displayed.Invoke(id, info(id, f));
        after(1, [this, id, f] {
            auto it = units_.find(id);
            if (it == units_.end()) return;
            ++it->second.impressions;
            fullscreenEvents(f).revenuePaid.Invoke(id, info(id, f));
        });
        // Looked up again because a displayed listener may have closed the ad or reset everything.
        // The clock starts here, not at show(), and a later setShowSeconds does not change this
        // ad.
        if (Unit* u = showing(id, gen)) u->upAt = dispatcher().elapsed() + showSeconds_;
        afterReal(showSeconds_, [this, id, f, outcome, gen] { timeUp(id, f, outcome, gen); });
    });
}

// Null unless that very show is still up. Example: the first show is number 1, closing it makes
// the count 2, and showing the unit again makes it 3, so the first show's timer, holding 1, finds
// nothing and cannot end the second show.
StandInMediation::Unit* StandInMediation::showing(const std::string& id, std::uint64_t gen) {
    auto it = units_.find(id);
    if (it == units_.end() || it->second.state != State::Showing || it->second.showGen != gen)
        return nullptr;
    return &it->second;
}

// Pays the reward if one is due, then closes the ad unless it waits for close(). After a reward
// the closing takes one more frame, so hidden follows rewardReceived on a later frame; with no
// reward hidden is raised at once. A Skipped outcome runs its full time but pays nothing.
void StandInMediation::timeUp(const std::string& id, AdFormat f, RewardOutcome outcome,
                              std::uint64_t gen) {
    if (!showing(id, gen)) return;  // closed before its time
    const bool earned = f == AdFormat::Rewarded && outcome == RewardOutcome::Earned;
    if (earned) rewardedEvents.rewardReceived.Invoke(id, Reward{"reward", 1}, info(id, f));
    // The reward's handler may have closed it already.
    if (!waitsForClose_ && showing(id, gen)) closeShow(id, f, earned ? 1 : 0);
}

// The unit must exist, or at() throws; both callers have checked. From here until hidden the unit
// is Closing, so it no longer counts as showing and a load request does not start.
void StandInMediation::closeShow(const std::string& id, AdFormat f, int frames) {
    Unit& u = units_.at(id);
    u.state = State::Closing;
    ++u.showGen;  // its timer, if still to come, finds a stale show
    auto hide = [this, id, f] {
        auto it = units_.find(id);
        if (it == units_.end() || it->second.state != State::Closing) return;
        // idle before the notification, so a reload from the handler goes through
        it->second.state = State::Idle;
        fullscreenEvents(f).hidden.Invoke(id, info(id, f));
    };
    if (frames > 0)
        after(frames, hide);
    else
        hide();
}

// The state leaves Showing at once, so a second call before hidden returns false. A rewarded ad
// closed before its time loses the reward because timeUp then finds the show stale.
bool StandInMediation::close(const std::string& id) {
    auto it = units_.find(id);
    if (it == units_.end() || isView(it->second.format) || it->second.state != State::Showing)
        return false;
    closeShow(id, it->second.format, 1);
    return true;
}

double StandInMediation::secondsLeft(const std::string& id) const {
    const Unit* u = find(id);
    if (!u || isView(u->format) || u->state != State::Showing) return 0;
    if (!u->upAt) return showSeconds_;  // not on the screen yet
    // Shown at 10 with 2 seconds to run, upAt is 12: at 11.5 this gives 0.5, and at 13, with the
    // ad waiting for close(), 0 rather than -1.
    return std::max(0.0, *u->upAt - dispatcher().elapsed());
}

void StandInMediation::loadInterstitial(const std::string& id) { load(id, AdFormat::Interstitial); }
bool StandInMediation::isInterstitialReady(const std::string& id) const {
    return ready(id, AdFormat::Interstitial);
}
void StandInMediation::showInterstitial(const std::string& id) { show(id, AdFormat::Interstitial); }
void StandInMediation::loadRewardedAd(const std::string& id) { load(id, AdFormat::Rewarded); }
bool StandInMediation::isRewardedAdReady(const std::string& id) const {
    return ready(id, AdFormat::Rewarded);
}
void StandInMediation::showRewardedAd(const std::string& id) { show(id, AdFormat::Rewarded); }
void StandInMediation::loadAppOpenAd(const std::string& id) { load(id, AdFormat::AppOpen); }
bool StandInMediation::isAppOpenAdReady(const std::string& id) const {
    return ready(id, AdFormat::AppOpen);
}
void StandInMediation::showAppOpenAd(const std::string& id) { show(id, AdFormat::AppOpen); }

// ---- banner and MREC views ----

void StandInMediation::createView(const std::string& id, AdFormat f) {
    Unit* u = unit(id, f);
    // A repeated create starts no second load.
    if (!u || u->created) return;
    u->created = true;
    loadView(id, f);
}

void StandInMediation::loadView(const std::string& id, AdFormat f) {
    auto it = units_.find(id);
    // One load at a time: a retry and a refresh that fall together do not overlap.
    if (it == units_.end() || it->second.state == State::Loading) return;
    it->second.state = State::Loading;
    ++it->second.loadRequests;
    const bool fill = decideFill(f);
    after(kLoadFrames, [this, id, f, fill] {
        auto it = units_.find(id);
        if (it == units_.end() || it->second.state != State::Loading) return;
        Unit& u = it->second;
        // A view goes back to Idle whether or not it filled; hasAd says whether there is something
        // to show, and it survives a failed refresh, so the old ad stays.
        u.state = State::Idle;
        if (fill) {
            u.hasAd = true;
            u.paid = false;
            viewEvents(f).loaded.Invoke(id, info(id, f));
            // A new ad is owed one impression, paid now if the view is on screen and otherwise by
            // showView. The checks are repeated because the loaded listener may have shown the
            // view, which pays already, or reset everything.
            if (find(id) && units_.at(id).visible && !units_.at(id).paid) payView(id, f);
            return;
        }
        viewEvents(f).loadFailed.Invoke(id, ErrorInfo{kNoFillCode, "No fill"});
        // Without an ad, or while on screen, it keeps trying by itself.
        afterReal(retrySeconds_, [this, id, f] {
            auto it = units_.find(id);
            if (it == units_.end()) return;
            const Unit& u = it->second;
            // A hidden view that already holds an ad stops retrying; one without an ad goes on
            // even while hidden.
            if (u.state != State::Loading && (!u.hasAd || u.visible)) loadView(id, f);
        });
    });
}

void StandInMediation::payView(const std::string& id, AdFormat f) {
    Unit& u = units_.at(id);
    // Marked before the event goes out, so the same ad is not paid twice. The impression counts
    // now, while revenuePaid arrives next frame.
    u.paid = true;
    ++u.impressions;
    after(1, [this, id, f] { viewEvents(f).revenuePaid.Invoke(id, info(id, f)); });
}

void StandInMediation::scheduleRefresh(const std::string& id, AdFormat f) {
    // Taking a new number cancels the cycle before it: show, hide and show give 1, 2 and 3, so the
    // first show's timer finds itself stale and just one cycle runs. Each round re-arms itself
    // whether or not its load fills.
    const std::uint64_t gen = ++units_.at(id).refreshGen;
    afterReal(refreshSeconds_, [this, id, f, gen] {
        auto it = units_.find(id);
        if (it == units_.end() || it->second.refreshGen != gen || !it->second.visible) return;
        loadView(id, f);
        scheduleRefresh(id, f);
    });
}

void StandInMediation::showView(const std::string& id, AdFormat f) {
    auto it = units_.find(id);
    if (it == units_.end() || it->second.format != f || !it->second.created) {
        Debug::LogWarning(
            fmt::format("sdk: {} unit \"{}\" was never created; show ignored", enumWord(f), id));
        return;
    }
    Unit& u = it->second;
    // Showing a visible view again neither pays twice nor restarts the refresh timer.
    if (u.visible) return;
    u.visible = true;
    if (u.hasAd && !u.paid) payView(id, f);
    scheduleRefresh(id, f);
}

// The ad is kept, so showing the view again needs no load, and an ad already paid for is not paid
// again.
void StandInMediation::hideView(const std::string& id, AdFormat f) {
    auto it = units_.find(id);
    if (it == units_.end() || it->second.format != f) return;
    it->second.visible = false;
    ++it->second.refreshGen;  // stops the refresh cycle
}

void StandInMediation::createBanner(const std::string& id, BannerPosition position) {
    // Set before createView, which ignores a view already created, so a second create moves the
    // banner without reloading it.
    if (Unit* u = unit(id, AdFormat::Banner)) u->bannerPos = position;
    createView(id, AdFormat::Banner);
}
void StandInMediation::setBannerBackgroundColor(const std::string& id, Color color) {
    auto it = units_.find(id);
    if (it == units_.end() || it->second.format != AdFormat::Banner) {
        Debug::LogWarning(fmt::format("sdk: banner unit \"{}\" was never created", id));
        return;
    }
    it->second.background = color;
}
void StandInMediation::showBanner(const std::string& id) { showView(id, AdFormat::Banner); }
void StandInMediation::hideBanner(const std::string& id) { hideView(id, AdFormat::Banner); }
void StandInMediation::createMRec(const std::string& id, AdViewPosition position) {
    if (Unit* u = unit(id, AdFormat::Mrec)) u->mrecPos = position;
    createView(id, AdFormat::Mrec);
}
void StandInMediation::showMRec(const std::string& id) { showView(id, AdFormat::Mrec); }
void StandInMediation::hideMRec(const std::string& id) { hideView(id, AdFormat::Mrec); }

// ---- controls and queries ----

void StandInMediation::setFill(AdFormat f, FillMode mode, double fraction) {
    auto& s = settings_[f];
    s.mode = mode;
    // Stored in every mode but read in FillMode::Fraction; a call that leaves it out puts it back
    // to 1.
    s.fraction = std::clamp(fraction, 0.0, 1.0);
}
// This and the getters like it look up without inserting and answer with the FormatSettings
// defaults for a format not yet touched.
FillMode StandInMediation::fillMode(AdFormat f) const {
    auto it = settings_.find(f);
    return it == settings_.end() ? FillMode::All : it->second.mode;
}
double StandInMediation::fillFraction(AdFormat f) const {
    auto it = settings_.find(f);
    return it == settings_.end() ? 1.0 : it->second.fraction;
}
// Replaces the count instead of adding to it; a negative n clears it.
void StandInMediation::failNextLoads(AdFormat f, int n) { settings_[f].failNext = std::max(n, 0); }
int StandInMediation::pendingFailures(AdFormat f) const {
    auto it = settings_.find(f);
    return it == settings_.end() ? 0 : it->second.failNext;
}
void StandInMediation::setDisplayFails(AdFormat f, bool fails) {
    settings_[f].displayFails = fails;
}
void StandInMediation::setShowSeconds(double s) { showSeconds_ = std::max(s, 0.0); }
void StandInMediation::setRevenue(double usd) { revenue_ = std::max(usd, 0.0); }

bool StandInMediation::click(const std::string& id) {
    const Unit* u = find(id);
    if (!u || !isShowing(id)) return false;
    const AdFormat f = u->format;
    // Whether the ad shows is checked at the tap, not again when the event goes out.
    after(1, [this, id, f] {
        if (isView(f))
            viewEvents(f).clicked.Invoke(id, info(id, f));
        else
            fullscreenEvents(f).clicked.Invoke(id, info(id, f));
    });
    return true;
}

bool StandInMediation::isShowing(const std::string& id) const {
    const Unit* u = find(id);
    if (!u) return false;
    // A visible view counts as showing even before its first ad has loaded.
    return isView(u->format) ? u->visible : u->state == State::Showing;
}
bool StandInMediation::isShowing(AdFormat f) const {
    for (auto& [id, u] : units_)
        if (u.format == f && isShowing(id)) return true;
    return false;
}
// A view stays ready while it is on screen, since hasAd is not used up; a full-screen ad stops
// being ready once shown.
bool StandInMediation::isReady(AdFormat f) const {
    for (auto& [id, u] : units_)
        if (u.format == f && (isView(f) ? u.hasAd : u.state == State::Ready)) return true;
    return false;
}
// A copy, in id order, so the caller may close ads while going through it.
std::vector<std::string> StandInMediation::units() const {
    std::vector<std::string> out;
    for (auto& [id, u] : units_) out.push_back(id);
    return out;
}
std::optional<AdFormat> StandInMediation::formatOf(const std::string& id) const {
    const Unit* u = find(id);
    return u ? std::optional(u->format) : std::nullopt;
}
int StandInMediation::loadRequests(const std::string& id) const {
    const Unit* u = find(id);
    return u ? u->loadRequests : 0;
}
int StandInMediation::impressions(const std::string& id) const {
    const Unit* u = find(id);
    return u ? u->impressions : 0;
}
std::optional<BannerPosition> StandInMediation::bannerPosition(const std::string& id) const {
    const Unit* u = find(id);
    // The type check matters: other units hold a default position too, which would pass for a real
    // one.
    return u && u->format == AdFormat::Banner ? std::optional(u->bannerPos) : std::nullopt;
}
std::optional<AdViewPosition> StandInMediation::mrecPosition(const std::string& id) const {
    const Unit* u = find(id);
    return u && u->format == AdFormat::Mrec ? std::optional(u->mrecPos) : std::nullopt;
}
std::optional<Color> StandInMediation::backgroundColor(const std::string& id) const {
    const Unit* u = find(id);
    return u ? u->background : std::nullopt;
}

// ---- accessors ----

using MediationSlot = ServiceSlot<AdMediationSdk, StandInMediation>;
StandInMediation& MediationStandIn() { return MediationSlot::standIn(); }
AdMediationSdk& Mediation() { return MediationSlot::get(); }
void setMediation(AdMediationSdk* impl) { MediationSlot::install(impl); }

// ---- console ----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kAdsUsage =
    "ads fill interstitial|rewarded|appopen|banner|mrec all|none|FRACTION\n"
    "ads failnext FORMAT N\n"
    "ads reward earned|skipped|displayfail\n"
    "ads showtime SECONDS\n"
    "ads revenue USD\n"
    "ads close interstitial|rewarded|appopen";
constexpr std::string_view kAdsExpectUsage =
    "ads expect ready FORMAT true|false\n"
    "ads expect showing FORMAT true|false";

CommandResult adsCommand(const CommandArgs& a) {
    auto& m = MediationStandIn();
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "fill" && a.size() == 3) {
        auto f = enumFromWord<AdFormat>(a[1]);
        if (!f) return CommandResult::usage(kAdsUsage);
        auto mode = enumFromWord<FillMode>(a[2]);
        // "all" and "none" end here; anything else must be a number, so "ads fill banner 0.3" sets
        // FillMode::Fraction with 0.3.
        if (mode && mode != FillMode::Fraction) {
            m.setFill(*f, *mode);
            return CommandResult::ok();
        }
        auto fraction = fromText<double>(a[2]);
        // Refused here, because setFill would quietly clamp it.
        if (!fraction || *fraction < 0 || *fraction > 1)
            return CommandResult::error("ads fill: FRACTION must be between 0 and 1");
        m.setFill(*f, FillMode::Fraction, *fraction);
        return CommandResult::ok();
    }
    if (verb == "failnext" && a.size() == 3) {
        auto f = enumFromWord<AdFormat>(a[1]);
        auto n = countFromText(a[2]);
        if (!f || !n) return CommandResult::usage(kAdsUsage);
        m.failNextLoads(*f, *n);
        return CommandResult::ok();
    }
    if (verb == "reward" && a.size() == 2) {
        auto outcome = enumFromWord<RewardOutcome>(a[1]);
        if (!outcome) return CommandResult::usage(kAdsUsage);
        m.setNextRewardOutcome(*outcome);
        return CommandResult::ok();
    }
    if ((verb == "showtime" || verb == "revenue") && a.size() == 2) {
        auto v = fromText<double>(a[1]);
        if (!v || *v < 0)
            return CommandResult::error(fmt::format("ads {}: expected a number >= 0", verb));
        if (verb == "showtime")
            m.setShowSeconds(*v);
        else
            m.setRevenue(*v);
        return CommandResult::ok();
    }
    if (verb == "close" && a.size() == 2) {
        auto f = enumFromWord<AdFormat>(a[1]);
        if (!f || isView(*f)) return CommandResult::usage(kAdsUsage);
        // The close button of every shown ad of that format.
        bool closed = false;
        // Succeeds if at least one ad closed; close() returns false for units of the format that
        // are not up.
        for (const std::string& id : m.units())
            if (m.formatOf(id) == f && m.close(id)) closed = true;
        if (!closed)
            return CommandResult::error(fmt::format("ads close: no {} ad is showing", a[1]));
        return CommandResult::ok();
    }
    return CommandResult::usage(kAdsUsage);
}

CommandResult adsExpect(const CommandArgs& a) {
    if (a.size() != 3 || (a[0] != "ready" && a[0] != "showing"))
        return CommandResult::usage(kAdsExpectUsage);
    auto f = enumFromWord<AdFormat>(a[1]);
    auto wanted = fromText<bool>(a[2]);
    if (!f || !wanted) return CommandResult::usage(kAdsExpectUsage);
    auto& m = MediationStandIn();
    // For banner and mrec, ready means an ad has loaded and showing means the view is visible.
    bool actual = a[0] == "ready" ? m.isReady(*f) : m.isShowing(*f);
    return CommandResult::expectFlag(fmt::format("{} {}", a[1], a[0]), actual, *wanted);
}

}  // namespace

REGISTER_COMMAND("ads",
                 "fill FORMAT all|none|FRACTION, failnext FORMAT N, "
                 "reward earned|skipped|displayfail, showtime SECONDS, revenue USD: "
                 "how the stand-in ad service answers; close FORMAT: the player closes the "
                 "shown full-screen ad (a rewarded one before its time pays nothing)",
                 adsCommand);
REGISTER_EXPECT("ads expect", "ready|showing FORMAT true|false: an ad of that format", adsExpect);

}  // namespace eng::sdk
