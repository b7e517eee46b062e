// The real nesting and size of a parsed document: what the checks of a text are compared with.
#pragma once

#include <tinyxml.h>

#include <algorithm>
#include <utility>
#include <vector>

// The deepest chain of elements in a parsed document (0: none), walked without recursion.
inline int XmlElementDepth(const TiXmlDocument& document) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending = {{&document, 0}};
    while (!pending.empty()) {
        const std::pair<const TiXmlNode*, int> at = pending.back();
        pending.pop_back();
        for (const TiXmlNode* child = at.first->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (child->ToElement() == nullptr) continue;
            deepest = std::max(deepest, at.second + 1);
            pending.emplace_back(child, at.second + 1);
        }
    }
    return deepest;
}

// The nodes of a parsed document below the document itself, every attribute counted as one:
// what the walk of the text counts.
inline int XmlNodeCount(const TiXmlDocument& document) {
    int count = 0;
    std::vector<const TiXmlNode*> pending = {&document};
    while (!pending.empty()) {
        const TiXmlNode* at = pending.back();
        pending.pop_back();
        for (const TiXmlNode* child = at->FirstChild(); child != nullptr; child = child->NextSibling()) {
            ++count;
            if (const TiXmlElement* element = child->ToElement()) {
                for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++count;
            }
            pending.push_back(child);
        }
    }
    return count;
}
