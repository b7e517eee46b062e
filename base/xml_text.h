// The one way every part of both programs hands XML text to TinyXML: files, REST and login
// replies, playlists, the download list and the updater's "app.xml" all come through here.
#pragma once

#include <string>
#include <vector>

#include <tinyxml.h>

// How deeply elements may nest in a text that ParseXmlText accepts; the deepest document of
// either program (replies, playlists, lists) nests a handful of levels.
const int kXmlMaxNesting = 256;
// Whether elements in the text nest more than limit levels deep (comments, CDATA sections,
// declarations and self-closing tags do not count).
bool XmlNestsDeeperThan(const std::string& text, int limit);

// Parses an XML text. TinyXML steps over a multi-byte UTF-8 character by the length its lead
// byte announces, so a text that ends inside such a character would be read past its end: the
// text is always handed over with enough zero bytes behind it. It descends once per level of
// elements, so a text nested deeper than kXmlMaxNesting is refused unparsed (the document is
// left empty and in error). False when the text is not well-formed XML or is refused.
bool ParseXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
// ReadWholeFile, then ParseXmlText; false when the file cannot be read or parsed.
bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);
// The top-level elements of a parsed document that were read in full: all of them when the text
// was well-formed; when the parser stopped at a fault, those before the node it stopped in (which
// it keeps, cut short). None when the text could not be read at all.
std::vector<const TiXmlElement*> WholeTopLevelElements(const TiXmlDocument& document);
