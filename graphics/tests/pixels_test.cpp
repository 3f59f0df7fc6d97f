// Pixel images: BMP layout and round trips, corrupted BMPs, rotations and flips, comparison,
// pixel access, attachment to off-screen windows, drawing through the pixels procedure, and
// images read from picture files.
#include "graphics/pixels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/heap.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "graphics/bmp.h"
#include "graphics/grafport.h"
#include "graphics/grafprocs.h"
#include "graphics/tests/pixels_testwindow.h"
#include "platform/draw_context.h"
#include "tests/support/foundation_testing.h"
#include "tests/support/testing.h"

namespace plexa {
namespace {

using test::Hex;

using test::HandleStream;

// Builds small pixel images from literal values, passes them through the BMP writer and reader,
// the transforms, the comparison, the drawing calls and the picture file loaders, and compares the
// results pixel by pixel. Images are owned by a smart pointer that destroys them through the
// library, so an early return from a failed assertion frees them too. Make and Rows turn grids of
// values into images and back, while Write and Read do the same between images and BMP bytes
// through a memory stream. The plain fixture starts the memory manager before anything is
// allocated; the window fixture adds off-screen windows and restores the current graphics state
// afterwards.
struct ImageDeleter {
    void operator()(VXPixels* image) const { VXDestroyPixelImage(image); }
};
using Image = std::unique_ptr<VXPixels, ImageDeleter>;

// Returns the byte of an 8-bit image, or the whole ARGB word of a 32-bit one. Rows are found
// through rowBytes because they may be padded: a grey row 10 wide takes 12 bytes. The coordinates
// are not checked against the image's size.
uint32_t Px(const VXPixels* image, uint32_t x, uint32_t y) {
    const uint8_t* row = image->bits + size_t(y) * image->rowBytes;
    if (image->depth == 8) return row[x];
    uint32_t word;
    std::memcpy(&word, row + size_t(x) * 4, 4);
    return word;
}

// Stores the value in the form Px reads back; for an 8-bit image only its low byte is kept.
void SetPx(VXPixels* image, uint32_t x, uint32_t y, uint32_t value) {
    uint8_t* row = image->bits + size_t(y) * image->rowBytes;
    if (image->depth == 8) row[x] = uint8_t(value);
    else std::memcpy(row + size_t(x) * 4, &value, 4);
}

// An image from rows of pixel values.
Image Make(bool colour, const std::vector<std::vector<uint32_t>>& rows) {
    // The first row gives the width, so there must be at least one row and no later row may be
    // longer, or its pixels would land past the end of their line.
    Image image(VXCreateEmptyPixelImage(int32_t(rows[0].size()), int32_t(rows.size()), colour));
    for (uint32_t y = 0; y < rows.size(); y++)
        for (uint32_t x = 0; x < rows[y].size(); x++) SetPx(image.get(), x, y, rows[y][x]);
    return image;
}

// Collects width pixels from each row, leaving out padding, so that an image can be compared with
// a literal grid.
std::vector<std::vector<uint32_t>> Rows(const VXPixels* image) {
    std::vector<std::vector<uint32_t>> rows(image->height);
    for (uint32_t y = 0; y < image->height; y++)
        for (uint32_t x = 0; x < image->width; x++) rows[y].push_back(Px(image, x, y));
    return rows;
}

// A failed write is reported but does not end the test, so the bytes returned may then be
// incomplete. The resolution defaults to 0, which the header stores as 0 pixels per metre.
std::string Write(const VXPixels* image, bool fileHeader, int32_t dpiH = 0, int32_t dpiV = 0) {
    HandleStream out;
    EXPECT_EQ(VXWriteBMP(out.stream, fileHeader, image, dpiH, dpiV), 0);
    return out.bytes();
}

// Hands back the status for the caller to judge and always replaces what the image held. The local
// pointer starts as null, so a read that sets nothing leaves the caller with an empty image, not
// an old one.
OSStatus Read(const std::string& bytes, bool fileHeader, Image* image, Point* resolution = nullptr,
             bool swapping = false) {
    HandleStream in(bytes);
    EnableStreamReadByteSwap(in.stream, swapping);
    VXPixels* read = nullptr;
    const OSStatus result = VXReadBMP(in.stream, fileHeader, 0, resolution, &read);
    image->reset(read);
    return result;
}

class PixelsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(status::kNoErr, InitMemoryManager(-1)); }
};

TEST_F(PixelsTest, NewImagesAndRowBytes) {
    struct Case {
        int32_t width, height, colour;
        uint32_t rowBytes, fill;
    };
    // Grey rows are rounded up to a multiple of 4 bytes, 10 to 12 and 1 to 4; colour rows take 4
    // bytes a pixel, so 65535 pixels need 262140. A new grey image is white and a new colour image
    // is all zero, which the last pixel is read to confirm.
    for (const Case& c : {Case{10, 3, 0, 12, 0xFF}, Case{3, 2, 1, 12, 0}, Case{1, 1, 0, 4, 0xFF},
                          Case{65535, 1, 1, 262140, 0}}) {
        SCOPED_TRACE(c.width);
        Image image(VXCreateEmptyPixelImage(c.width, c.height, c.colour));
        ASSERT_TRUE(image);
        EXPECT_EQ(VXGetPixelImageRowBytes(image.get()), c.rowBytes);
        EXPECT_EQ(image->depth, c.colour ? 32 : 8);
        EXPECT_EQ(Px(image.get(), uint32_t(c.width - 1), uint32_t(c.height - 1)), c.fill);
    }
    // A side must lie between 1 and 65535, and the total counts as well: 65535 by 65535 in colour
    // would need about 17 billion bytes, more than a 32-bit size can hold, although each side
    // alone is allowed.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {65536, 1}, {65535, 65535}})
        EXPECT_EQ(VXCreateEmptyPixelImage(w, h, 1), nullptr) << w << "x" << h;
}

// The 2 x 2 fixtures: the grey image's rows are 1-bit, padded to 2 bytes, bottom row first.
TEST_F(PixelsTest, BmpLayoutOfTwoByTwoImages) {
    // Grey is stored at one bit a pixel, the leftmost in the highest bit. The bottom row 200, 10
    // becomes bits 1, 0, or 80 hex, and the top row 0, 255 becomes 0, 1, or 40 hex. 72 dots per
    // inch is stored as 2835 pixels per metre, 130B0000 in little-endian bytes.
    Image grey = Make(false, {{0, 255}, {200, 10}});
    EXPECT_EQ(Write(grey.get(), false, 72, 72),
              Hex("28000000 02000000 02000000 0100 0100 00000000 04000000 130B0000 130B0000"
                  " 00000000 00000000 00000000 FFFFFF00 8000 4000"));
    // Colour is stored as 24-bit blue, green, red without the alpha. Two pixels make 6 bytes,
    // padded to 8, so the rows take 16; with 14 bytes of file header and 40 of image header the
    // file is 70 bytes, 46 hex, and the rows start at 54, 36 hex.
    Image colour = Make(true, {{0xFF112233, 0xFF445566}, {0xFF778899, 0xFFAABBCC}});
    EXPECT_EQ(Write(colour.get(), true),
              Hex("424D 46000000 00000000 36000000"
                  " 28000000 02000000 02000000 0100 1800 00000000 10000000 00000000 00000000"
                  " 00000000 00000000 998877CCBBAA0000 3322116655440000"));
}

TEST_F(PixelsTest, GreyTenByThreeIsFiftyFourBytes) {
    Image image(VXCreateEmptyPixelImage(10, 3, 0));
    SetPx(image.get(), 9, 0, 0);
    const std::string bytes = Write(image.get(), false);
    // 40 bytes of header, 8 of palette and three rows of 2 bytes each. The size field at offset 20
    // counts only the 6 bytes of rows.
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(20, 4), Hex("06000000"));
    EXPECT_EQ(bytes.substr(48), Hex("FFC0 FFC0 FF80"));  // the top row, last, lacks its last pixel
}

TEST_F(PixelsTest, BmpRoundTrips) {
    std::mt19937 random(plexa::test::TestSeed());
    for (bool colour : {false, true}) {
        // The widths lie on both sides of the 8-bit and 16-bit boundaries, where the packing and
        // padding of one-bit rows change. Only values that survive storage are used: grey is 0 or
        // 255, and colour has full alpha.
        for (int32_t width : {1, 2, 7, 10, 15, 16, 17, 33}) {
            for (bool fileHeader : {false, true}) {
                SCOPED_TRACE(testing::Message() << colour << " " << width << " " << fileHeader);
                Image image(VXCreateEmptyPixelImage(width, 3, colour));
                for (uint32_t y = 0; y < 3; y++)
                    for (uint32_t x = 0; x < uint32_t(width); x++)
                        SetPx(image.get(), x, y,
                              colour ? 0xFF000000u | (random() & 0xFFFFFF) : (random() & 1) * 255);
                // The picture is little-endian whatever order the stream swaps words from.
                for (bool swapping : {false, true}) {
                    Image back;
                    Point resolution{};
                    // 300 and 150 differ so that swapped axes would show. They pass through whole
                    // pixels per metre and must come back exactly.
                    ASSERT_EQ(Read(Write(image.get(), fileHeader, 300, 150), fileHeader, &back,
                                   &resolution, swapping), 0);
                    EXPECT_EQ(VXComparePixelImages(image.get(), back.get()), 0);
                    EXPECT_EQ(resolution.h, 300);
                    EXPECT_EQ(resolution.v, 150);
                }
            }
        }
    }
}

TEST_F(PixelsTest, WrittenPixelsAreOpaqueOrThresholdedWhenReadBack) {
    // The alpha is dropped and the colour bytes are stored as they stand: 0x80402010 returns as
    // 0xFF402010, not brightened to make up for its half alpha. For grey the threshold lies
    // between 127 and 128.
    Image colour = Make(true, {{0x80402010, 0x00000000}});
    Image back;
    ASSERT_EQ(Read(Write(colour.get(), false), false, &back), 0);
    EXPECT_EQ(Rows(back.get()), (std::vector<std::vector<uint32_t>>{{0xFF402010, 0xFF000000}}));
    Image grey = Make(false, {{127, 128, 0, 255}});
    ASSERT_EQ(Read(Write(grey.get(), false), false, &back), 0);
    EXPECT_EQ(Rows(back.get()), (std::vector<std::vector<uint32_t>>{{0, 255, 0, 255}}));
}

// Stored forms that the writer does not make: top-down rows, palettes, 32-bit rows, a gap
// before the rows.
TEST_F(PixelsTest, ReadsOtherStoredForms) {
    // The start shared by the pictures below: a header size of 40 and a width of 2. Each case goes
    // on with its height, where FEFFFFFF is -2 and marks rows stored top first.
    const char* info = "28000000 02000000";
    struct Case {
        const char* name;
        std::string bytes;
        bool fileHeader;
        std::vector<std::vector<uint32_t>> rows;
    };
    // In the palette case, index 1 picks 60 50 40, which is blue, green, red and so 0xFF405060,
    // while index 5 lies past the two entries and reads as black. The fourth byte of a 32-bit
    // pixel is ignored: 00, 7F and FF all give opaque pixels. In the last case the rows start at
    // 3A hex, 58, so the four EE bytes after the 54 bytes of headers are skipped.
    const Case cases[] = {
        {"24-bit top-down", Hex(info) + Hex("FEFFFFFF 0100 1800 00000000 00000000 00000000 00000000"
                                            " 00000000 00000000 010203040506 0000"
                                            " 0708090A0B0C 0000"),
         false, {{0xFF030201, 0xFF060504}, {0xFF090807, 0xFF0C0B0A}}},
        {"8-bit palette", Hex(info) + Hex("01000000 0100 0800 00000000 00000000 00000000 00000000"
                                          " 02000000 00000000 30201000 60504000 0105 0000"),
         false, {{0xFF405060, 0xFF000000}}},
        {"32-bit bottom-up", Hex(info) + Hex("02000000 0100 2000 00000000 00000000 00000000 00000000"
                                             " 00000000 00000000 01020300 04050600 0708097F 0A0B0CFF"),
         false, {{0xFF090807, 0xFF0C0B0A}, {0xFF030201, 0xFF060504}}},
        {"32-bit top-down", Hex(info) + Hex("FEFFFFFF 0100 2000 00000000 00000000 00000000 00000000"
                                            " 00000000 00000000 01020300 04050600 0708097F 0A0B0CFF"),
         false, {{0xFF030201, 0xFF060504}, {0xFF090807, 0xFF0C0B0A}}},
        {"gap before the rows", Hex("424D 00000000 00000000 3A000000") + Hex(info) +
                                    Hex("01000000 0100 1800 00000000 00000000 00000000 00000000"
                                        " 00000000 00000000 EEEEEEEE 010203040506 0000"),
         true, {{0xFF030201, 0xFF060504}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_EQ(Read(c.bytes, c.fileHeader, &image), 0);
        // Even the 8-bit palette picture becomes a 32-bit image, since its entries are colours.
        EXPECT_EQ(image->depth, 32);
        EXPECT_EQ(Rows(image.get()), c.rows);
    }
}

TEST_F(PixelsTest, ResolutionFromPixelsPerMetre) {
    Image image = Make(false, {{0}});
    std::string bytes = Write(image.get(), false);
    // Without a file header the horizontal and vertical resolutions sit at offsets 24 and 28.
    // 11811 pixels per metre is 299.9994 per inch, so the reader must round to get 300; cutting
    // off the fraction would give 299.
    std::memcpy(&bytes[24], Hex("232E0000").data(), 4);  // 11811
    std::memcpy(&bytes[28], Hex("130B0000").data(), 4);  // 2835
    Image back;
    Point resolution{};
    ASSERT_EQ(Read(bytes, false, &back, &resolution), 0);
    EXPECT_EQ(resolution.h, 300);
    EXPECT_EQ(resolution.v, 72);
}

TEST_F(PixelsTest, CorruptHeadersFailWithAStatus) {
    Image image = Make(true, {{0xFF000000, 0xFFFFFFFF}, {0xFF000000, 0xFFFFFFFF}});
    const std::string good = Write(image.get(), true);
    // Overwrites bytes in a copy without changing its length, so a case differs from the good
    // picture only in the field it names. Offsets count from the file header, which puts the width
    // at 18, the height at 22 and the bit count at 28.
    auto patch = [](std::string bytes, size_t offset, const char* hex) {
        const std::string with = Hex(hex);
        bytes.replace(offset, with.size(), with);
        return bytes;
    };
    auto with = [&](size_t offset, const char* hex) { return patch(good, offset, hex); };
    // No file or image size to contradict the rows.
    const std::string sizeless = patch(patch(good, 2, "00000000"), 34, "00000000");
    struct Case {
        const char* name;
        std::string bytes;
        OSStatus expect;
    };
    // The status depends on which check comes first. A data offset of 255 contradicts the stored
    // file size of 70 and gives kUnknownFileKind; with the sizes zeroed nothing contradicts it,
    // and running past the 70 bytes gives kEndOfFile. Likewise the 65535 rows of 8 bytes are only
    // found missing from the stream once the size fields are zero.
    const Case cases[] = {
        {"not BM", with(0, "424E"), status::kUnknownFileKind},
        {"header size 12", with(14, "0C000000"), status::kUnknownFileKind},
        {"header longer than the file", with(14, "00010000"), status::kEndOfFile},
        {"width 0", with(18, "00000000"), status::kUnknownFileKind},
        {"width -2", with(18, "FEFFFFFF"), status::kUnknownFileKind},
        {"width 65536", with(18, "00000100"), status::kUnknownFileKind},
        {"height 0", with(22, "00000000"), status::kUnknownFileKind},
        {"height INT_MIN", with(22, "00000080"), status::kUnknownFileKind},
        {"planes 2", with(26, "0200"), status::kUnknownFileKind},
        {"bits 2", with(28, "0200"), status::kUnknownFileKind},
        {"bits 0", with(28, "0000"), status::kUnknownFileKind},
        {"compressed", with(30, "01000000"), status::kUnknownFileKind},
        {"image size too small", with(34, "08000000"), status::kUnknownFileKind},
        {"palette longer than the file", with(46, "FFFFFFFF"), status::kEndOfFile},
        {"data offset inside the header", with(10, "20000000"), status::kUnknownFileKind},
        {"data offset past the end", patch(sizeless, 10, "FF000000"), status::kEndOfFile},
        {"data offset beyond the file size", with(10, "FF000000"), status::kUnknownFileKind},
        {"file size short of the rows", with(2, "40000000"), status::kUnknownFileKind},
        {"rows beyond the file", patch(sizeless, 22, "FFFF0000"), status::kEndOfFile},
        {"truncated row", good.substr(0, good.size() - 1), status::kEndOfFile},
        {"truncated header", good.substr(0, 30), status::kEndOfFile},
        {"empty", std::string(), status::kEndOfFile},
    };
    // In a pool with a small ceiling: an image made before its rows were checked against the
    // stream runs into it, though the read would fail either way.
    test::CappedPool capped(128 * 1024);
    // The tall case would need 65535 x 8 = 524280 bytes of pixels, four times the pool's 131072,
    // so making the image too early hits the ceiling. Clearing the pool's record first keeps one
    // case from being blamed for another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image out;
        Point resolution{1, 1};
        capped.clear();
        EXPECT_EQ(Read(c.bytes, true, &out, &resolution), c.expect);
        EXPECT_FALSE(capped.hitCeiling());
        EXPECT_FALSE(out);
    }
    // The unpatched picture still reads within the same small pool, so the failures above come
    // from the patches and not from the ceiling.
    Image out;
    EXPECT_EQ(Read(good, true, &out), 0);
    out.reset();
}

// Mutated and truncated pictures end with a status or a sound image, never a crash or leak.
TEST_F(PixelsTest, FuzzedBmpsEndWithAStatus) {
    Image grey = Make(false, {{0, 255, 0, 255, 0, 255, 0, 255, 0, 255}, {255, 0, 255, 0, 255, 0, 255, 0, 255, 0}});
    Image colour = Make(true, {{0xFF112233, 0xFF445566, 0xFF778899}, {0xFF000000, 0xFFFFFFFF, 0xFF808080}});
    // The order matters: seeds 0 and 2 have a file header, while 1, 3 and 4 have none. The read
    // below works this out from the index, so a seed added or moved must fit that test.
    const std::string seeds[] = {
        Write(grey.get(), true), Write(grey.get(), false), Write(colour.get(), true),
        Write(colour.get(), false),
        Hex("28000000 02000000 FFFFFFFF 0100 0800 00000000 00000000 00000000 00000000"
            " 02000000 00000000 30201000 60504000 0105 0000"),
    };
    // The sequence comes from one seed, so a failing round, whose number is printed, can be
    // reached again with the same seed.
    std::mt19937 random(plexa::test::TestSeed());
    const uint64_t rounds = plexa::test::StressCount(20000);
    uint64_t read = 0;
    // An image is made only for rows the input holds: never more than a small ceiling.
    test::CappedPool capped(128 * 1024);
    for (uint64_t i = 0; i < rounds; i++) {
        const size_t which = random() % std::size(seeds);
        std::string bytes = seeds[which];
        const int changes = 1 + int(random() % 4);
        for (int k = 0; k < changes; k++) {
            // Half of the changes aim at the first 64 bytes, where the headers are, as those steer
            // the reader most. Some seeds have only 52 bytes, so a position may fall past the end
            // and is then skipped.
            const size_t at = (random() % 2) ? random() % 64 : random() % bytes.size();
            if (at < bytes.size()) bytes[at] = char(random());
        }
        // About a quarter of the pictures are cut to a random length, from nothing up to their
        // full size.
        if (random() % 4 == 0) bytes.resize(random() % (bytes.size() + 1));
        Image image;
        Point resolution{};
        const OSStatus result = Read(bytes, which < 4 && which % 2 == 0, &image, &resolution);
        ASSERT_FALSE(capped.hitCeiling()) << i;
        // Success and image must agree: status 0 comes with an image of at least one pixel, and
        // any other status with none.
        if (result == 0) {
            ASSERT_TRUE(image);
            EXPECT_GE(image->width, 1);
            EXPECT_GE(image->height, 1);
            EXPECT_GE(resolution.h, 0);
            read++;
        } else {
            EXPECT_FALSE(image);
        }
    }
    // If no mutated picture were accepted, the checks on successful reads would never have run.
    EXPECT_GT(read, 0u);
}

// Refuses each write with a status of its own, so the test can tell that the writer hands back the
// stream's error unchanged.
OSStatus FailingWrite(StreamRecord*, const void*, int32_t) { return status::kPermission; }

TEST_F(PixelsTest, WriteFailuresAreReturned) {
    Image image = Make(false, {{0, 255}});
    HandleStream out;
    out.stream->writeProc = FailingWrite;
    EXPECT_EQ(VXWriteBMP(out.stream, true, image.get(), 0, 0), status::kPermission);
    // The refusing stream is still in place, so kParamErr instead of kPermission shows that a null
    // image is turned down before anything is written.
    EXPECT_EQ(VXWriteBMP(out.stream, true, nullptr, 0, 0), status::kParamErr);
}

using Grid = std::vector<std::vector<uint32_t>>;

TEST_F(PixelsTest, RotationsAndFlips) {
    // The grid is not square and its values all differ, so a swapped width and height or a turn
    // the wrong way cannot pass unnoticed.
    const Grid source = {{1, 2, 3}, {4, 5, 6}};
    struct Case {
        const char* name;
        VXPixels* (*op)(const VXPixels*);
        Grid expect;
    };
    const Case cases[] = {
        {"rotate right", VXRotatePixelImageRight, {{4, 1}, {5, 2}, {6, 3}}},
        {"rotate left", VXRotatePixelImageLeft, {{3, 6}, {2, 5}, {1, 4}}},
        {"rotate 180", VXRotatePixelImage180, {{6, 5, 4}, {3, 2, 1}}},
        {"flip horizontal", VXFlipPixelImageHorizontal, {{3, 2, 1}, {6, 5, 4}}},
        {"flip vertical", VXFlipPixelImageVertical, {{4, 5, 6}, {1, 2, 3}}},
    };
    for (bool colour : {false, true}) {
        // Repeats the value in red, green and blue under full alpha, so 2 becomes 0xFF020202 and
        // the same expected grids serve both depths.
        auto word = [&](uint32_t v) { return colour ? 0xFF000000u | (v * 0x010101u) : v; };
        Grid in = source;
        for (auto& row : in)
            for (auto& v : row) v = word(v);
        Image image = Make(colour, in);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " colour " << colour);
            Grid expect = c.expect;
            for (auto& row : expect)
                for (auto& v : row) v = word(v);
            Image out(c.op(image.get()));
            ASSERT_TRUE(out);
            EXPECT_EQ(out->depth, image->depth);
            EXPECT_EQ(Rows(out.get()), expect);
        }
        // The operations return new images and must leave their source as it was.
        EXPECT_EQ(Rows(image.get()), in);
    }
}

// The low three bits choose the transform and higher bits are ignored, which adding 0x10 to each
// code checks. Code 8 has its low bits clear, so like 0 it asks for nothing and gives null. Entry
// 0 of the table only keeps the index equal to the code.
TEST_F(PixelsTest, TransformCodes) {
    Image image = Make(false, {{1, 2, 3}, {4, 5, 6}});
    const Grid expect[8] = {
        {},
        {{4, 1}, {5, 2}, {6, 3}},
        {{6, 5, 4}, {3, 2, 1}},
        {{3, 6}, {2, 5}, {1, 4}},
        {{3, 2, 1}, {6, 5, 4}},
        {{1, 4}, {2, 5}, {3, 6}},  // rotate left, then flip vertical
        {{4, 5, 6}, {1, 2, 3}},
        {{6, 3}, {5, 2}, {4, 1}},  // rotate right, then flip vertical
    };
    EXPECT_EQ(VXTransformPixelImage(image.get(), 0), nullptr);
    EXPECT_EQ(VXTransformPixelImage(image.get(), 8), nullptr);
    for (uint32_t code = 1; code < 8; code++) {
        SCOPED_TRACE(code);
        Image out(VXTransformPixelImage(image.get(), code | 0x10));
        ASSERT_TRUE(out);
        EXPECT_EQ(Rows(out.get()), expect[code]);
    }
    // Code 5 amounts to swapping rows and columns, so one row of two becomes two rows of one.
    Image single = Make(true, {{7, 8}});
    Image out(VXTransformPixelImage(single.get(), 5));
    EXPECT_EQ(Rows(out.get()), (Grid{{7}, {8}}));
}

TEST_F(PixelsTest, Comparison) {
    Image grey(VXCreateEmptyPixelImage(10, 10, 0)), colour(VXCreateEmptyPixelImage(10, 10, 1));
    // Differences are first minus second: depth gives 8 - 32 = -24, height 10 - 12 = -2 and width
    // 13 - 10 = 3.
    EXPECT_EQ(VXComparePixelImages(grey.get(), colour.get()), -24);
    EXPECT_EQ(VXComparePixelImages(grey.get(), grey.get()), 0);
    Image tall(VXCreateEmptyPixelImage(10, 12, 0)), wide(VXCreateEmptyPixelImage(13, 10, 0));
    EXPECT_EQ(VXComparePixelImages(grey.get(), tall.get()), -2);
    EXPECT_EQ(VXComparePixelImages(wide.get(), grey.get()), 3);
    // Padding bytes do not count; pixels compare as A, R, G, B.
    Image a = Make(true, {{0xFF000001, 0x00FFFFFF}}), b = Make(true, {{0xFF000001, 0x00FFFFFF}});
    Image g1 = Make(false, {{1, 2, 3}}), g2 = Make(false, {{1, 2, 3}});
    // A row of three grey pixels takes 4 bytes, so byte 3 is padding.
    g2->bits[3] = 99;
    EXPECT_EQ(VXComparePixelImages(g1.get(), g2.get()), 0);
    EXPECT_EQ(VXComparePixelImages(a.get(), b.get()), 0);
    // 0x01000000 must rank above 0x00FFFFFF because alpha counts first. Comparing the stored bytes
    // of a little-endian word would start with blue and give the opposite answer.
    SetPx(b.get(), 1, 0, 0x01000000);
    EXPECT_LT(VXComparePixelImages(a.get(), b.get()), 0);
    EXPECT_GT(VXComparePixelImages(b.get(), a.get()), 0);
}

// Without a copy the result is the image's own memory, which must not be freed. With one it is a
// new block of two 4-byte rows, padding included, that the caller frees with MemFreePtr.
TEST_F(PixelsTest, PixelBits) {
    Image image = Make(false, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(VXGetPixelImageBits(nullptr, image.get(), false), image->bits);
    uint8_t* copy = VXGetPixelImageBits(nullptr, image.get(), true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SizeOfPtr(copy), 8u);
    EXPECT_EQ(std::memcmp(copy, image->bits, 8), 0);
    copy[0] = 9;
    VXSetPixelImageBits(image.get(), copy, 8);
    EXPECT_EQ(Px(image.get(), 0, 0), 9u);
    const uint8_t big[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    // Nine bytes are more than the image's eight, so the call must change nothing and the 9 set
    // before stays.
    VXSetPixelImageBits(image.get(), big, 9);
    EXPECT_EQ(Px(image.get(), 0, 0), 9u);
    MemFreePtr(copy);
    EXPECT_EQ(VXGetPixelImageBits(nullptr, nullptr, true), nullptr);
}

// The clipboard hook captures nothing, so it leaves what it was given in these globals for the
// test to read.
int gClipboardWidth = 0;
std::string gClipboardText;

TEST_F(PixelsTest, ClipboardGetsThePictureAndItsText) {
    Image image = Make(true, {{0xFF000000, 0xFFFFFFFF, 0xFF000000}});
    VXWriteImageToClipboard(image.get());  // no hook: nothing
    VXPixelsHooks hooks;
    // The text may be null, as it is when the caller passes only an image; the placeholder tells
    // that apart from an empty string.
    hooks.writeImageToClipboard = [](const DrawImage& picture, const char* text) {
        gClipboardWidth = picture.width();
        gClipboardText = text ? text : "(none)";
    };
    VXSetPixelsHooks(hooks);
    VXWriteImageToClipboard(image.get());
    EXPECT_EQ(gClipboardWidth, 3);
    EXPECT_EQ(gClipboardText, "(none)");
    VXWriteImageToClipboard(image.get(), "R1\n");
    EXPECT_EQ(gClipboardText, "R1\n");
    // The hooks outlive the test, so they are cleared to keep later tests from reaching this one.
    VXSetPixelsHooks({});
}

class PixelWindowTest : public PixelsTest {
protected:
    void SetUp() override {
        // The memory manager has to be running before the off-screen windows are installed.
        PixelsTest::SetUp();
        plexa::test::InstallTestOffScreenWindows();
        saved_ = VXGetCurrentGrafState();
    }
    void TearDown() override { VXSetCurrentGrafState(saved_); }
    VXGrafState* saved_ = nullptr;
};

TEST_F(PixelWindowTest, AnAttachedImageIsTheWindowsDrawingSurface) {
    Image image(VXCreateEmptyPixelImage(20, 20, 0));
    VXGrafState* first = plexa::test::NewTestOffScreenWindow(image.get());
    VXGrafState* second = plexa::test::NewTestOffScreenWindow(nullptr);
    EXPECT_EQ(VXGetWindowImage(first), image.get());
    // The link runs both ways, the window to its image and the image to its owner, and both ends
    // must change together when it moves.
    EXPECT_EQ(image->owner, first);

    VXSetCurrentGrafState(first);
    VXSetOrigin(first, 10, 10);
    const Rect r = {12, 12, 15, 15};  // v first: pixels 2..4 after the origin
    VXRectDispatch(&r, 1);
    EXPECT_EQ(Px(image.get(), 3, 3), 0u);
    EXPECT_EQ(Px(image.get(), 5, 5), 255u);

    // Attaching to a second window detaches from the first.
    EXPECT_EQ(VXSetWindowImage(second, image.get()), nullptr);
    // The attach call returns null here, where the second window had no image, and also below for
    // a window that cannot take one. Its result alone proves nothing, so the links are read back.
    EXPECT_EQ(VXGetWindowImage(first), nullptr);
    EXPECT_EQ(VXGetWindowImage(second), image.get());
    VXSetCurrentGrafState(second);
    // The origin of 10, 10 belongs to the first window. Through the second, the unit rectangle at
    // 0, 0 lands on the image's first pixel.
    const Rect s = {0, 0, 1, 1};
    VXRectDispatch(&s, 1);
    EXPECT_EQ(Px(image.get(), 0, 0), 0u);

    // Other kinds of window have no image.
    VXGrafState onScreen;
    EXPECT_EQ(VXSetWindowImage(&onScreen, image.get()), nullptr);
    EXPECT_EQ(VXGetWindowImage(&onScreen), nullptr);
    EXPECT_EQ(image->owner, second);

    // Destroying an attached image detaches it.
    image.reset();
    EXPECT_EQ(VXGetWindowImage(second), nullptr);
    // The second window is still current, so it is deselected before it is freed.
    VXSetCurrentGrafState(nullptr);
    plexa::test::FreeTestOffScreenWindow(first);
    plexa::test::FreeTestOffScreenWindow(second);
}

TEST_F(PixelWindowTest, PixelsProcedureDrawsImagesAndMasks) {
    // Only the pixel at 1, 1 is black. The colour target starts as all zero, so a white pixel that
    // was drawn differs from one left alone: modes 0 and 10 write opaque white, while mode 11
    // leaves those pixels at 0.
    Image source = Make(false, {{255, 255}, {255, 0}});
    struct Case {
        int16_t mode;
        uint32_t dark, light;
    };
    for (const Case& c : {Case{0, 0xFF000000, 0xFFFFFFFF}, Case{11, 0xFF000000, 0},
                          Case{10, 0xFF000000, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.mode);
        Image target(VXCreateEmptyPixelImage(4, 4, 1));
        VXGrafState* window = plexa::test::NewTestOffScreenWindow(target.get());
        const Rect dest = {0, 0, 2, 2};
        VXDrawPixels(source.get(), nullptr, &dest, c.mode);
        EXPECT_EQ(Px(target.get(), 1, 1), c.dark);
        EXPECT_EQ(Px(target.get(), 0, 0), c.light);
        // The destination covers pixels 0 and 1 in each direction, so this one must stay
        // untouched.
        EXPECT_EQ(Px(target.get(), 3, 3), 0u);
        VXSetCurrentGrafState(nullptr);
        plexa::test::FreeTestOffScreenWindow(window);
    }
}

TEST_F(PixelWindowTest, DrawingAnImageOfAnotherWindowKeepsItAttached) {
    Image source = Make(false, {{0, 0}, {0, 0}});
    Image target(VXCreateEmptyPixelImage(4, 4, 0));
    VXGrafState* owner = plexa::test::NewTestOffScreenWindow(source.get());
    VXGrafState* window = plexa::test::NewTestOffScreenWindow(target.get());
    // The single source pixel is enlarged to cover pixels 2 and 3 both ways. No state is selected
    // first: drawing relies on the window made last being current.
    const Rect source1 = {0, 0, 1, 1}, dest = {2, 2, 4, 4};  // part of the image, scaled up
    VXDrawPixels(source.get(), &source1, &dest, 0);
    EXPECT_EQ(Px(target.get(), 3, 3), 0u);
    EXPECT_EQ(Px(target.get(), 1, 1), 255u);
    EXPECT_EQ(VXGetWindowImage(owner), source.get());

    // A window's own image is not drawn into itself; the other window's image is, and stays
    // attached to it.
    VXSetCurrentGrafState(owner);
    const Rect own = {0, 0, 2, 2};
    VXDrawPixels(source.get(), nullptr, &own, 0);
    EXPECT_EQ(VXGetWindowImage(owner), source.get());
    VXDrawPixels(target.get(), nullptr, &own, 0);
    EXPECT_EQ(VXGetWindowImage(window), target.get());
    // The source was black all over and the target's top left corner is still white, so 255 here
    // can only have come from the second drawing.
    EXPECT_EQ(Px(source.get(), 0, 0), 255u);
    VXSetCurrentGrafState(nullptr);
    plexa::test::FreeTestOffScreenWindow(owner);
    plexa::test::FreeTestOffScreenWindow(window);
}

TEST_F(PixelWindowTest, DrawnPicturesFollowTheImageAndTheWindowScale) {
    Image source = Make(false, {{0, 0}, {0, 0}});
    Image target(VXCreateEmptyPixelImage(8, 8, 0));
    VXGrafState* owner = plexa::test::NewTestOffScreenWindow(source.get());
    VXGrafState* window = plexa::test::NewTestOffScreenWindow(target.get());
    // The factors are fixed-point, with kFixed24One standing for 1, so this window draws at twice
    // the size.
    SetWindowScaleFactors(&window->geometry, 2 * kFixed24One, 2 * kFixed24One);
    const Rect dest = {0, 0, 2, 2};
    VXDrawPixels(source.get(), nullptr, &dest, 0);
    EXPECT_EQ(Px(target.get(), 3, 3), 0u);  // scaled to 4 x 4
    EXPECT_EQ(Px(target.get(), 4, 4), 255u);

    // Drawing into the image through its window shows in the next drawing of it.
    VXSetCurrentGrafState(owner);
    const Rect all = {0, 0, 2, 2};
    // Erasing goes through the owner window but changes the image's own pixels to white. If the
    // next drawing used a picture kept from before, the pixel at 3, 3 would stay black.
    VXEraseRect(&all);
    VXSetCurrentGrafState(window);
    VXDrawPixels(source.get(), nullptr, &dest, 0);
    EXPECT_EQ(Px(target.get(), 3, 3), 255u);
    // So do new bits set into it.
    const uint8_t black[8] = {};
    VXSetPixelImageBits(source.get(), black, sizeof black);
    VXDrawPixels(source.get(), nullptr, &dest, 11);
    EXPECT_EQ(Px(target.get(), 3, 3), 0u);
    VXSetCurrentGrafState(nullptr);
    plexa::test::FreeTestOffScreenWindow(owner);
    plexa::test::FreeTestOffScreenWindow(window);
}

// Returns false both when no picture can be made from the pixels and when the file cannot be
// written, so callers need one check.
bool WritePicture(const std::string& path, const uint8_t* pixels, int width, int height,
                  int rowBytes, DrawPixelFormat format) {
    auto picture = DrawImage::FromPixels(pixels, width, height, rowBytes, format);
    return picture && picture->WritePNG(path);
}

TEST_F(PixelsTest, ImagesFromPictureFiles) {
    plexa::test::TempDir dir;
    // The second pixel's colour bytes do not exceed its alpha, as premultiplied pixels require,
    // and it must come back from the PNG unchanged.
    const uint32_t argb[2] = {0xFFFF0000, 0x80404040};
    ASSERT_TRUE(WritePicture(dir.file("Tool_3.png"), reinterpret_cast<const uint8_t*>(argb), 2, 1,
                             8, DrawPixelFormat::kARGB32));
    const uint8_t grey[4] = {0, 200, 0, 0};
    ASSERT_TRUE(WritePicture(dir.file("Grey.png"), grey, 2, 1, 4, DrawPixelFormat::kGrey8));

    Point resolution{};
    Image colour(VXCreatePixelImageFromURL(dir.file("Tool_3.png").c_str(), false, &resolution));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->depth, 32);
    EXPECT_EQ(Rows(colour.get()), (Grid{{0xFFFF0000, 0x80404040}}));
    // No resolution was given when the picture was written, yet the reader reports a usable one.
    EXPECT_GT(resolution.h, 0);

    Image dimmed(VXCreatePixelImageFromURL(dir.file("Tool_3.png").c_str(), true, nullptr));
    ASSERT_TRUE(dimmed);
    // Dimming takes alpha from 255 to 191, about three quarters, and the premultiplied red from
    // 255 to 96, about three eighths.
    EXPECT_EQ(Px(dimmed.get(), 0, 0), 0xBF600000u);

    // An id of -1 adds no number, so the name becomes Grey.png, while an id of 3 gives Tool_3.png.
    // An empty and a null extension both lead to the PNG file.
    Image fromGrey(VXLoadImageResourceFrom(dir.path(), "Grey", "", -1));
    ASSERT_TRUE(fromGrey);
    EXPECT_EQ(fromGrey->depth, 8);
    EXPECT_EQ(Rows(fromGrey.get()), (Grid{{0, 200}}));

    Image resource(VXLoadImageResourceFrom(dir.path(), "Tool", nullptr, 3));
    ASSERT_TRUE(resource);
    EXPECT_EQ(VXComparePixelImages(resource.get(), colour.get()), 0);
    EXPECT_EQ(VXResourceImagePath("/r", "Icon", 7, "ico"), "/r/Icon_7.ico");

    // Starts at 5, 5 so that a failed load can be seen to set the resolution back to zero.
    resolution = {5, 5};
    EXPECT_EQ(VXCreatePixelImageFromURL(dir.file("missing.png").c_str(), false, &resolution), nullptr);
    EXPECT_EQ(resolution.h, 0);
    ASSERT_TRUE(plexa::test::WriteFile(dir.file("junk.png"), "not a picture"));
    EXPECT_EQ(VXCreatePixelImageFromURL(dir.file("junk.png").c_str(), false, nullptr), nullptr);
    EXPECT_EQ(VXLoadImageResourceFrom(dir.path(), "Tool", "", 4), nullptr);
}

// Icons are read from the resources' images folder once and handed out as copies: a dimmed load
// leaves the next plain one undimmed, and every load has the file's pixels.
TEST_F(PixelsTest, IconsLoadedAgainAreTheFilesPictures) {
    plexa::test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("images").c_str(), 0755), 0);
    const uint32_t argb[2] = {0xFFFF0000, 0x80404040};
    const std::string icon = dir.file("images/Icon_7.png");
    ASSERT_TRUE(WritePicture(icon, reinterpret_cast<const uint8_t*>(argb), 2, 1, 8, DrawPixelFormat::kARGB32));
    // The variable must be set before the first icon is asked for, since the loader takes only a
    // number and looks in the images folder below this directory.
    setenv("PLEXA_RESOURCE_DIR", dir.path().c_str(), 1);
    Image plain(VXLoadPixelImageFromIcon(7, false));
    // The dimmed load sits between two plain ones on purpose: if it darkened a shared picture, the
    // third load would show it.
    Image dimmed(VXLoadPixelImageFromIcon(7, true));
    Image again(VXLoadPixelImageFromIcon(7, false));
    Image missing(VXLoadPixelImageFromIcon(8, false));
    // Cleared before the assertions, because a failed one returns at once and would leave the
    // variable set for later tests.
    unsetenv("PLEXA_RESOURCE_DIR");
    ASSERT_TRUE(plain && dimmed && again);
    EXPECT_EQ(Rows(plain.get()), (Grid{{0xFFFF0000, 0x80404040}}));
    EXPECT_EQ(Rows(again.get()), (Grid{{0xFFFF0000, 0x80404040}}));
    // Dimming an icon and dimming its file directly must give the same pixels.
    Image fileDimmed(VXCreatePixelImageFromURL(icon.c_str(), true, nullptr));
    ASSERT_TRUE(fileDimmed);
    EXPECT_EQ(VXComparePixelImages(dimmed.get(), fileDimmed.get()), 0);
    EXPECT_EQ(missing, nullptr);
}

}  // namespace
}  // namespace plexa
