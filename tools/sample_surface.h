// The off-screen surface of the sample tools: a white ARGB bitmap standing for a window, drawn
// by a procedure through the renderer and written as a PNG.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/datafile.h"
#include "foundation/openfile.h"
#include "foundation/tempfiles.h"
#include "graphics/render.h"
#include "platform/draw_context.h"
#include "tools/tool_support.h"

namespace plexa::tools {

struct SampleWindow {
    QZBitmap bitmap;
};

inline int32_t SampleKind(void*) { return kQZWindowOffScreen; }
inline bool SampleImage(void* w, QZBitmap* out) {
    *out = static_cast<SampleWindow*>(w)->bitmap;
    return true;
}

// Returns the program's exit status: 0 when the PNG was written. The image is written under a
// pending name beside its file and takes the file's name only when it is whole, so that a failure
// leaves an older file of that name as it was.
inline int DrawSampleToPNG(const char* tool, int w, int h, void (*draw)(QZPort*), const char* path) {
    if (!OutputPathFree(tool, path, "the image file cannot be made")) return kFailed;
    FileSpec target{}, pending{};
    std::string pendingPath;
    OSStatus st = ToolFileSpec(path, &target);
    if (st == status::kNoErr) {
        pending = target;
        st = CreateTemporaryFileBeside("Png", &pending);
    }
    if (st == status::kNoErr) st = CreateURLFromFileSpec(&pending, false, &pendingPath);
    if (st != status::kNoErr) {
        if (pending.name[0]) (void)VXDeleteFile(&pending);  // the failure to make it is the one said
        return Fail(tool, path, "the image file cannot be made", st);
    }
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFFFF);
    SampleWindow window{{reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4, DrawPixelFormat::kARGB32}};
    QZWindowHooks hooks;
    hooks.kind = SampleKind;
    hooks.image = SampleImage;
    QZSetWindowHooks(hooks);
    QZPort* port = QZPortAlloc(&window);
    if (!port || !QZInstallContext(port)) {
        if (port) QZPortFree(port);
        (void)VXDeleteFile(&pending);  // nothing was drawn
        return Fail(tool, path, "no drawing context for the image", status::kOutOfMemory);
    }
    QZSetFocus(port, -1);
    draw(port);
    QZReleaseContext(port);
    QZPortFree(port);
    auto image = DrawImage::FromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, w * 4,
                                       DrawPixelFormat::kARGB32);
    if (!image || !image->WritePNG(pendingPath)) {
        (void)VXDeleteFile(&pending);  // not whole: the older file stays
        return Fail(tool, path, "the image could not be written");
    }
    if ((st = VXReplaceFile(&target, &pending)) != status::kNoErr) {
        (void)VXDeleteFile(&pending);  // the failure to rename is the one said
        return Fail(tool, path, "the image could not be written", st);
    }
    return 0;
}

}  // namespace plexa::tools
