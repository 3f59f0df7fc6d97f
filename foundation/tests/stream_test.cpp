// Streams: file streams against an in-memory model, handle and counter streams, the fixed forms
// of strings and handles, stream-to-stream copy, and damaged input.
#include "foundation/stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/support/foundation_testing.h"
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/byteswap.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/openfile.h"
#include "tests/support/testing.h"

namespace plexa {
namespace {

// The memory manager must be up before a test makes a stream or a handle. A fatal failure in SetUp
// keeps the test body from running, so no test goes on without it.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(status::kNoErr, InitMemoryManager(-1)); }
};

using test::HandleStream;

// O_CREAT makes the file when it is absent, and without O_TRUNC existing contents stay, so a file
// prepared by the test can be opened here too. The result is -1 on failure.
int OpenFd(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT, 0600); }

// Reads, writes, skips, seeks, end changes, flushes and buffer-size changes at random, checking
// every result against a plain string; at the end the file must equal the model byte for byte.
TEST_F(StreamTest, RandomFileStreamEqualsModel) {
    test::TempDir dir;
    // The seed goes into the trace message below, so a failing run can be repeated with the same
    // sequence of steps.
    const uint32_t seed = test::TestSeed();
    const int32_t bufferSizes[] = {0, 100, 600, 4096};
    for (int32_t bufferSize : bufferSizes) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " buffer " << bufferSize);
        // Adding the buffer size gives each size its own sequence, which does not depend on how
        // many numbers the runs before it drew.
        std::mt19937 rng(seed + uint32_t(bufferSize));
        // Gives 0 to n - 1. n must be above zero, since it is the divisor; the calls that depend
        // on the size add 20 or 2000 so that an empty model still works.
        auto rand = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
        std::string model;
        for (int i = 0; i < 3000; ++i) model.push_back(char(rng()));
        const std::string path = dir.file("random" + std::to_string(bufferSize));
        ASSERT_TRUE(test::WriteFile(path, model));
        int fd = OpenFd(path);
        ASSERT_GE(fd, 0);
        StreamRecord* s = nullptr;
        ASSERT_EQ(CreateStream(kStreamFile, StreamTarget::File(fd), &s), 0);
        ASSERT_EQ(SetStreamBufferSize(s, bufferSize), 0);
        int32_t pos = 0;

        const uint64_t steps = test::StressCount(2000);
        for (uint64_t step = 0; step < steps; ++step) {
            const int32_t size = int32_t(model.size());
            switch (rand(10)) {
                // The model is first lengthened if the write passes its end, then overwritten in
                // place. With 3000 bytes and position 2900, a write of 500 replaces the last 100
                // and ends at 3400. A length of zero can come up too and must succeed without
                // changing anything.
                case 0: case 1: case 2: {  // write
                    std::string bytes(size_t(rand(1500)), '\0');
                    for (char& c : bytes) c = char(rng());
                    ASSERT_EQ(StreamWrite(s, bytes.data(), int32_t(bytes.size())), 0);
                    if (pos + bytes.size() > model.size()) model.resize(pos + bytes.size());
                    model.replace(size_t(pos), bytes.size(), bytes);
                    pos += int32_t(bytes.size());
                    break;
                }
                // End of file is reported only when more was asked for than remains. With 100
                // bytes left, a request for 200 gives 100 and kEndOfFile, while a request for
                // exactly 100 gives kNoErr. One time in four the buffer is null: the stream then
                // moves on by the same count without delivering bytes.
                case 3: case 4: case 5: {  // read or skip
                    int32_t want = rand(1500);
                    int32_t count = want;
                    std::string got(size_t(want), '\0');
                    const bool skip = rand(4) == 0;
                    OSStatus st = StreamRead(s, skip ? nullptr : got.data(), &count);
                    int32_t expect = std::min(want, size - pos);
                    ASSERT_EQ(st, want > size - pos ? status::kEndOfFile : status::kNoErr);
                    ASSERT_EQ(count, expect);
                    if (!skip) {
                        ASSERT_EQ(got.substr(0, size_t(count)), model.substr(size_t(pos), size_t(count)));
                    }
                    pos += count;
                    break;
                }
                // The target runs from -10 to size + 9, so both ends of the range get tried.
                // Seeking to the end itself is allowed. A refused seek must leave the position
                // alone: pos is not changed here, and the check after the switch would show a
                // difference.
                case 6: case 7: {  // seek, sometimes out of range
                    int32_t to = rand(size + 20) - 10;
                    OSStatus st = SetStreamPosition(s, to);
                    if (to < 0) {
                        ASSERT_EQ(st, status::kBadPosition);
                    } else if (to > size) {
                        ASSERT_EQ(st, status::kEndOfFile);
                    } else {
                        ASSERT_EQ(st, 0);
                        pos = to;
                    }
                    break;
                }
                // Growing must add zeros, as resize does in the model. Cutting below the current
                // position pulls the position back to the new end: from position 2500, an end of
                // 1000 leaves it at 1000.
                case 8: {  // change the end
                    int32_t to = rand(size + 2000);
                    ASSERT_EQ(SetStreamEnd(s, to), 0);
                    model.resize(size_t(to), '\0');
                    pos = std::min(pos, to);
                    break;
                }
                default:
                    // A new buffer size may come while written bytes are still waiting in the old
                    // buffer. Those bytes, the position and the end must survive the change,
                    // whether the new size is this run's own or any value from 0 to 4999.
                    if (rand(3) == 0) {
                        ASSERT_EQ(SetStreamBufferSize(s, rand(2) ? bufferSize : rand(5000)), 0);
                    } else {
                        ASSERT_EQ(FlushStreamBuffer(s, false), 0);
                    }
                    break;
            }
            // Checked after each step, not just at the end, so a mistake shows at the step that
            // made it. Bytes still in the buffer count in both the position and the end.
            ASSERT_EQ(GetStreamPosition(s), pos);
            ASSERT_EQ(GetStreamEnd(s), int32_t(model.size()));
        }
        // No flush comes before this, so the close has to bring the waiting bytes to the file
        // before it is read back.
        ASSERT_EQ(CloseAndMaybeFlushFileStream(s, true), 0);
        std::string file;
        ASSERT_TRUE(test::ReadFile(path, file));
        ASSERT_EQ(file.size(), model.size());
        // Compared as a plain truth value, since printing two binary strings of thousands of bytes
        // would bury the trace with the seed.
        ASSERT_TRUE(file == model);
    }
}

TEST_F(StreamTest, FileOfTwoGigabytesIsRefused) {
    test::TempDir dir;
    // Positions are signed 32-bit numbers. 0x7FFFFFFF, or 2147483647, is the largest one and still
    // accepted; one byte more cannot be expressed and the stream is refused.
    struct Case { off_t size; OSStatus expect; };
    const Case cases[] = {{0x7FFFFFFF, 0}, {off_t(0x80000000), status::kParamErr}};
    for (const Case& c : cases) {
        int fd = OpenFd(dir.file("big"));
        ASSERT_GE(fd, 0);
        // The length is set without writing any data, so on file systems with sparse files the
        // test needs almost no disk space.
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        StreamRecord* s = nullptr;
        EXPECT_EQ(CreateStream(kStreamFile, StreamTarget::File(fd), &s), c.expect);
        // A refused creation must leave the pointer null, and the block below relies on that to
        // tell the two cases apart. The descriptor is closed by the test in either case.
        EXPECT_EQ(s == nullptr, c.expect != 0);
        if (s) {
            EXPECT_EQ(GetStreamEnd(s), 0x7FFFFFFF);
            ASSERT_EQ(SetStreamPosition(s, 0x7FFFFFFF), 0);
            EXPECT_EQ(StreamWrite(s, "x", 1), status::kParamErr);  // would reach 2 GiB
            DisposeStream(s);
        }
        ::close(fd);
    }
}

TEST_F(StreamTest, OpenFileStreamStatuses) {
    test::TempDir dir;
    StreamRecord* s = nullptr;
    EXPECT_EQ(OpenFileStream("", true, &s), status::kEmptyFileName);
    // With true as the second argument a missing file is an error and is not created. The same
    // argument opens the file for reading only, as the failed writes further down show.
    EXPECT_EQ(OpenFileStream(dir.file("none").c_str(), true, &s), status::kNotFound);
    EXPECT_EQ(OpenFileStream(dir.path().c_str(), true, &s), status::kIsFolder);
    EXPECT_EQ(OpenFileStream("/dev/zero", true, &s), status::kNotRegularFile);
    ASSERT_TRUE(test::WriteFile(dir.file("f"), "abc"));
    ASSERT_EQ(OpenFileStream(dir.file("f").c_str(), true, &s), 0);
    EXPECT_EQ(GetStreamEnd(s), 3);
    EXPECT_EQ(CloseAndMaybeFlushFileStream(s, false), 0);
}

TEST_F(StreamTest, ShortReadDeliversWhatRemains) {
    HandleStream h("0123456789");
    // From position 6 of 10 only four bytes remain. The count goes in as 10 and comes back as 4,
    // and the position ends at 10 even though the status is an error.
    ASSERT_EQ(SetStreamPosition(h.stream, 6), 0);
    char buf[10] = {};
    int32_t count = 10;
    EXPECT_EQ(StreamRead(h.stream, buf, &count), status::kEndOfFile);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(GetStreamPosition(h.stream), 10);
}

TEST_F(StreamTest, CounterCountsAndCannotBeRead) {
    StreamRecord* s = nullptr;
    ASSERT_EQ(CreateStream(kStreamCounter, StreamTarget::Counter(0), &s), 0);
    std::vector<char> bytes(100, 'x');
    EXPECT_EQ(StreamWrite(s, bytes.data(), 100), 0);
    EXPECT_EQ(GetStreamPosition(s), 100);
    EXPECT_EQ(GetStreamEnd(s), 100);
    // The position goes back to 0 so that 100 counted bytes lie ahead. The read then fails because
    // of the kind of stream, not because it stands at the end.
    ASSERT_EQ(SetStreamPosition(s, 0), 0);
    int32_t count = 4;
    EXPECT_EQ(StreamRead(s, bytes.data(), &count), status::kWriteOnly);
    EXPECT_EQ(count, 0);
    DisposeStream(s);
}

TEST_F(StreamTest, HandleChunkRoundsTheEnd) {
    HandleStream h;
    // With a chunk size set, the end covers the storage and not just the bytes written: one byte
    // gives an end of 1024, and the handle is really that large. The position is still 1, so it is
    // what tells how much was written.
    SetHandleStreamChunkSize(h.stream, 1000);
    ASSERT_EQ(StreamWrite(h.stream, "z", 1), 0);
    EXPECT_EQ(GetStreamEnd(h.stream), 1024);
    EXPECT_EQ(SizeOfHandle(h.handle), 1024u);
    // The chunk size goes back to 0 before the end is set to the position. The end is then taken
    // as given, and the handle is cut to the single byte.
    SetHandleStreamChunkSize(h.stream, 0);
    ASSERT_EQ(SetStreamEnd(h.stream, GetStreamPosition(h.stream)), 0);
    EXPECT_EQ(h.bytes(), "z");
}

// A stream grown by moving its end reads zeros in the new part, whatever its storage held there
// before: a handle stream as a file stream does.
TEST_F(StreamTest, GrowingTheEndGivesZeros) {
    test::TempDir dir;
    for (bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "handle");
        HandleStream h;
        StreamRecord* s = h.stream;
        if (file) {
            const int fd = OpenFd(dir.file("grown"));
            ASSERT_GE(fd, 0);
            ASSERT_EQ(CreateStream(kStreamFile, StreamTarget::File(fd), &s), 0);
        }
        const std::string marks(4000, '\xAA');
        ASSERT_EQ(StreamWrite(s, marks.data(), int32_t(marks.size())), 0);
        ASSERT_EQ(SetStreamEnd(s, 8), 0);
        // The ends 3000 and 4000 lie inside the 4000 marked bytes written before the cut to 8, so
        // old 0xAA bytes would show if they were merely uncovered again. 70000 goes past anything
        // the stream has held.
        for (int32_t end : {3000, 4000, 70000}) {
            ASSERT_EQ(SetStreamEnd(s, end), 0);
            ASSERT_EQ(SetStreamPosition(s, 8), 0);
            // The buffer starts with 0x55, so bytes the read failed to deliver cannot pass for
            // zeros.
            std::string back(size_t(end - 8), '\x55');
            int32_t count = end - 8;
            ASSERT_EQ(StreamRead(s, back.data(), &count), 0);
            ASSERT_EQ(count, end - 8);
            EXPECT_EQ(std::count(back.begin(), back.end(), '\0'), end - 8) << "bytes beyond 8 of " << end;
        }
        if (file) {
            EXPECT_EQ(CloseAndMaybeFlushFileStream(s, false), 0);
        }
    }
}

TEST_F(StreamTest, BufferSizeRounding) {
    HandleStream h;
    struct Case { int32_t in, out; };
    // Small sizes rise to 512, larger ones go up to a multiple of 4, so 1001 becomes 1004, and 0
    // stays 0, which means no buffer.
    for (Case c : {Case{100, 512}, Case{1001, 1004}, Case{512, 512}, Case{0, 0}}) {
        ASSERT_EQ(SetStreamBufferSize(h.stream, c.in), 0);
        EXPECT_EQ(h.stream->bufferSize, c.out) << c.in;
    }
}

TEST_F(StreamTest, WordsLongsAndReadSwapping) {
    HandleStream h;
    // The four values lie at offsets 0, 2, 6 and 10, 14 bytes in all. The one written with
    // StreamWriteLongBE starts at 6, where its bytes are compared in big-endian order whatever the
    // machine's own order is.
    ASSERT_EQ(StreamWriteWord(h.stream, 0x1234), 0);
    ASSERT_EQ(StreamWriteLong(h.stream, 0x11223344), 0);
    ASSERT_EQ(StreamWriteLongBE(h.stream, 0xA1B2C3D4), 0);
    ASSERT_EQ(StreamWriteLong(h.stream, 0x01020304), 0);
    const uint8_t be[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(std::memcmp(*h.handle + 6, be, 4), 0);

    for (bool swap : {false, true}) {
        ASSERT_EQ(SetStreamPosition(h.stream, 0), 0);
        // The call returns the setting it replaces. It is false in both passes, because the first
        // pass sets false again; the true set by the second pass comes back from the call after
        // the loop.
        EXPECT_FALSE(EnableStreamReadByteSwap(h.stream, swap));
        uint16_t w;
        uint32_t l;
        ASSERT_EQ(StreamReadWord(h.stream, &w), 0);
        EXPECT_EQ(w, swap ? 0x3412 : 0x1234);
        ASSERT_EQ(StreamReadLong(h.stream, &l), 0);
        EXPECT_EQ(l, swap ? 0x44332211u : 0x11223344u);
        // Steps over the big-endian long, whose form differs from that of its neighbours.
        ASSERT_EQ(OffsetStreamPosition(h.stream, 4), 0);
        uint32_t arr = 0;
        int32_t count = 4;
        // The swap routine is handed in by the caller but applied only while read swapping is on:
        // 0x01020304 comes back unchanged in the first pass and as 0x04030201 in the second.
        ASSERT_EQ(StreamReadSwap(h.stream, &arr, &count, ByteSwapLongArray), 0);
        EXPECT_EQ(arr, swap ? 0x04030201u : 0x01020304u);
    }
    EXPECT_TRUE(EnableStreamReadByteSwap(h.stream, false));
    // The stream now stands at its end. Starting from 99 shows that a failed read sets the result
    // to 0 and does not leave the old value there.
    uint32_t l = 99;
    EXPECT_EQ(StreamReadLong(h.stream, &l), status::kEndOfFile);
    EXPECT_EQ(l, 0u);
}

TEST_F(StreamTest, StringsKeepTheirFormAndFitTheBuffer) {
    HandleStream h;
    ASSERT_EQ(StreamWriteString(h.stream, "abcdefghijklmnopqrst"), 0);  // 20 bytes
    ASSERT_EQ(StreamWriteString(h.stream, ""), 0);
    ASSERT_EQ(StreamWriteString(h.stream, "xy"), 0);
    // A string is stored as a two-byte big-endian length and its bytes, with no terminator: 22 + 2
    // + 4 = 28. The literal is split after \x14 because the letters that follow are hex digits and
    // would join the escape. The length is given because the text contains zero bytes.
    EXPECT_EQ(h.bytes(), std::string("\0\x14" "abcdefghijklmnopqrst" "\0\0" "\0\x02xy", 28));
    // A two-byte length reaches 65535 at most. The string is refused before anything is written,
    // so the end stays at 28 and no stray length is left in the stream.
    std::string tooLong(70000, 'a');
    EXPECT_EQ(StreamWriteString(h.stream, tooLong.c_str()), status::kParamErr);
    EXPECT_EQ(GetStreamEnd(h.stream), 28);

    ASSERT_EQ(SetStreamPosition(h.stream, 0), 0);
    char buf[8];
    // A buffer of 8 takes seven characters and the terminator. The rest of the string is passed
    // over, so the position is 2 + 20 = 22 and the next read starts at a length, not in the middle
    // of the text.
    ASSERT_EQ(StreamReadString(h.stream, buf, 8), 0);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(GetStreamPosition(h.stream), 22);
    ASSERT_EQ(StreamReadString(h.stream, buf, 8), 0);
    EXPECT_STREQ(buf, "");
    // A null buffer skips the string: the empty one ended at 24, and this one takes its length and
    // two characters to 28.
    ASSERT_EQ(StreamReadString(h.stream, nullptr, 0), 0);
    EXPECT_EQ(GetStreamPosition(h.stream), 28);
}

TEST_F(StreamTest, HandlesRoundTripInBothLengthForms) {
    for (bool bigEndian : {false, true}) {
        HandleStream h;
        // The flag is set before the first write and stays on for the reads, since both sides must
        // use the same byte order for the length.
        if (bigEndian) h.stream->flags |= kStreamBigEndianHandles;
        Handle a = AllocHandle(nullptr, 5);
        std::memcpy(*a, "hello", 5);
        Handle empty = AllocHandle(nullptr, 0);
        ASSERT_EQ(StreamWriteHandle(h.stream, a), 0);
        // A null handle and an empty one are written in different ways, because the reads below
        // must give back null for the first and a real handle of size 0 for the second.
        ASSERT_EQ(StreamWriteHandle(h.stream, nullptr), 0);
        ASSERT_EQ(StreamWriteHandle(h.stream, empty), 0);
        const uint8_t* p = reinterpret_cast<uint8_t*>(*h.handle);
        // The length takes four bytes, so a 5 stands in the first byte in the little-endian form
        // and in the last in the big-endian form.
        EXPECT_EQ(bigEndian ? p[3] : p[0], 5);
        ASSERT_EQ(SetStreamPosition(h.stream, 0), 0);
        Handle back = nullptr;
        ASSERT_EQ(StreamReadHandle(h.stream, nullptr, &back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(*back, SizeOfHandle(back)), "hello");
        // The handles that come back belong to the caller, who frees them, the one of size 0
        // included.
        MemFree(back);
        ASSERT_EQ(StreamReadHandle(h.stream, nullptr, &back), 0);
        EXPECT_EQ(back, nullptr);
        ASSERT_EQ(StreamReadHandle(h.stream, nullptr, &back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(SizeOfHandle(back), 0u);
        MemFree(back);
        MemFree(a);
        MemFree(empty);
    }
}

// Damaged input: every reader ends with a status and leaves nothing allocated.
TEST_F(StreamTest, TruncatedAndCorruptInputEndsWithAStatus) {
    struct Case {
        const char* name;
        std::string bytes;
        int reader;  // 0 word, 1 long, 2 string, 3 handle
    };
    // Each input ends too early for what it announces. The string body claims 16 bytes and has 3,
    // and the handle body claims 5 and has 2. The huge length is 0x7FFFFFF0 in little-endian order
    // with nothing after it: positive as a signed number, so a test for negative lengths alone
    // would let it through.
    const Case cases[] = {
        {"word cut", std::string("\x01", 1), 0},
        {"long cut", std::string("\x01\x02\x03", 3), 1},
        {"string length cut", std::string("\x00", 1), 2},
        {"string body cut", std::string("\x00\x10" "abc", 5), 2},
        {"handle length cut", std::string("\x05\x00", 2), 3},
        {"handle body cut", std::string("\x05\x00\x00\x00" "ab", 6), 3},
        {"handle length huge", std::string("\xF0\xFF\xFF\x7F", 4), 3},
    };
    // In a pool with a small ceiling: a length taken before it was checked against the stream
    // runs into the ceiling, though the read would fail either way.
    test::CappedPool capped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleStream h(c.bytes);
        // The pool serves all the cases, so its mark is cleared before each one; otherwise one
        // case that hit the ceiling would make the later ones fail too.
        capped.clear();
        OSStatus st = 0;
        char buf[32];
        Handle out = nullptr;
        uint16_t w;
        uint32_t l;
        switch (c.reader) {
            case 0: st = StreamReadWord(h.stream, &w); break;
            case 1: st = StreamReadLong(h.stream, &l); break;
            case 2: st = StreamReadString(h.stream, buf, sizeof buf); break;
            default: st = StreamReadHandle(h.stream, capped.pool(), &out); break;
        }
        EXPECT_FALSE(capped.hitCeiling());
        // A cut value uses up what is left: the stream must stand at its end, with no handle given
        // out, so a caller that carries on reads no leftover bytes as a new value.
        EXPECT_EQ(st, status::kEndOfFile);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(GetStreamPosition(h.stream), GetStreamEnd(h.stream));
    }
}

TEST_F(StreamTest, StreamToStreamCopiesAndRestoresBuffers) {
    test::TempDir dir;
    std::string data(1000, '\0');
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a block copied to the wrong
    // place by less than that shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    ASSERT_TRUE(test::WriteFile(dir.file("src"), data));
    int srcFd = OpenFd(dir.file("src"));
    int dstFd = OpenFd(dir.file("dst"));
    StreamRecord* src = nullptr;
    StreamRecord* dst = nullptr;
    ASSERT_EQ(CreateStream(kStreamFile, StreamTarget::File(srcFd), &src), 0);
    ASSERT_EQ(CreateStream(kStreamFile, StreamTarget::File(dstFd), &dst), 0);
    // Two different sizes are set so that the check after the copy can tell them apart. 1001 is
    // kept as 1004, and that rounded value is the one to be restored.
    ASSERT_EQ(SetStreamBufferSize(src, 1001), 0);
    ASSERT_EQ(SetStreamBufferSize(dst, 600), 0);
    ASSERT_EQ(StreamWrite(dst, "head", 4), 0);

    // More is asked for than the source has. The 1000 bytes there are copied all the same, the
    // count says so, and the status is kEndOfFile. The target ends at 4 + 1000 = 1004, as the copy
    // starts after "head".
    int32_t count = 3000;
    EXPECT_EQ(StreamToStream(src, dst, &count), status::kEndOfFile);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(src->bufferSize, 1004);
    EXPECT_EQ(dst->bufferSize, 600);
    EXPECT_EQ(GetStreamEnd(dst), 1004);

    // Copying nothing from a source at its end is not an error, unlike asking for more than it
    // has.
    count = 0;
    EXPECT_EQ(StreamToStream(src, dst, &count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(CloseAndMaybeFlushFileStream(src, false), 0);
    ASSERT_EQ(CloseAndMaybeFlushFileStream(dst, false), 0);
    std::string out;
    ASSERT_TRUE(test::ReadFile(dir.file("dst"), out));
    EXPECT_TRUE(out == "head" + data);

    // Into a handle stream, in large chunks.
    HandleStream big(std::string(40000, 'q'));
    HandleStream copy;
    // Asks for exactly what the source holds, so the status is 0 and not kEndOfFile.
    count = 40000;
    EXPECT_EQ(StreamToStream(big.stream, copy.stream, &count), 0);
    EXPECT_EQ(count, 40000);
    EXPECT_TRUE(copy.bytes() == big.bytes());
}

// A file that cannot be written: the failure comes back from the write (unbuffered) or from the
// flush (buffered), and the stream stays consistent with the file.
TEST_F(StreamTest, FailedFileWritesReportAndRecalculate) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir.file("ro"), "abcdef"));
    for (int32_t bufferSize : {0, 512}) {
        StreamRecord* s = nullptr;
        ASSERT_EQ(OpenFileStream(dir.file("ro").c_str(), true, &s), 0);
        ASSERT_EQ(SetStreamBufferSize(s, bufferSize), 0);
        ASSERT_EQ(SetStreamPosition(s, 2), 0);
        if (bufferSize == 0) {
            // Without a buffer the write reaches the file at once and fails, so the end and the
            // position stay where they were.
            EXPECT_EQ(StreamWrite(s, "XYZWVU", 6), status::kParamErr);
            EXPECT_EQ(GetStreamEnd(s), 6);
            EXPECT_EQ(GetStreamPosition(s), 2);
        } else {
            // With a buffer the write is accepted and the end moves to 2 + 6 = 8 before the file
            // has seen a byte. The flush is what fails, and RecalculateStream then takes the end
            // back to the file's real 6.
            EXPECT_EQ(StreamWrite(s, "XYZWVU", 6), 0);
            EXPECT_EQ(GetStreamEnd(s), 8);
            EXPECT_EQ(FlushStreamBuffer(s, false), status::kParamErr);
            ASSERT_EQ(RecalculateStream(s), 0);
            EXPECT_EQ(GetStreamEnd(s), 6);
        }
        // The failure stays with the stream: the close reports it too and leaves it open.
        EXPECT_EQ(GetStreamWriteError(s), status::kParamErr);
        EXPECT_EQ(CloseAndMaybeFlushFileStream(s, false), status::kParamErr);
        // The descriptor is read out of the record first, because the record is gone after
        // DisposeStream and the test still has to close the file.
        const int fd = s->target.fd;
        DisposeStream(s);
        ::close(fd);
        std::string file;
        ASSERT_TRUE(test::ReadFile(dir.file("ro"), file));
        EXPECT_EQ(file, "abcdef");
    }
}

// A full disk in the middle of writes: the bytes that did not reach the file are never reported
// as written. Once a write failed, every later write, flush and close of the stream returns the
// failure, also after the disk has room again, so that a caller who only checks the final flush
// or close learns of it; a stream emptied for writing afresh starts clean.
TEST_F(StreamTest, AFullDiskIsReportedByEveryLaterWriteFlushAndClose) {
    test::TempDir dir;
    const std::string data = [] {
        std::string d;
        for (int i = 0; i < 3000; ++i) d.push_back(char('a' + i % 26));
        return d;
    }();
    struct Case {
        int32_t bufferSize;
        int32_t chunk;  // the caller's writes
        int64_t room;   // bytes the disk takes
    };
    // The room is below the 3000 bytes written in each case, so a loss is certain. The cases put
    // it at different points: at the first byte, right after one full buffer (512 of 512), inside
    // a large write, and at the very last byte (2999).
    const Case cases[] = {
        {0, 100, 0},      {0, 100, 250},   {0, 3000, 1000},  {512, 100, 0},  {512, 100, 512},
        {512, 700, 600},  {512, 3000, 0},  {512, 300, 2999}, {4096, 100, 0}, {4096, 3000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.bufferSize << " chunk " << c.chunk << " room " << c.room);
        const std::string path = dir.file("full");
        ASSERT_TRUE(test::WriteFile(path, ""));
        StreamRecord* s = nullptr;
        ASSERT_EQ(OpenFileStream(path.c_str(), false, &s), 0);
        ASSERT_EQ(SetStreamBufferSize(s, c.bufferSize), 0);
        {
            // The disk is full only within this block; its end gives the room back.
            test::FullDisk disk(c.room);
            // A careless caller: it goes on writing after a failure and checks only the flush.
            for (size_t at = 0; at < data.size(); at += size_t(c.chunk)) {
                // Either status is right here, since a write that fits in the buffer may succeed
                // before the loss is known. The last piece is shortened to what is left: with
                // chunks of 700 it is 3000 - 2800 = 200.
                const OSStatus st =
                    StreamWrite(s, data.data() + at, int32_t(std::min(data.size() - at, size_t(c.chunk))));
                EXPECT_TRUE(st == 0 || st == status::kDiskFull) << st;
            }
            EXPECT_EQ(FlushStreamBuffer(s, false), status::kDiskFull);
        }
        // The disk has room again: what was lost stays reported.
        EXPECT_EQ(StreamWrite(s, "more", 4), status::kDiskFull);
        EXPECT_EQ(FlushStreamBuffer(s, true), status::kDiskFull);
        // Changing the buffer size reports the failure as well, so it cannot be used to get past
        // it.
        EXPECT_EQ(SetStreamBufferSize(s, 0), status::kDiskFull);
        // The refused close leaves the stream open, which is why it can be restarted and closed
        // again below.
        EXPECT_EQ(CloseAndMaybeFlushFileStream(s, false), status::kDiskFull);
        // Emptied for writing afresh, the stream works again.
        ASSERT_EQ(RestartStream(s), 0);
        ASSERT_EQ(StreamWrite(s, "fresh", 5), 0);
        EXPECT_EQ(CloseAndMaybeFlushFileStream(s, true), 0);
        std::string file;
        ASSERT_TRUE(test::ReadFile(path, file));
        EXPECT_EQ(file.substr(0, 5), "fresh");
    }
    // With room for everything nothing fails, and the counter sees every byte.
    const std::string path = dir.file("room");
    ASSERT_TRUE(test::WriteFile(path, ""));
    StreamRecord* s = nullptr;
    ASSERT_EQ(OpenFileStream(path.c_str(), false, &s), 0);
    ASSERT_EQ(SetStreamBufferSize(s, 512), 0);
    // The room is exactly the 3000 bytes to be written, so filling the disk to its last byte must
    // not count as a failure.
    test::FullDisk disk(int64_t(data.size()));
    ASSERT_EQ(StreamWrite(s, data.data(), int32_t(data.size())), 0);
    EXPECT_EQ(CloseAndMaybeFlushFileStream(s, false), 0);
    EXPECT_EQ(GetFileBytesWritten(), int64_t(data.size()));
    std::string file;
    ASSERT_TRUE(test::ReadFile(path, file));
    EXPECT_TRUE(file == data);
}

TEST_F(StreamTest, CloseOfAnotherKindIsRefused) {
    HandleStream h;
    // The handle stream has no file to close, so the call answers with a status instead of
    // treating it as one.
    EXPECT_EQ(CloseAndMaybeFlushFileStream(h.stream, false), status::kFileNotOpen);
}

// A temporary stream lives in a file of the run's temporary folder that its close deletes.
TEST_F(StreamTest, ATemporaryStreamsFileGoesWithItsClose) {
    StreamRecord* s = nullptr;
    FileSpec spec{};
    ASSERT_EQ(OpenTempFileStream(&s, &spec), 0);
    ASSERT_TRUE(s);
    EXPECT_NE(std::string(spec.name).find(".TFS"), std::string::npos);
    std::string path;
    // The path is worked out while the file still exists, so that the same path can be looked up
    // after the close.
    ASSERT_EQ(CreateURLFromFileSpec(&spec, false, &path), 0);
    ASSERT_EQ(StreamWrite(s, "temporary", 9), 0);
    ASSERT_EQ(SetStreamPosition(s, 0), 0);
    char back[9];
    int32_t count = 9;
    ASSERT_EQ(StreamRead(s, back, &count), 0);
    EXPECT_EQ(std::string(back, 9), "temporary");
    // The file must be there before the close; without this check, its absence afterwards would
    // prove nothing.
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(CloseTempFileStream(s, &spec), 0);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // A null stream is answered with a status, even with a spec whose file is already deleted.
    EXPECT_EQ(CloseTempFileStream(nullptr, &spec), status::kFileNotOpen);
}

}  // namespace
}  // namespace plexa
