// The messages of status codes (see statustext.h).
#include "foundation/statustext.h"

#include <cstdio>

#include "foundation/localized.h"

namespace plexa {

namespace {

// Turns a status code into text in two steps: ErrorStringNumber finds the message number, by
// arithmetic for the network range and by table for the rest, and GetStatusMessage loads that
// string. One shared detail, stored by SetStatusDetail, is added when its code matches the one
// being described, so it must be set before the message is requested. Codes without a message are
// shown as plain numbers by DescribeStatus.
struct ErrorString {
    OSStatus code;
    int16_t number;
};

// Status codes with a message: the number of the message in string table 8000.
constexpr ErrorString kErrorStrings[] = {
    {-35, 1},          {-54, 2},          {-39, 3},          {-40, 4},          {-120, 5},
    {-43, 6},          {-48, 7},          {-38, 8},          {-49, 9},          {-47, 10},
    {-34, 11},         {-50, 12},         {-108, 13},        {0x20002710, 14},  {0x20002711, 15},
    {0x20002712, 16},  {0x20002713, 17},  {0x20002714, 18},  {0x20002716, 19},  {0x20002AF8, 20},
    {0x20002B5C, 21},  {0x20002C24, 22},  {0x20002C25, 23},  {-30870, 24},      {-46, 41},
    {0x20002717, 42},  {0x20002718, 43},  {0x20002719, 44},  {0x2000271A, 45},
    {0x2000271B, 46},  {0x2000271C, 47},  {0x2000271D, 48},
};

struct StatusDetail {
    OSStatus code = 0;
    std::string text;
};
StatusDetail gDetail;
constexpr OSStatus kFirstNetworkCode = 0x20002C88;  // to 0x20002C97: strings 25 to 40

}  // namespace

int16_t ErrorStringNumber(OSStatus code) {
    // The sixteen network codes are consecutive, as are their strings: 0x20002C8B gives 25 + 3 =
    // 28.
    if (code >= kFirstNetworkCode && code <= kFirstNetworkCode + 15)
        return int16_t(25 + (code - kFirstNetworkCode));
    for (const ErrorString& entry : kErrorStrings)
        if (entry.code == code) return entry.number;
    return 0;
}

char* GetStatusMessage(OSStatus code, char* buffer, uint32_t size) {
    if (!buffer || size == 0 || code == 0 || code == -128) return nullptr;
    // Emptied first, so that a load that writes nothing ends in a null result.
    buffer[0] = 0;
    const int16_t number = ErrorStringNumber(code);
    if (!number) return nullptr;
    VXLoadStringEx(kErrorStringTable, number, buffer, size);
    if (buffer[0] && gDetail.code == code && !gDetail.text.empty()) {
        // "Cannot open." with the detail "a.txt" becomes "Cannot open: a.txt.", cut to the
        // buffer's size. Working on a copy matters, as snprintf must not read from the buffer it
        // writes.
        std::string text = buffer;
        if (!text.empty() && text.back() == '.') text.pop_back();
        text += ": " + gDetail.text + ".";
        std::snprintf(buffer, size, "%s", text.c_str());
    }
    return buffer[0] ? buffer : nullptr;
}

// One slot serves all codes: a new detail replaces the former one, and an empty text switches the
// addition off.
void SetStatusDetail(OSStatus code, const std::string& detail) { gDetail = {code, detail}; }

std::string DescribeStatus(OSStatus code) {
    char text[1024];
    if (GetStatusMessage(code, text, sizeof text)) return text;
    // Positive codes keep their low 25 bits, so 0x20002C88 prints as 11400; zero and negative
    // codes print unchanged.
    return "error " + std::to_string(code < 1 ? int32_t(code) : (code & 0x1FFFFFF));
}

// A given message is used as it is; otherwise the number is shown without looking up a string.
std::string StatusReportText(OSStatus code, const char* message) {
    if (message && *message) return std::string("Error:  ") + message;
    return "Error:  #" + std::to_string(code < 1 ? int32_t(code) : (code & 0x1FFFFFF));
}

}  // namespace plexa
