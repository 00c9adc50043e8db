// Settings store costs: a read must be cheap enough to do anywhere in a frame, the end-of-frame
// save must cost the frame almost nothing (the writer thread does the disk work), and a frame's
// writes must reach the disk soon after it. Beside it, for comparison in the same run, the same
// frames committed on the main thread with the same durability (synchronous=FULL). Last, the
// writer's look before each commit whether the save is still the file it opened.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/file_watch.h"
#include "platform/store/settings_store.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 1000;
constexpr int kWritesPerFrame = 10;
constexpr int kFrames = 20000;
constexpr int kPacedFrames = 600;  // ten seconds at 60 frames a second

std::vector<std::string> keyNames() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back(fmt::format("CurrentGun{}", i));
    return keys;
}

struct TempDir {
    fs::path dir = fs::path("/tmp") / fmt::format("gearloft-bench-store-{}", ::getpid());
    TempDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string db() const { return (dir / "settings.db").string(); }
};

struct TempStore {
    TempDir dir;
    eng::SettingsStore store;
    TempStore() {
        eng::Logger::setEcho(false);
        if (!store.open(dir.db())) std::abort();
        const auto keys = keyNames();
        for (const auto& key : keys) store.SetInt(key, 0);
        if (!store.flush()) std::abort();
    }
    ~TempStore() { store.close(); }
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Median, p99 and worst of a set of samples, as counters: rare stalls make the mean a poor
// picture.
void spread(benchmark::State& state, std::vector<double> samples, const std::string& unit) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_" + unit] = samples[samples.size() / 2];
    state.counters["p99_" + unit] = samples[samples.size() * 99 / 100];
    state.counters["max_" + unit] = samples.back();
}

// Times the saving part of each frame. A frame over the 0.1 ms budget is also told apart by
// what the thread's context switches say: it waited (blocked on something) or was preempted
// (the machine gave its core to another thread), which no code of ours can prevent.
class FrameTimer {
public:
    explicit FrameTimer(std::size_t frames) { micros_.reserve(frames); }
    void start() {
        ::getrusage(RUSAGE_THREAD, &before_);
        start_ = Clock::now();
    }
    Clock::time_point stop() {
        const auto end = Clock::now();
        rusage after{};
        ::getrusage(RUSAGE_THREAD, &after);
        const double us = micros(end - start_);
        micros_.push_back(us);
        if (us > 100.0) {
            ++over_;
            waited_ += after.ru_nvcsw != before_.ru_nvcsw;
            preempted_ += after.ru_nivcsw != before_.ru_nivcsw;
        }
        return end;
    }
    void report(benchmark::State& state) const {
        spread(state, micros_, "us");
        state.counters["over_100us"] = double(over_);
        state.counters["over_100us_waited"] = double(waited_);
        state.counters["over_100us_preempted"] = double(preempted_);
    }

private:
    std::vector<double> micros_;
    rusage before_{};
    Clock::time_point start_;
    int over_ = 0, waited_ = 0, preempted_ = 0;
};

// When each handed-over frame was first seen on disk, from the store's count of saved frames.
class ToDisk {
public:
    void handed(std::uint64_t unit, Clock::time_point at) {
        if (unit == 0) return;
        if (handedAt_.empty()) first_ = unit;
        handedAt_.resize(unit - first_ + 1, at);
    }
    void look(std::uint64_t saved, Clock::time_point now) {
        for (; seen_ < handedAt_.size() && first_ + seen_ <= saved; ++seen_)
            millis_.push_back(micros(now - handedAt_[seen_]) / 1000.0);
    }
    bool allSeen() const { return seen_ == handedAt_.size(); }
    const std::vector<double>& millis() const { return millis_; }

private:
    std::uint64_t first_ = 0;
    std::vector<Clock::time_point> handedAt_;
    std::size_t seen_ = 0;
    std::vector<double> millis_;
};

// Nanoseconds per read over all the keys in turn, timed over about a tenth of a second.
template <class Read>
double nsPerRead(const std::vector<std::string>& keys, Read read) {
    std::int64_t reads = 0;
    const auto t0 = Clock::now();
    Clock::duration spent{};
    do {
        for (const auto& key : keys) benchmark::DoNotOptimize(read(key));
        reads += std::int64_t(keys.size());
        spent = Clock::now() - t0;
    } while (spent < std::chrono::milliseconds(100));
    return std::chrono::duration<double, std::nano>(spent).count() / double(reads);
}

// Against its floor, timed in the same run (the machines are shared: only the ratio compares
// between runs): a find in a bare hash map of the same keys.
void BM_GetIntAmong1000(benchmark::State& state) {
    TempStore t;
    const auto keys = keyNames();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store.GetInt(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    std::unordered_map<std::string, int> bare;
    for (const auto& key : keys) bare.emplace(key, 0);
    const double floorNs = nsPerRead(keys, [&](const std::string& key) {
        auto it = bare.find(key);
        return it == bare.end() ? 0 : it->second;
    });
    const double readNs = nsPerRead(keys, [&](const std::string& key) { return t.store.GetInt(key); });
    state.counters["floor_ns"] = floorNs;
    state.counters["x_floor"] = readNs / floorNs;  // goal: 1.5 or less
}
BENCHMARK(BM_GetIntAmong1000);

// The game's frames: ten changed values, then commit() hands them to the writer. Until the
// next frame is due the main thread looks at the store's count of saved frames every 50 µs, to
// see how long after its frame each one is on disk.
void saveFrames(benchmark::State& state, std::size_t frames, Clock::duration frameTime) {
    TempStore t;
    const auto keys = keyNames();
    FrameTimer timer(frames);
    ToDisk toDisk;
    int frame = 0;
    std::vector<double> commitUs;  // the hand-over alone, without the writes before it
    commitUs.reserve(frames);
    auto nextFrame = Clock::now();
    for (auto _ : state) {
        ++frame;
        timer.start();
        for (int k = 0; k < kWritesPerFrame; ++k)
            t.store.SetInt(keys[std::size_t((frame * kWritesPerFrame + k) % kKeys)], frame);
        const auto committing = Clock::now();
        const std::uint64_t unit = t.store.commit();
        const auto end = timer.stop();
        commitUs.push_back(micros(end - committing));
        toDisk.handed(unit, end);
        toDisk.look(t.store.saved(), end);
        nextFrame += frameTime;
        for (auto now = Clock::now(); now < nextFrame; now = Clock::now()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            toDisk.look(t.store.saved(), Clock::now());
        }
    }
    while (!toDisk.allSeen()) toDisk.look(t.store.saved(), Clock::now());
    if (!t.store.flush()) state.SkipWithError("saving failed");
    timer.report(state);
    spread(state, commitUs, "commit_us");
    spread(state, toDisk.millis(), "to_disk_ms");
    state.counters["to_disk_over_50ms"] = double(std::count_if(
        toDisk.millis().begin(), toDisk.millis().end(), [](double ms) { return ms > 50.0; }));
}

// Frames back to back, far faster than any disk: the writer is as far behind as it gets.
void BM_FrameSaveWithWriter(benchmark::State& state) { saveFrames(state, kFrames, {}); }
BENCHMARK(BM_FrameSaveWithWriter)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// At 60 frames a second, as the game runs.
void BM_FrameSaveWithWriterAt60Hz(benchmark::State& state) {
    saveFrames(state, kPacedFrames, std::chrono::microseconds(16667));
}
BENCHMARK(BM_FrameSaveWithWriterAt60Hz)->Iterations(kPacedFrames)->Unit(benchmark::kMillisecond);

// For comparison: each frame committed on the main thread in WAL mode with synchronous=FULL
// and the automatic checkpoints, through a reused prepared upsert, as the store did before it
// had a writer.
void BM_FrameSaveSyncFullOnMainThread(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    bool ok = sqlite3_open(dir.db().c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                           "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER "
                           "NOT NULL, value) WITHOUT ROWID",
                           nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO settings (key, type, value) VALUES (?1, 0, ?2) ON "
                                 "CONFLICT (key) DO UPDATE SET type = excluded.type, value = "
                                 "excluded.value",
                                 -1, &upsert, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) == SQLITE_OK;
    auto step = [&](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        ok = ok && rc == SQLITE_DONE;
    };
    const auto keys = keyNames();
    auto saveFrame = [&](int frame) {
        step(begin);
        for (int k = 0; k < kWritesPerFrame; ++k) {
            const std::string& key = keys[std::size_t((frame * kWritesPerFrame + k) % kKeys)];
            sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, frame);
            step(upsert);
        }
        step(commit);
    };
    for (int frame = 0; frame < kKeys / kWritesPerFrame; ++frame) saveFrame(frame);

    FrameTimer timer(kFrames);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        timer.start();
        saveFrame(frame);
        timer.stop();
    }
    if (!ok) state.SkipWithError(sqlite3_errmsg(db));
    for (sqlite3_stmt* s : {upsert, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
    timer.report(state);
}
BENCHMARK(BM_FrameSaveSyncFullOnMainThread)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The whole file read and summed, as the rare looks do.
eng::FileWatch::Sum sumOfFile(const std::string& path) {
    return [path] {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        return std::optional<std::uint64_t>(eng::sumBytes(
            eng::kSumStart, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    };
}

// The writer's look before each commit at a save of 1000 keys that nobody touched: one stat().
// Here on a copy, so no descriptor of ours meets the store's locks.
void BM_SaveStillOursCheck(benchmark::State& state) {
    TempStore t;
    t.store.close();
    const std::string db = t.dir.db() + ".copy";
    fs::copy_file(t.dir.db(), db);
    eng::FileWatch watch(sumOfFile(db));
    watch.take(db);
    // Past the first looks, which read the file while its time cannot tell yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (watch.look(db) != eng::FileWatch::Seen::Same) state.SkipWithError("file changed");
    for (auto _ : state)
        if (watch.look(db) != eng::FileWatch::Seen::Same) state.SkipWithError("file changed");
}
BENCHMARK(BM_SaveStillOursCheck);

// The rare look after something set the file's time (a touch, a backup tool): the whole save is
// read and summed to tell it from new bytes.
void BM_SaveStillOursCheckAfterATouch(benchmark::State& state) {
    TempStore t;
    t.store.close();  // the journal folded in: the file at its full size
    const std::string copy = t.dir.db() + ".copy";
    fs::copy_file(t.dir.db(), copy);
    eng::FileWatch watch(sumOfFile(copy));
    watch.take(copy);
    timespec when{};
    for (auto _ : state) {
        state.PauseTiming();
        ++when.tv_sec;
        const timespec times[2] = {when, when};
        ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
        state.ResumeTiming();
        if (watch.look(copy) != eng::FileWatch::Seen::Same) state.SkipWithError("file changed");
    }
    state.counters["file_kb"] = double(fs::file_size(copy)) / 1024.0;
}
BENCHMARK(BM_SaveStillOursCheckAfterATouch)->Unit(benchmark::kMicrosecond);

// For comparison, another cheap sign of new contents: the database header (its change counter)
// read on an open descriptor. In WAL mode SQLite bumps the counter only when page 1 changes, so
// it cannot tell on its own.
void BM_DatabaseHeaderRead(benchmark::State& state) {
    TempStore t;
    const int fd = ::open(t.dir.db().c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char header[100];
    for (auto _ : state) benchmark::DoNotOptimize(::pread(fd, header, sizeof header, 0));
    ::close(fd);
}
BENCHMARK(BM_DatabaseHeaderRead);

}  // namespace
