/*
 * Turns PNG files into 8-bit RGBA pixels and back with libspng, reporting failure as false plus a
 * short reason in why. Reading checks the declared size first, then allocates the pixel buffer and
 * decodes straight into it. Writing encodes the whole picture in memory, puts the bytes in a
 * neighbouring file ending in .part and renames that over the target, so the target changes only
 * in the last step.
 */
#include "platform/render/png_image.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/core/asset_cache.h"

namespace eng {
namespace {

constexpr std::uint32_t kMaxSide = kMaxTextureSide;

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool fail(std::string& why, const char* what, int err) {
    why = std::string(what) + ": " + spng_strerror(err);
    return false;
}

}  // namespace

bool readPng(const std::string& path, Image8& out, std::string& why) {
    // The size the header declares, refused above the limit before anything that size is
    // allocated, with the same words as the texture's own load.
    int w = 0, h = 0;
    if (!readPngSize(path, w, h, why)) return false;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        why = "cannot be read";
        return false;
    }
    // Declared after the file and so destroyed before it: the context reads through that FILE.
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return fail(why, "out of memory", SPNG_EMEM);
    // The file is opened afresh after the size check, so the limit is enforced again on the header
    // that is actually decoded.
    spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
    if (int e = spng_set_png_file(ctx.get(), f.get())) return fail(why, "not a PNG", e);
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return fail(why, "not a PNG", e);
    size_t size = 0;
    if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
        return fail(why, "bad PNG", e);
    // Filled in before decoding, so a failure below leaves out changed. loadImageFile passes a
    // local image and so keeps its caller's picture intact.
    out.width = int(ihdr.width);
    out.height = int(ihdr.height);
    out.rgba.assign(size, 0);
    // The TRNS flag turns a tRNS chunk into alpha; without it those pixels would come out opaque.
    if (int e =
            spng_decode_image(ctx.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return fail(why, "bad PNG", e);
    return true;
}

bool writePng(const std::string& path, const Image8& image, std::string& why) {
    // The product is taken in size_t because int would overflow: 30000 x 30000 x 4 is 3.6 billion.
    // A 2 x 3 image must hold exactly 24 bytes.
    if (image.width < 1 || image.height < 1 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        why = "no pixels to write";
        return false;
    }
    // The rename below would put a file in place of a device, pipe or folder of that name.
    std::error_code ec;
    const auto target = std::filesystem::status(path, ec);
    // A name not yet taken passes. status() follows links, so a link to a regular file passes too,
    // and the rename then replaces the link itself.
    if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target)) {
        why = "is not a regular file";
        return false;
    }
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return fail(why, "out of memory", SPNG_EMEM);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(image.width);
    ihdr.height = std::uint32_t(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int e = spng_set_ihdr(ctx.get(), &ihdr)) return fail(why, "cannot encode", e);
    if (int e = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE))
        return fail(why, "cannot encode", e);
    size_t size = 0;
    int err = 0;
    // libspng hands this buffer over to the caller, who must release it with free().
    std::unique_ptr<void, decltype(&std::free)> buf(spng_get_png_buffer(ctx.get(), &size, &err),
                                                    &std::free);
    if (!buf) return fail(why, "cannot encode", err);
    // Written aside and renamed, so a full disk never leaves half a picture under the name.
    const std::string part = path + ".part";
    {
        // Never through a link, and never into a device or pipe left under the aside name.
        const int fd = ::open(
            part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st {};
        // With these flags open() fails with ELOOP on a link and ENXIO on a pipe nobody reads;
        // whatever does open is judged by fstat.
        const bool inTheWay = fd < 0 ? errno == ELOOP || errno == ENXIO
                                     : ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
        if (fd < 0 || inTheWay) {
            if (fd >= 0) ::close(fd);
            why = inTheWay ? fmt::format("cannot be written: {} is not a regular file", part)
                           : "cannot be written";
            return false;
        }
        // From here the stream owns the descriptor, so it is closed by hand only when fdopen
        // fails.
        File f(::fdopen(fd, "wb"));
        if (!f) {
            ::close(fd);
            why = "cannot be written";
            return false;
        }
        // fflush pushes out what stdio still holds, so a full disk shows up here, before the
        // rename.
        if (std::fwrite(buf.get(), 1, size, f.get()) != size || std::fflush(f.get()) != 0) {
            f.reset();
            std::remove(part.c_str());
            why = "cannot be written";
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        why = "cannot be written";
        return false;
    }
    return true;
}

}  // namespace eng
