#include "platform/sdk/consent.h"

#include <gmock/gmock.h>

#include "platform/sdk/mobile_ads.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using namespace eng::sdk;

namespace {

class ConsentTest : public eng::testing::SdkTest {
protected:
    StandInConsent& sdk = ConsentStandIn();
    UserConsentSdk& api = Consent();

    // Runs the update and, when it succeeds, the form, as the game's consent flow does.
    struct Result {
        // Set at whichever step ends the flow, so it is also true after a failed update that never
        // reached the form.
        bool done = false;
        std::optional<FormError> updateError, formError;
    };
    // The callbacks write into the local r, so the flow has to finish before this returns. Ten
    // frames leave room for both steps, and the checks around them prove that the answer came
    // neither inside the call nor too late.
    Result gather() {
        Result r;
        api.requestConsentInfoUpdate({}, [&](std::optional<FormError> e) {
            r.updateError = e;
            // A failed update ends the flow here, and no form is asked for.
            if (e) {
                r.done = true;
                return;
            }
            api.loadAndShowConsentFormIfRequired([&](std::optional<FormError> fe) {
                r.formError = fe;
                r.done = true;
            });
        });
        EXPECT_FALSE(r.done);
        frames(10);
        EXPECT_TRUE(r.done);
        return r;
    }
};

// One scripted path and its expected end. An empty updateError lets the update succeed, and an
// empty expected text means that step reports no error.
struct ConsentCase {
    const char* name;
    StandInConsent::Found found;
    StandInConsent::FormAnswer answer;
    std::optional<std::string> updateError;
    ConsentStatus status;
    bool canRequestAds;
    std::string expectedUpdateError;
    std::string expectedFormError;
    int forms;
};

class StandInConsentPathTest : public ConsentTest,
                               public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(StandInConsentPathTest, EachControlPathEndsAsAPlayerWouldSeeIt) {
    const ConsentCase& c = GetParam();
    sdk.setFound(c.found);
    // The error text is set for every case but is expected back just where the answer is Error.
    sdk.setFormAnswer(c.answer, "form broke");
    sdk.setUpdateError(c.updateError);
    Result r = gather();
    EXPECT_EQ(r.updateError ? r.updateError->message : "", c.expectedUpdateError);
    EXPECT_EQ(r.formError ? r.formError->message : "", c.expectedFormError);
    EXPECT_EQ(api.consentStatus(), c.status);
    EXPECT_EQ(api.canRequestAds(), c.canRequestAds);
    // Counts forms that were put up, so one that ends in an error still counts as 1.
    EXPECT_EQ(sdk.formsShown(), c.forms);
}

using Found = StandInConsent::Found;
using Answer = StandInConsent::FormAnswer;
// A refusal is not an error: the form was shown, the status stays Required and ads stay barred.
// NotRequired is given the answer Refuse to prove that no form is consulted, since ads are still
// allowed. With UpdateError the scripted finding is never reached, so the status stays Unknown.
// The names become test name suffixes, which googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, StandInConsentPathTest,
    ::testing::Values(ConsentCase{"Accepted",
                                  Found::Required,
                                  Answer::Accept,
                                  {},
                                  ConsentStatus::Obtained,
                                  true,
                                  "",
                                  "",
                                  1},
                      ConsentCase{"Refused",
                                  Found::Required,
                                  Answer::Refuse,
                                  {},
                                  ConsentStatus::Required,
                                  false,
                                  "",
                                  "",
                                  1},
                      ConsentCase{"FormError",
                                  Found::Required,
                                  Answer::Error,
                                  {},
                                  ConsentStatus::Required,
                                  false,
                                  "",
                                  "form broke",
                                  1},
                      ConsentCase{"NotRequired",
                                  Found::NotRequired,
                                  Answer::Refuse,
                                  {},
                                  ConsentStatus::NotRequired,
                                  true,
                                  "",
                                  "",
                                  0},
                      ConsentCase{"UpdateError", Found::NotRequired, Answer::Accept, "offline",
                                  ConsentStatus::Unknown, false, "offline", "", 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConsentTest, AFormThatWaitsTakesThePlayersAnswer) {
    sdk.setFormWaitsForAnswer(true);
    sdk.setFormAnswer(Answer::Accept);  // not what the player says
    // The outer optional says whether the callback ran, the inner one whether it brought an error.
    // A plain optional could not tell "still waiting" from "finished without error".
    std::optional<std::optional<FormError>> answered;
    api.requestConsentInfoUpdate({}, [&](std::optional<FormError> e) {
        // A failed ASSERT inside a lambda leaves the lambda, not the test, so the checks on
        // answered below still run.
        ASSERT_FALSE(e);
        api.loadAndShowConsentFormIfRequired([&](std::optional<FormError> fe) { answered = fe; });
    });
    frames(30);
    EXPECT_FALSE(answered) << "the form waits for the player";
    ASSERT_TRUE(sdk.formWaiting());
    // The player refuses although the script says Accept. The Required status below shows that the
    // player's answer wins.
    ASSERT_TRUE(sdk.answerForm(false));
    EXPECT_FALSE(sdk.formWaiting());
    EXPECT_FALSE(sdk.answerForm(true)) << "answered once";
    EXPECT_FALSE(answered) << "the caller hears a frame later";
    frame();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(*answered);
    EXPECT_EQ(api.consentStatus(), ConsentStatus::Required);
    EXPECT_FALSE(api.canRequestAds());
    EXPECT_EQ(sdk.formsShown(), 1);

    // The privacy options form waits the same way; a form that fails to show does not.
    bool changed = false;
    // Becomes true when the callback runs without an error, so one flag covers both.
    api.showPrivacyOptionsForm([&](std::optional<FormError> e) { changed = !e; });
    frames(10);
    ASSERT_TRUE(sdk.answerForm(true));
    frame();
    EXPECT_TRUE(changed);
    EXPECT_TRUE(api.canRequestAds());
    // Waiting is still switched on here, but a form that ends in an error has nothing for a player
    // to answer, so the callback comes without answerForm.
    sdk.setFormAnswer(Answer::Error, "no form");
    std::string error;
    api.showPrivacyOptionsForm([&](std::optional<FormError> e) { error = e ? e->message : ""; });
    frames(10);
    EXPECT_FALSE(sdk.formWaiting());
    EXPECT_EQ(error, "no form");
}

TEST_F(ConsentTest, AnswerIsRememberedByTheNextLaunchUntilReset) {
    EXPECT_FALSE(api.canRequestAds());
    gather();
    ASSERT_TRUE(api.canRequestAds());
    EXPECT_TRUE(std::filesystem::exists(sdk.storePath()));

    // Built after the answer was saved, this instance takes it from the file during construction,
    // with no update or form of its own.
    StandInConsent nextLaunch;
    EXPECT_TRUE(nextLaunch.canRequestAds());
    EXPECT_EQ(nextLaunch.consentStatus(), ConsentStatus::Obtained);
    // its update keeps the answer and shows no form
    nextLaunch.setFound(Found::Required);
    bool done = false;
    nextLaunch.requestConsentInfoUpdate({}, [&](auto e) {
        EXPECT_FALSE(e);
        nextLaunch.loadAndShowConsentFormIfRequired([&](auto fe) { done = !fe; });
    });
    frames(10);
    EXPECT_TRUE(done);
    EXPECT_EQ(nextLaunch.formsShown(), 0);

    api.reset();
    EXPECT_FALSE(api.canRequestAds());
    EXPECT_EQ(api.consentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(std::filesystem::exists(sdk.storePath()));
    // The reset removed the file, but this instance read its copy earlier and has to reload before
    // it notices.
    nextLaunch.reload();
    EXPECT_FALSE(nextLaunch.canRequestAds());
}

TEST_F(ConsentTest, UpdateErrorLeavesAStoredAnswerAlone) {
    gather();
    // The first gather stored a consent. The failed update must report its error and still leave
    // that consent in force, so being offline does not take ads away from a player who agreed.
    sdk.setUpdateError("timeout");
    Result r = gather();
    ASSERT_TRUE(r.updateError);
    EXPECT_EQ(r.updateError->code, StandInConsent::kUpdateErrorCode);
    EXPECT_TRUE(api.canRequestAds());
    EXPECT_EQ(api.consentStatus(), ConsentStatus::Obtained);
}

TEST_F(ConsentTest, PrivacyFormCanWithdrawConsent) {
    gather();
    // Changes the scripted answer after a consent was given, so the privacy options form now
    // replaces it with a refusal.
    sdk.setFormAnswer(Answer::Refuse);
    std::optional<std::optional<FormError>> got;
    api.showPrivacyOptionsForm([&](auto e) { got = e; });
    EXPECT_FALSE(got);
    frames(10);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_FALSE(api.canRequestAds());
    // A fresh instance proves that the withdrawal reached the file and not just memory.
    StandInConsent nextLaunch;
    EXPECT_FALSE(nextLaunch.canRequestAds());
}

TEST_F(ConsentTest, UnreadableFileCountsAsNothingStored) {
    const std::string path = (dir_ / "consent.json").string();
    struct Case {
        const char* text;
        std::string why;
    };
    // Covers broken syntax, wrong types, a missing field, an unknown status and a wrong top-level
    // type. In the first, the third line has 15 characters of quoted key, a colon, a space and
    // "tru" up to column 20, so the parser gives up at column 21, where it needs an "e". The
    // number 1 is not accepted as a boolean.
    const Case cases[] = {
        {"{\n\"status\": \"Obtained\",\n\"canRequestAds\": tru }",
         ": malformed JSON: parse error at line 3, column 21: syntax error while parsing "
         "value - invalid literal; last read: '\"canRequestAds\": tru '"},
        {R"({"status": 3, "canRequestAds": true})", ": status: expected string, got int"},
        {R"({"status": "Obtained", "canRequestAds": 1})",
         ": canRequestAds: expected boolean, got int"},
        {R"({"status": "Obtained"})", ": canRequestAds: missing, expected boolean"},
        {R"({"status": "Granted", "canRequestAds": true})", ": status: unknown status \"Granted\""},
        {"[]", ": expected a JSON object, got array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before reload reads it.
        std::ofstream(path) << c.text;
        // Cleared for each case, so the count of exactly one message below belongs to this reload.
        Logger::clear();
        sdk.reload();
        EXPECT_FALSE(api.canRequestAds());
        // In the fourth case the status is valid and the other field is missing. The status must
        // still end as Unknown, so both fields are taken together or not at all.
        EXPECT_EQ(api.consentStatus(), ConsentStatus::Unknown) << "nothing half-read stays";
        ASSERT_EQ(Logger::captured().size(), 1u);
        EXPECT_EQ(Logger::captured()[0].text,
                  "sdk: ignoring unreadable consent file " + path + c.why);
    }
    std::ofstream(dir_ / "consent.json") << "{not json";
    sdk.reload();
    EXPECT_FALSE(api.canRequestAds());
    EXPECT_TRUE(Logger::contains("ignoring unreadable consent file"));
    // A bad file must not block a new answer: the flow runs as on a first launch and replaces the
    // file, which the next instance can read.
    gather();
    EXPECT_TRUE(api.canRequestAds());
    StandInConsent nextLaunch;
    EXPECT_TRUE(nextLaunch.canRequestAds());
}

TEST_F(ConsentTest, DebugGeographyDecidesWhetherAFormIsNeeded) {
    sdk.setFound(Found::NotRequired);
    RequestParameters p;
    p.debugSettings.debugGeography = DebugGeography::EEA;
    // The debug geography overrides the scripted NotRequired. The null callback shows that a
    // caller may ignore the answer and still read the status later.
    api.requestConsentInfoUpdate(p, nullptr);
    frames(5);
    EXPECT_EQ(api.consentStatus(), ConsentStatus::Required);
}

using MobileAdsTest = eng::testing::SdkTest;

TEST_F(MobileAdsTest, InitialisationReportsAdaptersOrNoStatusOnFailure) {
    auto& sdk = MobileAdsStandIn();
    MobileAds().setPauseOnBackground(true);
    MobileAds().setRaiseAdEventsOnMainThread(true);
    EXPECT_TRUE(sdk.pauseOnBackground());
    EXPECT_TRUE(sdk.raiseAdEventsOnMainThread());

    std::optional<std::optional<InitializationStatus>> got;
    MobileAds().initialize([&](auto s) { got = s; });
    EXPECT_FALSE(got);
    frames(StandInMobileAds::kInitFrames);
    // Checks both levels: the callback ran, and it brought a status.
    ASSERT_TRUE(got && *got);
    const auto& adapters = (*got)->adapterStatusMap;
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters.at("StandInAdapter").initializationState, AdapterState::Ready);
    EXPECT_EQ(adapters.at("ExtraAdapter").initializationState, AdapterState::NotReady);

    sdk.setInitSucceeds(false);
    // Emptied so that the next check proves the second callback ran, rather than seeing the first
    // result again. On failure the callback still comes, with no status inside.
    got.reset();
    MobileAds().initialize([&](auto s) { got = s; });
    frames(StandInMobileAds::kInitFrames);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_EQ(sdk.initializeCalls(), 2);
}

TEST_F(MobileAdsTest, InspectorReportsItsError) {
    MobileAdsStandIn().setInspectorError("no inspector here");
    std::optional<AdInspectorError> got;
    MobileAds().openAdInspector([&](auto e) { got = e; });
    frames(3);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->message, "no inspector here");
}

}  // namespace
