#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

using namespace eng;

namespace {

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { Random::reset(); }
};

// Every kind of draw, interleaved as game code does it.
std::vector<float> mixedDraws(int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(float(Random::Range(0, 10)));
        out.push_back(Random::value());
        out.push_back(Random::Range(0.4f, 1.0f));
        out.push_back(Random::insideUnitSphere().x);
    }
    return out;
}

TEST_F(RandomTest, SeedFixesTheWholeSequence) {
    Random::InitState(1234);
    EXPECT_TRUE(Random::seeded());
    EXPECT_EQ(Random::seed(), 1234);
    auto first = mixedDraws(50);
    Random::InitState(1234);
    EXPECT_EQ(mixedDraws(50), first);
    Random::InitState(1235);
    EXPECT_NE(mixedDraws(50), first);
}

// Scripts and saved test expectations rely on what a seed gives; a change of generator or of
// the mapping to ranges would silently change every seeded run.
TEST_F(RandomTest, SeedGivesTheSameDrawsOnEveryBuild) {
    Random::InitState(42);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(Random::Range(0, 1000));
    EXPECT_EQ(draws, (std::vector<int>{83, 378, 205, 335, 841, 938, 905, 937}));
    EXPECT_FLOAT_EQ(Random::value(), 0.411871046f);
}

// A console seed must be told apart from the clock's, and forgetting it goes back to the clock.
TEST_F(RandomTest, WithoutASeedItStartsFromTheClock) {
    (void)Random::value();
    EXPECT_FALSE(Random::seeded());
    Random::InitState(5);
    EXPECT_TRUE(Random::seeded());
    Random::reset();
    (void)Random::value();
    EXPECT_FALSE(Random::seeded());
}

TEST_F(RandomTest, IntRangesStayInsideAndReachBothEnds) {
    struct Case {
        int lo, hi;
    };
    Random::InitState(7);
    for (Case c : {Case{0, 2}, {150, 300}, {-3, 0}, {0, 1}, {INT_MIN, INT_MAX}}) {
        std::set<int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = Random::Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
            ASSERT_LT(v, c.hi) << c.lo << ".." << c.hi;
            seen.insert(v);
        }
        if (std::int64_t(c.hi) - c.lo <= 150) {
            EXPECT_EQ(seen.size(), size_t(c.hi - c.lo)) << c.lo << ".." << c.hi;
        }
    }
    // An empty range gives its lower end, as the engine's does.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
}

// The rain's coin: each draw is heads with probability one half, whatever came before.
TEST_F(RandomTest, CoinIsFairAndIndependentOfTheLastDraw) {
    Random::InitState(99);
    const int n = 20000;
    int ones = 0, pairs[2][2] = {{0, 0}, {0, 0}};
    int last = Random::Range(0, 2);
    for (int i = 0; i < n; ++i) {
        int v = Random::Range(0, 2);
        ones += v;
        ++pairs[last][v];
        last = v;
    }
    EXPECT_NEAR(ones / double(n), 0.5, 0.02);
    for (auto& row : pairs)
        for (int count : row) EXPECT_NEAR(count / double(n), 0.25, 0.02);
}

TEST_F(RandomTest, FloatsStayInsideTheirBounds) {
    Random::InitState(3);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float g = Random::Range(0.4f, 1.0f);
        ASSERT_GE(g, 0.4f);
        ASSERT_LE(g, 1.0f);
        float r = Random::Range(2.0f, -2.0f);  // bounds given the other way round
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 2.0f);
        ASSERT_LE(Random::insideUnitSphere().magnitude(), 1.0f + 1e-6f);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}

}  // namespace
