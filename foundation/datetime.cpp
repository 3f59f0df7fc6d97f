// Date and time values, the legacy stored form and locale formatting.
#include "foundation/datetime.h"

#include "foundation/filespec.h"
#include "foundation/strings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string>
#include <vector>

namespace plexa {
namespace {

int32_t ClampToInt32(double v) {
    double r = std::round(v);  // half away from zero
    if (r < -2147483648.0) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

int32_t OffsetAtPosix(time_t t) {
    tzset();
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

struct OffsetCache {
    bool valid = false;
    uint64_t ticks = 0;
    int32_t offset = 0;
} gOffsetCache;

size_t FormatLocal(int32_t localValue, const char* format, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    time_t t = static_cast<time_t>(DateTimeToPosix(LocalToGlobalDateTime(localValue)));
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    char buffer[256];
    if (strftime(buffer, sizeof buffer, format, &local) == 0) return 0;
    // Formats made from the locale's own may leave the padding of a day or an hour ("Dec  9").
    std::string text;
    for (const char* c = buffer; *c; ++c)
        if (*c != ' ' || (!text.empty() && text.back() != ' ')) text += *c;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    TruncateUTF8ForByteSize(buffer, static_cast<int32_t>(std::min<size_t>(63, size)));
    size_t n = std::strlen(buffer);
    std::memcpy(out, buffer, n + 1);
    return n;
}

// ---- Formats of the locale ----
//
// The locale (LC_TIME) gives a short date (D_FMT), a time with seconds (T_FMT) and the date and
// time of a full line (_DATE_FMT, with the weekday, the month's name and the locale's order of
// day, month and year). The medium and full dates are taken from that line without its time and
// zone (medium without the weekday and with the month's short name, full with the weekday's and
// the month's whole names); the short time is T_FMT without its seconds.

// One conversion ("%b", "%-d", "%Ey") or a run of literal text.
struct FormatToken {
    std::string text;
    char conversion = 0;  // the conversion's letter, 0 for literal text
};

std::vector<FormatToken> SplitFormat(const std::string& format) {
    std::vector<FormatToken> tokens;
    auto literal = [&](char c) {
        if (tokens.empty() || tokens.back().conversion) tokens.push_back({});
        tokens.back().text += c;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            literal(format[i]);
            continue;
        }
        if (format[i + 1] == '%') {
            literal('%');
            literal('%');
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < format.size() && (std::strchr("_-0^#", format[end]) || std::isdigit(uint8_t(format[end]))))
            ++end;
        if (end < format.size() && (format[end] == 'E' || format[end] == 'O')) ++end;
        if (end >= format.size()) {
            for (; i < format.size(); ++i) literal(format[i]);
            break;
        }
        tokens.push_back({format.substr(i, end + 1 - i), format[end]});
        i = end;
    }
    return tokens;
}

std::string JoinFormat(const std::vector<FormatToken>& tokens) {
    std::string format;
    for (const FormatToken& token : tokens) format += token.text;
    return format;
}

std::string LangInfo(nl_item item) {
    const char* text = nl_langinfo(item);
    return text ? text : "";
}

// The compound conversions spelled out, so that their parts can be dropped one by one.
std::vector<FormatToken> ExpandFormat(const std::string& format, int depth = 0) {
    std::vector<FormatToken> out;
    for (FormatToken& token : SplitFormat(format)) {
        std::string expansion;
        switch (token.conversion) {
            case 'T': expansion = "%H:%M:%S"; break;
            case 'R': expansion = "%H:%M"; break;
            case 'D': expansion = "%m/%d/%y"; break;
            case 'F': expansion = "%Y-%m-%d"; break;
            case 'r': expansion = LangInfo(T_FMT_AMPM); if (expansion.empty()) expansion = "%I:%M:%S %p"; break;
            case 'X': expansion = LangInfo(T_FMT); break;
            case 'x': expansion = LangInfo(D_FMT); break;
            default: break;
        }
        if (expansion.empty() || depth > 2) {
            out.push_back(std::move(token));
            continue;
        }
        for (FormatToken& part : ExpandFormat(expansion, depth + 1)) out.push_back(std::move(part));
    }
    return out;
}

bool IsSeparator(char c) { return c == ' ' || c == ':' || c == ','; }

std::string TrimSeparators(std::string text, bool front, bool back) {
    while (back && !text.empty() && IsSeparator(text.back())) text.pop_back();
    size_t start = 0;
    while (front && start < text.size() && IsSeparator(text[start])) ++start;
    return text.substr(start);
}

// Drops the conversions that `drop` names. The text between two kept conversions stays as it is,
// unless a dropped one stood in it: then only the text that clung to the kept ones stays (a
// blank when none did).
std::string DropConversions(const std::vector<FormatToken>& tokens, bool (*drop)(char conversion)) {
    std::string format;
    bool anyKept = false;
    size_t i = 0;
    while (i <= tokens.size()) {
        // The joint up to the next kept conversion (or the end).
        size_t next = i;
        bool dropped = false;
        while (next < tokens.size() && (!tokens[next].conversion || drop(tokens[next].conversion))) {
            dropped = dropped || tokens[next].conversion;
            ++next;
        }
        const bool atEnd = next >= tokens.size();
        if (!dropped) {
            for (size_t k = i; k < next; ++k) format += tokens[k].text;
        } else {
            std::string left, right;
            for (size_t k = i; anyKept && k < next && !tokens[k].conversion; ++k) left += tokens[k].text;
            for (size_t k = next; !atEnd && k > i && !tokens[k - 1].conversion; --k) right.insert(0, tokens[k - 1].text);
            left = TrimSeparators(left, false, true);
            right = TrimSeparators(right, true, false);
            std::string text = left;
            if (!right.empty()) text += (text.empty() ? "" : " ") + right;
            else if (anyKept && !atEnd) text += " ";
            format += text;
        }
        if (atEnd) break;
        format += tokens[next].text;
        anyKept = true;
        i = next + 1;
    }
    return format;
}

bool IsTimeConversion(char c) { return std::strchr("HIklMSpPZzsc", c) != nullptr; }
bool IsWeekdayConversion(char c) { return c == 'a' || c == 'A' || c == 'u' || c == 'w'; }

std::string DateLineFormat() {
    std::string line = LangInfo(_DATE_FMT);
    return line.empty() ? LangInfo(D_T_FMT) : line;
}

std::string MediumDateFormat() {
    return DropConversions(ExpandFormat(DateLineFormat()),
                           [](char c) { return IsTimeConversion(c) || IsWeekdayConversion(c); });
}

std::string FullDateFormat() {
    std::vector<FormatToken> tokens = ExpandFormat(DateLineFormat());
    for (FormatToken& token : tokens) {
        if (token.conversion == 'a') token.text.back() = 'A';
        if (token.conversion == 'b' || token.conversion == 'h') token.text.back() = 'B';
    }
    return DropConversions(tokens, [](char c) { return IsTimeConversion(c) || c == 'u' || c == 'w'; });
}

std::string ShortTimeFormat() {
    std::vector<FormatToken> tokens = ExpandFormat(LangInfo(T_FMT));
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].conversion != 'S') continue;
        // The separator before the seconds goes with them ("%M:%S"), else their unit after them.
        if (i > 0 && !tokens[i - 1].conversion && tokens[i - 1].text.size() == 1 &&
            (tokens[i - 1].text == ":" || tokens[i - 1].text == ".")) {
            tokens.erase(tokens.begin() + long(i) - 1, tokens.begin() + long(i) + 1);
            i -= 2;
        } else {
            if (i + 1 < tokens.size() && !tokens[i + 1].conversion) {
                std::string& after = tokens[i + 1].text;
                size_t unit = 0;
                while (unit < after.size() && after[unit] != ' ') ++unit;
                after.erase(0, unit);
            }
            tokens.erase(tokens.begin() + long(i));
            --i;
        }
    }
    return JoinFormat(tokens);
}

}  // namespace

uint64_t MonotonicTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 60u + static_cast<uint64_t>(ts.tv_nsec) / 16666667u;
}

int32_t GlobalTimeDifferenceAt(int32_t globalValue) {
    return OffsetAtPosix(static_cast<time_t>(DateTimeToPosix(globalValue)));
}

int32_t VXGetGlobalTimeDifference() {
    uint64_t now = MonotonicTicks();
    if (gOffsetCache.valid && now - gOffsetCache.ticks < 61) return gOffsetCache.offset;
    gOffsetCache.offset = OffsetAtPosix(time(nullptr));
    gOffsetCache.ticks = now;
    gOffsetCache.valid = true;
    return gOffsetCache.offset;
}

void VXForgetGlobalTimeDifference() { gOffsetCache.valid = false; }

int32_t VXGetCurrentDateTime(int32_t local) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    double seconds = static_cast<double>(DateTimeFromPosix(ts.tv_sec)) + ts.tv_nsec / 1e9;
    int32_t value = ClampToInt32(seconds);
    if (local) {
        int64_t v = static_cast<int64_t>(value) + VXGetGlobalTimeDifference();
        value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    return value;
}

int32_t VXLocalDateTimeFromLegacyPortableTime(uint32_t legacy) {
    if (legacy == 0) return 0;
    int64_t v = static_cast<int64_t>(legacy) - kLegacyEpochDifference;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

uint32_t VXLocalDateTimeToLegacyPortableTime(int32_t value) {
    if (value == 0) return 0;
    int64_t v = static_cast<int64_t>(value) + kLegacyEpochDifference;
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFFFFll));
}

int32_t LocalToGlobalDateTime(int32_t localValue) {
    // Solve g + offset(g) = local: start from today's offset, then use the offset at the guess.
    int64_t guess = static_cast<int64_t>(localValue) - VXGetGlobalTimeDifference();
    for (int i = 0; i < 2; ++i) {
        int32_t g = static_cast<int32_t>(std::clamp<int64_t>(guess, INT32_MIN, INT32_MAX));
        guess = static_cast<int64_t>(localValue) - GlobalTimeDifferenceAt(g);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(guess, INT32_MIN, INT32_MAX));
}

size_t VXLocalTimeToDateString(int32_t localValue, int32_t style, char* out, size_t size) {
    const std::string format = style <= 0 ? std::string("%x") : style == 1 ? MediumDateFormat() : FullDateFormat();
    return FormatLocal(localValue, format.c_str(), out, size);
}

size_t VXLocalTimeToTimeString(int32_t localValue, bool withSeconds, char* out, size_t size) {
    const std::string format = withSeconds ? std::string("%X") : ShortTimeFormat();
    return FormatLocal(localValue, format.c_str(), out, size);
}

namespace {

int32_t FileTimeValue(int64_t posixSeconds) {
    return static_cast<int32_t>(std::clamp<int64_t>(DateTimeFromPosix(posixSeconds), INT32_MIN, INT32_MAX));
}

}  // namespace

OSStatus VXGetGlobalFileTimes(const FileSpec* spec, VXFileTimes* times) {
    if (!times) return status::kParamErr;
    *times = VXFileTimes{};
    std::string path;
    if (CreateURLFromFileSpec(spec, true, &path) != status::kNoErr) return status::kNotFound;
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &info) != 0)
        return status::kNotFound;
    if (info.stx_mask & STATX_BTIME) times->creation = FileTimeValue(info.stx_btime.tv_sec);
    if (info.stx_mask & STATX_MTIME) times->modification = FileTimeValue(info.stx_mtime.tv_sec);
    if (info.stx_mask & STATX_ATIME) times->access = FileTimeValue(info.stx_atime.tv_sec);
    return status::kNoErr;
}

OSStatus VXSetGlobalFileTimes(const FileSpec* spec, const VXFileTimes* times, uint32_t which) {
    if (!times || which == 0) return status::kNoErr;
    std::string path;
    if (OSStatus st = CreateURLFromFileSpec(spec, true, &path)) return st;
    if (!(which & (kFileTimeModification | kFileTimeAccess))) return status::kNoErr;
    timespec values[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (which & kFileTimeAccess) values[0] = {static_cast<time_t>(DateTimeToPosix(times->access)), 0};
    if (which & kFileTimeModification) values[1] = {static_cast<time_t>(DateTimeToPosix(times->modification)), 0};
    utimensat(AT_FDCWD, path.c_str(), values, 0);
    return status::kNoErr;
}

}  // namespace plexa
