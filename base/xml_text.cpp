#include "xml_text.h"

#include <cstring>
#include <utility>

#include "win_files.h"

namespace {

// Where the first occurrence of token at or after pos ends, or text's end when there is none.
size_t SkipPast(const std::string& text, size_t pos, const char* token) {
    const size_t found = text.find(token, pos);
    return found == std::string::npos ? text.size() : found + std::strlen(token);
}

}  // namespace

bool XmlNestsDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string::npos) {
        if (text.compare(pos, 4, "<!--") == 0) {
            pos = SkipPast(text, pos + 4, "-->");
        } else if (text.compare(pos, 9, "<![CDATA[") == 0) {
            pos = SkipPast(text, pos + 9, "]]>");
        } else if (text.compare(pos, 2, "<?") == 0) {
            pos = SkipPast(text, pos + 2, "?>");
        } else if (text.compare(pos, 2, "<!") == 0 || text.compare(pos, 2, "</") == 0) {
            if (text[pos + 1] == '/' && depth > 0) --depth;
            pos = SkipPast(text, pos + 2, ">");
        } else {
            // A start tag: its end is the first '>' outside a quoted attribute value.
            size_t end = pos + 1;
            char quote = 0;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool closesItself = end < text.size() && text[end - 1] == '/';
            if (!closesItself && ++depth > limit) return true;
            pos = end;
        }
    }
    return false;
}

bool ParseXmlText(TiXmlDocument& document, std::string text, TiXmlEncoding encoding) {
    // The parser descends once per level of elements on the calling thread's stack: a text
    // nested far deeper than any document of ours would end the process instead of failing.
    if (XmlNestsDeeperThan(text, kXmlMaxNesting)) {
        document.Parse("");  // leaves the document empty and in error
        return false;
    }
    // A lead byte announces at most four bytes; the terminator and these keep every step inside.
    text.append(4, '\0');
    document.Parse(text.c_str(), nullptr, encoding);
    return !document.Error();
}

bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path, TiXmlEncoding encoding) {
    std::string text;
    return ReadWholeFile(path, text) && ParseXmlText(document, std::move(text), encoding);
}

std::vector<const TiXmlElement*> WholeTopLevelElements(const TiXmlDocument& document) {
    std::vector<const TiXmlElement*> elements;
    const TiXmlNode* cut = document.Error() ? document.LastChild() : nullptr;
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr && node != cut; node = node->NextSibling()) {
        if (const TiXmlElement* element = node->ToElement()) elements.push_back(element);
    }
    return elements;
}
