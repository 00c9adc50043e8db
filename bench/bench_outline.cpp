// Smoothing a mesh's normals for its outline: done once per mesh per run, when the first
// outlined object that uses it is created, so a big mesh must not stall that frame.
// Goals: 1,000,000 vertices in at most 50 ms; at least 10 times a per-vertex scan on 20,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "view/outline/smooth_normals.h"

using namespace eng;
using namespace gearloft;

namespace {

struct Soup {
    std::vector<Vector3> positions, normals;
};

// Hard-edged boxes, 24 vertices each, four per face with the face's normal: every corner
// is three vertices at one position, as in the cars and buildings.
Soup boxes(size_t vertices) {
    Soup s;
    s.positions.reserve(vertices);
    s.normals.reserve(vertices);
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t box = 0; s.positions.size() < vertices; ++box) {
        const Vector3 at{float(box % 100) * 3.1f, float(box / 100 % 100) * 2.7f,
                         float(box / 10000) * 3.3f};
        for (int a = 0; a < 3; ++a)
            for (float side : {-1.0f, 1.0f})
                for (float su : {-1.0f, 1.0f})
                    for (float sw : {-1.0f, 1.0f}) {
                        if (s.positions.size() == vertices) return s;
                        const Vector3 n = axes[a] * side;
                        s.positions.push_back(at + n + axes[(a + 1) % 3] * su +
                                              axes[(a + 2) % 3] * sw);
                        s.normals.push_back(n);
                    }
    }
    return s;
}

// The obvious way: every vertex looks through all the others for its position.
std::vector<Vector3> naiveSmooth(const Soup& s) {
    const size_t n = s.positions.size();
    std::vector<Vector3> out = s.normals;
    for (size_t i = 0; i < n; ++i) {
        Vector3 sum;
        int count = 0;
        for (size_t j = 0; j < n; ++j)
            if (s.positions[j] == s.positions[i]) {
                sum += s.normals[j];
                ++count;
            }
        if (count < 2) continue;
        const float len = sum.magnitude();
        out[i] = len > 0.00001f ? sum / len : Vector3{};
    }
    return out;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SmoothNormals(benchmark::State& state) {
    const Soup s = boxes(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(smoothNormals(s.positions, s.normals));
    state.counters["vertices"] = double(s.positions.size());
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_SmoothNormals)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Both ways on the same 20,000 vertices in one run, so the ratio is taken under one load.
void BM_SmoothAgainstScan(benchmark::State& state) {
    const Soup s = boxes(size_t(state.range(0)));
    double fastMs = 0, scanMs = 0;
    int runs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        constexpr int kRepeats = 20;
        for (int k = 0; k < kRepeats; ++k)
            benchmark::DoNotOptimize(smoothNormals(s.positions, s.normals));
        fastMs += msSince(t0) / kRepeats;
        t0 = std::chrono::steady_clock::now();
        auto slow = naiveSmooth(s);
        scanMs += msSince(t0);
        benchmark::DoNotOptimize(slow);
        ++runs;
    }
    state.counters["hashed_ms"] = fastMs / runs;
    state.counters["scan_ms"] = scanMs / runs;
    state.counters["ratio"] = scanMs / fastMs;
    state.counters["goal_ratio"] = 10;
}
BENCHMARK(BM_SmoothAgainstScan)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
