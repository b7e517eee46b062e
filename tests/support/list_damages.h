// One-byte damages of the player's list files ("PLDefault", "PLILike", "Dmanage"): every damage
// that the player takes as a file read in full must read as the file did, but for the one field
// whose text the damaged byte stands in.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace listdamages {

// What the player read of a list file: whether it was read in full, and each item's fields in
// the order of the item's elements in the file.
struct ListRead {
    bool whole = false;
    std::vector<std::vector<std::wstring>> items;
};
using ListReader = std::function<ListRead(const std::string& bytes)>;

// The bytes a damage puts in place of a byte of the file: those that mean something to XML or to
// UTF-8, and a few others.
std::vector<unsigned char> TellingBytes();
// The bytes to sweep with: TellingBytes(), or every byte when the environment sets
// VELA_LIST_DAMAGES=all (tools/fuzz/list_damages.sh).
std::vector<unsigned char> SweepBytes();

struct Sweep {
    size_t damages = 0;                // the damaged texts read
    size_t whole = 0;                  // of those, the ones read in full
    std::vector<std::string> changed;  // read in full, yet read otherwise: what was damaged, and how it read
};

// Reads text (a list as the player writes it: a declaration and one "Track" element per item,
// each holding one element per field) with each byte in turn replaced by each of the given bytes.
// The undamaged text must read in full.
Sweep SweepOneByteDamages(const std::string& text, const ListReader& read, const std::vector<unsigned char>& bytes);
// What a sweep found, for a test's message: the counts and the first few changed reads.
std::string Summary(const Sweep& sweep);

// Texts with U+FEFF, U+FFFE and U+FFFF at their start and elsewhere. The parser takes the UTF-8
// forms of these characters for byte-order marks and skips them before a text, so a list file
// must write them so that each text reads back as it was.
inline const std::vector<std::wstring>& TextsWithMarkCharacters() {
    static const std::vector<std::wstring> texts = {
        L"\uFEFFabc", L"\uFEFF",  L"\uFFFE",  L"\uFFFF",  L"\uFEFF\uFEFF",       L"\uFFFE\u6674\u5929",
        L"\uFFFFx",   L"a\uFEFF", L"\uFEFF ", L"x\uFFFF\uFFFE", L"\uFEFF&<\uFFFF>"};
    return texts;
}

}  // namespace listdamages
