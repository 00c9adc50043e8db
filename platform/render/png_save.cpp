/*
 * Saves images on one background thread and reports back on the main thread. saveImageAsync moves
 * a job into the inbox, the worker writes it and moves it to the finished list, and deliver,
 * called from an input-phase hook or from finishImageSaves, runs its callback. The mutex guards
 * the two queues and the stop flag; the pending count has no lock, so the public save functions
 * belong on the main thread. The rest builds checked paths for named pictures and loads them.
 */
#include "platform/render/png_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/services.h"

namespace eng {
namespace fs = std::filesystem;
namespace {

// The saver thread and its work, in three parts: the worker's own, the main thread's own and
// the shared ones under the mutex.
struct Saver {
    // Belongs to one thread at a time: it is moved into the inbox, out to the worker, and back
    // through finished, so its fields need no lock of their own.
    struct Job {
        Image8 image;
        std::string path;
        ImageSaved onDone;
        bool ok = false;
        std::string why;
    };

    // The worker's.
    std::thread thread;

    // The main thread's.
    std::size_t pending = 0;  // handed over, not called back
    bool hooked = false;

    // Shared.
    std::mutex mu;
    std::condition_variable wake, done;
    std::deque<Job> inbox;
    std::vector<Job> finished;
    bool stop = false;

    // Joins before the mutex and queues are destroyed, as the worker uses them until it returns.
    // It runs no callbacks.
    ~Saver() {
        {
            std::lock_guard lock(mu);
            stop = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
    }

    static void write(Job& job) {
        std::error_code ec;
        const fs::path dir = fs::path(job.path).parent_path();
        if (!dir.empty()) fs::create_directories(dir, ec);
        if (ec) {
            job.why = fmt::format("cannot make the folder {}: {}", dir.string(), ec.message());
            return;
        }
        job.ok = writePng(job.path, job.image, job.why);
        job.image = {};  // its memory goes on this thread, not in the frame that calls back
    }

    void run() {
        std::unique_lock lock(mu);
        for (;;) {
            wake.wait(lock, [&] { return stop || !inbox.empty(); });
            // An empty inbox here means stop was set, so saves already queued are still written
            // before the thread ends.
            if (inbox.empty()) return;
            Job job = std::move(inbox.front());
            inbox.pop_front();
            // Writing is the slow part; unlocked, it lets the main thread queue and collect other
            // jobs meanwhile.
            lock.unlock();
            write(job);
            lock.lock();
            finished.push_back(std::move(job));
            done.notify_all();
        }
    }

    // Main thread: calls back what is done, without waiting for a busy lock.
    void deliver(bool wait) {
        std::vector<Job> ready;
        {
            std::unique_lock lock(mu, std::try_to_lock);
            if (!lock.owns_lock()) {
                if (!wait) return;
                lock.lock();
            }
            // Taken out in one swap so the callbacks run without the lock: an onDone that starts
            // another save locks this same mutex.
            ready.swap(finished);
        }
        for (Job& job : ready) {
            --pending;
            if (!job.ok) Debug::LogWarning(fmt::format("image {}: {}", job.path, job.why));
            if (job.onDone) job.onDone(job.ok, job.why);
        }
    }
};

Saver& saver() {
    static Saver s;
    return s;
}

}  // namespace

void saveImageAsync(Image8 image, std::string path, ImageSaved onDone) {
    Saver& s = saver();
    if (!s.hooked) {
        s.hooked = true;
        Engine::addHook(Phase::Input, [] { saver().deliver(false); });
    }
    // The worker starts with the first save and stays joinable until the destructor, so later
    // saves reuse it.
    if (!s.thread.joinable()) s.thread = std::thread(&Saver::run, &s);
    ++s.pending;
    {
        std::lock_guard lock(s.mu);
        Saver::Job job;
        job.image = std::move(image);
        job.path = std::move(path);
        job.onDone = std::move(onDone);
        s.inbox.push_back(std::move(job));
    }
    s.wake.notify_one();
}

std::size_t pendingImageSaves() { return saver().pending; }

void finishImageSaves() {
    Saver& s = saver();
    // One pass may not be enough: with three saves pending and one finished, it delivers that one
    // and waits again for the other two. Saves started by a callback are waited for as well.
    while (s.pending > 0) {
        {
            std::unique_lock lock(s.mu);
            s.done.wait(lock, [&] { return !s.finished.empty(); });
        }
        s.deliver(true);
    }
}

std::string resourceImagePath(const std::string& name, std::string& why) {
    // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
    // names would be refused as control characters.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\") == std::string::npos &&
                       std::none_of(name.begin(), name.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (!plain) {
        why = fmt::format("\"{}\" is not a plain file name", name);
        return {};
    }
    const std::string& data = Application::persistentDataPath();
    if (data.empty()) {
        why = "there is no data folder";
        return {};
    }
    return (fs::path(data) / "Resources" / (name + ".png")).string();
}

bool loadImageFile(const std::string& path, Image8& out) {
    Image8 read;
    std::string why;
    if (!readPng(path, read, why)) {
        Debug::LogWarning(fmt::format("image {} refused: {}", path, why));
        return false;
    }
    out = std::move(read);
    return true;
}

}  // namespace eng
