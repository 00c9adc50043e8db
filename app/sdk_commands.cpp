#include "app/sdk_commands.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/mobile_ads.h"

namespace gearloft {
namespace sdk = eng::sdk;
using Args = std::vector<std::string>;
using Result = Console::Result;

namespace {

// Matches the two lower-case words exactly: "True", "1" and empty text give nullopt, which lets
// callers tell bad text from a plain false.
std::optional<bool> parseBool(std::string_view s) {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

std::optional<long long> parseInt(std::string_view s) {
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed. An empty or overflowing number sets ec, but "12x" parses as 12
    // without an error and is caught only because ptr stops at the x.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parseNumber(std::string_view s) {
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan". A NaN would slip through range tests such as *v < 0,
    // since its comparisons are false, so non-finite values are turned away here for all callers.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> parseCount(std::string_view s) {
    auto v = parseInt(s);
    // The upper limit fits an int, so the cast below loses nothing, and with negatives refused the
    // later casts to size_t cannot wrap.
    if (!v || *v < 0 || *v > 1'000'000'000) return std::nullopt;
    return int(*v);
}

// The rest of the line as one text, so an unquoted message still reads whole.
std::string joinFrom(const Args& a, size_t from) {
    std::string out;
    // The space goes before each word but the first: {"form", "error", "no", "net"} from 2 gives
    // "no net". A start at or past the end gives empty text.
    for (size_t i = from; i < a.size(); ++i) out += (i > from ? " " : "") + a[i];
    return out;
}

Result usage(const std::string& help) { return Console::error("usage: " + help); }

// The failure text carries the actual value, not the wanted one: a rewarded ad that is not ready
// when true was wanted gives "rewarded ready false".
Result expectBool(const std::string& what, bool actual, bool wanted) {
    if (actual == wanted) return Console::ok();
    return Console::failed(fmt::format("{} {}", what, actual));
}

// Serves both as the reply to a malformed line and as the registered help. It is plain text kept
// by hand, so a verb added to adsCommand has to be added here too.
const char* const kAdsHelp =
    "ads fill interstitial|rewarded|appopen|banner|mrec all|none|FRACTION\n"
    "ads failnext FORMAT N\n"
    "ads reward earned|skipped|displayfail\n"
    "ads showtime SECONDS\n"
    "ads revenue USD\n"
    "ads expect ready FORMAT true|false\n"
    "ads expect showing FORMAT true|false";

// Each branch tests the verb together with its exact word count, so a known verb with a missing or
// extra word drops through to the usage reply at the end.
Result adsCommand(const Args& a) {
    auto& m = sdk::MediationStandIn();
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "fill" && a.size() == 3) {
        auto f = sdk::adFormatFromName(a[1]);
        if (!f) return usage(kAdsHelp);
        if (a[2] == "all") {
            m.setFill(*f, sdk::FillMode::All);
        } else if (a[2] == "none") {
            m.setFill(*f, sdk::FillMode::None);
        } else {
            // Whatever is neither "all" nor "none" is read as a fraction, so a misspelt "al" gets
            // the range message instead of the usage. Both ends count as valid: 0 and 1 are
            // accepted.
            auto fraction = parseNumber(a[2]);
            if (!fraction || *fraction < 0 || *fraction > 1)
                return Console::error("ads fill: FRACTION must be between 0 and 1");
            m.setFill(*f, sdk::FillMode::Fraction, *fraction);
        }
        return Console::ok();
    }
    if (verb == "failnext" && a.size() == 3) {
        auto f = sdk::adFormatFromName(a[1]);
        auto n = parseCount(a[2]);
        // Format and count are both checked before the call, so one bad word is enough to leave
        // the pending failures untouched.
        if (!f || !n) return usage(kAdsHelp);
        m.failNextLoads(*f, *n);
        return Console::ok();
    }
    if (verb == "reward" && a.size() == 2) {
        if (a[1] == "earned")
            m.setNextRewardOutcome(sdk::RewardOutcome::Earned);
        else if (a[1] == "skipped")
            m.setNextRewardOutcome(sdk::RewardOutcome::Skipped);
        else if (a[1] == "displayfail")
            m.setNextRewardOutcome(sdk::RewardOutcome::DisplayFail);
        else
            return usage(kAdsHelp);
        return Console::ok();
    }
    // The two verbs share a branch because both take one finite number of at least 0; the verb is
    // tested again below to pick the setter.
    if ((verb == "showtime" || verb == "revenue") && a.size() == 2) {
        auto v = parseNumber(a[1]);
        if (!v || *v < 0)
            return Console::error(fmt::format("ads {}: expected a number >= 0", verb));
        if (verb == "showtime")
            m.setShowSeconds(*v);
        else
            m.setRevenue(*v);
        return Console::ok();
    }
    // The condition admits only "ready" and "showing", which is why the choice below can treat
    // anything but "ready" as "showing".
    if (verb == "expect" && a.size() == 4 && (a[1] == "ready" || a[1] == "showing")) {
        auto f = sdk::adFormatFromName(a[2]);
        auto wanted = parseBool(a[3]);
        if (!f || !wanted) return usage(kAdsHelp);
        bool actual = a[1] == "ready" ? m.isReady(*f) : m.isShowing(*f);
        return expectBool(fmt::format("{} {}", a[2], a[1]), actual, *wanted);
    }
    return usage(kAdsHelp);
}

const char* const kConsentHelp =
    "consent found required|notrequired\n"
    "consent form accept|refuse|error \"MESSAGE\"\n"
    "consent updateerror \"MESSAGE\"|none\n"
    "consent reset\n"
    "consent stored obtained|notrequired|required|none\n"
    "consent expect canrequest true|false";

Result consentCommand(const Args& a) {
    auto& c = sdk::ConsentStandIn();
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "found" && a.size() == 2) {
        if (a[1] == "required")
            c.setFound(sdk::StandInConsent::Found::Required);
        else if (a[1] == "notrequired")
            c.setFound(sdk::StandInConsent::Found::NotRequired);
        else
            return usage(kConsentHelp);
        return Console::ok();
    }
    if (verb == "form" && a.size() >= 2) {
        using Answer = sdk::StandInConsent::FormAnswer;
        // The length tests differ on purpose of grammar: accept and refuse take no further word,
        // while error takes the rest of the line. An argument can itself be empty, so the joined
        // message is tested as well as the word count.
        if (a[1] == "accept" && a.size() == 2)
            c.setFormAnswer(Answer::Accept);
        else if (a[1] == "refuse" && a.size() == 2)
            c.setFormAnswer(Answer::Refuse);
        else if (a[1] == "error" && a.size() >= 3 && !joinFrom(a, 2).empty())
            c.setFormAnswer(Answer::Error, joinFrom(a, 2));
        else
            return usage(kConsentHelp);
        return Console::ok();
    }
    if (verb == "updateerror" && a.size() >= 2) {
        // "none" clears the error only when it stands alone. "updateerror none left" has three
        // words and sets the message "none left".
        if (a.size() == 2 && a[1] == "none")
            c.setUpdateError(std::nullopt);
        else if (auto msg = joinFrom(a, 1); !msg.empty())
            c.setUpdateError(msg);
        else
            return usage(kConsentHelp);
        return Console::ok();
    }
    if (verb == "reset" && a.size() == 1) {
        sdk::Consent().reset();
        return Console::ok();
    }
    // As if an earlier launch had left this answer behind.
    if (verb == "stored" && a.size() == 2) {
        using S = sdk::ConsentStatus;
        // Maps script words to statuses; note that "none" stands for Unknown. A word that is not
        // in the table runs off the end of the loop into the usage reply.
        static const std::pair<const char*, S> kinds[] = {{"obtained", S::Obtained},
                                                          {"notrequired", S::NotRequired},
                                                          {"required", S::Required},
                                                          {"none", S::Unknown}};
        for (auto& [name, status] : kinds)
            if (a[1] == name) {
                c.storeAnswer(status);
                return Console::ok();
            }
        return usage(kConsentHelp);
    }
    if (verb == "expect" && a.size() == 3 && a[1] == "canrequest") {
        auto wanted = parseBool(a[2]);
        if (!wanted) return usage(kConsentHelp);
        return expectBool("canrequest", sdk::Consent().canRequestAds(), *wanted);
    }
    return usage(kConsentHelp);
}

const char* const kMobileAdsHelp = "mobileads init ok|fail";

Result mobileAdsCommand(const Args& a) {
    if (a.size() == 2 && a[0] == "init" && (a[1] == "ok" || a[1] == "fail")) {
        // The condition has already limited the word to "ok" or "fail", so comparing with "ok"
        // alone settles both cases.
        sdk::MobileAdsStandIn().setInitSucceeds(a[1] == "ok");
        return Console::ok();
    }
    return usage(kMobileAdsHelp);
}

const char* const kAnalyticsHelp =
    "analytics deps available|unavailable|DEPENDENCY_STATUS\n"
    "analytics expect count NAME N\n"
    "analytics expect param NAME INDEX PARAM VALUE";

// Numbers compare by value, so "0.0015" matches however the event wrote it.
bool valueMatches(const sdk::Parameter::Value& v, const std::string& wanted) {
    // Text parameters compare character by character, so a stored text "5" does not match "5.0",
    // though a stored number 5 does.
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v) == wanted;
    auto n = parseNumber(wanted);
    if (!n) return false;
    if (auto* i = std::get_if<long long>(&v)) return double(*i) == *n;
    // Whatever is neither text nor long long has to be a double by now; std::get throws for
    // another alternative, so a new value type needs its own branch above.
    return std::get<double>(v) == *n;
}

Result analyticsCommand(const Args& a) {
    auto& an = sdk::AnalyticsStandIn();
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "deps" && a.size() == 2) {
        std::optional<sdk::DependencyStatus> s;
        if (a[1] == "available")
            s = sdk::DependencyStatus::Available;
        else if (a[1] == "unavailable")
            s = sdk::DependencyStatus::UnavailableOther;
        else
            s = sdk::dependencyStatusFromName(a[1]);
        if (!s) return usage(kAnalyticsHelp);
        an.setDependencyResult(*s);
        return Console::ok();
    }
    if (verb == "expect" && a.size() == 4 && a[1] == "count") {
        auto n = parseCount(a[3]);
        if (!n) return usage(kAnalyticsHelp);
        size_t actual = an.count(a[2]);
        // The count has to be exact: three events fail an expected two, and the message gives the
        // number found.
        if (actual == size_t(*n)) return Console::ok();
        return Console::failed(fmt::format("{} events named {}", actual, a[2]));
    }
    if (verb == "expect" && a.size() == 6 && a[1] == "param") {
        auto index = parseCount(a[3]);
        if (!index) return usage(kAnalyticsHelp);
        const sdk::LoggedEvent* e = an.event(a[2], size_t(*index));
        // A missing event is a failed expectation, not a malformed line. The message gives how
        // many events have the name, to compare with the index asked for.
        if (!e) return Console::failed(fmt::format("{} events named {}", an.count(a[2]), a[2]));
        // The first parameter with the wanted name decides the result; a later one with the same
        // name is not looked at.
        for (const auto& p : e->params)
            if (p.name == a[4]) {
                if (valueMatches(p.value, a[5])) return Console::ok();
                return Console::failed(fmt::format("{} = {}", a[4], sdk::parameterText(p.value)));
            }
        return Console::failed(fmt::format("no parameter {}", a[4]));
    }
    return usage(kAnalyticsHelp);
}

const char* const kAttributionHelp = "attribution expect count ADTYPE N";

Result attributionCommand(const Args& a) {
    if (a.size() == 4 && a[0] == "expect" && a[1] == "count") {
        auto type = parseInt(a[2]);
        auto n = parseCount(a[3]);
        // The type may be negative, unlike the count, so it goes through parseInt and is checked
        // here before narrowing. 3000000000 parses as a long long but is above 2147483647 and
        // gives the usage reply.
        if (!type || !n || *type < INT32_MIN || *type > INT32_MAX) return usage(kAttributionHelp);
        size_t actual = sdk::AttributionStandIn().count(int(*type));
        if (actual == size_t(*n)) return Console::ok();
        return Console::failed(fmt::format("{} impressions of ad type {}", actual, *type));
    }
    return usage(kAttributionHelp);
}

}  // namespace

// Builds a new list on each call. A row added here is all registerSdkCommands needs to offer
// another command.
std::vector<SdkCommand> sdkCommands() {
    return {
        {"ads", adsCommand, kAdsHelp},
        {"consent", consentCommand, kConsentHelp},
        {"mobileads", mobileAdsCommand, kMobileAdsHelp},
        {"analytics", analyticsCommand, kAnalyticsHelp},
        {"attribution", attributionCommand, kAttributionHelp},
    };
}

void registerSdkCommands(Console& console) {
    // The returned vector lives until the loop ends, so the references into it hold while
    // addCommand runs.
    for (auto& c : sdkCommands()) console.addCommand(c.name, c.fn, c.help);
}

}  // namespace gearloft
