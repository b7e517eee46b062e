/*
 * Checks a list-file reader against every one-byte corruption of a text. SweepOneByteDamages first
 * reads the undamaged text and locates each field's text by scanning the Track elements. It then
 * puts each candidate byte in place of each byte in turn, reads again, and records the damaged
 * reads that still count as whole yet differ anywhere outside the damaged field. SweepBytes
 * chooses the candidates, either TellingBytes or all 256 values, from an environment variable.
 * Summary turns the counts and the first ten differing reads into a message.
 */
#include "list_damages.h"

#include <windows.h>

#include <cstdio>

namespace listdamages {

namespace {

// Where the text of each field of each item stands in the file: [begin, end) byte offsets.
struct Span {
    size_t begin;
    size_t end;
};

// Within each "<Track>", every '<' that does not open "</Track>" starts a field element. Its end
// tag is built from the start tag's text, and its span runs from just after '>' to that end tag.
// For "<Track><Name>ab</Name></Track>": open=7, close=12, endTag "</Name>", span [13,15).
std::vector<std::vector<Span>> FieldSpans(const std::string& text) {
    std::vector<std::vector<Span>> items;
    for (size_t at = text.find("<Track>"); at != std::string::npos; at = text.find("<Track>", at)) {
        std::vector<Span> fields;
        // 7 is the length of "<Track>".
        at += 7;
        for (;;) {
            const size_t open = text.find('<', at);
            if (open == std::string::npos || text.compare(open, 8, "</Track>") == 0) {
                // Leaving at on "</Track>" lets the outer find move on to the next "<Track>". If
                // at is npos, there are no more items and the break below ends the scan.
                at = open;
                break;
            }
            const size_t close = text.find('>', open);
            const std::string endTag = "</" + text.substr(open + 1, close - open - 1) + ">";
            const size_t end = text.find(endTag, close);
            fields.push_back({close + 1, end});
            at = end + endTag.size();
        }
        items.push_back(fields);
        if (at == std::string::npos) break;
    }
    return items;
}

std::string Describe(size_t offset, unsigned char byte, const ListRead& read) {
    char line[160];
    std::snprintf(line, sizeof line, "byte %u set to 0x%02X: read in full, %u items", static_cast<unsigned>(offset),
                  byte, static_cast<unsigned>(read.items.size()));
    return line;
}

}  // namespace

std::vector<unsigned char> TellingBytes() {
    std::vector<unsigned char> bytes;
    for (char c : std::string("\t\n\r !\"#&'-./0:;<=>?AT[]_akx")) bytes.push_back(static_cast<unsigned char>(c));
    // Bytes around the UTF-8 lead and continuation ranges, plus NUL, DEL and 0xFF.
    for (unsigned char c : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xC3, 0xDF, 0xE0, 0xEF, 0xF0, 0xF7, 0xF8, 0xFF})
        bytes.push_back(c);
    return bytes;
}

std::vector<unsigned char> SweepBytes() {
    char value[8] = {};
    // The call returns 0 when the variable is unset and the size needed when the buffer is too
    // small. Both cases fall back to TellingBytes, as does any value but "all".
    const DWORD length = ::GetEnvironmentVariableA("VELA_LIST_DAMAGES", value, sizeof value);
    if (length == 0 || length >= sizeof value || std::string(value) != "all") return TellingBytes();
    std::vector<unsigned char> bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

std::string Summary(const Sweep& sweep) {
    std::string text = std::to_string(sweep.damages) + " damages, " + std::to_string(sweep.whole) + " read in full, " +
                       std::to_string(sweep.changed.size()) + " of them read otherwise";
    for (size_t i = 0; i < sweep.changed.size() && i < 10; ++i) text += "\n  " + sweep.changed[i];
    return text;
}

Sweep SweepOneByteDamages(const std::string& text, const ListReader& read, const std::vector<unsigned char>& bytes) {
    Sweep sweep;
    const ListRead original = read(text);
    const std::vector<std::vector<Span>> spans = FieldSpans(text);
    // Spans that do not line up with the reader's items would excuse the wrong fields. In that
    // case one message is returned with zero damages counted.
    if (!original.whole || original.items.size() != spans.size()) {
        sweep.changed.push_back("the undamaged text is not read in full as it stands");
        return sweep;
    }
    // One working copy is used, and each offset's original byte is restored after its candidates,
    // so every read carries exactly one damage.
    std::string damaged = text;
    for (size_t offset = 0; offset < text.size(); ++offset) {
        for (unsigned char byte : bytes) {
            // Putting the same byte back is no damage and is not counted.
            if (byte == static_cast<unsigned char>(text[offset])) continue;
            damaged[offset] = static_cast<char>(byte);
            const ListRead got = read(damaged);
            ++sweep.damages;
            if (got.whole) {
                ++sweep.whole;
                bool same = got.items.size() == original.items.size();
                for (size_t i = 0; same && i < got.items.size(); ++i) {
                    same = got.items[i].size() == original.items[i].size();
                    for (size_t f = 0; same && f < got.items[i].size(); ++f) {
                        // A difference is excused only in the field whose span holds the offset. A
                        // byte damaged inside tag text excuses nothing, so every field must then
                        // read as before.
                        const bool damagedField =
                            f < spans[i].size() && offset >= spans[i][f].begin && offset < spans[i][f].end;
                        same = damagedField || got.items[i][f] == original.items[i][f];
                    }
                }
                if (!same) sweep.changed.push_back(Describe(offset, byte, got));
            }
        }
        damaged[offset] = text[offset];
    }
    return sweep;
}

}  // namespace listdamages
