// The livery painter's engine work. Goals: baking 1,000 stamps into a 1024 x 1024 canvas in
// at most 20 ms (the CPU compositor and the GL read-back, same run); saving a livery costs
// the main thread at most 1 ms a frame while it encodes; libspng's encode against libpng's on
// the same picture.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_save.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_bake.h"
#include "platform/runtime.h"
#include "platform/window/window.h"
#include "tests/window/test_display.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

Image8 picture(int side, int seed) {
    Image8 img{side, side, std::vector<std::uint8_t>(size_t(side) * size_t(side) * 4)};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &img.rgba[size_t((y * side + x) * 4)];
            const float dx = float(x - side / 2), dy = float(y - side / 2);
            p[0] = std::uint8_t(x * 255 / side);
            p[1] = std::uint8_t((y + seed * 40) * 255 / side);
            p[2] = std::uint8_t(128 + 100 * std::sin(float(x * y + seed) * 0.01f));
            p[3] = dx * dx + dy * dy < float(side * side) / 4 ? 255 : 0;  // a round sticker
        }
    return img;
}

// The canvas rig at the painter's sizes: a 1024 canvas one unit high, a background quad,
// and 1,000 stamps of 64-pixel stickers at the default brush (0.082: about 54 canvas pixels),
// turned and flipped, some half transparent.
Camera* canvasRig() {
    Engine::reset();
    GameObject* camGo = Engine::createObject("canvasCam");
    camGo->transform()->setPosition({100, 0, -1});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 0.5f;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->targetTexture = RenderTexture::Create("BenchCanvas", 1024, 1024);
    auto* mr = Engine::createObject("background")->AddComponent<MeshRenderer>();
    mr->transform()->setPosition({100, 0, 0.5f});
    mr->sharedMesh = Mesh::Create(
        "BenchQuad", {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
        {0, 2, 1, 0, 3, 2}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    auto m = Material::Create("BenchBase", "Unlit/Color");
    m->SetTexture("_MainTex", Texture::FromImage("BenchBackground", picture(1024, 0)));
    mr->setSharedMaterial(m);
    std::shared_ptr<Texture> stickers[4];
    for (int i = 0; i < 4; ++i)
        stickers[i] = Texture::FromImage("BenchSticker" + std::to_string(i), picture(64, i + 1));
    for (int i = 0; i < 1000; ++i) {
        auto* s = Engine::createObject("stamp")->AddComponent<SpriteRenderer>();
        const float a = float(i) * 2.399f, r = 0.45f * std::sqrt(float(i) / 1000);
        s->transform()->setPosition({100 + r * std::cos(a), r * std::sin(a), 0});
        s->transform()->setRotation(Quaternion::Euler(0, 0, float(i * 13 % 360)));
        const float b = 0.082f;
        s->transform()->setLocalScale({i % 3 ? b : -b, i % 5 ? b : -b, b});
        s->sprite = stickers[i % 4];
        s->pixelsPerUnit = 100;
        s->sortingOrder = i;
        s->color = {1, 1, 1, i % 4 == 0 ? 0.5f : 1};
    }
    return cam;
}

void BM_BakeCpu(benchmark::State& state) {
    Camera* cam = canvasRig();
    Image8 out;
    for (auto _ : state) {
        composeCamera(*cam, out);
        benchmark::DoNotOptimize(out.rgba.data());
    }
    Engine::reset();
}
BENCHMARK(BM_BakeCpu)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same rig drawn by GL into the render texture and read back (Mesa's llvmpipe under
// Xvfb when there is no GPU).
void BM_BakeGl(benchmark::State& state) {
    std::string why;
    if (!gearloft::testing::startTestDisplay(why)) {
        state.SkipWithError(("no display: " + why).c_str());
        return;
    }
    Window::installHooks();
    Runtime::installHooks();
    WindowOptions o;
    o.sound = false;
    o.vsync = false;
    o.interactive = false;
    auto w = std::make_unique<Window>(o);
    Camera* cam = canvasRig();
    Engine::frame(1.0 / 60);  // textures up once, as the painter's canvas has them
    Image8 out;
    std::string err;
    for (auto _ : state) {
        readRenderTexture(cam->targetTexture, out, err);
        benchmark::DoNotOptimize(out.rgba.data());
    }
    Engine::reset();
    w.reset();
}
BENCHMARK(BM_BakeGl)->Unit(benchmark::kMillisecond)->MinTime(2);

// Frames while a 1024 livery encodes and is written: the worst frame's main-thread time,
// the hand-over included.
void BM_SaveLiveryFrames(benchmark::State& state) {
    Engine::reset();
    const Image8 img = picture(1024, 3);
    const std::string path =
        (std::filesystem::temp_directory_path() / "gearloft_bench_livery.png").string();
    double worst = 0, frames = 0, saves = 0;
    for (auto _ : state) {
        Image8 copy = img;  // the bake hands its picture over
        bool done = false;
        auto t0 = Clock::now();
        saveImageAsync(std::move(copy), path, [&](bool, const std::string&) { done = true; });
        worst = std::max(worst, msSince(t0));
        while (!done) {
            t0 = Clock::now();
            Engine::frame(1.0 / 60);
            worst = std::max(worst, msSince(t0));
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ++saves;
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames_per_save"] = frames / std::max(saves, 1.0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveLiveryFrames)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EncodeSpng(benchmark::State& state) {
    const Image8 img = picture(1024, 5);
    const std::string path =
        (std::filesystem::temp_directory_path() / "gearloft_bench_spng.png").string();
    std::string why;
    for (auto _ : state) writePng(path, img, why);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeSpng)->Unit(benchmark::kMillisecond)->MinTime(2);

// libpng at the same setting (fastest compression), to a file the same way.
void BM_EncodeLibpng(benchmark::State& state) {
    const Image8 img = picture(1024, 5);
    const std::string path =
        (std::filesystem::temp_directory_path() / "gearloft_bench_libpng.png").string();
    std::vector<png_const_bytep> rows(size_t(img.height));
    for (int y = 0; y < img.height; ++y) rows[size_t(y)] = &img.rgba[size_t(y * img.width * 4)];
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            state.SkipWithError("libpng failed");
            return;
        }
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, const_cast<png_bytepp>(rows.data()));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
