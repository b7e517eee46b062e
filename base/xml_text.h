// The one way every part of both programs hands XML text to TinyXML: files, REST and login
// replies, playlists, the download list and the updater's "app.xml" all come through here.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include <tinyxml.h>

// How deeply elements may nest in a text that ParseXmlText accepts: every element counts one
// level, also one that closes itself. The deepest document of either program (replies,
// playlists, lists) nests a handful of levels.
const int kXmlMaxNesting = 256;

// How many attributes one element may carry in a text that ParseXmlText accepts. The parser
// compares each attribute with every one before it on the element; the documents of either
// program carry a few at most.
const int kXmlMaxAttributes = 256;

// How many nodes the parser may build for a text that ParseXmlText accepts: elements, texts,
// comments, declarations and other markup, and every attribute count one each. A node costs the
// parser a few hundred bytes of heap, far more than the bytes that make it ("<a/>" is four), so a
// reply of nothing but empty elements would take gigabytes. A list file of the player needs some
// twenty to thirty-three nodes a track, a reply of the service fewer, so this holds a list of
// thirty thousand tracks and more.
const int kXmlMaxNodes = 1 << 20;

// The longest text that ParseXmlText accepts and the largest file that ReadXmlFile reads: the
// largest reply body that the player fetches (kMaxFetchBodyBytes), and room for a list file of
// well over ten thousand tracks with long texts.
const size_t kXmlMaxTextBytes = 64u * 1024u * 1024u;

// The zero bytes that ParseXmlText puts behind a text besides its terminator. TinyXML steps over
// a multi-byte UTF-8 character by the length its lead byte announces, so a text that ends inside
// such a character would be read past its end; a lead byte announces at most four bytes.
const size_t kXmlTextPadding = 4;

// What TinyXML's parser does with a text, found without parsing it: the text is stepped through
// as the parser steps through it (its own routines read names, white space, attributes, text
// with its references, comments, CDATA, declarations and other markup; the way it descends into
// elements and moves on after them is followed here), without building nodes and without
// descending on the stack.
struct XmlTextWalk {
    // The most elements open at once, each counted from its '<' on: the depth to which the
    // parser descends, and the depth of the element tree it builds. Counted up to limit + 1 at
    // most; the walk ends there.
    int deepest = 0;
    // The most attributes that one start tag holds, counted up to attributeLimit + 1 at most;
    // the walk ends there.
    int mostAttributes = 0;
    // The nodes that the parser builds (elements, texts, comments, declarations, other markup,
    // and every attribute, also one it then drops), counted up to nodeLimit + 1 at most; the walk
    // ends there.
    int nodes = 0;
    // What TiXmlDocument::Parse returns for the text (null where it does). Not set when the walk
    // ended at a limit.
    const char* parseResult = nullptr;
    // Whether the parser used all of the text: it stopped at the text's end (after white space)
    // and not at a zero byte inside it, at text outside any element, or where a node gave up.
    bool usedAll = false;
};
// The text is the parser's input: length bytes followed by at least kXmlTextPadding + 1 zero
// bytes (the last one the terminator). encoding is the one TiXmlDocument::Parse is given. The
// walk takes time in proportion to the text's length.
XmlTextWalk WalkXmlText(const char* text, size_t length, TiXmlEncoding encoding, int limit, int attributeLimit,
                        int nodeLimit = INT_MAX);

// Whether the parser, given the text with that encoding, would descend more than limit levels
// of elements (comments, CDATA sections, declarations and other markup do not count).
bool XmlNestsDeeperThan(const std::string& text, int limit, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);

// Parses an XML text, handed over with kXmlTextPadding zero bytes behind it. The parser descends
// once per level of elements, compares each attribute of an element with every one before it and
// takes heap for every node: a text longer than kXmlMaxTextBytes, nested deeper than
// kXmlMaxNesting, with an element of more than kXmlMaxAttributes attributes or of more than
// kXmlMaxNodes nodes is refused unparsed (the document is left empty and in error). Memory that
// runs out while the parser builds the document fails the text the same way. False when the text
// is not well-formed XML or is refused. The parser stops without an error at a zero byte, and at
// text that does not begin with '<' outside any element: the nodes before it are the document.
bool ParseXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
// ParseXmlText for a text that is taken only when it is read in full (the player's list files):
// true only when it parses without an error, holds no zero byte and the parser used all of it
// (white space may follow the last node).
bool ParseWholeXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
// ParseWholeXmlText for a list file of the player: a declaration, then one element named itemName
// per item, all at the top level; nothing else is ever written there. An element of another name
// that holds elements is an item too (a file written elsewhere); one that holds none is not. items:
// the items read in full, in order: all of them when the text is whole, else those before the
// first node that is no such item (or before the node the parser stopped in). True when the text
// is read in full and its top level holds nothing but the items and a declaration before them.
// The parser passes
// without an error over what a start tag damaged in one byte becomes ("<1rack>", "< Track>",
// "<!rack>", "<Trac/>"), stray end tags, comments (also one left open, which takes in the rest of
// the text) and CDATA sections: there the text is not read in full.
bool ParseXmlList(TiXmlDocument& document, std::string text, const char* itemName,
                  std::vector<const TiXmlElement*>& items);
// The text of a document of elements and texts (the player's files), as TiXmlPrinter prints it
// but for one thing. The parser takes the UTF-8 forms of U+FEFF, U+FFFE and U+FFFF for byte-order
// marks and skips them wherever it skips white space, also before the text of an element: a text
// that begins with one of them is written with that first character as a character reference,
// which the parser reads as the character itself.
std::string PrintXmlDocument(const TiXmlDocument& document);

// ReadWholeFile of a file that is to be parsed as XML: false (text empty) when it cannot be read,
// or is longer than kXmlMaxTextBytes (it is not read then).
bool ReadXmlFile(const std::wstring& path, std::string& text);
// ReadXmlFile, then ParseXmlText; false when the file cannot be read or parsed.
bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
