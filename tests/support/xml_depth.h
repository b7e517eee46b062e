// The real nesting of a parsed document: what the nesting check of a text is compared with.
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
