// XML text handed to TinyXML: files, the nesting check that keeps the parser's descent on the
// stack bounded, and whether a text was read in full.
#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "failing_alloc.h"
#include "test_files.h"
#include "win_files.h"
#include "xml_depth.h"
#include "xml_text.h"

namespace {

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A text of `levels` nested elements, each opened by open and closed by "</a>".
std::string NestedXml(int levels, const std::string& open = "<a>") {
    return "<?xml version=\"1.0\"?>" + Repeated(open, levels) + Repeated("</a>", levels);
}

TEST(XmlText, XmlFileLoadsAndBrokenTextFails) {
    const std::wstring dir = testfiles::FreshDir(L"xmlfile");
    TiXmlDocument document;
    EXPECT_FALSE(LoadXmlFile(document, dir + L"\\none.xml"));
    ASSERT_TRUE(WriteWholeFile(dir + L"\\a.xml", "<r v=\"\xE9\x9F\xB3\"><c/></r>"));
    ASSERT_TRUE(LoadXmlFile(document, dir + L"\\a.xml"));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->Attribute("v"), "\xE9\x9F\xB3");
    TiXmlDocument broken;
    EXPECT_FALSE(ParseXmlText(broken, "<r><c></r>"));
    testfiles::RemoveTree(dir);
}

TEST(XmlText, XmlNestedBeyondAnyDocumentOfOursIsRefusedNotParsed) {
    // Parsed as it came, a reply of a hundred thousand nested elements overflowed the stack of
    // the thread that read it and ended the program.
    TiXmlDocument deep;
    EXPECT_FALSE(ParseXmlText(deep, NestedXml(100000)));
    EXPECT_TRUE(deep.Error());
    EXPECT_EQ(deep.RootElement(), nullptr);
    const std::wstring dir = testfiles::FreshDir(L"xmldeep");
    ASSERT_TRUE(WriteWholeFile(dir + L"\\deep.xml", NestedXml(5000, "<a v='>'>")));
    TiXmlDocument fromFile;
    EXPECT_FALSE(LoadXmlFile(fromFile, dir + L"\\deep.xml"));
    testfiles::RemoveTree(dir);

    // Up to the limit a document parses; markup that opens nothing does not count.
    TiXmlDocument atLimit;
    EXPECT_TRUE(ParseXmlText(atLimit, NestedXml(kXmlMaxNesting)));
    struct Case {
        const char* what;
        std::string inner;
    };
    const Case cases[] = {
        {"self-closing tags", Repeated("<c/>", 2 * kXmlMaxNesting)},
        {"a comment", "<!--" + std::string(2 * kXmlMaxNesting, '<') + "-->"},
        {"a CDATA section", "<![CDATA[" + std::string(2 * kXmlMaxNesting, '<') + "]]>"},
        {"quoted '>' and '/>' in attributes", Repeated("<c v='/>' w=\">\"/>", 2 * kXmlMaxNesting)},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        EXPECT_TRUE(ParseXmlText(document, "<r>" + c.inner + "</r>")) << c.what;
        EXPECT_FALSE(XmlNestsDeeperThan("<r>" + c.inner + "</r>", 2)) << c.what;
    }
    EXPECT_TRUE(XmlNestsDeeperThan("<r><a><b/></a><a><b><c>", 3));
    EXPECT_FALSE(XmlNestsDeeperThan("<r><a><b/></a><a><b></b></a></r>", 3));
}

// " a0='' a1='' ...": count attributes of distinct names.
std::string Attributes(int count, const std::string& value = "") {
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "='" + value + "'";
    return text;
}

// ParseXmlText refuses the text and leaves the document empty and in error.
void ExpectRefusedUnparsed(const std::string& text) {
    TiXmlDocument document;
    EXPECT_FALSE(ParseXmlText(document, text));
    EXPECT_TRUE(document.Error());
    EXPECT_EQ(document.FirstChild(), nullptr);
}

// The parser compares each attribute of an element with every one before it: one element of a
// hundred thousand attributes (under a megabyte) held it for most of a minute. No document of
// ours comes near the limit; an element beyond it is refused before the parser sees the text.
TEST(XmlText, AnElementWithMoreAttributesThanAnyDocumentOfOursIsRefusedNotParsed) {
    const std::string over = Attributes(kXmlMaxAttributes + 1);
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"one element of 100 000 attributes", "<r" + Attributes(100000) + "/>"},
        {"one past the limit", "<r" + over + "/>"},
        {"one past the limit, an element that opens", "<r" + over + ">text</r>"},
        {"one past the limit, values holding '>' and '/>'", "<r" + Attributes(kXmlMaxAttributes + 1, ">/>") + "/>"},
        {"one past the limit deep inside", "<r><a><b/><b" + over + "/></a></r>"},
        {"the second item of a list file", "<?xml version=\"1.0\"?>\n<Track/>\n<Track" + over + "/>\n"},
        {"50 000 attributes on the first item of a list file",
         "<?xml version=\"1.0\"?>\n<Track" + Attributes(50000) + "><TrackID>1</TrackID></Track>\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ExpectRefusedUnparsed(c.text);
        TiXmlDocument whole;
        EXPECT_FALSE(ParseWholeXmlText(whole, c.text));
    }

    // Up to the limit on each element a document parses; what holds no element's attributes
    // does not count.
    const std::string atLimit = Attributes(kXmlMaxAttributes);
    const struct {
        const char* what;
        std::string text;
    } taken[] = {
        {"the limit on one element", "<r" + atLimit + "/>"},
        {"the limit on each of many elements", "<r>" + Repeated("<a" + atLimit + "/>", 20) + "</r>"},
        {"a declaration", "<?xml version='1.0'" + over + "?><r/>"},
        {"a comment, a CDATA section and text",
         "<r><!--<a" + over + "/>--><![CDATA[<a" + over + "/>]]>" + over + "</r>"},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        EXPECT_TRUE(ParseXmlText(document, c.text));
        EXPECT_NE(document.RootElement(), nullptr);
    }
    TiXmlDocument document;
    ASSERT_TRUE(ParseXmlText(document, "<r" + atLimit + "/>"));
    EXPECT_STREQ(document.RootElement()->Attribute(("a" + std::to_string(kXmlMaxAttributes - 1)).c_str()), "");
}

// A node costs the parser a few hundred bytes of heap, so a text of nothing but empty elements
// costs some sixty times its length: a megabyte of "<a/>" took half a second and sixty megabytes,
// and a reply as long as the player fetches would take gigabytes. A text that would make the
// parser build more nodes than kXmlMaxNodes, or that is longer than kXmlMaxTextBytes, is refused
// before the parser sees it.
TEST(XmlText, ATextThatWouldCostMoreThanAnyDocumentOfOursIsRefusedNotParsed) {
    const int over = kXmlMaxNodes + 1;
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"empty elements", "<r>" + Repeated("<a/>", over) + "</r>"},
        {"elements with texts", "<r>" + Repeated("<a>t</a>", over / 2 + 1) + "</r>"},
        {"attributes",
         "<r>" + Repeated("<a" + Attributes(kXmlMaxAttributes - 1) + "/>", over / kXmlMaxAttributes + 1) + "</r>"},
        {"comments", "<r>" + Repeated("<!---->", over) + "</r>"},
        {"one byte longer than the longest text", "<r/>" + std::string(kXmlMaxTextBytes - 3, ' ')},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ExpectRefusedUnparsed(c.text);
    }
    // A list file too: none of its items is read.
    TiXmlDocument list;
    std::vector<const TiXmlElement*> items;
    EXPECT_FALSE(ParseXmlList(list, "<?xml version=\"1.0\"?>\n" + Repeated("<Track/>\n", over), "Track", items));
    EXPECT_TRUE(items.empty());

    // Up to both limits a text parses in full.
    TiXmlDocument atLimit;
    ASSERT_TRUE(ParseWholeXmlText(atLimit, "<r>" + Repeated("<a/>", kXmlMaxNodes - 1) + "</r>"));
    int children = 0;
    for (const TiXmlNode* n = atLimit.RootElement()->FirstChild(); n != nullptr; n = n->NextSibling()) ++children;
    EXPECT_EQ(children, kXmlMaxNodes - 1);
    atLimit.Clear();
    TiXmlDocument longest;
    EXPECT_TRUE(ParseWholeXmlText(longest, "<r/>" + std::string(kXmlMaxTextBytes - 4, ' ')));

    // A file longer than the longest text is not even read.
    const std::wstring dir = testfiles::FreshDir(L"xmlcost");
    ASSERT_TRUE(WriteWholeFile(dir + L"\\long.xml", "<r/>" + std::string(kXmlMaxTextBytes - 3, ' ')));
    TiXmlDocument fromFile;
    EXPECT_FALSE(LoadXmlFile(fromFile, dir + L"\\long.xml"));
    EXPECT_EQ(fromFile.FirstChild(), nullptr);
    testfiles::RemoveTree(dir);
}

// Memory that runs out while the parser builds a node fails the text as one that cannot be read:
// the document is left empty and in error, and the failure goes no further.
TEST(XmlText, MemoryRunningOutWhileParsingFailsTheText) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    for (int i = 0; i < 12; ++i) {
        text += "<Track kind=\"local\"><TrackID>" + std::to_string(i) + "</TrackID></Track>\n";
    }
    const std::wstring dir = testfiles::FreshDir(L"xmlmemory");
    ASSERT_TRUE(WriteWholeFile(dir + L"\\list.xml", text));
    const struct {
        const char* what;
        size_t size;
    } failures[] = {
        {"an element", sizeof(TiXmlElement)},
        {"a text", sizeof(TiXmlText)},
        {"an attribute", sizeof(TiXmlAttribute)},
        {"the declaration", sizeof(TiXmlDeclaration)},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        // A copy of the text, made before the armed allocation.
        std::string copy = text;
        failingalloc::FailNextOnThisThread(c.size);
        TiXmlDocument document;
        bool parsed = true;
        EXPECT_NO_THROW(parsed = ParseXmlText(document, std::move(copy)));
        EXPECT_TRUE(failingalloc::HasFailed());
        EXPECT_FALSE(parsed);
        EXPECT_TRUE(document.Error());
        EXPECT_EQ(document.FirstChild(), nullptr);

        failingalloc::FailNextOnThisThread(c.size);
        TiXmlDocument list;
        std::vector<const TiXmlElement*> items;
        parsed = true;
        EXPECT_NO_THROW(parsed = ParseXmlList(list, text, "Track", items));
        EXPECT_TRUE(failingalloc::HasFailed());
        EXPECT_FALSE(parsed);
        EXPECT_TRUE(items.empty());

        failingalloc::FailNextOnThisThread(c.size);
        TiXmlDocument fromFile;
        parsed = true;
        EXPECT_NO_THROW(parsed = LoadXmlFile(fromFile, dir + L"\\list.xml"));
        EXPECT_TRUE(failingalloc::HasFailed());
        EXPECT_FALSE(parsed);
        EXPECT_EQ(fromFile.FirstChild(), nullptr);
        failingalloc::Disarm();

        // Memory to spare again, the same text parses.
        TiXmlDocument again;
        EXPECT_TRUE(ParseWholeXmlText(again, text));
    }
    testfiles::RemoveTree(dir);
}

// The parser skips the UTF-8 forms of U+FEFF, U+FFFE and U+FFFF before an element's text as it
// skips white space; printed, such a first character is a character reference that reads back as
// the character. Everything else prints as TiXmlPrinter prints it.
TEST(XmlText, PrintedTextsReadBackAsTheyWere) {
    const std::string kFeff = "\xEF\xBB\xBF", kFffe = "\xEF\xBF\xBE", kFfff = "\xEF\xBF\xBF";
    const struct {
        std::string text;
        bool printedAsTinyXml;
    } cases[] = {
        {kFeff + "abc", false}, {kFeff, false},         {kFffe, false},         {kFfff + "x", false},
        {kFeff + kFfff, false}, {"> " + kFeff, true},   {"a" + kFeff, true},    {"&#xFEFF;", true},
        {"plain", true},        {"\xE4\xB8\xAD", true}, {"\xE0\x81\x81", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
        auto* root = new TiXmlElement("r");
        root->SetAttribute("v", (kFeff + ">").c_str());
        auto* item = new TiXmlElement("t");
        item->LinkEndChild(new TiXmlText(c.text));
        root->LinkEndChild(item);
        root->LinkEndChild(new TiXmlElement("u"));
        document.LinkEndChild(root);
        const std::string printed = PrintXmlDocument(document);
        TiXmlPrinter printer;
        document.Accept(&printer);
        EXPECT_EQ(printed == printer.Str(), c.printedAsTinyXml) << printed;

        TiXmlDocument read;
        ASSERT_TRUE(ParseWholeXmlText(read, printed));
        ASSERT_NE(read.RootElement(), nullptr);
        EXPECT_EQ(std::string(read.RootElement()->Attribute("v")), kFeff + ">");
        const TiXmlElement* t = read.RootElement()->FirstChildElement("t");
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->GetText(), nullptr);
        EXPECT_EQ(std::string(t->GetText()), c.text);
        EXPECT_NE(read.RootElement()->FirstChildElement("u"), nullptr);
    }
}

struct ShapeCase {
    const char* what;
    std::string before;  // what comes before the nested elements
    std::string after;   // and after them
};

// Markup that the parser reads its own way, and markup that a plain scan reads as it does.
const ShapeCase kShapes[] = {
    {"'<?' that the first '>' ends", "<?x>", ""},
    {"'<' before a quote, read to the first '>'", "<\">", ""},
    {"'<' before a quote with no '>' of its own", "<'", ""},
    {"a UTF-8 lead byte that takes in the '<!-' after it", "<r>\xF0<!--", "-->"},
    {"a reference read to the next ';'", "<r>&#<!--#;", "-->"},
    {"a declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", ""},
    {"a comment and a CDATA section", "<!-- <!-- --><r><![CDATA[<]]>", "</r>"},
    {"an attribute value holding '>' and '/>'", "<r v='>' w=\"/>\">", "</r>"},
};

// Each of them with a hundred thousand levels of elements behind it: the parser would descend
// that deep, so the text is refused without being parsed.
TEST(XmlNesting, NoMarkupHidesTheElementsBehindIt) {
    const std::string deep = Repeated("<a>", 100000);
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.what);
        const std::string text = c.before + deep + c.after;
        EXPECT_TRUE(XmlNestsDeeperThan(text, kXmlMaxNesting));
        TiXmlDocument document;
        EXPECT_FALSE(ParseXmlText(document, text));
        EXPECT_TRUE(document.Error());
        EXPECT_EQ(document.FirstChild(), nullptr);
    }
}

// The check counts the levels the parser builds, no more and no fewer, in each encoding the
// parser is given: a text may nest exactly to the limit. It counts the nodes the parser builds
// too; where the parser gives up it counts also the attributes that the parser then drops.
TEST(XmlNesting, CountsTheLevelsAndNodesTheParserBuildsInEachEncoding) {
    std::vector<std::string> texts;
    for (const ShapeCase& c : kShapes) texts.push_back(c.before + Repeated("<a>", 5) + Repeated("</a>", 5) + c.after);
    const char* const more[] = {
        "<r><a/><a></a><a x='1'/><a>t</a></r>",
        "<r>\xE4\xB8\xAD<a><b/></a>&#x4E2D;<c>&amp;</c></r>",
        "\xEF\xBB\xBF<r><a><b></b></a></r>",                                // a byte-order mark
        "<?xml version='1.0' encoding='GBK'?><r>\xF0<!--<a><a><a>--></r>",  // not UTF-8 once declared
        "<?xml version='1.0' encoding='UTF-8'?><r>\xF0<!--<a><a><a>--></r>",
        "<r><a><b>cut short",
        "<r><a b='1' b='2'><c/></a></r>",  // an attribute named twice
        "<r>< a><b/></a></r>",
        "<r><a></ab><c/></r>",
        "<r a='1' b='2'>\n <a/> text <!--c--> <![CDATA[x]]> <?p?> <!x> </r>\n<!--after-->",
        "<r>&#x20;<a>&#x9;</a></r>",  // texts of white space, which the parser drops
    };
    texts.insert(texts.end(), std::begin(more), std::end(more));
    for (const std::string& text : texts) {
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN}) {
            SCOPED_TRACE(text + " / encoding " + std::to_string(encoding));
            TiXmlDocument document;
            const std::string padded = text + std::string(kXmlTextPadding, '\0');
            document.Parse(padded.c_str(), nullptr, encoding);
            const int depth = XmlElementDepth(document);
            EXPECT_FALSE(XmlNestsDeeperThan(text, depth, encoding)) << depth;
            if (depth > 0) {
                EXPECT_TRUE(XmlNestsDeeperThan(text, depth - 1, encoding)) << depth;
            }
            const int nodes = WalkXmlText(padded.c_str(), text.size(), encoding, INT_MAX, INT_MAX).nodes;
            if (document.Error()) {
                EXPECT_GE(nodes, XmlNodeCount(document));
            } else {
                EXPECT_EQ(nodes, XmlNodeCount(document));
            }
            // Counted to one past the limit, the walk ends there.
            EXPECT_EQ(WalkXmlText(padded.c_str(), text.size(), encoding, INT_MAX, INT_MAX, 2).nodes,
                      std::min(nodes, 3));
        }
    }
}

// A text is whole when the parser used all of it. It stops without an error at a zero byte and
// at text outside any element, and it passes over whatever follows a declaration that it gave up
// on: the elements before are parsed, the text is not whole.
TEST(XmlText, ATextIsWholeOnlyWhenTheParserUsedAllOfIt) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    const std::string first = "<Track><TrackID>1</TrackID></Track>";
    const std::string second = "<Track><TrackID>2</TrackID></Track>\n";
    const struct {
        const char* what;
        std::string text;
        bool whole;
        size_t elements;
    } cases[] = {
        {"well-formed", declaration + first + "\n" + second, true, 2},
        {"white space after the last element", declaration + first + second + " \r\n\t ", true, 2},
        {"512 zero bytes between the elements", declaration + first + "\n" + std::string(512, '\0') + second, false, 1},
        {"a zero byte right after an element", declaration + first + std::string(1, '\0') + second, false, 1},
        {"a zero byte at the end", declaration + first + second + std::string(1, '\0'), false, 2},
        {"a zero byte stepped over inside a character",
         "<Track><TrackID>\xE4" + std::string(1, '\0') + "\xAD</TrackID></Track>", false, 1},
        {"text between the elements", declaration + first + "\nstray\n" + second, false, 1},
        {"text after the elements", declaration + first + second + "stray", false, 2},
        {"a declaration given up before the second element", first + "<?xml version ?>" + second, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        EXPECT_EQ(ParseWholeXmlText(document, c.text), c.whole);
        EXPECT_FALSE(document.Error());
        // The items read in full: those before the fault.
        TiXmlDocument list;
        std::vector<const TiXmlElement*> items;
        EXPECT_EQ(ParseXmlList(list, c.text, "Track", items), c.whole);
        EXPECT_EQ(items.size(), c.elements);
    }
    const std::wstring dir = testfiles::FreshDir(L"xmlwhole");
    const std::string cut = declaration + first + std::string(3, '\0') + second;
    ASSERT_TRUE(WriteWholeFile(dir + L"\\list", cut));
    TiXmlDocument fromFile;
    EXPECT_FALSE(ParseWholeXmlText(fromFile, cut));
    EXPECT_TRUE(LoadXmlFile(fromFile, dir + L"\\list"));  // what a reply reader takes
    testfiles::RemoveTree(dir);
}

}  // namespace
