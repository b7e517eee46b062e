#include "xml_text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "win_files.h"

namespace {

// The parser's own reading steps, reachable here so that the walk reads exactly as it does.
class TinyXmlSteps : public TiXmlBase {
public:
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// A text node as the parser reads it, and whether the parser keeps it (one of nothing but white
// space it drops again).
class TinyXmlTextStep : public TiXmlText {
public:
    TinyXmlTextStep() : TiXmlText("") {}
    using TiXmlText::Blank;
};

// What TiXmlNode::Identify makes of the markup at a '<'.
enum class NodeKind { None, Declaration, Comment, CData, Unknown, Element };

// Steps through a text as TiXmlDocument::Parse does. Where the parser descends into an element
// (TiXmlElement::Parse reads its content with ReadValue, which parses each child element with
// TiXmlElement::Parse), the walk keeps the open elements on a list of its own.
class XmlWalker {
public:
    XmlWalker(TiXmlEncoding encoding, int limit, int attributeLimit, int nodeLimit)
        : m_encoding(encoding), m_limit(limit), m_attributeLimit(attributeLimit), m_nodeLimit(nodeLimit) {}

    XmlTextWalk Document(const char* p, const char* end);

private:
    NodeKind Identify(const char* p) const;
    const char* Node(NodeKind kind, const char* p);
    const char* Elements(const char* p);
    const char* StartTag(const char* p, std::string& name, bool& opened);
    // Counts one more node that the parser builds; false once there are more than the limit.
    bool CountNode();

    const char* SkipWhiteSpace(const char* p) const { return TinyXmlSteps::SkipWhiteSpace(p, m_encoding); }
    bool StartsWith(const char* p, const char* markup, bool ignoreCase = false) const {
        return TinyXmlSteps::StringEqual(p, markup, ignoreCase, m_encoding);
    }

    TiXmlEncoding m_encoding;
    const int m_limit;
    const int m_attributeLimit;
    const int m_nodeLimit;
    int m_deepest = 0;
    int m_mostAttributes = 0;
    int m_nodes = 0;
    bool m_beyondLimit = false;
    std::string m_declaredEncoding;  // of the last declaration read
};

NodeKind XmlWalker::Identify(const char* p) const {
    p = SkipWhiteSpace(p);
    if (!p || !*p || *p != '<') return NodeKind::None;
    if (StartsWith(p, "<?xml", true)) return NodeKind::Declaration;
    if (StartsWith(p, "<!--")) return NodeKind::Comment;
    if (StartsWith(p, "<![CDATA[")) return NodeKind::CData;
    if (StartsWith(p, "<!")) return NodeKind::Unknown;
    if (TinyXmlSteps::IsAlpha(static_cast<unsigned char>(p[1]), m_encoding) || p[1] == '_') return NodeKind::Element;
    return NodeKind::Unknown;
}

bool XmlWalker::CountNode() {
    if (m_nodes > m_nodeLimit) return false;
    if (++m_nodes > m_nodeLimit) m_beyondLimit = true;
    return !m_beyondLimit;
}

// The node's own parsing for the nodes that hold no elements; where the parser goes on after it
// (null where it gives up, and where the nodes are more than the limit). The parser keeps such a
// node also when it gives up in it.
const char* XmlWalker::Node(NodeKind kind, const char* p) {
    if (kind != NodeKind::Element && kind != NodeKind::None && !CountNode()) return nullptr;
    switch (kind) {
        case NodeKind::Declaration: {
            TiXmlDeclaration declaration;
            p = declaration.Parse(p, nullptr, m_encoding);
            m_declaredEncoding = declaration.Encoding();
            return p;
        }
        case NodeKind::Comment:
            return TiXmlComment().Parse(p, nullptr, m_encoding);
        case NodeKind::CData: {
            TiXmlText text("");
            text.SetCDATA(true);
            return text.Parse(p, nullptr, m_encoding);
        }
        case NodeKind::Unknown:
            return TiXmlUnknown().Parse(p, nullptr, m_encoding);
        case NodeKind::Element:
            return Elements(p);
        case NodeKind::None:
            break;
    }
    return nullptr;
}

// TiXmlElement::Parse up to the end of its start tag: name and attributes. opened: the tag ends
// with '>' (content and an end tag follow) rather than "/>". Null where the parser gives up, and
// where the tag holds more attributes than the limit (counted up to limit + 1) or the nodes, each
// attribute counted, are more than theirs.
const char* XmlWalker::StartTag(const char* p, std::string& name, bool& opened) {
    opened = false;
    p = SkipWhiteSpace(p);
    if (!p || !*p || *p != '<') return nullptr;
    p = TinyXmlSteps::ReadName(SkipWhiteSpace(p + 1), &name, m_encoding);
    if (!p || !*p) return nullptr;
    // The names so far: the parser looks each new one up among them.
    std::unordered_set<std::string> names;
    int count = 0;
    while (p && *p) {
        p = SkipWhiteSpace(p);
        if (!p || !*p) return nullptr;
        if (*p == '/') {
            ++p;
            return *p == '>' ? p + 1 : nullptr;
        }
        if (*p == '>') {
            opened = true;
            return p + 1;
        }
        if (++count > m_attributeLimit) {
            m_mostAttributes = count;
            m_beyondLimit = true;
            return nullptr;
        }
        m_mostAttributes = std::max(m_mostAttributes, count);
        if (!CountNode()) return nullptr;
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, m_encoding);
        if (!p || !*p) return nullptr;
        // An attribute named twice ends the element.
        if (!names.insert(attribute.NameTStr()).second) return nullptr;
    }
    return p;
}

// An element at p with all it holds: where the parser goes on after it, null where it gives up
// (it then gives up in every element around it too). Ends early once more than the limit's
// elements are open, and once the nodes are more than theirs.
const char* XmlWalker::Elements(const char* p) {
    std::vector<std::string> endTags;  // "</name" of the elements whose content is being read
    bool elementStarts = true;
    for (;;) {
        if (elementStarts) {
            const int depth = static_cast<int>(endTags.size()) + 1;
            m_deepest = std::max(m_deepest, depth);
            if (depth > m_limit) {
                m_beyondLimit = true;
                return nullptr;
            }
            if (!CountNode()) return nullptr;
            std::string name;
            bool opened = false;
            p = StartTag(p, name, opened);
            if (!p) return nullptr;
            if (opened) endTags.push_back("</" + name);
            if (endTags.empty()) return p;
        }
        // TiXmlElement::ReadValue of the innermost open element, from its start tag or from the
        // child just read: text and other nodes up to an end tag or to the next child element.
        elementStarts = false;
        const char* withWhiteSpace = p;
        p = SkipWhiteSpace(p);
        while (p && *p) {
            if (*p != '<') {
                TinyXmlTextStep text;
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, m_encoding);
                if (!text.Blank() && !CountNode()) return nullptr;
            } else if (StartsWith(p, "</")) {
                break;
            } else {
                const NodeKind kind = Identify(p);
                if (kind == NodeKind::None) return nullptr;
                if (kind == NodeKind::Element) {
                    elementStarts = true;
                    break;
                }
                p = Node(kind, p);
            }
            withWhiteSpace = p;
            p = SkipWhiteSpace(p);
        }
        if (elementStarts) continue;
        // The end tag of the innermost element.
        if (!p || !*p || !StartsWith(p, endTags.back().c_str())) return nullptr;
        p = SkipWhiteSpace(p + endTags.back().size());
        if (!p || !*p || *p != '>') return nullptr;
        ++p;
        endTags.pop_back();
        if (endTags.empty()) return p;
    }
}

XmlTextWalk XmlWalker::Document(const char* p, const char* end) {
    XmlTextWalk walk;
    if (!p || !*p) return walk;
    if (m_encoding == TIXML_ENCODING_UNKNOWN && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
        m_encoding = TIXML_ENCODING_UTF8;  // the byte-order mark of UTF-8
    }
    p = SkipWhiteSpace(p);
    const char* stopped = p;  // where the parser stands; null after a node that gave up
    bool anyNode = false;
    while (p && *p) {
        const NodeKind kind = Identify(p);
        if (kind == NodeKind::None) break;  // text outside any element
        anyNode = true;
        const char* next = Node(kind, p);
        walk.deepest = m_deepest;
        walk.mostAttributes = m_mostAttributes;
        walk.nodes = m_nodes;
        if (m_beyondLimit) return walk;
        if (m_encoding == TIXML_ENCODING_UNKNOWN && kind == NodeKind::Declaration) {
            const char* declared = m_declaredEncoding.c_str();
            const bool utf8 = *declared == 0 ||
                              TinyXmlSteps::StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                              TinyXmlSteps::StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN);
            m_encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
        // The parser's skip gives null at a zero byte; it stands there all the same.
        p = SkipWhiteSpace(next);
        stopped = p != nullptr ? p : next;
    }
    walk.parseResult = anyNode ? p : nullptr;
    walk.usedAll = anyNode && stopped != nullptr && stopped >= end;
    return walk;
}

// The text as it is handed to the parser.
std::string& Padded(std::string& text) {
    text.append(kXmlTextPadding, '\0');
    return text;
}

// Pads the text and parses it unless it is longer than kXmlMaxTextBytes, nests too deeply,
// carries too many attributes on an element or would make the parser build too many nodes. A
// text that is refused, or whose parse runs out of memory, leaves the document empty and in
// error; the walk then tells nothing (a default one).
XmlTextWalk ParseWithinLimits(TiXmlDocument& document, std::string& text, TiXmlEncoding encoding) {
    const size_t length = text.size();
    try {
        if (length <= kXmlMaxTextBytes) {
            const XmlTextWalk walk =
                WalkXmlText(Padded(text).c_str(), length, encoding, kXmlMaxNesting, kXmlMaxAttributes, kXmlMaxNodes);
            if (walk.deepest <= kXmlMaxNesting && walk.mostAttributes <= kXmlMaxAttributes &&
                walk.nodes <= kXmlMaxNodes) {
                document.Parse(text.c_str(), nullptr, encoding);
                return walk;
            }
        }
    } catch (const std::bad_alloc&) {
        // The parser ran out of memory in the middle of a node: what it built goes.
        document.Clear();
    }
    document.Parse("");  // leaves the document empty and in error
    return XmlTextWalk();
}

}  // namespace

XmlTextWalk WalkXmlText(const char* text, size_t length, TiXmlEncoding encoding, int limit, int attributeLimit,
                        int nodeLimit) {
    return XmlWalker(encoding, limit, attributeLimit, nodeLimit).Document(text, text + length);
}

bool XmlNestsDeeperThan(const std::string& text, int limit, TiXmlEncoding encoding) {
    std::string padded = text;
    return WalkXmlText(Padded(padded).c_str(), text.size(), encoding, limit, INT_MAX).deepest > limit;
}

bool ParseXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding) {
    ParseWithinLimits(document, text, encoding);
    return !document.Error();
}

bool ParseWholeXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding) {
    // A zero byte has no place in XML; the parser may even step over one inside a character.
    const bool zeroByte = text.find('\0') != std::string::npos;
    const XmlTextWalk walk = ParseWithinLimits(document, text, encoding);
    return !document.Error() && !zeroByte && walk.usedAll;
}

bool ParseXmlList(TiXmlDocument& document, std::string text, const char* itemName,
                  std::vector<const TiXmlElement*>& items) {
    items.clear();
    const bool whole = ParseWholeXmlText(document, std::move(text));
    const TiXmlNode* cut = document.Error() ? document.LastChild() : nullptr;
    try {
        for (const TiXmlNode* node = document.FirstChild(); node != nullptr && node != cut;
             node = node->NextSibling()) {
            const TiXmlElement* element = node->ToElement();
            // An item of a file written elsewhere may carry another name; a field of an item whose
            // start tag was damaged (or that tag itself, "<Trac/>") holds no element of its own.
            if (element != nullptr &&
                (std::strcmp(element->Value(), itemName) == 0 || element->FirstChildElement() != nullptr)) {
                items.push_back(element);
            } else if (node != document.FirstChild() || node->ToDeclaration() == nullptr) {
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;  // the items before
    }
    return whole;
}

std::string PrintXmlDocument(const TiXmlDocument& document) {
    // What the parser skips as a byte-order mark, and how it is written instead.
    static const struct {
        const char* bytes;
        const char* reference;
    } kSkipped[] = {{"\xEF\xBB\xBF", "&#xFEFF;"}, {"\xEF\xBF\xBE", "&#xFFFE;"}, {"\xEF\xBF\xBF", "&#xFFFF;"}};
    TiXmlPrinter printer;
    document.Accept(&printer);
    const std::string& printed = printer.Str();
    // The printer escapes every '>' of a text or an attribute value: each one left ends a tag, and
    // what follows a start tag directly is the element's text.
    std::string text;
    text.reserve(printed.size());
    size_t copied = 0;
    for (size_t at = printed.find('>'); at != std::string::npos; at = printed.find('>', at + 1)) {
        for (const auto& skipped : kSkipped) {
            if (printed.compare(at + 1, 3, skipped.bytes) != 0) continue;
            text.append(printed, copied, at + 1 - copied);
            text += skipped.reference;
            copied = at + 4;
            break;
        }
    }
    text.append(printed, copied, std::string::npos);
    return text;
}

bool ReadXmlFile(const std::wstring& path, std::string& text) {
    return ReadWholeFile(path, text, kXmlMaxTextBytes) == FileReadResult::Ok;
}

bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path, TiXmlEncoding encoding) {
    std::string text;
    return ReadXmlFile(path, text) && ParseXmlText(document, std::move(text), encoding);
}
