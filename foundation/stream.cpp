// Streams over files, handles and counters (see stream.h).
//
// File streams read and write a POSIX descriptor at its mark. With a buffer, the stream holds a
// window [windowStart, windowEnd) of the file and a dirty range inside it; the dirty bytes reach
// the file on a flush, a window move, a buffer-size change or close. The window never reaches
// past the stream's end.
#include "foundation/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/byteswap.h"
#include "foundation/openfile.h"
#include "foundation/datafile.h"
#include "foundation/filespec.h"
#include "foundation/memory.h"
#include "foundation/tempfiles.h"

namespace plexa {

// ---- the test seam of file writes ----

namespace {

// The full-disk fault of tests: bytes still allowed (negative: no fault) and bytes written since
// the fault was last set.
struct FileWriteFault {
    int64_t bytesLeft = -1;
    int32_t failuresLeft = -1;  // writes that fail once the bytes are used up, -1 for all
    int64_t bytesWritten = 0;
};
FileWriteFault gFileWriteFault;

}  // namespace

void SetFileWriteFault(int64_t bytesLeft, int32_t failures) {
    // Restarts the written-byte count as well as the fault. A `failures` of 0 acts like -1,
    // because WriteFileBytes only counts down from a positive number.
    gFileWriteFault = FileWriteFault{bytesLeft < 0 ? -1 : bytesLeft, failures < 0 ? -1 : failures, 0};
}

int64_t GetFileBytesWritten() { return gFileWriteFault.bytesWritten; }

// After SetFileWriteFault(10, 1), a 16-byte write is cut to 10 and succeeds. The next call fails
// with ENOSPC and uses up the single failure, which sets bytesLeft to -1, so the call after that
// goes through in full. Calls with a count of 0 neither fail nor use up a failure.
ssize_t WriteFileBytes(int fd, const void* bytes, size_t count) {
    FileWriteFault& fault = gFileWriteFault;
    if (fault.bytesLeft >= 0 && count > 0) {
        if (fault.bytesLeft == 0) {
            if (fault.failuresLeft > 0 && --fault.failuresLeft == 0) fault.bytesLeft = -1;  // room again
            errno = ENOSPC;
            return -1;
        }
        // A cut count looks like an ordinary short write. WriteAtMark then loops for the rest and
        // meets the ENOSPC on its next call.
        count = size_t(std::min<int64_t>(int64_t(count), fault.bytesLeft));
    }
    const ssize_t n = ::write(fd, bytes, count);
    if (n > 0) {
        fault.bytesWritten += n;
        if (fault.bytesLeft >= 0) fault.bytesLeft -= n;
    }
    return n;
}

namespace {

constexpr int32_t kMaxStreamSize = 0x7FFFFFFF;
// The largest offset stands for clean so that MarkDirty can take a plain minimum; with a dirtyEnd
// of 0 the range then tests as empty.
constexpr int32_t kCleanDirtyStart = 0x7FFFFFFF;
constexpr int32_t kMaxBufferSize = 0xFFFFC;  // buffer sizes are kept to 20 bits

// The conversion is its own inverse, so StreamReadHandle uses it to decode what StreamWriteHandle
// encoded.
uint32_t ToBigEndian32(uint32_t v) {
    return std::endian::native == std::endian::big ? v : ByteSwapLong(&v);
}

// Forgets dirty bytes without writing them. A caller that wants them in the file must run
// WriteDirtyRange first.
void ResetWindow(StreamRecord* s) {
    s->windowStart = -1;
    s->windowEnd = -1;
    s->dirtyStart = kCleanDirtyStart;
    s->dirtyEnd = 0;
}

bool IsBuffered(const StreamRecord* s) { return s->bufferSize > 0 && s->buffer != nullptr; }

// Descriptor access at the file's mark. Short reads give -39, short writes -47, system failures
// -50; *done is what was transferred.
OSStatus SetMark(int32_t fd, int32_t offset) {
    return lseek(fd, offset, SEEK_SET) < 0 ? status::kParamErr : status::kNoErr;
}

OSStatus ReadAtMark(int32_t fd, void* bytes, int32_t count, int32_t* done) {
    *done = 0;
    // One read may deliver less than was asked, so the loop goes on until the count is met, the
    // file ends or an error comes. At the file's end *done still tells how many bytes arrived,
    // which LoadFileBuffer uses to accept a partial window.
    auto* p = static_cast<char*>(bytes);
    while (*done < count) {
        ssize_t n = ::read(fd, p + *done, size_t(count - *done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return status::kParamErr;
        }
        if (n == 0) return status::kEndOfFile;
        *done += int32_t(n);
    }
    return status::kNoErr;
}

OSStatus WriteAtMark(int32_t fd, const void* bytes, int32_t count, int32_t* done) {
    *done = 0;
    auto* p = static_cast<const char*>(bytes);
    while (*done < count) {
        ssize_t n = WriteFileBytes(fd, p + *done, size_t(count - *done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk keeps its own status so that callers can tell it from other failures,
            // which all become kParamErr.
            return StatusFromErrno(errno) == status::kDiskFull ? status::kDiskFull : status::kParamErr;
        }
        if (n == 0) return status::kBusy;
        *done += int32_t(n);
    }
    return status::kNoErr;
}

char* BufferBytes(StreamRecord* s) { return *s->buffer; }

// Keeps the first failure of a write to the file (see stream.h) and returns it.
OSStatus WriteFailed(StreamRecord* s, OSStatus st) {
    if (st && !s->writeError) s->writeError = st;
    // StreamToFile also passes its successful results through here. They come back as kNoErr,
    // since it has already returned early for a stream with a kept error.
    return s->writeError ? s->writeError : st;
}

// Writes the dirty range of a file stream's window at its file positions. A stream whose write
// failed before writes nothing more.
OSStatus WriteDirtyRange(StreamRecord* s) {
    if (s->writeError) return s->writeError;
    // Covers the clean state too, where the start is 0x7FFFFFFF and the end 0.
    if (s->dirtyStart >= s->dirtyEnd) return status::kNoErr;
    OSStatus st = SetMark(s->target.fd, s->dirtyStart);
    if (st) return WriteFailed(s, st);
    int32_t done;
    // File positions become buffer offsets by subtracting windowStart: with the window at 1000 and
    // 1100 to 1150 dirty, the mark goes to 1100 and 50 bytes are written from buffer offset 100.
    st = WriteAtMark(s->target.fd, BufferBytes(s) + (s->dirtyStart - s->windowStart),
                     s->dirtyEnd - s->dirtyStart, &done);
    if (st) return WriteFailed(s, st);
    // Reached only when the full range was written. After a failure the range stays marked, and
    // writeError stops any later attempt to write it.
    s->dirtyStart = kCleanDirtyStart;
    s->dirtyEnd = 0;
    return status::kNoErr;
}

// Keeps one range that covers all changes: writes at 10 to 20 and 40 to 50 give 10 to 50. The
// bytes between belong to the same window and hold valid contents, so writing them again changes
// nothing. An append also pushes windowEnd forward here.
void MarkDirty(StreamRecord* s, int32_t from, int32_t to) {
    s->dirtyStart = std::min(s->dirtyStart, from);
    s->dirtyEnd = std::max(s->dirtyEnd, to);
    s->windowEnd = std::max(s->windowEnd, to);
}

// Expects a freshly cleared record, because a procedure the kind lacks is simply left null. The
// callers of these pointers test for null and treat a missing position, size, close or recalculate
// procedure as success.
void InstallProcedures(StreamRecord* s) {
    switch (s->kind) {
        case kStreamFile:
            s->readProc = StreamFromFile;
            s->writeProc = StreamToFile;
            s->positionProc = UpdateFilePos;
            s->sizeProc = UpdateFileSize;
            s->closeProc = FlushFileBuffer;
            s->recalculateProc = RecalculateFileStream;
            break;
        case kStreamHandle:
            s->flags |= kStreamIsHandle;
            s->readProc = StreamFromHandle;
            s->writeProc = StreamToHandle;
            s->sizeProc = UpdateHandleStreamSize;
            s->recalculateProc = RecalculateHandleStream;
            break;
        case kStreamCounter:
            s->readProc = StreamFromCounter;
            // A counter starts at its given count with position and end equal, so 100 followed by
            // a 4-byte write gives 104. It has no write procedure, which makes StreamWrite move
            // the position and store nothing.
            s->position = s->end = std::max<int32_t>(s->target.count, 0);
            break;
        default:
            break;  // caller objects install their own procedures; other kinds get none
    }
}

OSStatus RunPositionProc(StreamRecord* s) {
    return s->positionProc ? s->positionProc(s) : status::kNoErr;
}

}  // namespace

// ---- file procedures ----

OSStatus LoadFileBuffer(StreamRecord* s, int32_t position) {
    // The dirty bytes must leave first, since the read below overwrites the buffer that holds
    // them.
    OSStatus st = WriteDirtyRange(s);
    if (st == status::kNoErr) st = SetMark(s->target.fd, position);
    int32_t got = 0;
    if (st == status::kNoErr) {
        st = ReadAtMark(s->target.fd, BufferBytes(s), s->bufferSize, &got);
        // Fewer bytes than the buffer holds is normal near the end of the file and still makes a
        // usable window. Only a read that brings nothing counts as the end.
        if (st == status::kEndOfFile && got > 0) st = status::kNoErr;
    }
    if (got > 0 && st == status::kNoErr) {
        s->windowStart = position;
        s->windowEnd = position + got;
        s->dirtyStart = kCleanDirtyStart;
        s->dirtyEnd = 0;
        return status::kNoErr;
    }
    // The buffer may be partly overwritten by now, so no window is claimed over it. If it was the
    // write of the dirty bytes that failed, they are dropped here, but writeError remembers the
    // failure.
    ResetWindow(s);
    return st ? st : status::kEndOfFile;
}

OSStatus StreamFromFile(StreamRecord* s, void* bytes, int32_t* count) {
    const int32_t want = *count;
    // `want` was copied beforehand because ReadAtMark sets its last argument, here the caller's
    // count, to 0 before it reads.
    if (!IsBuffered(s)) return ReadAtMark(s->target.fd, bytes, want, count);
    auto* out = static_cast<char*>(bytes);
    int32_t p = s->position;
    int32_t got = 0;
    OSStatus st = status::kNoErr;
    while (got < want) {
        if (s->windowStart < 0 || p < s->windowStart || p >= s->windowEnd) {
            if (s->windowStart == p && s->windowEnd == p) {
                st = status::kEndOfFile;
                break;
            }
            st = LoadFileBuffer(s, p);
            if (st) break;
        }
        // Takes what the window still holds and lets the loop load the next one. With the window 0
        // to 512, position 500 and 100 bytes wanted, 12 come from this window and 88 from the one
        // loaded at 512.
        int32_t n = std::min(want - got, s->windowEnd - p);
        std::memcpy(out + got, BufferBytes(s) + (p - s->windowStart), size_t(n));
        got += n;
        p += n;
    }
    *count = got;
    return st;
}

// Neither the position nor the stream's end is changed here; StreamWrite moves both once this
// returns success. The local `p` and `end` stand in for them meanwhile.
OSStatus StreamToFile(StreamRecord* s, const void* bytes, int32_t count) {
    if (s->writeError) return s->writeError;
    if (!IsBuffered(s)) {
        int32_t done;
        return WriteFailed(s, WriteAtMark(s->target.fd, bytes, count, &done));
    }
    auto* in = static_cast<const char*>(bytes);
    int32_t p = s->position;
    int32_t end = s->end;  // follows the bytes appended by this call
    int32_t put = 0;
    while (put < count) {
        int32_t n;
        // The bytes fall inside the window and overwrite what is there, up to the window's end.
        if (s->windowStart >= 0 && p >= s->windowStart && p < s->windowEnd) {
            n = std::min(count - put, s->windowEnd - p);
        } else if (p == end && s->windowStart >= 0 && p == s->windowEnd &&
                   s->windowEnd - s->windowStart < s->bufferSize) {
            // An append right behind the window grows it into the free part of the buffer. With
            // 512 bytes of buffer, a window of 1000 to 1300 and 300 bytes to append, 212 fit here;
            // the other 88 go into a new window at 1512.
            n = std::min(count - put, s->bufferSize - (s->windowEnd - s->windowStart));
        } else if (p == end) {
            // An append that the window cannot take: the old bytes are written out and an empty
            // window opens at `p`. Nothing is loaded, as the stream has no contents from there on.
            // The next pass fills the window through the case above.
            OSStatus st = WriteDirtyRange(s);
            if (st) return st;
            s->windowStart = s->windowEnd = p;
            continue;
        } else {
            // A write into existing contents outside the window loads them first, so that the
            // bytes around the change are the file's own when the dirty range is extended and
            // written back.
            OSStatus st = LoadFileBuffer(s, p);
            if (st) return st;
            if (p >= s->windowEnd) return status::kEndOfFile;
            continue;
        }
        std::memcpy(BufferBytes(s) + (p - s->windowStart), in + put, size_t(n));
        MarkDirty(s, p, p + n);
        put += n;
        p += n;
        end = std::max(end, p);
    }
    return status::kNoErr;
}

OSStatus UpdateFilePos(StreamRecord* s) {
    // Unbuffered transfers run at the descriptor's mark, so it must follow the position. A
    // buffered stream needs no seek, because LoadFileBuffer and WriteDirtyRange set the mark
    // themselves before each transfer.
    return IsBuffered(s) ? status::kNoErr : SetMark(s->target.fd, s->position);
}

OSStatus UpdateFileSize(StreamRecord* s, int32_t newEnd) {
    // ftruncate does not move the mark. SetStreamEnd has already drawn the position back where the
    // file shrinks.
    while (ftruncate(s->target.fd, newEnd) != 0) {
        if (errno != EINTR) return status::kParamErr;
    }
    return status::kNoErr;
}

OSStatus FlushFileBuffer(StreamRecord* s, bool) {
    // Tested before the buffer, so an unbuffered stream reports its earlier failed write on flush
    // and close as well.
    if (s->writeError) return s->writeError;
    if (!IsBuffered(s)) return status::kNoErr;
    OSStatus st = WriteDirtyRange(s);
    // The window is given up after a successful write, so the next read loads it again from the
    // file. The sync to disk is left to FlushStreamBuffer and CloseAndMaybeFlushFileStream; the
    // flag is not used here.
    if (st == status::kNoErr) ResetWindow(s);
    return st;
}

// Reloads the end from the file's size. Buffered bytes not yet written are dropped: this runs
// when the stream must be made to agree with its file again (creation, a failed write). An
// unbuffered stream takes the file's mark as its position; a buffered one keeps its position.
OSStatus RecalculateFileStream(StreamRecord* s) {
    ResetWindow(s);
    struct stat info;
    if (fstat(s->target.fd, &info) != 0) return status::kParamErr;
    off_t mark = lseek(s->target.fd, 0, SEEK_CUR);
    if (mark < 0) mark = 0;
    if (info.st_size > kMaxStreamSize || mark > kMaxStreamSize) {
        s->end = kMaxStreamSize;
        s->position = std::min<int64_t>(s->position, kMaxStreamSize);
        return status::kParamErr;
    }
    s->end = int32_t(info.st_size);
    // With a buffer the mark is merely where the last window transfer ended and says nothing about
    // the position.
    if (!IsBuffered(s)) s->position = int32_t(mark);
    s->position = std::min(s->position, s->end);
    return status::kNoErr;
}

// ---- handle procedures ----

namespace {
int32_t HandleBytes(const StreamRecord* s) {
    if (!s->target.handle) return 0;
    // The size is unsigned and is capped so that it fits the signed positions of a stream.
    return int32_t(std::min<uint32_t>(SizeOfHandle(s->target.handle), kMaxStreamSize));
}
}  // namespace

OSStatus StreamFromHandle(StreamRecord* s, void* bytes, int32_t* count) {
    // Needs a count of 0 or more, which StreamRead ensures, for the clamp to have valid bounds.
    int32_t n = std::clamp(HandleBytes(s) - s->position, 0, *count);
    if (n > 0) std::memcpy(bytes, *s->target.handle + s->position, size_t(n));
    *count = n;
    return n == 0 && s->position >= HandleBytes(s) ? status::kEndOfFile : status::kNoErr;
}

OSStatus StreamToHandle(StreamRecord* s, const void* bytes, int32_t count) {
    // Never grows the handle: StreamWrite calls SetStreamEnd first, so the room is there by now.
    // The 64-bit sum cannot wrap near the 2 GiB limit.
    if (int64_t(s->position) + count > HandleBytes(s)) return status::kParamErr;
    std::memcpy(*s->target.handle + s->position, bytes, size_t(count));
    return status::kNoErr;
}

OSStatus UpdateHandleStreamSize(StreamRecord* s, int32_t newEnd) {
    // A null handle reads as an empty stream but cannot be grown, as there is no handle to resize.
    if (!s->target.handle) return status::kOutOfMemory;
    const uint32_t old = SizeOfHandle(s->target.handle);
    if (!ResizeHandle(s->target.handle, uint32_t(newEnd))) return status::kOutOfMemory;
    // The new part reads as zeros, as a grown file does: never as memory that was there before.
    if (uint32_t(newEnd) > old) std::memset(*s->target.handle + old, 0, size_t(uint32_t(newEnd) - old));
    return status::kNoErr;
}

OSStatus RecalculateHandleStream(StreamRecord* s) {
    s->end = HandleBytes(s);
    s->position = std::clamp(s->position, 0, s->end);
    return status::kNoErr;
}

OSStatus StreamFromCounter(StreamRecord*, void*, int32_t* count) {
    *count = 0;
    return status::kWriteOnly;
}

// ---- creation and disposal ----

OSStatus InitStream(StreamRecord* s, uint32_t kind, StreamTarget target) {
    // The record must be either a working stream or all zeros, since its close procedure and
    // buffer are used before it is cleared. A failed close does not stop the setup; its status is
    // only returned at the end.
    OSStatus st = s->closeProc ? s->closeProc(s, false) : status::kNoErr;
    if (s->buffer) MemFree(s->buffer);
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->kind = kind;
    s->target = target;
    ResetWindow(s);
    InstallProcedures(s);
    return st;
}

OSStatus CreateStream(uint32_t kind, StreamTarget target, StreamRecord** out) {
    *out = nullptr;
    auto* s = reinterpret_cast<StreamRecord*>(AllocPtrClear(gGenPool, sizeof(StreamRecord)));
    if (!s) return status::kOutOfMemory;
    (void)InitStream(s, kind, target);  // a cleared record has nothing to close
    // Takes end and position from the target. A counter has no such procedure and keeps the values
    // that InstallProcedures gave it.
    OSStatus st = s->recalculateProc ? s->recalculateProc(s) : status::kNoErr;
    if (st) {
        // A plain free is enough, as no buffer exists yet. The target stays with the caller, which
        // is why OpenFileStream closes its descriptor itself.
        MemFreePtr(s);
        return st;
    }
    *out = s;
    return status::kNoErr;
}

OSStatus AttachFileStream(StreamRecord* s, int32_t fd) {
    OSStatus st = InitStream(s, kStreamFile, StreamTarget::File(fd));
    // Runs even when closing the former stream failed, so the record agrees with the new file
    // either way. The close status is reported first.
    OSStatus rs = RecalculateStream(s);
    return st ? st : rs;
}

void DisposeStream(StreamRecord* s) {
    if (!s) return;
    // For a buffered file this still writes the dirty bytes to the descriptor, which must
    // therefore be open at this point. The status is dropped, so a caller who needs it has to
    // flush beforehand.
    if (s->closeProc) (void)s->closeProc(s, false);  // disposal: nothing is flushed
    ResetWindow(s);
    if (s->buffer) MemFree(s->buffer);
    std::memset(static_cast<void*>(s), 0xDB, sizeof *s);
    MemFreePtr(s);
}

OSStatus OpenFileStream(const char* path, bool readOnly, StreamRecord** out) {
    *out = nullptr;
    if (!path || !*path) return status::kEmptyFileName;
    int fd = -1;
    // Three statuses reach the caller as they are; any other failure to open is reported as
    // kPermission.
    if (const OSStatus st = OpenRegularFile(path, readOnly ? O_RDONLY : O_RDWR, &fd); st != status::kNoErr)
        return st == status::kNotFound || st == status::kIsFolder || st == status::kNotRegularFile
                   ? st
                   : status::kPermission;
    OSStatus st = CreateStream(kStreamFile, StreamTarget::File(fd), out);
    if (st) ::close(fd);
    return st;
}

OSStatus CloseAndMaybeFlushFileStream(StreamRecord* s, bool flush) {
    if (!s || s->kind != kStreamFile) return status::kFileNotOpen;
    OSStatus st = s->closeProc ? s->closeProc(s, flush) : status::kNoErr;
    // A kept write error comes back on every retry, so the stream cannot be closed through this
    // function after one. DisposeStream and a separate close of the descriptor remain.
    if (st) return st;
    // Read before the disposal, which overwrites and frees the record.
    int32_t fd = s->target.fd;
    DisposeStream(s);
    if (flush && fsync(fd) != 0) st = status::kParamErr;
    // The descriptor is closed even when the sync failed, and the earlier failure is the one
    // returned.
    if (::close(fd) != 0 && st == status::kNoErr) st = status::kParamErr;
    return st;
}

OSStatus OpenTempFileStream(StreamRecord** out, FileSpec* spec) {
    *out = nullptr;
    OSStatus st = CreateTemporaryDataFile("TFS", "", "temp", spec);
    if (st) return st;
    std::string path;
    st = CreateURLFromFileSpec(spec, false, &path);
    if (!st) st = OpenFileStream(path.c_str(), false, out);
    if (st) {
        (void)VXDeleteFile(spec);  // the failure to open is what the caller learns
        *spec = FileSpec{};
    }
    return st;
}

OSStatus CloseTempFileStream(StreamRecord* stream, const FileSpec* spec) {
    if (!stream || stream->kind != kStreamFile) return status::kFileNotOpen;
    const int32_t fd = stream->target.fd;
    const OSStatus closed = CloseAndMaybeFlushFileStream(stream, false);
    if (closed) {
        // The file goes whatever its last bytes did: the stream and its descriptor go with it.
        DisposeStream(stream);
        ::close(fd);
    }
    const OSStatus deleted = VXDeleteFile(spec);
    return closed ? closed : deleted;
}

// ---- position and size ----

OSStatus SetStreamPosition(StreamRecord* s, int32_t position) {
    if (position < 0) return status::kBadPosition;
    // A position equal to the end is allowed, as that is where appending starts. To go further the
    // end must be moved first.
    if (position > s->end) return status::kEndOfFile;
    if (position == s->position) return status::kNoErr;
    s->position = position;
    return RunPositionProc(s);
}

OSStatus OffsetStreamPosition(StreamRecord* s, int32_t delta) {
    if (delta == 0) return status::kNoErr;
    // Summed in 64 bits so that the range tests see the true target: position 10 with delta -11
    // gives -1 and kBadPosition.
    int64_t target = int64_t(s->position) + delta;
    if (target < 0) return status::kBadPosition;
    if (target > s->end) return status::kEndOfFile;
    return SetStreamPosition(s, int32_t(target));
}

OSStatus SetStreamEnd(StreamRecord* s, int32_t end) {
    int64_t newEnd = std::max(end, 0);
    if ((s->flags & kStreamIsHandle) && s->growthMask) {
        // Rounds up to a full chunk: a mask of 255 turns an end of 300 into 512. The stream's end
        // is then the rounded value, so it can lie beyond the last byte written.
        newEnd = (newEnd + s->growthMask) & ~int64_t(s->growthMask);
        if (newEnd > kMaxStreamSize) return status::kParamErr;
    }
    if (newEnd == s->end) return status::kNoErr;
    const int32_t e = int32_t(newEnd);
    // The window and the dirty range are cut before the file is, or a later flush would write past
    // the new end and lengthen the file again. With the window 0 to 512 and 400 to 500 dirty, an
    // end of 450 leaves 0 to 450 and 400 to 450.
    if (s->windowStart >= 0) {
        if (s->windowStart >= e) {
            ResetWindow(s);
        } else if (s->windowEnd > e) {
            s->windowEnd = e;
        }
    }
    // A clean range also lands here, as its start is the largest offset, and is merely set to
    // clean again.
    if (s->dirtyStart >= e) {
        s->dirtyStart = kCleanDirtyStart;
        s->dirtyEnd = 0;
    } else if (s->dirtyEnd > e) {
        s->dirtyEnd = e;
    }
    // Keeps the position at or below the end, and moves an unbuffered file's mark back with it.
    if (s->position > e) {
        s->position = e;
        OSStatus st = RunPositionProc(s);
        if (st) return st;
    }
    const int32_t oldEnd = s->end;
    s->end = e;
    OSStatus st = s->sizeProc ? s->sizeProc(s, e) : status::kNoErr;
    if (st) {
        // The storage did not follow: keep the end that it still has.
        s->end = oldEnd;
    }
    return st;
}

OSStatus RestartStream(StreamRecord* s) {
    ResetWindow(s);
    s->writeError = status::kNoErr;  // what failed to reach the file is dropped with the rest
    s->end = 0;
    s->position = 0;
    return RunPositionProc(s);
}

void SetHandleStreamChunkSize(StreamRecord* s, int32_t size) {
    if (size <= 1) {
        s->growthMask = 0;
        return;
    }
    // The chunk must be a power of two for the mask in SetStreamEnd to round correctly. A size of
    // 100 gives 128 and mask 127; sizes above 32768 are held at 32768, whose mask fits 16 bits.
    int32_t chunk = 2;
    while (chunk < size && chunk < 32768) chunk <<= 1;
    s->growthMask = uint16_t(chunk - 1);
}

OSStatus RecalculateStream(StreamRecord* s) {
    return s->recalculateProc ? s->recalculateProc(s) : status::kNoErr;
}

OSStatus SetStreamBufferSize(StreamRecord* s, int32_t size) {
    // Buffered bytes are written before the buffer is freed or resized. If that fails, the stream
    // keeps its present buffer and window.
    OSStatus st = s->closeProc ? s->closeProc(s, false) : status::kNoErr;
    if (st) return st;
    ResetWindow(s);
    if (size < 1) {
        if (s->buffer) MemFree(s->buffer);
        s->buffer = nullptr;
        s->bufferSize = 0;
        // While buffered the mark did not follow the position, so it is set now, before unbuffered
        // transfers depend on it.
        return RunPositionProc(s);
    }
    // A size of 100 becomes 512, 1001 becomes 1004, and anything larger than the maximum becomes
    // 1048572.
    int32_t rounded = size < 512 ? 512 : std::min((size + 3) & ~3, kMaxBufferSize);
    if (s->buffer) {
        if (!ResizeHandle(s->buffer, uint32_t(rounded))) return status::kOutOfMemory;
    } else {
        s->buffer = AllocHandle(gGenPool, uint32_t(rounded));
        if (!s->buffer) return status::kOutOfMemory;
    }
    // Set only once the buffer really has this size, since loads and appends trust it as the room
    // available.
    s->bufferSize = rounded;
    return status::kNoErr;
}

OSStatus FlushStreamBuffer(StreamRecord* s, bool flushToDisk) {
    // The close procedure hands the dirty bytes to the system first; the sync can only cover what
    // has been written by then.
    OSStatus st = s->closeProc ? s->closeProc(s, flushToDisk) : status::kNoErr;
    if (st == status::kNoErr && flushToDisk && s->kind == kStreamFile &&
        fsync(s->target.fd) != 0) {
        // What the system held for the file may be lost: as a failed write.
        st = WriteFailed(s, status::kParamErr);
    }
    if (st == status::kNoErr) ResetWindow(s);
    return st;
}

// ---- transfers ----

OSStatus StreamRead(StreamRecord* s, void* buffer, int32_t* count) {
    if (*count < 0) {
        *count = 0;
        return status::kParamErr;
    }
    OSStatus result = status::kNoErr;
    // With position 90, end 100 and 20 bytes asked, 10 are delivered along with kEndOfFile. Asking
    // for exactly the 10 that remain succeeds without it.
    if (*count > s->end - s->position) {
        *count = s->end - s->position;
        result = status::kEndOfFile;
    }
    if (*count == 0) return result;
    if (!buffer) {
        s->position += *count;
        OSStatus st = RunPositionProc(s);
        return st ? st : result;
    }
    if (!s->readProc) {
        *count = 0;
        return status::kWriteOnly;
    }
    int32_t n = *count;
    // No position procedure follows a real read, because reading an unbuffered file moves its mark
    // by the same amount.
    OSStatus st = s->readProc(s, buffer, &n);
    // The procedure may belong to a caller's object, so its count is kept within what was asked.
    // The position then moves by what arrived, even when the read failed part of the way.
    n = std::clamp(n, 0, *count);
    s->position += n;
    *count = n;
    if (st) return st;
    return result;
}

OSStatus StreamReadSwap(StreamRecord* s, void* buffer, int32_t* count, StreamSwapProc swap) {
    OSStatus st = StreamRead(s, buffer, count);
    // A short read returns kEndOfFile and is left unswapped, though its bytes are in the buffer.
    if (st == status::kNoErr && (s->flags & kStreamSwapOnRead) && swap && buffer) {
        swap(buffer, uint32_t(*count));
    }
    return st;
}

OSStatus StreamWrite(StreamRecord* s, const void* bytes, int32_t count) {
    if (s->writeError) return s->writeError;
    if (count < 0) return status::kParamErr;
    if (count == 0) return status::kNoErr;
    const int64_t newPosition = int64_t(s->position) + count;
    if (newPosition > kMaxStreamSize) return status::kParamErr;
    const bool store = bytes && s->writeProc;
    // The end is moved ahead of the write where nothing later would do it: a handle must have room
    // before StreamToHandle copies, and a write that stores nothing has no procedure to extend the
    // storage. A null `bytes` on a file thus lengthens it through UpdateFileSize.
    if (((s->flags & kStreamIsHandle) || !store) && newPosition > s->end) {
        OSStatus st = SetStreamEnd(s, int32_t(newPosition));
        if (st) return st;
    }
    if (!store) {
        // Nothing stored: the position moves on, and a file's mark follows it.
        s->position = int32_t(newPosition);
        return RunPositionProc(s);
    }
    OSStatus st = s->writeProc(s, bytes, count);
    // Brings the stream back in line with its storage. If an unbuffered write of 50 bytes at the
    // end, 100, stops after 20, the file's size and mark make both end and position 120.
    if (st) {
        (void)RecalculateStream(s);  // the write status is the one reported
        return st;
    }
    s->position = int32_t(newPosition);
    // A file's end grows only after the write succeeded; a handle's was already set above.
    if (s->kind == kStreamFile && s->position > s->end) s->end = s->position;
    return status::kNoErr;
}

OSStatus StreamWriteWord(StreamRecord* s, uint16_t value) { return StreamWrite(s, &value, 2); }
OSStatus StreamWriteLong(StreamRecord* s, uint32_t value) { return StreamWrite(s, &value, 4); }
OSStatus StreamWriteLongBE(StreamRecord* s, uint32_t value) {
    return StreamWriteLong(s, ToBigEndian32(value));
}

OSStatus StreamReadWord(StreamRecord* s, uint16_t* value) {
    *value = 0;
    int32_t n = 2;
    OSStatus st = StreamRead(s, value, &n);
    // Only a complete word is swapped. If one byte was left, it is in *value beside kEndOfFile, so
    // the status must be checked before the value is used.
    if (st == status::kNoErr && (s->flags & kStreamSwapOnRead)) ByteSwapWord(value);
    return st;
}

OSStatus StreamReadLong(StreamRecord* s, uint32_t* value) {
    *value = 0;
    int32_t n = 4;
    OSStatus st = StreamRead(s, value, &n);
    if (st == status::kNoErr && (s->flags & kStreamSwapOnRead)) ByteSwapLong(value);
    return st;
}

bool EnableStreamReadByteSwap(StreamRecord* s, bool on) {
    bool was = (s->flags & kStreamSwapOnRead) != 0;
    if (on) {
        s->flags |= kStreamSwapOnRead;
    } else {
        s->flags &= uint16_t(~kStreamSwapOnRead);
    }
    return was;
}

OSStatus StreamWriteString(StreamRecord* s, const char* string) {
    size_t length = string ? std::strlen(string) : 0;
    if (length > 0xFFFF) return status::kParamErr;
    // Built byte by byte, so the order does not depend on the machine: length 300 is stored as
    // 0x01, 0x2C. A null string is stored like an empty one, and no terminating zero is written.
    uint8_t prefix[2] = {uint8_t(length >> 8), uint8_t(length)};
    OSStatus st = StreamWrite(s, prefix, 2);
    if (st == status::kNoErr && length) st = StreamWrite(s, string, int32_t(length));
    return st;
}

OSStatus StreamReadString(StreamRecord* s, char* buffer, int32_t bufferSize) {
    // Makes the buffer a valid empty string even if the length cannot be read.
    if (buffer && bufferSize >= 1) buffer[0] = 0;
    uint8_t prefix[2];
    int32_t n = 2;
    OSStatus st = StreamRead(s, prefix, &n);
    if (st) return st;
    int32_t length = (int32_t(prefix[0]) << 8) | prefix[1];
    int32_t keep = 0;
    if (buffer && bufferSize >= 1) {
        // Leaves room for the terminating zero: with 300 bytes stored and a buffer of 256, 255 are
        // kept and 45 are skipped below.
        keep = std::min(length, bufferSize - 1);
        n = keep;
        st = StreamRead(s, buffer, &n);
        // Placed before the status test so that a read that fails part way still leaves a
        // terminated string of what arrived.
        buffer[n] = 0;
        if (st) return st;
    }
    // Skipping the part that did not fit puts the position right behind the string, ready for the
    // next item. Without a buffer the full string is skipped.
    n = length - keep;
    return StreamRead(s, nullptr, &n);
}

OSStatus StreamWriteHandle(StreamRecord* s, Handle handle) {
    uint32_t size = handle ? SizeOfHandle(handle) : 0;
    if (size > uint32_t(kMaxStreamSize)) return status::kParamErr;
    // A null handle is stored as length -1, which keeps it distinct from an empty one stored as 0;
    // StreamReadHandle restores the same difference.
    int32_t length = handle ? int32_t(size) : -1;
    uint32_t stored = uint32_t(length);
    if (s->flags & kStreamBigEndianHandles) stored = ToBigEndian32(stored);
    OSStatus st = StreamWrite(s, &stored, 4);
    if (st == status::kNoErr && length > 0) st = StreamWrite(s, *handle, length);
    return st;
}

OSStatus StreamReadHandle(StreamRecord* s, MemPool pool, Handle* handle) {
    *handle = nullptr;
    uint32_t stored = 0;
    int32_t n = 4;
    OSStatus st = StreamRead(s, &stored, &n);
    if (st) return st;
    // The big-endian flag takes precedence over the swap flag, so a length is never swapped twice.
    // It must match the flag the stream had when the length was written.
    if (s->flags & kStreamBigEndianHandles) {
        stored = ToBigEndian32(stored);
    } else if (s->flags & kStreamSwapOnRead) {
        ByteSwapLong(&stored);
    }
    const int32_t length = int32_t(stored);
    if (length < 0) return status::kNoErr;
    if (length > s->end - s->position) {
        // The stored length promises more than the stream holds: refuse before allocating.
        n = s->end - s->position;
        (void)StreamRead(s, nullptr, &n);  // skips to the end: the short length is reported
        return status::kEndOfFile;
    }
    Handle h = AllocHandle(pool, uint32_t(length));
    if (!h) return status::kOutOfMemory;
    n = length;
    st = length ? StreamRead(s, *h, &n) : status::kNoErr;
    if (st) {
        // A handle that could not be filled is freed, and the caller's pointer stays null.
        MemFree(h);
        return st;
    }
    *handle = h;
    return status::kNoErr;
}

OSStatus StreamToStream(StreamRecord* source, StreamRecord* destination, int32_t* count) {
    const int32_t total = *count;
    *count = 0;
    if (total < 1) return status::kNoErr;

    int32_t chunk = std::min(total, 16384);
    Ptr heapBuffer = nullptr;
    if (chunk > 2048) {
        // Halves the request until an allocation succeeds: 16384, 8192, then 4096. Copies of up to
        // 2048 bytes, and those for which no allocation succeeds, use the 512-byte stack buffer.
        for (int32_t size = chunk; size > 2048 && !heapBuffer; size /= 2) {
            heapBuffer = AllocPtr(gGenPool, uint32_t(size));
            if (heapBuffer) chunk = size;
        }
    }
    char stackBuffer[512];
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    if (!heapBuffer) chunk = 512;

    StreamRecord* sides[2] = {source, destination};
    int32_t remembered[2] = {0, 0};
    OSStatus st = status::kNoErr;
    // Both sides work unbuffered during the copy, since the chunks already serve as the buffer.
    // Switching off writes out dirty bytes and sets the file's mark to the position; if that fails
    // for the source, the destination is not touched.
    for (int i = 0; i < 2 && st == status::kNoErr; ++i) {
        if (sides[i]->kind == kStreamFile && sides[i]->bufferSize > 0) {
            remembered[i] = sides[i]->bufferSize;
            st = SetStreamBufferSize(sides[i], 0);
        }
    }

    int32_t copied = 0;
    while (st == status::kNoErr && copied < total) {
        int32_t n = std::min(total - copied, chunk);
        OSStatus readStatus = StreamRead(source, buffer, &n);
        // The end of the source is no reason to stop yet, as the same read may have brought the
        // last bytes. They are written first, and the status then ends the loop.
        if (readStatus && readStatus != status::kEndOfFile) {
            st = readStatus;
            break;
        }
        if (n > 0) {
            // Only chunks written in full are counted. When this fails, the source has already
            // moved past the chunk.
            st = StreamWrite(destination, buffer, n);
            if (st) break;
            copied += n;
        }
        st = readStatus;
    }

    if (heapBuffer) MemFreePtr(heapBuffer);
    for (int i = 0; i < 2; ++i) {
        if (remembered[i]) {
            // The former buffer sizes come back after a failed copy too, and a failure here is
            // reported only if the copy itself succeeded.
            OSStatus rs = SetStreamBufferSize(sides[i], remembered[i]);
            if (st == status::kNoErr) st = rs;
        }
    }
    *count = copied;
    return st;
}

}  // namespace plexa
